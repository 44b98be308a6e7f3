/*
 * Turns the entry line into results and keeps the variables, the answer and the history tape in
 * step with it. Text gathers through append; evaluate splits off an optional store target, runs
 * the engine and records the outcome, and recallHistory brings old lines back. Outside restore,
 * new values go out through the publisher. Table merges are tried on copies, so a refused one
 * leaves the stored variables as they were.
 */
#include "app/model/Calculator.h"

#include "app/model/UIError.h"
#include "base/Unicode.h"
#include "core/engine/CalculatorError.h"
#include "core/engine/CalculatorVariables.h"
#include "core/engine/NumberFormatter57.h"

#include <algorithm>
#include <exception>

namespace kx57 {

namespace {

constexpr std::string_view storeArrow = "\u2192";
constexpr std::string_view oneStoreArrow = "Use one store arrow: value \u2192 A";

std::string answerText(const VariableTable& variables)
{
    auto ans = variables.find("Ans");
    return NumberFormatter57::string(ans == variables.end() ? 0.0 : ans->second);
}

bool continuesAnswer(std::string_view expression, std::string_view text)
{
    // On an empty line "+" becomes "Ans+"; "-" is not in the list and is entered as it stands.
    return expression.empty() && (text == "+" || text == "*" || text == "/" || text.starts_with("^"));
}

} // namespace

void Calculator::restore(std::string expression, AngleMode mode, VariableTable variables,
                         std::vector<HistoryEntry> history)
{
    expression_ = std::move(expression);
    angleMode_ = mode;
    variables_ = std::move(variables);
    history_ = std::move(history);
    // The answer is derived from Ans, so variables_ has to be in place first.
    answer_ = answerText(variables_);
}

void Calculator::setExpression(std::string expression)
{
    if (expression.size() > WorkspaceStore::maximumExpressionBytes)
        return;
    out_.publish(expression_, std::move(expression));
}

void Calculator::setAngleMode(AngleMode mode) { out_.publish(angleMode_, mode); }

void Calculator::setVariables(VariableTable variables)
{
    VariableTable checked;
    try {
        CalculatorVariables::merge(variables, checked);
    } catch (const CalculatorError&) {
        return;
    }
    out_.publish(variables_, std::move(checked));
}

void Calculator::clearError() { out_.publish(error_, std::nullopt); }

bool Calculator::fitsAppending(std::string_view text) const
{
    // The 3 is the length of "Ans", which append puts in front: "*" on an empty line counts as 4
    // bytes.
    std::size_t size = expression_.size() + (continuesAnswer(expression_, text) ? 3 : 0) + text.size();
    // The workspace file refuses a longer entry line, which would make every save fail.
    return size <= WorkspaceStore::maximumExpressionBytes;
}

void Calculator::append(std::string_view text)
{
    std::string line = continuesAnswer(expression_, text) ? std::string("Ans") : expression_;
    line += text;
    out_.publish(expression_, std::move(line));
    // Appending ends the walk through the tape, so the next Up starts again at the newest entry.
    historyIndex_.reset();
}

bool Calculator::evaluate()
{
    if (Unicode::trimmed(expression_, Unicode::isSpaceSeparatorOrTab).empty())
        return false;

    std::vector<std::string_view> parts;
    std::string_view rest = expression_;
    // The parts are views into expression_, which must stay unchanged until they are used. "5→A"
    // gives "5" and "A"; a second arrow gives three parts, refused below.
    for (std::size_t at = rest.find(storeArrow); at != std::string_view::npos; at = rest.find(storeArrow)) {
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + storeArrow.size());
    }
    parts.push_back(rest);

    double value = 0;
    // The store goes into a copy, so a failure in the engine or the merge publishes just the error
    // and keeps the entry line for correction.
    VariableTable updated = variables_;
    try {
        if (parts.size() > 2)
            throw UIError::message(std::string(oneStoreArrow));
        value = engine_.evaluate(parts[0], variables_, angleMode_);
        if (parts.size() == 2) {
            std::string name(Unicode::trimmed(parts[1], Unicode::isSpaceSeparatorOrTab));
            CalculatorVariables::merge(VariableTable{{name, value}}, updated);
        }
    } catch (const std::exception& e) {
        out_.publish(error_, std::string(e.what()));
        return true;
    }
    updated["Ans"] = value;
    out_.publish(variables_, std::move(updated));
    out_.publish(answer_, NumberFormatter57::string(value));
    out_.edit(history_, [&](std::vector<HistoryEntry>& list) {
        // Needs the new answer_ and the not yet cleared expression_, hence its place between those
        // two publishes. A 201st entry pushes out the oldest.
        list.emplace_back(expression_, answer_);
        if (list.size() > historyCap)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(historyCap));
    });
    out_.publish(expression_, std::string());
    out_.publish(error_, std::nullopt);
    historyIndex_.reset();
    return true;
}

void Calculator::recallHistory(Direction direction)
{
    auto count = static_cast<std::int64_t>(history_.size());
    if (direction == Direction::up && count > 0) {
        // Without an index the walk starts one past the end: with 3 entries Up gives 2, 1, 0 and
        // then stays at 0. Down from 2 reaches 3, which clears the line and the index.
        std::int64_t i = historyIndex_.value_or(count);
        std::int64_t at = std::max<std::int64_t>(i - 1, 0);
        setEntryFromHistory(history_[static_cast<std::size_t>(at)].expression, at);
    } else if (direction == Direction::down && historyIndex_) {
        std::int64_t at = *historyIndex_ + 1;
        if (at >= count)
            setEntryFromHistory(std::string(), std::nullopt);
        else
            setEntryFromHistory(history_[static_cast<std::size_t>(at)].expression, at);
    }
}

void Calculator::setEntryFromHistory(const std::string& text, std::optional<std::int64_t> index)
{
    // A recalled line the workspace could not store stays in the tape only.
    if (text.size() > WorkspaceStore::maximumExpressionBytes)
        return;
    historyIndex_ = index;
    out_.publish(expression_, text);
}

bool Calculator::mergeVariables(const VariableTable& incoming, std::string& failure)
{
    return publishMerged(incoming, variables_, failure);
}

void Calculator::refreshAnswer() { out_.publish(answer_, answerText(variables_)); }

bool Calculator::adopt(const VariableTable& variables, AngleMode mode, std::string& failure)
{
    // The empty base drops variables the program no longer has. The mode and answer follow only
    // after the merge succeeds, so a refusal changes none of them.
    if (!publishMerged(variables, {}, failure))
        return false;
    out_.publish(angleMode_, mode);
    refreshAnswer();
    return true;
}

bool Calculator::publishMerged(const VariableTable& incoming, VariableTable base, std::string& failure)
{
    try {
        CalculatorVariables::merge(incoming, base);
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    out_.publish(variables_, std::move(base));
    return true;
}

std::optional<double> Calculator::graphValue(const GraphFunction& function, double x) const
{
    // X and x are both set in a copy, so plotting never touches the stored variables. A point that
    // fails to evaluate yields no value and no error message.
    VariableTable scope = variables_;
    scope["X"] = x;
    scope["x"] = x;
    try {
        return engine_.evaluate(function.expression, scope, angleMode_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kx57
