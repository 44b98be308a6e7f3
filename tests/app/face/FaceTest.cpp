/*
 * Builds the calculator face on a real AppModel and checks its keys, texts, colours and what
 * clicks do to the model. A test that shows widgets makes its own model first and passes it by
 * reference, so the model outlives the view. Input goes in through QTest clicks, pressTitle or
 * model setters, and results are read back from the view's accessors or from the model. The font
 * and colour tests call CalculatorKeyStyle directly and need no model. Keys::all() is the
 * reference for which keys exist and in what order.
 */
#include "app/face/CalculatorKeyButton.h"
#include "app/face/CalculatorKeyStyle.h"
#include "app/face/CalculatorView.h"
#include "app/face/DirectionPad.h"
#include "app/face/LCDView.h"
#include "app/style/Palette.h"

#include "FaceTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kx57;
using namespace kx57::testing;

TEST(Face, SmokeGrab)
{
    auto model = makeModel();
    CalculatorView face(*model);
    face.show();
    // The environment variables change only the picture, not what is expected. A variable counts
    // as set even when its value is empty, because only the null pointer means absent.
    model->setShortcutsVisible(std::getenv("KX57_FACE_BADGES") != nullptr);
    if (std::getenv("KX57_FACE_GRAPH")) {
        model->setPage(LCDPage::graph);
        model->setTrace(true);
        model->setTraceX(2);
    }
    // An ordinary run, without a path in the environment, writes no file.
    if (const char* path = std::getenv("KX57_FACE_PNG"))
        face.grab().save(path, "PNG");
    // Both bounds are exclusive, so a height of exactly 850 or 940 fails.
    EXPECT_GT(face.naturalHeight(), 850);
    EXPECT_LT(face.naturalHeight(), 940);
}

// The closing sum fixes columnWidth at 61.6: four gaps of 9 take 36 of the 344 pixels, and the
// remaining 308 are shared by five columns.
TEST(Face, EveryKeyOnceInTableOrder)
{
    auto model = makeModel();
    CalculatorView face(*model);
    const auto& buttons = face.keyButtons();
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(buttons.size(), Keys::all().size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->key().title, Keys::all()[i].title);
        // Indexes 0 to 10 are the small keys. A key added among the first eleven table entries
        // moves this boundary.
        EXPECT_EQ(buttons[i]->small(), i < 11) << Keys::all()[i].title;
        EXPECT_EQ(buttons[i]->focusPolicy(), Qt::NoFocus);
    }
    // A grid row fills the 344 pixels between the side paddings.
    EXPECT_EQ(5 * CalculatorKeyButton::columnWidth + 4 * 9, 344);
}

TEST(Face, KeyCapFontSizes)
{
    struct Case {
        const char* title;
        bool small;
        double size;
    };
    // A title that is a whole number gets 17, as "7" and "-12" do. Twenty nines overflow a signed
    // 64-bit integer, so they are sized as ordinary long text and get 9, like "CLEAR".
    for (const Case& c : {Case{"WINDOW", true, 9}, Case{"ZOOM", true, 10}, Case{"CLEAR", false, 9},
                          Case{"X,T,θ,n", true, 9}, Case{"LOG", false, 12}, Case{"7", false, 17}, Case{"x⁻¹", false, 12},
                          Case{"(−)", false, 12}, Case{"2nd", true, 10}, Case{"-12", false, 17},
                          Case{"99999999999999999999", false, 9}, Case{"+", false, 12}})
        EXPECT_EQ(CalculatorKeyStyle::fontSize(QString::fromUtf8(c.title), c.small), c.size) << c.title;
    // 9223372036854775808 is 2^63, one more than the largest signed 64-bit integer, while its
    // negative is the smallest one and still fits. A sign without digits is no number.
    EXPECT_FALSE(CalculatorKeyStyle::isWholeNumber("9223372036854775808"));
    EXPECT_TRUE(CalculatorKeyStyle::isWholeNumber("-9223372036854775808"));
    EXPECT_FALSE(CalculatorKeyStyle::isWholeNumber("+"));
}

TEST(Face, KeyStyleColoursByClass)
{
    struct Case {
        const char* title;
        QColor base;
        bool light;
    };
    const QColor lightCap(218, 221, 216), dark(66, 73, 78);
    // Two minus titles differ: "(−)" negates and has the light cap of the digits, while "−"
    // subtracts and is dark. The light flag is not tied to that one colour, since 2nd and ALPHA
    // have it too.
    for (const Case& c : {Case{"7", lightCap, true}, Case{"0", lightCap, true}, Case{".", lightCap, true},
                          Case{"(−)", lightCap, true}, Case{"−", dark, false}, Case{"+", dark, false},
                          Case{"ENTER", QColor(113, 129, 141), false}, Case{"2nd", QColor(205, 180, 88), true},
                          Case{"ALPHA", QColor(112, 143, 123), true}}) {
        const CalculatorKeyStyle style(Keys::key(c.title), false);
        EXPECT_EQ(style.base(), c.base) << c.title;
        EXPECT_EQ(style.light(), c.light) << c.title;
    }
    EXPECT_EQ(CalculatorKeyStyle(Keys::key("ENTER"), false).ink(), Palette::withOpacity(Qt::white, 0.94));
    // Held in 16 bits, 0.12 becomes 7864 / 65535 = 0.119997, so an exact comparison would fail.
    EXPECT_NEAR(CalculatorKeyStyle::brightened(QColor(0, 0, 0), 0.12).redF(), 0.12, 1e-4); // 16-bit channels
}

TEST(Face, LayersLightOnlyTheirKeys)
{
    auto model = makeModel();
    CalculatorView face(*model);
    // Reads the buttons anew at each call, so one lambda serves for every state below.
    auto lit = [&] {
        QStringList titles;
        for (CalculatorKeyButton* button : face.keyButtons())
            if (button->active())
                titles << QString::fromStdString(button->key().title);
        return titles;
    };
    EXPECT_TRUE(lit().isEmpty());
    pressTitle(*model, "2nd");
    EXPECT_EQ(lit(), QStringList{"2nd"});
    // Arming ALPHA replaces 2nd instead of joining it, so the list still has one title.
    pressTitle(*model, "ALPHA");
    EXPECT_EQ(lit(), QStringList{"ALPHA"});
    // An armed layer lasts for one key: MATH uses it up and does not light itself.
    pressTitle(*model, "MATH");
    EXPECT_TRUE(lit().isEmpty());
}

TEST(Face, HelpTextsBadgesAndHint)
{
    EXPECT_EQ(CalculatorKeyButton::helpText(Keys::key("SIN")), QStringLiteral("SIN · 2nd: SIN⁻¹"));
    EXPECT_EQ(CalculatorKeyButton::helpText(Keys::key("ENTER")), QStringLiteral("ENTER · 2nd: ENTRY"));
    EXPECT_EQ(CalculatorKeyButton::helpText(Keys::key("2nd")), QStringLiteral("2nd"));
    EXPECT_EQ(CalculatorKeyButton::helpText(Keys::key("CLEAR")), QStringLiteral("CLEAR"));
    struct Case {
        const char* title;
        const char* badge;
    };
    // Ctrl+F6 and Ctrl+Y are routed to ON and Y= in the keyboard router's mapping test, so badge
    // and routing have to change together.
    for (const Case& c : {Case{"ON", "Ctrl+F6"}, Case{"DEL", "Ctrl+⌫"}, Case{"CLEAR", "Ctrl+esc"}, Case{"ENTER", "Ctrl+↩"},
                          Case{"Y=", "Ctrl+Y"}})
        EXPECT_EQ(CalculatorKeyButton::badgeText(Keys::key(c.title)), QString::fromUtf8(c.badge)) << c.title;

    // The hint's key cap names the modifier the badges name.
    EXPECT_EQ(CalculatorView::hintKeyText(), QStringLiteral("Ctrl"));
    EXPECT_EQ(CalculatorKeyButton::modifierPrefix(), CalculatorView::hintKeyText() + QStringLiteral("+"));

    auto model = makeModel();
    CalculatorView face(*model);
    EXPECT_EQ(face.hintText(), QStringLiteral("HOLD TO REVEAL SHORTCUTS"));
    EXPECT_FALSE(face.pad()->badgeVisible());
    // No events are processed before the checks, so the texts must follow the model's flag at
    // once.
    model->setShortcutsVisible(true);
    EXPECT_EQ(face.hintText(), QStringLiteral("SHORTCUTS REVEALED"));
    EXPECT_TRUE(face.pad()->badgeVisible());
    EXPECT_EQ(face.keyButton("SIN")->toolTip(), QStringLiteral("SIN · 2nd: SIN⁻¹"));
    EXPECT_EQ(face.keyButton("SIN")->accessibleName(), QStringLiteral("SIN"));
}

TEST(Face, ClickingAKeyEndsEditingThenPresses)
{
    auto model = makeModel();
    QWidget window;
    // The window owns the field and the face and deletes them. It is declared after the model, so
    // the face is gone before the model is.
    auto* field = new QLineEdit(&window);
    auto* face = new CalculatorView(*model, &window);
    face->move(0, 30);
    window.resize(400, 950);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window, and without it the focus checks below would say
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    CalculatorKeyButton* seven = face->keyButton("7");
    QTest::mouseClick(seven, Qt::LeftButton);
    // The keys have Qt::NoFocus, so the click itself moves no focus; the field loses it because
    // the face ends the editing.
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(model->expression(), "7");
    QTest::mouseClick(face->keyButton("+"), Qt::LeftButton);
    QTest::mouseClick(face->keyButton("2"), Qt::LeftButton);
    QTest::mouseClick(face->keyButton("ENTER"), Qt::LeftButton);
    EXPECT_EQ(model->answer(), "9");

    // The face's own margin ends editing and presses nothing.
    field->setFocus();
    // At full scale the face is 390 pixels wide and its key grid 344, which leaves 46 for the side
    // paddings; x = 3 falls in the left one.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(3, 400));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(model->expression(), "");

    // So does the program list's empty space below its rows.
    model->openPrograms();
    // screen() can be null, as it is when the calculator is switched off.
    QWidget* library = face->lcd()->screen();
    ASSERT_NE(library, nullptr);
    field->setFocus();
    QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(library->width() / 2, library->height() - 2));
    EXPECT_FALSE(field->hasFocus());
    model->setPage(LCDPage::home);

    // Scaled, a key still takes its own clicks.
    face->setScale(0.5);
    QTest::mouseClick(face->keyButton("4"), Qt::LeftButton);
    EXPECT_EQ(model->expression(), "4");
    // Half of the unscaled width of 390.
    EXPECT_EQ(face->width(), 195);
}

TEST(Face, PadArrowsCallTheModel)
{
    auto model = makeModel();
    DirectionPad pad(*model);
    pad.show();
    model->setPage(LCDPage::graph);
    // The first arrow does two things: it turns tracing on and takes a step from 0 to 0.2.
    QTest::mouseClick(pad.arrowButton(Direction::right), Qt::LeftButton);
    EXPECT_TRUE(model->trace());
    EXPECT_EQ(model->traceX(), 0.2);
    QTest::mouseClick(pad.arrowButton(Direction::left), Qt::LeftButton);
    EXPECT_EQ(model->traceX(), 0);
    // Up and down choose the traced function, here from the first of the new model's two functions
    // to the second and back.
    QTest::mouseClick(pad.arrowButton(Direction::down), Qt::LeftButton);
    EXPECT_EQ(model->traceFunction(), 1);
    QTest::mouseClick(pad.arrowButton(Direction::up), Qt::LeftButton);
    EXPECT_EQ(model->traceFunction(), 0);
    model->setPage(LCDPage::mode);
    // The same arrow depends on the page: on the mode page it changes the angle mode, which starts
    // as radians.
    QTest::mouseClick(pad.arrowButton(Direction::up), Qt::LeftButton);
    EXPECT_EQ(model->angleMode(), AngleMode::degrees);
}
