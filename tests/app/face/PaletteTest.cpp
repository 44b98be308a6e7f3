/*
 * Pins down fixed colours, heading capitals, press feedback and symbol drawing through their
 * visible results: colour values, label text, effect opacity and pixel alpha. The tests share no
 * fixture, so each builds the widgets or images it needs and they can run in any order. Synthetic
 * mouse events drive the button, while symbols are rendered into images and searched for ink.
 */
#include "app/style/Palette.h"
#include "app/style/Symbols.h"
#include "app/widgets/SectionEyebrow.h"
#include "app/widgets/StudioButtonStyle.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kx57;

TEST(Palette, NamedColoursAndCurveWrapping)
{
    EXPECT_EQ(Palette::orange(), QColor(201, 94, 54));
    EXPECT_EQ(Palette::lcdInk(), QColor(39, 56, 43));
    EXPECT_EQ(Palette::curves()[0], Palette::orange());
    for (std::int64_t index : {6, 12})
        EXPECT_EQ(Palette::curve(index), Palette::curves()[0]) << index;
    EXPECT_EQ(Palette::curve(7), Palette::curves()[1]);
    // Negative indices wrap from the end: with six colours, -1 gives 5, whereas C++'s own -1 % 6
    // is -1 and would fall before the array.
    EXPECT_EQ(Palette::curve(-1), Palette::curves()[5]);
    EXPECT_EQ(&Palette::paper(), &Palette::paper()); // made once, shared
}

TEST(SectionEyebrow, ShowsUpperCase)
{
    SectionEyebrow eyebrow(QStringLiteral("Beyond the screen"));
    EXPECT_EQ(eyebrow.text(), QStringLiteral("BEYOND THE SCREEN"));
    eyebrow.setEyebrowText(QString());
    EXPECT_EQ(eyebrow.text(), QString());
    // Capitals can lengthen the text, as ß becomes SS.
    EXPECT_EQ(SectionEyebrow::shown(QStringLiteral("straße θ")), QStringLiteral("STRASSE Θ"));
}

TEST(StudioButtonStyle, PressedButtonDimsUntilRelease)
{
    QPushButton* button = StudioButtonStyle::button(QStringLiteral("Run"), true, nullptr, "play.fill");
    button->resize(80, 30);
    button->show();
    QTest::mousePress(button, Qt::LeftButton);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_EQ(effect->opacity(), StudioButtonStyle::pressedOpacity);
    QTest::mouseRelease(button, Qt::LeftButton);
    // The effect stays installed after release and is merely switched off, so the pointer fetched
    // during the press still serves here.
    EXPECT_FALSE(effect->isEnabled());
    EXPECT_EQ(StudioButtonStyle(true).foreground(), QColor(Qt::white));
    EXPECT_EQ(StudioButtonStyle(false).border(), Palette::line());
    delete button;
}

TEST(Symbols, EveryNameDrawsSomethingAndUnknownDrawsNothing)
{
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(Symbols::names().empty());
    for (std::string_view name : Symbols::names()) {
        QImage image = Symbols::pixmap(name, 24, Qt::black, 1).toImage();
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << name;
    }
    EXPECT_FALSE(Symbols::has("no.such.symbol"));
    QImage blank(20, 20, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the alpha check needs this fill.
    blank.fill(Qt::transparent);
    {
        QPainter painter(&blank);
        Symbols::paint(painter, "no.such.symbol", QRectF(0, 0, 20, 20), Qt::black);
    }
    EXPECT_EQ(qAlpha(blank.pixel(10, 10)), 0);
}
