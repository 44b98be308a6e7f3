/*
 * Turns key presses and arrows into changes of the AppModel. An active program gets each key
 * first; otherwise a press tries the programs page's digits, the layer keys, the armed layer's
 * text, the 2nd action and last the plain action. 2nd and ALPHA last for one ordinary key and are
 * then cleared, both on the calculator and while typing a program's input. Input for a program
 * gathers in the model's basicInput and ends in submitBasicInput, which hands it to the machine,
 * saves and schedules the next stretch of the run.
 */
#include "app/model/KeyRoad.h"

#include "app/model/AppModel.h"
#include "app/model/EntryText.h"
#include "app/model/Keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kx57 {

namespace {

// The same ranges a new GraphState starts with; 2nd ZOOM returns to them.
const GraphWindow standardWindow{-10, 10, -10, 10};

// A calculator page with its studio tab in view.
void showWithStudio(AppModel& model, LCDPage page, StudioTab tab)
{
    model.setPage(page);
    model.setStudioTab(tab);
    model.setStudioVisible(true);
}

} // namespace

void KeyRoad::press(const CalculatorKey& key)
{
    // Spans the whole press, so that the page, studio and layer changes of one key are grouped
    // into one change.
    ChangeBatch batch(model_);
    if (routeBasicKey(key))
        return;

    // An armed layer skips this, so that the digit key can give its layer text instead. Digit 3
    // selects programs()[2]; 0, or a digit beyond the list, goes on as an ordinary key.
    if (model_.page_ == LCDPage::programs && !model_.second_ && !model_.alpha_) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= model_.programs().size()) {
            model_.setSelectedProgram(model_.programs()[static_cast<std::size_t>(*n - 1)].id);
            return;
        }
    }
    // Must return before the two lines at the end, which would disarm the layer this key has just
    // armed.
    if (toggleLayer(key.keyId))
        return;
    // The order decides what a key with several meanings does: text beats the 2nd action, and the
    // plain action is the fallback. An armed layer that has nothing for the key therefore does not
    // swallow it.
    if (auto text = layerText(key))
        model_.insert(*text);
    else if (!(model_.second_ && pressSecond(key)))
        pressPlain(key);
    model_.publish(Part::calculator, model_.second_, false);
    model_.publish(Part::calculator, model_.alpha_, false);
}

bool KeyRoad::toggleLayer(KeyId id)
{
    switch (id) {
    case KeyId::second:
        // Pressing the key of an armed layer again disarms it.
        model_.publish(Part::calculator, model_.second_, !model_.second_);
        model_.publish(Part::calculator, model_.alpha_, false);
        return true;
    case KeyId::alpha:
        model_.publish(Part::calculator, model_.alpha_, !model_.alpha_);
        model_.publish(Part::calculator, model_.second_, false);
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> KeyRoad::layerText(const CalculatorKey& key) const
{
    if (model_.alpha_ && !key.alphaText().empty())
        return key.alphaText();
    if (model_.second_ && key.alternate)
        return *key.alternate;
    return std::nullopt;
}

// Returns false for a key without a 2nd action, which sends press on to pressPlain.
bool KeyRoad::pressSecond(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::mode:
        model_.setPage(LCDPage::home);
        break;
    case KeyId::graph:
    case KeyId::window:
        showWithStudio(model_, LCDPage::table, StudioTab::graph);
        break;
    case KeyId::enter: {
        const auto& history = model_.history();
        // An entry over the length limit is not recalled and the page stays as it is, but the key
        // still counts as handled, so ENTER does not go on to evaluate.
        if (!history.empty() && history.back().expression.size() <= AppModel::maximumExpressionBytes) {
            model_.setExpression(history.back().expression);
            model_.setPage(LCDPage::home);
        }
        break;
    }
    // Only 2nd ON switches off; plain ON switches on and goes home. While a program is active
    // neither is reached, because routeBasicKey uses ON to stop it.
    case KeyId::on:
        model_.publish(Part::calculator, model_.poweredOn_, false);
        break;
    case KeyId::stat:
    case KeyId::yEquals:
        showWithStudio(model_, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::zoom:
        model_.setWindow(standardWindow);
        model_.setPage(LCDPage::graph);
        break;
    default:
        return false;
    }
    return true;
}

void KeyRoad::pressPlain(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::yEquals:
        showWithStudio(model_, LCDPage::functions, StudioTab::graph);
        break;
    case KeyId::window:
        showWithStudio(model_, LCDPage::window, StudioTab::graph);
        break;
    case KeyId::zoom:
        // A factor below 1 narrows the window, so this zooms in. The graph page opens whether or
        // not the window could be scaled.
        model_.zoom(0.5);
        model_.setPage(LCDPage::graph);
        break;
    case KeyId::trace:
        model_.setTrace(!model_.trace());
        showWithStudio(model_, LCDPage::graph, StudioTab::graph);
        break;
    case KeyId::graph:
        model_.setPage(LCDPage::graph);
        model_.setStudioTab(StudioTab::graph);
        break;
    case KeyId::mode:
        model_.setPage(LCDPage::mode);
        break;
    case KeyId::del:
        if (!model_.expression().empty())
            model_.setExpression(removeLastCharacter(model_.expression()));
        // Outside the test for an empty line, so that DEL dismisses an error even with nothing to
        // delete.
        model_.calculator_.clearError();
        break;
    case KeyId::clear:
        model_.setExpression(std::string());
        model_.calculator_.clearError();
        model_.setPage(LCDPage::home);
        break;
    // ENTER depends on the page: it runs a program, flips the angle mode and saves it, or
    // evaluates the entry line.
    case KeyId::enter:
        if (model_.page_ == LCDPage::programs) {
            model_.runProgram(std::nullopt);
        } else if (model_.page_ == LCDPage::mode) {
            model_.setAngleMode(model_.angleMode() == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
            model_.save();
        } else {
            model_.evaluate();
        }
        break;
    case KeyId::subtract:
        // A minus on an empty line has no left operand, so the calculation continues from the last
        // answer: the line becomes "Ans-". After "5" only "-" is inserted.
        model_.insert(model_.expression().empty() ? "Ans-" : "-");
        break;
    case KeyId::on:
        model_.publish(Part::calculator, model_.poweredOn_, true);
        model_.setPage(LCDPage::home);
        break;
    case KeyId::math:
        model_.setPage(LCDPage::math);
        break;
    case KeyId::matrix:
        model_.setStudioVisible(true);
        model_.setStudioTab(StudioTab::notebook);
        model_.addExample(AppModel::linearAlgebraSource());
        break;
    case KeyId::program:
        model_.openPrograms();
        break;
    case KeyId::stat:
        showWithStudio(model_, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::vars:
        model_.setPage(LCDPage::variables);
        break;
    default:
        // Keys without a case of their own type their input text; one without a text does nothing
        // here, though press still clears the layers afterwards.
        if (key.input)
            model_.insert(*key.input);
        break;
    }
}

// ---------------------------------------------------------------------------
// Arrows

void KeyRoad::arrow(Direction direction)
{
    ChangeBatch batch(model_);
    // Tested before the page, so that arrows reach an active program whichever page is shown.
    if (model_.programActive()) {
        basicArrow(direction);
        return;
    }
    switch (model_.page_) {
    case LCDPage::programs: {
        if (model_.programs().empty())
            return;
        // With no selection, or one that is not in the list, row 0 counts as the current one. The
        // index is unsigned, so the step up below tests for 0 before subtracting.
        std::size_t i = 0;
        for (std::size_t k = 0; k < model_.programs().size(); ++k)
            if (model_.selectedProgram() && model_.programs()[k].id == *model_.selectedProgram()) {
                i = k;
                break;
            }
        if (direction == Direction::up)
            model_.setSelectedProgram(model_.programs()[i == 0 ? 0 : i - 1].id);
        else if (direction == Direction::down)
            model_.setSelectedProgram(model_.programs()[std::min(i + 1, model_.programs().size() - 1)].id);
        return;
    }
    case LCDPage::graph: {
        // One press moves the trace by a hundredth of the window's width: 0.2 on a window from -10
        // to 10.
        double step = (model_.window().xMax - model_.window().xMin) / 100;
        double x = model_.traceX();
        switch (direction) {
        case Direction::left:
            x = x - step;
            break;
        case Direction::right:
            x = x + step;
            break;
        case Direction::up:
            model_.setTraceFunction(std::max<std::int64_t>(model_.traceFunction() - 1, 0));
            break;
        case Direction::down:
            // The inner max keeps the upper bound at 0 when there are no functions; with three
            // functions the index stops at 2.
            model_.setTraceFunction(
                std::min<std::int64_t>(model_.traceFunction() + 1,
                                       std::max<std::int64_t>(static_cast<std::int64_t>(model_.functions().size()) - 1, 0)));
            break;
        }
        // Done for up and down as well, so that a trace position left outside by a change of
        // window comes back into view with any arrow.
        x = std::max(x, model_.window().xMin);
        x = std::min(x, model_.window().xMax);
        model_.setTraceX(x);
        model_.setTrace(true);
        return;
    }
    // There are two angle modes, so each of the four arrows just flips between them.
    case LCDPage::mode:
        model_.setAngleMode(model_.angleMode() == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
        model_.save();
        return;
    default:
        model_.calculator_.recallHistory(direction);
        return;
    }
}

// ---------------------------------------------------------------------------
// Keys and input for a running program

bool KeyRoad::routeBasicKey(const CalculatorKey& key)
{
    ChangeBatch batch(model_);
    using Kind = TIBasicStatus::Kind;
    // The only false return: once a program is active, every key is consumed here and press does
    // nothing more with it.
    if (!model_.programActive())
        return false;
    // Tested before the status, so that a program can be stopped while running, paused or waiting.
    if (key.keyId == KeyId::on) {
        model_.stopProgram();
        return true;
    }
    Kind kind = model_.basicStatus().kind();
    // A running program gets the key's own code and the layers play no part, so 2nd and ALPHA are
    // queued like other keys.
    if (kind == Kind::running) {
        if (model_.runner_.machine())
            model_.runner_.machine()->enqueueKey(key.getKeyCode);
        return true;
    }
    // A menu digit is an answer in itself: with four choices, 2 submits "2" without ENTER. 7 is
    // not a choice and goes on to be typed as text.
    if (kind == Kind::waitingForInput && !model_.basicStatus().input().choices.empty()) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= model_.basicStatus().input().choices.size()) {
            submitBasicInput(std::to_string(*n));
            return true;
        }
    }
    // No text is passed, so submitBasicInput takes what has been typed, or resumes the program if
    // it is paused. This has to come before the next test, which swallows the other keys during a
    // pause.
    if (key.keyId == KeyId::enter) {
        submitBasicInput(std::nullopt);
        return true;
    }
    if (kind == Kind::paused)
        return true;

    // Waiting for Input, Prompt or a Menu answer typed by hand.
    if (toggleLayer(key.keyId))
        return true;
    if (auto text = layerText(key)) {
        appendBasicInput(*text);
    } else {
        switch (key.keyId) {
        case KeyId::clear:
            model_.setBasicInput(std::string());
            // Clearing or editing the input also withdraws the message of an answer that was
            // refused.
            model_.runner_.setError(std::nullopt);
            break;
        case KeyId::del:
            if (!model_.basicInput().empty())
                model_.setBasicInput(removeLastCharacter(model_.basicInput()));
            model_.runner_.setError(std::nullopt);
            break;
        case KeyId::program:
            model_.openPrograms();
            break;
        default:
            if (key.input)
                appendBasicInput(*key.input);
            break;
        }
    }
    model_.publish(Part::calculator, model_.second_, false);
    model_.publish(Part::calculator, model_.alpha_, false);
    return true;
}

void KeyRoad::basicArrow(Direction direction)
{
    ChangeBatch batch(model_);
    using Kind = TIBasicStatus::Kind;
    Kind kind = model_.basicStatus().kind();
    if (kind == Kind::waitingForInput && !model_.basicStatus().input().choices.empty()) {
        auto count = static_cast<std::int64_t>(model_.basicStatus().input().choices.size());
        std::int64_t current = 1;
        // Text that is empty or not a whole number leaves the current choice at 1, so the first
        // press of down on an empty input gives "2".
        if (auto typed = wholeInteger(model_.basicInput()))
            current = *typed;
        // Compared before stepping, so that no move can overflow.
        if (direction == Direction::up)
            model_.setBasicInput(std::to_string(current <= 1 ? 1 : current - 1));
        else if (direction == Direction::down)
            model_.setBasicInput(std::to_string(current >= count ? count : current + 1));
        return;
    }
    // While the program is paused, or waits for input that has no choices, an arrow does nothing.
    if (kind == Kind::running && model_.runner_.machine())
        model_.runner_.machine()->enqueueKey(Keys::getKeyCode(direction));
}

void KeyRoad::appendBasicInput(std::string_view text)
{
    ChangeBatch batch(model_);
    // This can be called without going through routeBasicKey, so the status is tested again here.
    if (model_.basicStatus().kind() != TIBasicStatus::Kind::waitingForInput)
        return;
    // A text that would pass the limit is refused whole, never cut, so a multi-character token
    // does not end up half typed.
    if (model_.basicInput().size() + text.size() > AppModel::maximumBasicInputBytes)
        return;
    model_.setBasicInput(model_.basicInput() + std::string(text));
    model_.runner_.setError(std::nullopt);
}

// Without a text the typed input is submitted; a menu digit passes its own text and leaves the
// typed input out of it.
void KeyRoad::submitBasicInput(std::optional<std::string> text)
{
    ChangeBatch batch(model_);
    using Kind = TIBasicStatus::Kind;
    Kind kind = model_.basicStatus().kind();
    if (kind == Kind::paused) {
        model_.resumeProgram();
        return;
    }
    if (kind != Kind::waitingForInput)
        return;
    if (model_.runner_.machine()) {
        // A refused answer is reported by an exception. The early return keeps the typed text, so
        // the user can correct it, and neither saves nor schedules.
        try {
            model_.runner_.machine()->submit(text ? *text : model_.basicInput());
        } catch (const std::exception& e) {
            model_.runner_.setError(std::optional<std::string>(e.what()));
            model_.runner_.synchronize();
            return;
        }
    }
    // The answer was taken, so the input is emptied for the next question. Scheduling comes last,
    // after the state has been synchronized and saved.
    model_.setBasicInput(std::string());
    model_.runner_.setError(std::nullopt);
    model_.runner_.synchronize();
    model_.save();
    model_.runner_.schedule();
}

} // namespace kx57
