#include "app/face/CalculatorKeyButton.h"
#include "app/face/CalculatorView.h"
#include "app/face/LCDView.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/paint/KeptPaint.h"
#include "app/paint/PaintCache.h"
#include "app/paint/WholePicture.h"
#include "tests/app/face/PaintTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace kx57 {
namespace {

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
    testing::PaintCounter counter;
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
        // All at the common size, CLEAR's "Ctrl+esc" too.
        EXPECT_EQ(badge.prefixFont.pixelSize(), CalculatorView::badgeFontSize) << key.title;
        EXPECT_GE(badge.shortcutFont.pixelSize(), CalculatorView::badgeFontSize) << key.title;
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

// A window holding a widget drawn by a WholePicture: a label over a
// coloured ground, and beside it another label the picture does not hold.
struct PictureWindow {
    QWidget window;
    QWidget* subject = nullptr;
    QLabel* inside = nullptr;
    QLabel* outside = nullptr;
    WholePicture* picture = nullptr;
    PictureWindow()
    {
        auto* layout = new QHBoxLayout(&window);
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        subject = new QWidget;
        subject->setAutoFillBackground(true);
        QPalette palette = subject->palette();
        palette.setColor(QPalette::Window, QColor(250, 240, 200));
        subject->setPalette(palette);
        auto* subjectLayout = new QVBoxLayout(subject);
        inside = new QLabel(QStringLiteral("kept 123"));
        subjectLayout->addWidget(inside);
        holderLayout->addWidget(subject);
        picture = new WholePicture(*subject);
        outside = new QLabel(QStringLiteral("beside"));
        layout->addWidget(holder);
        layout->addWidget(outside, 1);
        window.resize(300, 120);
        window.show();
        settle();
    }
    // The window as it stands on the screen, and as painted without the
    // picture.
    QImage onScreen() { return testing::onScreen(window); }
    QImage paintedPlainly()
    {
        picture->setEnabled(false);
        const QImage image = onScreen();
        picture->setEnabled(true);
        settle();
        return image;
    }
};

TEST(WholePicture, AWidgetThatStaysTheSameIsPaintedFromItsPictureWithTheSamePixels)
{
    PictureWindow shown;
    testing::PaintCounter counter;
    for (int i = 0; i < 3; ++i)
        shown.onScreen();
    EXPECT_GE(shown.picture->taken(), 1);
    const int served = shown.picture->served();
    EXPECT_GE(served, 1);
    // The window grows beside the widget: its picture serves every frame.
    const int insidePaints = counter.of(shown.inside);
    for (int width : {320, 340, 360}) {
        shown.window.resize(width, 120);
        shown.onScreen();
    }
    EXPECT_EQ(counter.of(shown.inside), insidePaints);
    EXPECT_EQ(shown.picture->served(), served + 3);
    EXPECT_GE(counter.of(shown.outside), 3);
    const QImage fromPicture = shown.onScreen();
    EXPECT_EQ(fromPicture, shown.paintedPlainly());
}

TEST(WholePicture, EveryChangeInsideIsDrawnExactly)
{
    // Each change made to the kept widget or inside it, then the frame after.
    struct Case {
        const char* what;
        std::function<void(PictureWindow&)> change;
    };
    const std::vector<Case> cases = {
        {"new text", [](PictureWindow& w) { w.inside->setText(QStringLiteral("kept 456")); }},
        {"new colour",
         [](PictureWindow& w) {
             QPalette palette = w.subject->palette();
             palette.setColor(QPalette::Window, QColor(200, 230, 250));
             w.subject->setPalette(palette);
         }},
        {"child moved", [](PictureWindow& w) { w.inside->move(w.inside->pos() + QPoint(7, 3)); }},
        {"child hidden", [](PictureWindow& w) { w.inside->hide(); }},
        {"changed while hidden",
         [](PictureWindow& w) {
             w.subject->hide();
             w.inside->setText(QStringLiteral("while away"));
             w.subject->show();
         }},
        {"window taller", [](PictureWindow& w) { w.window.resize(300, 160); }},
    };
    for (const Case& c : cases) {
        PictureWindow shown;
        for (int i = 0; i < 3; ++i)
            shown.onScreen();
        ASSERT_GE(shown.picture->served(), 1) << c.what;
        const QImage before = shown.onScreen();
        c.change(shown);
        settle();
        const QImage after = shown.onScreen();
        // Once it stands still again, a new picture serves.
        const int served = shown.picture->served();
        for (int i = 0; i < 4; ++i)
            shown.onScreen();
        EXPECT_GT(shown.picture->served(), served) << c.what;
        const QImage kept = shown.onScreen();
        const QImage plain = shown.paintedPlainly();
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(after, plain) << c.what;
        EXPECT_EQ(kept, plain) << c.what;
    }
}

TEST(WholePicture, ContentThatChangesEveryFrameIsNotKept)
{
    PictureWindow shown;
    shown.inside->setFixedWidth(100); // the text changes, not the layout
    settle();
    const int taken = shown.picture->taken();
    for (int i = 0; i < 10; ++i) {
        shown.inside->setText(QString::number(i));
        settle(); // the label's own repaint
        shown.onScreen();
    }
    EXPECT_EQ(shown.picture->taken(), taken);
    for (int height : {130, 140, 150, 160}) {
        shown.window.resize(300, height);
        shown.onScreen();
    }
    EXPECT_EQ(shown.picture->taken(), taken);
}

TEST(WholePicture, AWidgetTooLargeToKeepIsPaintedAsUsual)
{
    PictureWindow shown;
    // Above the limit by a little: 4200 x 1100 pixels of 4 bytes.
    shown.subject->setMinimumSize(4200, 1100);
    ASSERT_GT(qint64(4200) * 1100 * 4 / 1024, WholePicture::maxKilobytes);
    shown.window.resize(4500, 1200);
    settle();
    for (int i = 0; i < 4; ++i)
        shown.onScreen();
    EXPECT_EQ(shown.picture->taken(), 0);
    EXPECT_EQ(shown.onScreen(), shown.paintedPlainly());
}

// A window on a ground of its own with `widget` at its left, shown.
void placeOnGround(QWidget& window, QWidget* widget)
{
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(widget);
    layout->addStretch(1);
    window.setAutoFillBackground(true);
    QPalette ground = window.palette();
    ground.setColor(QPalette::Window, QColor(246, 242, 232));
    window.setPalette(ground);
    window.resize(300, 60);
    window.show();
    settle();
}

// Such a window of `size` with `widget` painted plainly, as on the screen.
QImage onGround(QWidget* widget, const QSize& size)
{
    QWidget reference;
    placeOnGround(reference, widget);
    reference.resize(size);
    settle();
    return testing::onScreen(reference);
}

// A label whose paint is kept, on a ground of its own, in a window that
// is resized around it.
TEST(KeptPaint, ALabelShowsWhatItPaintsUntilItsLookChanges)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Calculator \u2194 Python"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(90, 40, 20));
    label->setPalette(palette);
    label->setFixedWidth(200); // a new text keeps the size: only the look tells it
    placeOnGround(window, label);
    KeptPaint* kept = KeptPaint::keep(*label);
    auto onScreen = [&] { return testing::onScreen(window); };
    auto plainly = [&] {
        // The same window with a plain label in the kept one's place.
        auto* plain = new QLabel(label->text());
        plain->setPalette(label->palette());
        plain->setFont(label->font());
        plain->setFixedWidth(200);
        return onGround(plain, window.size());
    };

    const QImage first = onScreen();
    EXPECT_EQ(kept->kept(), 1);
    for (int width : {310, 320, 330})
        window.resize(width, 60), onScreen();
    EXPECT_EQ(kept->kept(), 1);
    EXPECT_EQ(kept->served(), 3);
    EXPECT_EQ(onScreen(), plainly());

    // Each change of look is painted by the label itself, then kept anew.
    label->setText(QStringLiteral("KX\u201357"));
    settle();
    EXPECT_EQ(onScreen(), plainly());
    palette.setColor(QPalette::WindowText, QColor(20, 90, 40));
    label->setPalette(palette);
    settle();
    EXPECT_EQ(onScreen(), plainly());
    EXPECT_NE(onScreen(), first);
    EXPECT_GE(kept->kept(), 3);
}

// A text field kept at one width shows what it painted at others, as long
// as its text fits, and paints itself while it is edited.
TEST(KeptPaint, ATextFieldShowsItsTextTheSameAtEveryWidthItFits)
{
    // Two windows alike but for the field's kept paint.
    struct FieldWindow {
        QWidget window;
        QLineEdit* field = new QLineEdit;
        explicit FieldWindow(const QString& text)
        {
            window.setAutoFillBackground(true);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, Qt::white);
            window.setPalette(palette);
            auto* layout = new QHBoxLayout(&window);
            field->setFrame(false);
            field->setFocusPolicy(Qt::NoFocus); // neither window's field is edited unless a test says so
            field->setStyleSheet("QLineEdit { background: transparent; border: none; }");
            field->setPlaceholderText(QStringLiteral("e.g. sin(X)"));
            field->setText(text);
            field->setCursorPosition(0);
            layout->addWidget(field, 1);
            window.resize(400, 50);
            window.show();
            settle();
        }
    };
    for (const QString& text : {QStringLiteral("sin(X)+0.1X^2"), QString()}) {
        FieldWindow kept(text);
        FieldWindow plain(text);
        KeptPaint* paint = KeptPaint::keep(*kept.field);
        testing::onScreen(kept.window);
        for (int width : {420, 380, 300, 500, 160}) {
            kept.window.resize(width, 50);
            plain.window.resize(width, 50);
            EXPECT_EQ(testing::onScreen(kept.window), testing::onScreen(plain.window)) << width;
        }
        EXPECT_GE(paint->served(), 5) << text.toStdString();

        // Too narrow for its text, a field scrolls it: it paints itself.
        const int served = paint->served();
        for (int width : {60, 40}) {
            kept.window.resize(width, 50);
            plain.window.resize(width, 50);
            EXPECT_EQ(testing::onScreen(kept.window), testing::onScreen(plain.window)) << width;
        }
        EXPECT_EQ(paint->served(), served) << text.toStdString();
    }

    // Edited, it shows its caret and selection as it paints them.
    FieldWindow kept(QStringLiteral("X^2"));
    KeptPaint* paint = KeptPaint::keep(*kept.field);
    testing::onScreen(kept.window);
    testing::onScreen(kept.window);
    const int served = paint->served();
    kept.field->setFocusPolicy(Qt::StrongFocus);
    kept.window.activateWindow();
    kept.field->setFocus();
    kept.field->selectAll();
    settle();
    ASSERT_TRUE(kept.field->hasFocus());
    testing::onScreen(kept.window);
    EXPECT_EQ(paint->served(), served);
}

// A styled button kept in a window resized around it: the same pixels as
// painting it, and a press, a new text or disabling paints it anew.
TEST(KeptPaint, AStyledButtonShowsWhatItPaintsUntilItsStateChanges)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Standard"));
    button->setStyleSheet(QStringLiteral("QPushButton { color: #333; background-color: rgba(255, 255, 255, 0.7); "
                                         "border: 1px solid #ccc; border-radius: 7px; padding: 7px 11px; }"
                                         "QPushButton:pressed { background-color: #ddd; } QPushButton:disabled { color: #999; }"));
    placeOnGround(window, button);
    KeptPaint* kept = KeptPaint::keep(*button);
    auto onScreen = [&] { return testing::onScreen(window); };
    auto plainly = [&] {
        auto* plain = new QPushButton(button->text());
        plain->setStyleSheet(button->styleSheet());
        plain->setEnabled(button->isEnabled());
        plain->setDown(button->isDown());
        return onGround(plain, window.size());
    };

    onScreen();
    EXPECT_EQ(kept->kept(), 1);
    for (int width : {310, 320, 330})
        window.resize(width, 60), onScreen();
    EXPECT_EQ(kept->served(), 3);
    EXPECT_EQ(onScreen(), plainly());

    const int served = kept->served();
    button->setDown(true);
    settle();
    EXPECT_EQ(onScreen(), plainly());
    button->setDown(false);
    button->setText(QStringLiteral("Trig"));
    settle();
    EXPECT_EQ(onScreen(), plainly());
    button->setEnabled(false);
    settle();
    EXPECT_EQ(onScreen(), plainly());
    EXPECT_GE(kept->kept(), 4);
    EXPECT_GE(kept->served(), served);
}

} // namespace
} // namespace kx57
