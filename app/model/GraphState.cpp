/*
 * Holds the graph's functions, window, trace and table range, and sends each accepted change out
 * through out_. Functions and windows are checked before they are stored, against the limits of
 * WorkspaceStore and the window's own validity test, so a refused value leaves the state as it
 * was. Adding a function goes through the check of the whole list, while edits of one function
 * look it up by id and test just the field they change.
 */
#include "app/model/GraphState.h"

#include "core/workspace/WorkspaceStore.h"

#include <optional>
#include <string_view>

namespace kx57 {

namespace {

constexpr std::string_view functionsFull = "The graph holds at most 100 functions.";
constexpr std::string_view functionTooLong = "A function can hold at most 4096 bytes.";

std::vector<GraphFunction> defaultFunctions()
{
    return {GraphFunction{Uuid::random(), "sin(X)", true, 0}, GraphFunction{Uuid::random(), "0.1X^2-2", true, 1}};
}

// Why the workspace could not store the list: a notice, or an empty text for a
// refusal without one.
std::optional<std::string_view> functionsProblem(const std::vector<GraphFunction>& functions)
{
    // The count is tested first, so a list that is both too long and holds an oversized expression
    // gets the notice about the count.
    if (functions.size() > WorkspaceStore::maximumFunctions)
        return functionsFull;
    for (const auto& f : functions) {
        if (f.expression.size() > WorkspaceStore::maximumFunctionExpressionBytes)
            return functionTooLong;
        if (f.colorIndex < 0 || f.colorIndex > WorkspaceStore::maximumColorIndex)
            return std::string_view{};
    }
    return std::nullopt;
}

} // namespace

GraphState::GraphState(Outlet out) : out_(out), functions_(defaultFunctions()) {}

// Assigns directly, with no publishing and no limit check, so the caller must pass a list and a
// window that are already valid.
void GraphState::restore(std::vector<GraphFunction> functions, const GraphWindow& window)
{
    functions_ = std::move(functions);
    window_ = window;
}

void GraphState::setFunctions(std::vector<GraphFunction> functions)
{
    // An empty problem text, which a colour index out of range gives, refuses the list silently.
    if (auto problem = functionsProblem(functions)) {
        if (!problem->empty())
            out_.notify(std::string(*problem));
        return;
    }
    out_.publish(functions_, std::move(functions));
}

void GraphState::addFunction(GraphFunction function)
{
    // The function is added to a copy, so a refusal in setFunctions leaves functions_ untouched.
    auto list = functions_;
    list.push_back(std::move(function));
    setFunctions(std::move(list));
}

void GraphState::removeFunction(Uuid function)
{
    // Removing can only shrink the list, so no limit needs checking; an unknown id removes
    // nothing.
    out_.edit(functions_,
              [&](auto& list) { std::erase_if(list, [&](const GraphFunction& f) { return f.id == function; }); });
}

void GraphState::setFunctionExpression(Uuid function, std::string expression)
{
    if (expression.size() > WorkspaceStore::maximumFunctionExpressionBytes) {
        out_.notify(std::string(functionTooLong));
        return;
    }
    // An id that is not in the list falls out of the loop and changes nothing.
    for (auto& f : functions_)
        if (f.id == function) {
            out_.edit(f.expression, [&](std::string& text) { text = std::move(expression); });
            return;
        }
}

void GraphState::setFunctionEnabled(Uuid function, bool enabled)
{
    for (auto& f : functions_)
        if (f.id == function) {
            out_.publish(f.enabled, enabled);
            return;
        }
}

void GraphState::setFunctionColorIndex(Uuid function, std::int64_t colorIndex)
{
    // The same range as in functionsProblem, since this edit does not pass through setFunctions.
    if (colorIndex < 0 || colorIndex > WorkspaceStore::maximumColorIndex)
        return;
    for (auto& f : functions_)
        if (f.id == function) {
            out_.publish(f.colorIndex, colorIndex);
            return;
        }
}

void GraphState::setWindow(const GraphWindow& window)
{
    if (!window.isValid())
        return;
    out_.publish(window_, window);
}

bool GraphState::zoom(double factor)
{
    const GraphWindow& w = window_;
    double cx = (w.xMin + w.xMax) * 0.5;
    // Half the new width: on -10 to 10 a factor of 0.5 gives (0.5 * 20) * 0.5 = 5, so the window
    // becomes -5 to 5 about the centre 0.
    double hx = (factor * (w.xMax - w.xMin)) * 0.5;
    double cy = (w.yMin + w.yMax) * 0.5;
    double hy = (factor * (w.yMax - w.yMin)) * 0.5;
    GraphWindow candidate{cx - hx, cx + hx, cy - hy, cy + hy};
    // Written as a negated range so that a NaN half-width fails too. A zero or negative factor
    // fails the lower bound.
    if (!candidate.isValid() || !(hx > 1e-12 && hx < 1e12))
        return false;
    out_.publish(window_, candidate);
    return true;
}

// These five setters store what they are given; a caller that needs the trace within the window or
// the list clamps it first, as KeyRoad::arrow does.
void GraphState::setTrace(bool on) { out_.publish(trace_, on); }
void GraphState::setTraceX(double x) { out_.publish(traceX_, x); }
void GraphState::setTraceFunction(std::int64_t index) { out_.publish(traceFunction_, index); }
void GraphState::setTableStart(double value) { out_.publish(tableStart_, value); }
void GraphState::setTableStep(double value) { out_.publish(tableStep_, value); }

} // namespace kx57
