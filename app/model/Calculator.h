#pragma once

#include "app/model/Direction.h"
#include "app/model/Publisher.h"
#include "core/engine/AngleMode.h"
#include "core/engine/ExpressionEngine.h"
#include "core/engine/VariableTable.h"
#include "core/workspace/GraphFunction.h"
#include "core/workspace/HistoryEntry.h"
#include "core/workspace/WorkspaceStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {

// The calculator's entry line, its last answer or error, the angle mode, the
// variables and the history tape, with the evaluation that moves between them.
class Calculator {
public:
    static constexpr std::size_t historyCap = 200;

    explicit Calculator(Outlet out) : out_(out) {}

    const std::string& expression() const { return expression_; }
    const std::string& answer() const { return answer_; }
    const std::optional<std::string>& error() const { return error_; }
    AngleMode angleMode() const { return angleMode_; }
    const VariableTable& variables() const { return variables_; }
    const std::vector<HistoryEntry>& history() const { return history_; }
    const ExpressionEngine& engine() const { return engine_; }

    // What a saved workspace held, taken before anyone listens.
    void restore(std::string expression, AngleMode mode, VariableTable variables, std::vector<HistoryEntry> history);

    // An entry line over the workspace's limit is refused.
    void setExpression(std::string expression);
    void setAngleMode(AngleMode mode);
    // A table the variable rules refuse is ignored, so the variables always stay storable.
    void setVariables(VariableTable variables);
    void clearError();

    // Appends to the entry line (an operator first continues the answer); false,
    // and nothing changes, when the line would grow beyond its limit.
    bool fitsAppending(std::string_view text) const;
    void append(std::string_view text);
    // Evaluates the entry line, an optional store arrow included; false when the
    // line is blank. The result or the error is published either way.
    bool evaluate();

    // Walks the history tape into the entry line.
    void recallHistory(Direction direction);

    // Merges a table into the variables by their rules; false, with the reason, when refused.
    bool mergeVariables(const VariableTable& incoming, std::string& failure);
    // The answer shown again from Ans.
    void refreshAnswer();
    // A running program's variables and angle mode taken over whole; false, with
    // the reason, when the variable rules refuse them.
    bool adopt(const VariableTable& variables, AngleMode mode, std::string& failure);

    std::optional<double> graphValue(const GraphFunction& function, double x) const;

private:
    // `incoming` merged into `base` by the variable rules becomes the variables.
    bool publishMerged(const VariableTable& incoming, VariableTable base, std::string& failure);
    void setEntryFromHistory(const std::string& text, std::optional<std::int64_t> index);

    Outlet out_;
    std::string expression_;
    std::string answer_ = "0";
    std::optional<std::string> error_;
    AngleMode angleMode_ = AngleMode::radians;
    VariableTable variables_{{"Ans", 0.0}};
    std::vector<HistoryEntry> history_;
    std::optional<std::int64_t> historyIndex_;
    ExpressionEngine engine_;
};

} // namespace kx57
