#include "app/model/AppModel.h"

#include "app/model/EntryText.h"
#include "app/model/Keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace kx57 {

namespace {

const GraphWindow standardWindow{-10, 10, -10, 10};

} // namespace

// ---------------------------------------------------------------------------
// Key road

void AppModel::press(const CalculatorKey& key)
{
    ChangeBatch batch(*this);
    if (routeBasicKey(key))
        return;

    const std::string& title = key.title;
    if (page_ == LCDPage::programs && !second_ && !alpha_) {
        auto n = wholeInteger(title);
        if (n && *n >= 1 && *n <= 9 && static_cast<std::size_t>(*n) <= programs().size()) {
            setSelectedProgram(programs()[static_cast<std::size_t>(*n - 1)].id);
            return;
        }
    }
    if (title == "2nd") {
        publish(second_, !second_);
        publish(alpha_, false);
        return;
    }
    if (title == "ALPHA") {
        publish(alpha_, !alpha_);
        publish(second_, false);
        return;
    }
    if (alpha_ && !key.alpha.empty()) {
        insert(key.alpha == "SPACE" ? std::string_view(" ") : std::string_view(key.alpha));
    } else if (second_ && key.alternate) {
        insert(*key.alternate);
    } else if (!(second_ && pressSecond(key))) {
        pressPlain(key);
    }
    publish(second_, false);
    publish(alpha_, false);
}

bool AppModel::pressSecond(const CalculatorKey& key)
{
    const std::string& title = key.title;
    if (title == "MODE") {
        setPage(LCDPage::home);
    } else if (title == "GRAPH" || title == "WINDOW") {
        setPage(LCDPage::table);
        setStudioTab(StudioTab::graph);
        setStudioVisible(true);
    } else if (title == "ENTER") {
        if (!history().empty() && history().back().expression.size() <= maximumExpressionBytes) {
            setExpression(history().back().expression);
            setPage(LCDPage::home);
        }
    } else if (title == "ON") {
        publish(poweredOn_, false);
    } else if (title == "STAT" || title == "Y=") {
        setPage(LCDPage::statistics);
        setStudioTab(StudioTab::data);
        setStudioVisible(true);
    } else if (title == "ZOOM") {
        setWindow(standardWindow);
        setPage(LCDPage::graph);
    } else {
        return false;
    }
    return true;
}

void AppModel::pressPlain(const CalculatorKey& key)
{
    const std::string& title = key.title;
    if (title == "Y=") {
        setPage(LCDPage::functions);
        setStudioTab(StudioTab::graph);
        setStudioVisible(true);
    } else if (title == "WINDOW") {
        setPage(LCDPage::window);
        setStudioTab(StudioTab::graph);
        setStudioVisible(true);
    } else if (title == "ZOOM") {
        zoom(0.5);
        setPage(LCDPage::graph);
    } else if (title == "TRACE") {
        setTrace(!trace());
        setPage(LCDPage::graph);
        setStudioTab(StudioTab::graph);
        setStudioVisible(true);
    } else if (title == "GRAPH") {
        setPage(LCDPage::graph);
        setStudioTab(StudioTab::graph);
    } else if (title == "MODE") {
        setPage(LCDPage::mode);
    } else if (title == "DEL") {
        if (!expression().empty())
            setExpression(removeLastCharacter(expression()));
        calculator_.clearError();
    } else if (title == "CLEAR") {
        setExpression(std::string());
        calculator_.clearError();
        setPage(LCDPage::home);
    } else if (title == "ENTER") {
        if (page_ == LCDPage::programs) {
            runProgram(std::nullopt);
        } else if (page_ == LCDPage::mode) {
            setAngleMode(angleMode() == AngleMode::radians ? AngleMode::degrees : AngleMode::radians);
            save();
        } else {
            evaluate();
        }
    } else if (title == "\u2212") {
        insert(expression().empty() ? "Ans-" : "-");
    } else if (title == "ON") {
        publish(poweredOn_, true);
        setPage(LCDPage::home);
    } else if (title == "MATH") {
        setPage(LCDPage::math);
    } else if (title == "MATRX") {
        setStudioVisible(true);
        setStudioTab(StudioTab::notebook);
        addExample(linearAlgebraSource());
    } else if (title == "PRGM") {
        openPrograms();
    } else if (title == "STAT") {
        setPage(LCDPage::statistics);
        setStudioTab(StudioTab::data);
        setStudioVisible(true);
    } else if (title == "VARS") {
        setPage(LCDPage::variables);
    } else if (key.input) {
        insert(*key.input);
    }
}

// ---------------------------------------------------------------------------
// Arrows

void AppModel::arrow(std::string_view direction)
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
        if (direction == "up")
            setSelectedProgram(programs()[i == 0 ? 0 : i - 1].id);
        else if (direction == "down")
            setSelectedProgram(programs()[std::min(i + 1, programs().size() - 1)].id);
        return;
    }
    case LCDPage::graph: {
        double step = (window().xMax - window().xMin) / 100;
        double x = traceX();
        if (direction == "left")
            x = x - step;
        else if (direction == "right")
            x = x + step;
        else if (direction == "up")
            setTraceFunction(std::max<std::int64_t>(traceFunction() - 1, 0));
        else if (direction == "down")
            setTraceFunction(std::min<std::int64_t>(
                traceFunction() + 1, std::max<std::int64_t>(static_cast<std::int64_t>(functions().size()) - 1, 0)));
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
        recallHistory(direction);
        return;
    }
}

// ---------------------------------------------------------------------------
// Keys and input for a running program

std::int64_t AppModel::basicKeyCode(std::string_view title)
{
    const auto& graph = Keys::graph();
    for (std::size_t i = 0; i < graph.size(); ++i)
        if (graph[i].title == title)
            return 11 + static_cast<std::int64_t>(i);
    static const std::array<std::pair<std::string_view, std::int64_t>, 6> editing{{
        {"2nd", 21}, {"MODE", 22}, {"DEL", 23}, {"ALPHA", 31}, {"X,T,\u03B8,n", 32}, {"STAT", 33},
    }};
    for (const auto& [name, code] : editing)
        if (name == title)
            return code;
    const auto& rows = Keys::rows();
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t k = 0; k < rows[j].size(); ++k)
            if (rows[j][k].title == title)
                return (static_cast<std::int64_t>(j) + 4) * 10 + static_cast<std::int64_t>(k) + 1;
    return 0;
}

bool AppModel::routeBasicKey(const CalculatorKey& key)
{
    ChangeBatch batch(*this);
    using Kind = TIBasicStatus::Kind;
    if (!programActive())
        return false;
    const std::string& title = key.title;
    if (title == "ON") {
        stopProgram();
        return true;
    }
    Kind kind = basicStatus().kind();
    if (kind == Kind::running) {
        if (runner_.machine())
            runner_.machine()->enqueueKey(basicKeyCode(title));
        return true;
    }
    if (kind == Kind::waitingForInput && !basicStatus().input().choices.empty()) {
        auto n = wholeInteger(title);
        if (n && *n >= 1 && static_cast<std::size_t>(*n) <= basicStatus().input().choices.size()) {
            submitBasicInput(std::to_string(*n));
            return true;
        }
    }
    if (title == "ENTER") {
        submitBasicInput(std::nullopt);
        return true;
    }
    if (kind == Kind::paused)
        return true;

    // Waiting for Input, Prompt or a Menu answer typed by hand.
    if (title == "2nd") {
        publish(second_, !second_);
        publish(alpha_, false);
        return true;
    }
    if (title == "ALPHA") {
        publish(alpha_, !alpha_);
        publish(second_, false);
        return true;
    }
    if (alpha_ && !key.alpha.empty()) {
        appendBasicInput(key.alpha == "SPACE" ? std::string_view(" ") : std::string_view(key.alpha));
    } else if (second_ && key.alternate) {
        appendBasicInput(*key.alternate);
    } else if (title == "CLEAR") {
        setBasicInput(std::string());
        runner_.setError(std::nullopt);
    } else if (title == "DEL") {
        if (!basicInput().empty())
            setBasicInput(removeLastCharacter(basicInput()));
        runner_.setError(std::nullopt);
    } else if (title == "PRGM") {
        openPrograms();
    } else if (key.input) {
        appendBasicInput(*key.input);
    }
    publish(second_, false);
    publish(alpha_, false);
    return true;
}

void AppModel::basicArrow(std::string_view direction)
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
        if (direction == "up")
            setBasicInput(std::to_string(current <= 1 ? 1 : current - 1));
        else if (direction == "down")
            setBasicInput(std::to_string(current >= count ? count : current + 1));
        return;
    }
    if (kind == Kind::running && runner_.machine()) {
        std::int64_t code = direction == "left"    ? 24
                            : direction == "up"    ? 25
                            : direction == "right" ? 26
                            : direction == "down"  ? 34
                                                   : 0;
        runner_.machine()->enqueueKey(code);
    }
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
            synchronizeBasic();
            return;
        }
    }
    setBasicInput(std::string());
    runner_.setError(std::nullopt);
    synchronizeBasic();
    save();
    scheduleBasicExecution();
}

} // namespace kx57
