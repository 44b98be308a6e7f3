#include "app/model/AppModel.h"

#include "app/model/EntryText.h"
#include "app/model/Keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kx57 {

namespace {

const GraphWindow standardWindow{-10, 10, -10, 10};

// A calculator page with its studio tab in view.
void showWithStudio(AppModel& model, LCDPage page, StudioTab tab)
{
    model.setPage(page);
    model.setStudioTab(tab);
    model.setStudioVisible(true);
}

} // namespace

// ---------------------------------------------------------------------------
// Key road: each layer (plain, 2nd, ALPHA, a running program) acts on the key's
// identity or on the texts the key table gives it.

void AppModel::press(const CalculatorKey& key)
{
    ChangeBatch batch(*this);
    if (routeBasicKey(key))
        return;

    if (page_ == LCDPage::programs && !second_ && !alpha_) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= programs().size()) {
            setSelectedProgram(programs()[static_cast<std::size_t>(*n - 1)].id);
            return;
        }
    }
    if (toggleLayer(key.keyId))
        return;
    if (auto text = layerText(key))
        insert(*text);
    else if (!(second_ && pressSecond(key)))
        pressPlain(key);
    publish(Part::calculator, second_, false);
    publish(Part::calculator, alpha_, false);
}

bool AppModel::toggleLayer(KeyId id)
{
    switch (id) {
    case KeyId::second:
        publish(Part::calculator, second_, !second_);
        publish(Part::calculator, alpha_, false);
        return true;
    case KeyId::alpha:
        publish(Part::calculator, alpha_, !alpha_);
        publish(Part::calculator, second_, false);
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> AppModel::layerText(const CalculatorKey& key) const
{
    if (alpha_ && !key.alphaText().empty())
        return key.alphaText();
    if (second_ && key.alternate)
        return *key.alternate;
    return std::nullopt;
}

bool AppModel::pressSecond(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::mode:
        setPage(LCDPage::home);
        break;
    case KeyId::graph:
    case KeyId::window:
        showWithStudio(*this, LCDPage::table, StudioTab::graph);
        break;
    case KeyId::enter:
        if (!history().empty() && history().back().expression.size() <= maximumExpressionBytes) {
            setExpression(history().back().expression);
            setPage(LCDPage::home);
        }
        break;
    case KeyId::on:
        publish(Part::calculator, poweredOn_, false);
        break;
    case KeyId::stat:
    case KeyId::yEquals:
        showWithStudio(*this, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::zoom:
        setWindow(standardWindow);
        setPage(LCDPage::graph);
        break;
    default:
        return false;
    }
    return true;
}

void AppModel::pressPlain(const CalculatorKey& key)
{
    switch (key.keyId) {
    case KeyId::yEquals:
        showWithStudio(*this, LCDPage::functions, StudioTab::graph);
        break;
    case KeyId::window:
        showWithStudio(*this, LCDPage::window, StudioTab::graph);
        break;
    case KeyId::zoom:
        zoom(0.5);
        setPage(LCDPage::graph);
        break;
    case KeyId::trace:
        setTrace(!trace());
        showWithStudio(*this, LCDPage::graph, StudioTab::graph);
        break;
    case KeyId::graph:
        setPage(LCDPage::graph);
        setStudioTab(StudioTab::graph);
        break;
    case KeyId::mode:
        setPage(LCDPage::mode);
        break;
    case KeyId::del:
        if (!expression().empty())
            setExpression(removeLastCharacter(expression()));
        calculator_.clearError();
        break;
    case KeyId::clear:
        setExpression(std::string());
        calculator_.clearError();
        setPage(LCDPage::home);
        break;
    case KeyId::enter:
        if (page_ == LCDPage::programs) {
            runProgram(std::nullopt);
        } else if (page_ == LCDPage::mode) {
            setAngleMode(angleMode() == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
            save();
        } else {
            evaluate();
        }
        break;
    case KeyId::subtract:
        insert(expression().empty() ? "Ans-" : "-");
        break;
    case KeyId::on:
        publish(Part::calculator, poweredOn_, true);
        setPage(LCDPage::home);
        break;
    case KeyId::math:
        setPage(LCDPage::math);
        break;
    case KeyId::matrix:
        setStudioVisible(true);
        setStudioTab(StudioTab::notebook);
        addExample(linearAlgebraSource());
        break;
    case KeyId::program:
        openPrograms();
        break;
    case KeyId::stat:
        showWithStudio(*this, LCDPage::statistics, StudioTab::data);
        break;
    case KeyId::vars:
        setPage(LCDPage::variables);
        break;
    default:
        if (key.input)
            insert(*key.input);
        break;
    }
}

// ---------------------------------------------------------------------------
// Arrows

void AppModel::arrow(Direction direction)
{
    ChangeBatch batch(*this);
    if (programActive()) {
        basicArrow(direction);
        return;
    }
    switch (page_) {
    case LCDPage::programs: {
        if (programs().empty())
            return;
        std::size_t i = 0;
        for (std::size_t k = 0; k < programs().size(); ++k)
            if (selectedProgram() && programs()[k].id == *selectedProgram()) {
                i = k;
                break;
            }
        if (direction == Direction::up)
            setSelectedProgram(programs()[i == 0 ? 0 : i - 1].id);
        else if (direction == Direction::down)
            setSelectedProgram(programs()[std::min(i + 1, programs().size() - 1)].id);
        return;
    }
    case LCDPage::graph: {
        double step = (window().xMax - window().xMin) / 100;
        double x = traceX();
        switch (direction) {
        case Direction::left:
            x = x - step;
            break;
        case Direction::right:
            x = x + step;
            break;
        case Direction::up:
            setTraceFunction(std::max<std::int64_t>(traceFunction() - 1, 0));
            break;
        case Direction::down:
            setTraceFunction(std::min<std::int64_t>(
                traceFunction() + 1, std::max<std::int64_t>(static_cast<std::int64_t>(functions().size()) - 1, 0)));
            break;
        }
        x = std::max(x, window().xMin);
        x = std::min(x, window().xMax);
        setTraceX(x);
        setTrace(true);
        return;
    }
    case LCDPage::mode:
        setAngleMode(angleMode() == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
        save();
        return;
    default:
        calculator_.recallHistory(direction);
        return;
    }
}

// ---------------------------------------------------------------------------
// Keys and input for a running program

bool AppModel::routeBasicKey(const CalculatorKey& key)
{
    ChangeBatch batch(*this);
    using Kind = TIBasicStatus::Kind;
    if (!programActive())
        return false;
    if (key.keyId == KeyId::on) {
        stopProgram();
        return true;
    }
    Kind kind = basicStatus().kind();
    if (kind == Kind::running) {
        if (runner_.machine())
            runner_.machine()->enqueueKey(key.getKeyCode);
        return true;
    }
    if (kind == Kind::waitingForInput && !basicStatus().input().choices.empty()) {
        auto n = digit(key.keyId);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= basicStatus().input().choices.size()) {
            submitBasicInput(std::to_string(*n));
            return true;
        }
    }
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
            setBasicInput(std::string());
            runner_.setError(std::nullopt);
            break;
        case KeyId::del:
            if (!basicInput().empty())
                setBasicInput(removeLastCharacter(basicInput()));
            runner_.setError(std::nullopt);
            break;
        case KeyId::program:
            openPrograms();
            break;
        default:
            if (key.input)
                appendBasicInput(*key.input);
            break;
        }
    }
    publish(Part::calculator, second_, false);
    publish(Part::calculator, alpha_, false);
    return true;
}

void AppModel::basicArrow(Direction direction)
{
    ChangeBatch batch(*this);
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus().kind();
    if (kind == Kind::waitingForInput && !basicStatus().input().choices.empty()) {
        auto count = static_cast<std::int64_t>(basicStatus().input().choices.size());
        std::int64_t current = 1;
        if (auto typed = wholeInteger(basicInput()))
            current = *typed;
        // Compared before stepping, so that no move can overflow.
        if (direction == Direction::up)
            setBasicInput(std::to_string(current <= 1 ? 1 : current - 1));
        else if (direction == Direction::down)
            setBasicInput(std::to_string(current >= count ? count : current + 1));
        return;
    }
    if (kind == Kind::running && runner_.machine())
        runner_.machine()->enqueueKey(Keys::getKeyCode(direction));
}

void AppModel::appendBasicInput(std::string_view text)
{
    ChangeBatch batch(*this);
    if (basicStatus().kind() != TIBasicStatus::Kind::waitingForInput)
        return;
    if (basicInput().size() + text.size() > maximumBasicInputBytes)
        return;
    setBasicInput(basicInput() + std::string(text));
    runner_.setError(std::nullopt);
}

void AppModel::submitBasicInput(std::optional<std::string> text)
{
    ChangeBatch batch(*this);
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus().kind();
    if (kind == Kind::paused) {
        resumeProgram();
        return;
    }
    if (kind != Kind::waitingForInput)
        return;
    if (runner_.machine()) {
        try {
            runner_.machine()->submit(text ? *text : basicInput());
        } catch (const std::exception& e) {
            runner_.setError(std::optional<std::string>(e.what()));
            runner_.synchronize();
            return;
        }
    }
    setBasicInput(std::string());
    runner_.setError(std::nullopt);
    runner_.synchronize();
    save();
    runner_.schedule();
}

} // namespace kx57
