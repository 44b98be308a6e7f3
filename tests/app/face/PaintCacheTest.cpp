#include "app/face/CalculatorKeyButton.h"
#include "app/face/CalculatorView.h"
#include "app/face/LCDView.h"
#include "app/face/PaintCache.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

// Counts the paint events each widget receives.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    std::map<QObject*, int> paints;
    int of(QObject* widget) const
    {
        const auto found = paints.find(widget);
        return found == paints.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct ShownFace {
    AppModel model{false};
    CalculatorView face{model};
    ShownFace()
    {
        face.setScale(0.9);
        face.show();
        settle();
    }
};

TEST(PaintCache, RepaintingTheFaceDrawsNothingAnew)
{
    ShownFace shown;
    const int surface = shown.face.paintCache().drawn();
    std::vector<int> keys;
    for (CalculatorKeyButton* button : shown.face.keyButtons())
        keys.push_back(button->paintCache().drawn());
    shown.face.repaint();
    shown.face.repaint();
    EXPECT_EQ(shown.face.paintCache().drawn(), surface);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(shown.face.keyButtons()[i]->paintCache().drawn(), keys[i]) << i;
}

TEST(PaintCache, ModelChangesRepaintOnlyTheKeysTheyLight)
{
    ShownFace shown;
    CalculatorKeyButton* second = shown.face.keyButton(QStringLiteral("2nd"));
    CalculatorKeyButton* seven = shown.face.keyButton(QStringLiteral("7"));
    PaintCounter counter;
    const int surface = shown.face.paintCache().drawn();

    // Typing changes the screen only: the keys and the face over which it
    // lies are not painted.
    shown.model.press(Keys::key("7"));
    settle();
    EXPECT_GE(counter.of(shown.face.lcd()), 1);
    EXPECT_EQ(counter.of(&shown.face), 0);
    EXPECT_EQ(counter.of(second), 0);
    EXPECT_EQ(counter.of(seven), 0);

    // Arming 2nd lights its key, and that key alone.
    shown.model.press(Keys::key("2nd"));
    settle();
    EXPECT_GE(counter.of(second), 1);
    EXPECT_EQ(counter.of(seven), 0);
    EXPECT_TRUE(second->active());
    EXPECT_EQ(shown.face.paintCache().drawn(), surface);

    // Revealing the shortcuts changes the hint.
    shown.model.setShortcutsVisible(true);
    settle();
    EXPECT_GE(counter.of(&shown.face), 1);
}

TEST(PaintCache, ALiveResizeStretchesThenDrawsTheExactPictureOnceItRests)
{
    ShownFace shown;
    shown.face.setScale(0.8);
    shown.face.repaint(); // a single change is drawn exactly at once
    const int exact = shown.face.paintCache().drawn();
    EXPECT_GT(exact, 0);

    shown.face.setScale(0.75); // and the next one, close behind it, is stretched
    shown.face.repaint();
    EXPECT_EQ(shown.face.paintCache().drawn(), exact);

    QTest::qWait(PaintCache::settleMs * 2);
    settle();
    EXPECT_EQ(shown.face.paintCache().drawn(), exact + 1);
}

TEST(PaintCache, FaceDrawsAtAnyScaleWithAndWithoutBadges)
{
    ShownFace shown;
    for (const bool badges : {false, true}) {
        shown.model.setShortcutsVisible(badges);
        for (const double scale : {0.01, 0.25, 1.0, 2.0}) {
            shown.face.setScale(scale);
            const QImage image = shown.face.grab().toImage();
            EXPECT_EQ(image.size(), shown.face.size()) << scale;
            // Beside its digit, the cap shows the light key colour, not the face's.
            const QRect seven = shown.face.keyButton(QStringLiteral("7"))->geometry();
            if (scale >= 0.25) {
                const QPoint beside(seven.left() + seven.width() / 8, seven.top() + seven.height() * 2 / 5);
                EXPECT_GT(image.pixelColor(beside).lightness(), 150) << scale;
            }
        }
    }
}

TEST(PaintCache, APictureOfAnAreaIsAsLargeAsTheAreaAndFollowsItWhenItMoves)
{
    QWidget widget;
    widget.resize(4000, 3000);
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    PaintCache cache;
    int draws = 0;
    auto paintAt = [&](QRect area) {
        target.fill(Qt::white);
        QPainter painter(&target);
        cache.paint(painter, widget, area, 1, 0, [&](QPainter& picture) {
            ++draws;
            picture.fillRect(area, Qt::black); // in the widget's coordinates
        });
    };
    paintAt(QRect(100, 200, 50, 40));
    EXPECT_EQ(cache.picture(widget, QRect(100, 200, 50, 40), 1, 0, {}).size(), QSize(50, 40));
    EXPECT_EQ(target.pixelColor(120, 220), QColor(Qt::black));
    paintAt(QRect(300, 10, 50, 40));
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(target.pixelColor(320, 30), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(120, 220), QColor(Qt::white));
}

TEST(PaintCache, BadgesFitTheirKeysAndKeySymbolsAreDrawnLarger)
{
    for (const CalculatorKey& key : Keys::all()) {
        const CalculatorView::BadgeLayout badge = CalculatorView::badgeLayout(key);
        EXPECT_LE(badge.size.width(), CalculatorKeyButton::columnWidth) << key.title;
        EXPECT_EQ(badge.prefix + badge.shortcut, CalculatorKeyButton::badgeText(key)) << key.title;
    }
    struct Case {
        const char* title;
        bool enlarged;
    };
    for (const Case& c : {Case{"DEL", true}, Case{"ENTER", true}, Case{"CLEAR", false}, Case{"Y=", false}}) {
        const CalculatorView::BadgeLayout badge = CalculatorView::badgeLayout(Keys::key(c.title));
        EXPECT_EQ(badge.shortcutFont.pixelSize() > badge.prefixFont.pixelSize(), c.enlarged) << c.title;
        // The glyph stands as tall as the letters beside it, or taller.
        // Its ink stays inside the badge.
        const QRectF ink = QFontMetricsF(badge.shortcutFont).tightBoundingRect(badge.shortcut);
        EXPECT_LE(CalculatorView::badgePaddingX + badge.prefixWidth + ink.right(),
                  badge.size.width() - CalculatorView::badgePaddingX + 1e-9)
            << c.title;
        if (c.enlarged) {
            const QRectF glyph = ink;
            const QRectF letters = QFontMetricsF(badge.prefixFont).tightBoundingRect(QStringLiteral("C"));
            EXPECT_GE(glyph.height(), letters.height()) << c.title;
        }
    }
}

} // namespace
} // namespace kx57
