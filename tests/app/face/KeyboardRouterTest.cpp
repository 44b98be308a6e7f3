/*
 * Checks how key strokes become calculator actions, from single strokes to Qt events sent to real
 * windows. route maps a stroke to an Action without applying it, while handle applies it to the
 * model and returns whether the stroke was taken. A stroke that is not taken is left to Qt, which
 * matters when a text field, dialog or menu is open. The router also receives events for windows
 * it was never told about, so the fixture stops it when a test ends. Programs run on a held
 * scheduler, so an endless loop stays active until something stops it.
 */
#include "app/face/KeyboardRouter.h"

#include "FaceTestSupport.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace kx57;
using namespace kx57::testing;

using Stroke = KeyboardRouter::KeyStroke;
using Key = KeyboardRouter::PhysicalKey;
using Action = KeyboardRouter::Action;
using Kind = Action::Kind;

namespace {

// Leaves the physical key at its default, so the stroke is known by its text alone. With control
// the text is the plain letter, which is what Stroke::from yields for Ctrl+Y.
Stroke typed(std::string characters, bool control = false)
{
    Stroke stroke;
    stroke.control = control;
    stroke.characters = std::move(characters);
    return stroke;
}

// Leaves the characters empty, as Stroke::from does for Return.
Stroke physical(Key key, bool control = false)
{
    Stroke stroke;
    stroke.key = key;
    stroke.control = control;
    return stroke;
}

// The router is declared after the model it refers to, so it is destroyed first.
struct RouterTest : ::testing::Test {
    std::unique_ptr<AppModel> model = makeModel(&scheduler);
    HeldScheduler* scheduler = nullptr;
    KeyboardRouter router{*model};
    // Ends the watch while the model and router members still exist. Stopping twice is allowed, so
    // a test may have stopped the router itself.
    ~RouterTest() override { router.stop(); }
};

} // namespace

TEST_F(RouterTest, MappingTable)
{
    struct Case {
        Stroke stroke;
        Action expected;
    };
    // A default Action means the stroke is not for the calculator.
    const Action pass{};
    auto press = [](KeyId id) { return Action::pressing(Keys::key(id)); };
    auto arrow = [](Direction direction) { return Action::moving(direction); };
    // Function keys count only with control: Ctrl+F2 is 2nd, while F2 alone passes. Letters are
    // inserted in upper case, except x, which presses the variable key in either case. With
    // control only some letters are keys: Ctrl+C is cos, but Ctrl+S passes and sin is reached by
    // Ctrl+F5. Digits and operators press the same key with or without control.
    const Case cases[] = {
        {physical(Key::returnKey), press(KeyId::enter)},
        {physical(Key::keypadEnter, true), press(KeyId::enter)},
        {physical(Key::backspace), press(KeyId::del)},
        {physical(Key::forwardDelete), press(KeyId::del)},
        {physical(Key::escape, true), press(KeyId::clear)},
        {physical(Key::left), arrow(Direction::left)},
        {physical(Key::right, true), arrow(Direction::right)},
        {physical(Key::up), arrow(Direction::up)},
        {physical(Key::down), arrow(Direction::down)},
        {physical(Key::f2, true), press(KeyId::second)},
        {physical(Key::f2), pass},
        {physical(Key::f3, true), press(KeyId::zoom)},
        {physical(Key::f4, true), press(KeyId::square)},
        {physical(Key::f5, true), press(KeyId::sin)},
        {physical(Key::f6, true), press(KeyId::on)},
        {typed("7"), press(KeyId::seven)},
        {typed("-"), press(KeyId::subtract)}, // subtraction, never negation
        {typed("*"), press(KeyId::multiply)},
        {typed("/"), press(KeyId::divide)},
        {typed("^"), press(KeyId::power)},
        {typed(","), press(KeyId::comma)},
        {typed("x"), press(KeyId::variable)},
        {typed("X"), press(KeyId::variable)},
        {typed("="), press(KeyId::enter)},
        {typed("a"), Action::inserting("A")},
        {typed("ж"), Action::inserting("Ж")},
        {typed("λ"), Action::inserting("Λ")},
        // θ is the calculator's own small letter; its capital would be another name.
        {typed("θ"), Action::inserting("θ")},
        {typed("Θ"), Action::inserting("θ")},
        {typed("ab"), pass}, // a whole word committed at once
        {typed(" "), pass},
        {typed("!"), pass},
        {typed(""), pass},
        {typed("y", true), press(KeyId::yEquals)},
        {typed("c", true), press(KeyId::cos)},
        {typed("b", true), press(KeyId::negate)},
        {typed("-", true), press(KeyId::subtract)},
        {typed("*", true), press(KeyId::multiply)},
        {typed("7", true), press(KeyId::seven)},
        {typed("f", true), pass},
        {typed("k", true), pass},
        {typed("q", true), pass},
        {typed("O", true), pass},
        {typed("s", true), pass},
        {typed("z", true), pass},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(router.route(c.stroke), c.expected)
            << "chars '" << c.stroke.characters << "' key " << int(c.stroke.key) << " control " << c.stroke.control;
    }

    // Alt or meta makes a stroke pass even if it has an action without them, as 7 and the left
    // arrow do in the table.
    Stroke withAlt = typed("7");
    withAlt.alt = true;
    EXPECT_EQ(router.route(withAlt), pass);
    Stroke withMeta = physical(Key::left);
    withMeta.meta = true;
    EXPECT_EQ(router.route(withMeta), pass);
}

TEST_F(RouterTest, KeysReachTheModelThroughItsLayers)
{
    EXPECT_TRUE(router.handle(typed("8")));
    EXPECT_EQ(model->expression(), "8");
    EXPECT_TRUE(router.handle(typed("+")));
    EXPECT_TRUE(router.handle(typed("2")));
    EXPECT_TRUE(router.handle(physical(Key::returnKey)));
    // 8+2, typed through the router and evaluated by Return.
    EXPECT_EQ(model->answer(), "10");

    // Typed letters insert directly, leaving an armed layer alone.
    pressTitle(*model, "2nd");
    EXPECT_TRUE(router.handle(typed("a")));
    EXPECT_EQ(model->expression(), "A");
    EXPECT_TRUE(model->second());

    // Typed θ names the variable the keypad's ALPHA θ names.
    pressTitle(*model, "CLEAR");
    EXPECT_TRUE(router.handle(typed("θ")));
    // Kept so that the text typed here can be compared with what the keypad enters below.
    const std::string typedTheta = model->expression();
    pressTitle(*model, "CLEAR");
    pressTitle(*model, "ALPHA");
    pressTitle(*model, "3");
    EXPECT_EQ(model->expression(), typedTheta);
    EXPECT_EQ(typedTheta, "θ");

    // A digit goes through the armed layer like a click on its key.
    pressTitle(*model, "CLEAR");
    pressTitle(*model, "ALPHA");
    EXPECT_TRUE(router.handle(typed("1")));
    // The key 1 carries Y on its ALPHA layer, so the digit itself is not entered.
    EXPECT_EQ(model->expression(), "Y");
    EXPECT_FALSE(model->alpha());

    pressTitle(*model, "CLEAR");
    pressTitle(*model, "2nd");
    // The character stands for the power key, whose 2nd function is π.
    EXPECT_TRUE(router.handle(typed("^")));
    EXPECT_EQ(model->expression(), "π");
    EXPECT_FALSE(model->second());

    EXPECT_TRUE(router.handle(physical(Key::f2, true)));
    EXPECT_TRUE(model->second());
    // A stroke that passes must not use up the armed layer, which is still on afterwards.
    EXPECT_FALSE(router.handle(typed("q", true)));
    EXPECT_TRUE(model->second());
}

TEST_F(RouterTest, ControlRevealsBadgesAndModifierEventsPass)
{
    router.setControlHeld(true);
    EXPECT_TRUE(model->shortcutsVisible());
    router.setControlHeld(false);
    EXPECT_FALSE(model->shortcutsVisible());

    QWidget window;
    window.show();
    // The event goes to a plain window that knows nothing of the router, so the badges can appear
    // only through the application-wide watch.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_TRUE(model->shortcutsVisible());
    // The release still carries ControlModifier here, so the router has to go by the event type
    // and key; the modifiers alone would leave the badges showing.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&window, &release);
    EXPECT_FALSE(model->shortcutsVisible());
}

TEST_F(RouterTest, QtKeyEventsBecomeStrokes)
{
    const Stroke f2 = Stroke::from(QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier));
    EXPECT_EQ(f2.key, Key::f2);
    EXPECT_TRUE(f2.control);
    // Ctrl+Y types a control code; the key names the letter.
    const Stroke y = Stroke::from(QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier, QStringLiteral("\x19")));
    EXPECT_EQ(y.characters, "y");
    // The event's text wins over its key code: Key_6 with the text "^" is a caret, not a six.
    const Stroke caret = Stroke::from(QKeyEvent(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, QStringLiteral("^")));
    EXPECT_EQ(caret.characters, "^");
    const Stroke alt = Stroke::from(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier));
    EXPECT_TRUE(alt.alt);
    EXPECT_EQ(alt.key, Key::left);
    // Return comes with the text "\r", which must be dropped so that the stroke is routed by its
    // key.
    const Stroke ret = Stroke::from(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    EXPECT_EQ(ret.key, Key::returnKey);
    EXPECT_EQ(ret.characters, "");

    // Shift+Ctrl+Z stays with the menus.
    EXPECT_FALSE(router.handle(QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                                         QStringLiteral("\x1a"))));
}

TEST_F(RouterTest, EditableFocusKeepsKeysButControlF6StopsAProgram)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    // The check for editable text depends on the focus widget, and a window has to be active
    // before its field can have the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(KeyboardRouter::editableTextHasFocus());

    EXPECT_FALSE(router.handle(typed("7")));
    EXPECT_FALSE(router.handle(physical(Key::returnKey)));
    EXPECT_FALSE(router.handle(physical(Key::f6, true))); // no program: ON would pass
    EXPECT_EQ(model->expression(), "");

    // The loop never ends by itself, so the program is surely still active when Ctrl+F6 arrives.
    startProgram(*model, "LOOP", "While 1\nEnd");
    ASSERT_TRUE(model->programActive());
    // With a program active the same stroke that passed above is taken, even though the field
    // still has the focus.
    EXPECT_TRUE(router.handle(physical(Key::f6, true)));
    EXPECT_FALSE(model->programActive());

    // The field keeps the focus but can no longer be edited, so typing belongs to the calculator
    // again.
    field->setReadOnly(true);
    EXPECT_FALSE(KeyboardRouter::editableTextHasFocus());
    EXPECT_TRUE(router.handle(typed("7")));
    EXPECT_EQ(model->expression(), "7");
}

TEST_F(RouterTest, OpenDialogsAndMenusKeepTheirKeys)
{
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // An alert's Return and Escape are its own.
    QDialog alert(&window);
    alert.setModal(true);
    // show returns at once, whereas exec would block in its own event loop and the checks below
    // would not run.
    alert.show();
    ASSERT_TRUE(KeyboardRouter::dialogOrMenuOpen());
    EXPECT_FALSE(router.handle(physical(Key::returnKey)));
    EXPECT_FALSE(router.handle(physical(Key::escape)));
    EXPECT_FALSE(router.handle(typed("7")));
    startProgram(*model, "LOOP", "While 1\nEnd");
    EXPECT_TRUE(router.handle(physical(Key::f6, true))); // still stops a program
    EXPECT_FALSE(model->programActive());
    // The dialog object lives until the test ends, so it has to be hidden or it would still count
    // as open in the menu checks.
    alert.hide();

    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    // popup returns at once, unlike exec, so the test can go on while the menu is open.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(KeyboardRouter::dialogOrMenuOpen());
    EXPECT_FALSE(router.handle(physical(Key::down)));
    menu.hide();
    EXPECT_FALSE(KeyboardRouter::dialogOrMenuOpen());
    QToolTip::showText(QPoint(10, 10), QStringLiteral("SIN · 2nd: SIN⁻¹"), &window); // a key's tooltip is no menu
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_FALSE(KeyboardRouter::dialogOrMenuOpen());
    EXPECT_TRUE(router.handle(typed("7")));
    EXPECT_EQ(model->expression(), "7");

    // A menu bar walked with the keyboard has the focus and its keys.
    auto* bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("File"));
    bar->show();
    bar->setFocus(Qt::MenuBarFocusReason);
    // The checks below depend on the bar really having the focus, since a menu bar that is merely
    // visible does not count as an open menu.
    ASSERT_EQ(QApplication::focusWidget(), bar);
    EXPECT_TRUE(KeyboardRouter::dialogOrMenuOpen());
    EXPECT_FALSE(router.handle(physical(Key::escape)));
    EXPECT_FALSE(router.handle(typed("8")));
    EXPECT_EQ(model->expression(), "7");
    // The bar stays visible, yet without the focus it no longer claims the keys.
    bar->clearFocus();
    EXPECT_FALSE(KeyboardRouter::dialogOrMenuOpen());
}

TEST_F(RouterTest, TheApplicationWatchDeliversOnceAndSwallows)
{
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_4, Qt::NoModifier);
    // One "4" and not "44" shows that the watch acts once on a key press and ignores its release.
    EXPECT_EQ(model->expression(), "4");
    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_EQ(model->expression(), "");

    // Typing in a field goes to the field.
    auto* field = new QPlainTextEdit(&window);
    field->show();
    field->setFocus();
    QTest::keyClicks(field, "12");
    EXPECT_EQ(field->toPlainText(), QStringLiteral("12"));
    EXPECT_EQ(model->expression(), "");

    router.stop();
    // A second stop must do no harm, as the fixture's destructor calls it once more.
    router.stop();
    EXPECT_FALSE(router.isWatching());
    // A read-only field no longer keeps keys from the calculator, so the 5 can be missing only
    // because the watch has ended.
    field->setReadOnly(true);
    QTest::keyClick(&window, Qt::Key_5);
    EXPECT_EQ(model->expression(), "");
    EXPECT_TRUE(router.handle(typed("5"))); // still works when called directly
    EXPECT_EQ(model->expression(), "5");
}

TEST_F(RouterTest, AGoneModelMakesEveryHandlerIdle)
{
    // The router outlives its model here and has to notice that. handle then reports the stroke as
    // not taken.
    model.reset();
    EXPECT_FALSE(router.handle(typed("7")));
    // There is no result to check; the call must simply do nothing without a model. The fixture
    // then stops the router in the same state.
    router.setControlHeld(true);
}
