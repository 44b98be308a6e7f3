/*
 * Plays a user's session on one model and compares the state after each step with the expected
 * value. Input takes three ways: calculator keys through press, expressions set directly, and
 * synthetic key strokes sent through a KeyboardRouter. The steps share the model and several build
 * on the answer, page or variable left by earlier ones, so moving or inserting a step can change
 * later results.
 */
#include "app/shell/UIModelSmokeTest.h"

#include "app/face/KeyboardRouter.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"

#include <set>

namespace kx57::UIModelSmokeTest {

namespace {

// Presses the first key bearing the title; an unknown title presses nothing.
void press(AppModel& model, std::string_view title)
{
    if (const CalculatorKey* key = Keys::find(title))
        model.press(*key);
}

bool variableEquals(const AppModel& model, const std::string& name, double value)
{
    auto found = model.variables().find(name);
    return found != model.variables().end() && found->second == value;
}

using PhysicalKey = KeyboardRouter::PhysicalKey;

// A synthetic key-down: the physical key, whether Ctrl is held and the text
// the key types.
bool send(KeyboardRouter& router, PhysicalKey key, bool control, std::string characters)
{
    KeyboardRouter::KeyStroke stroke;
    stroke.key = key;
    stroke.control = control;
    stroke.characters = std::move(characters);
    return router.handle(stroke);
}

} // namespace

SmokeReport::Results run(AppModel& model)
{
    SmokeReport::Results results;

    // Multiplication binds first: 2+3×4 is 14, where working from left to right would give 20.
    for (auto title : {"2", "+", "3", "\u00D7", "4", "ENTER"})
        press(model, title);
    results["keypad_precedence"] = model.answer() == "14";

    press(model, "7");
    press(model, "DEL");
    results["delete"] = model.expression().empty();

    // Only one ENTER has been pressed so far, hence the single history entry.
    press(model, "CLEAR");
    results["clear_preserves_history"] = model.history().size() == 1;

    press(model, "2nd");
    press(model, "x\u00B2");
    results["second_function"] = model.expression() == "sqrt(";

    press(model, "CLEAR");
    press(model, "ALPHA");
    press(model, "MATH");
    results["alpha"] = model.expression() == "A";

    press(model, "CLEAR");
    model.setExpression("42\u2192A");
    press(model, "ENTER");
    results["store"] = variableEquals(model, "A", 42);

    // Ans is the 42 stored in the step before, so the answer is 43.
    model.setExpression("Ans+1");
    press(model, "ENTER");
    results["ans"] = model.answer() == "43";

    press(model, "Y=");
    results["function_screen"] = model.page() == LCDPage::functions;

    press(model, "GRAPH");
    results["graph_screen"] = model.page() == LCDPage::graph;

    // Kept before the key press, because ZOOM changes the window that is compared.
    const double xMaxBefore = model.window().xMax;
    press(model, "ZOOM");
    results["zoom"] = model.window().xMax < xMaxBefore;

    press(model, "TRACE");
    model.arrow(Direction::right);
    results["trace"] = model.trace() && model.traceX() != 0;

    // GRAPH alone opened the graph above; after 2nd the same key must open the table.
    press(model, "2nd");
    press(model, "GRAPH");
    results["table"] = model.page() == LCDPage::table;

    KeyboardRouter router(model);
    router.setControlHeld(true);
    results["command_reveals_shortcuts"] = model.shortcutsVisible();

    router.setControlHeld(false);
    results["command_release_hides_shortcuts"] = !model.shortcutsVisible();

    // The table page is still showing, so the model goes back to an empty home line before a digit
    // is typed.
    model.setExpression("");
    model.setPage(LCDPage::home);
    send(router, PhysicalKey::other, false, "8");
    results["keyboard_numeric"] = model.expression() == "8";

    send(router, PhysicalKey::f2, true, "");
    results["command_f2_activates_second"] = model.second();

    // The set drops duplicates, so equal sizes mean that no shortcut occurs twice. A single empty
    // shortcut would still count as unique, hence the separate flag. Adding or removing a key
    // means changing the 46.
    std::set<std::string> shortcuts;
    bool anyEmpty = false;
    for (const CalculatorKey& key : Keys::all()) {
        shortcuts.insert(key.shortcut);
        anyEmpty = anyEmpty || key.shortcut.empty();
    }
    results["shortcut_badges_unique"] = shortcuts.size() == Keys::all().size() && Keys::all().size() == 46 && !anyEmpty;

    // These letters with Ctrl belong to the menu's Quit, Open, Save and Undo, so the router must
    // decline them.
    for (const char* letter : {"q", "o", "s", "z"}) {
        const bool taken = send(router, PhysicalKey::other, true, letter);
        results[std::string("native_command_") + letter + "_preserved"] = !taken;
    }

    model.setExpression("5\u2192\u03B8");
    model.evaluate();
    results["greek_variable_store"] = variableEquals(model, "\u03B8", 5);

    // The line starts empty and the last answer is 5, so a leading plus continues from it: 5+1 is
    // 6.
    model.setExpression("");
    for (auto title : {"+", "1", "ENTER"})
        press(model, title);
    results["continue_from_answer"] = model.answer() == "6";

    // The 3 set here becomes the degree of the root: the cube root of 8 is 2.
    model.setExpression("3");
    for (auto title : {"2nd", "x\u207B\u00B9", "8", "ENTER"})
        press(model, title);
    results["nth_root_key"] = model.answer() == "2";

    // 2+3 leaves 5, and the binary minus continues from it: 5−4 is 1.
    model.setExpression("2+3");
    model.evaluate();
    for (auto title : {"\u2212", "4", "ENTER"})
        press(model, title);
    results["subtraction_continues_answer"] = model.answer() == "1";

    // The sign key must begin a new number. Had it continued from the answer 1, the result would
    // be -3.
    for (auto title : {"(\u2212)", "4", "ENTER"})
        press(model, title);
    results["negation_stays_unary"] = model.answer() == "-4";

    // The typed 1 is read as the key's letter, and ALPHA must be used up by that one stroke.
    model.setExpression("");
    press(model, "ALPHA");
    send(router, PhysicalKey::other, false, "1");
    results["keyboard_honors_alpha"] = model.expression() == "Y" && !model.alpha();

    model.setExpression("");
    press(model, "2nd");
    send(router, PhysicalKey::other, false, "^");
    results["keyboard_honors_second"] = model.expression() == "\u03C0" && !model.second();

    router.stop();
    return results;
}

} // namespace kx57::UIModelSmokeTest
