#pragma once

#include "app/model/Publisher.h"
#include "base/Uuid.h"
#include "core/engine/GraphWindow.h"
#include "core/workspace/GraphFunction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx57 {

// The graph: its functions, the window, the trace and the value table's range.
class GraphState {
public:
    explicit GraphState(Outlet out);

    const std::vector<GraphFunction>& functions() const { return functions_; }
    const GraphWindow& window() const { return window_; }
    bool trace() const { return trace_; }
    double traceX() const { return traceX_; }
    std::int64_t traceFunction() const { return traceFunction_; }
    double tableStart() const { return tableStart_; }
    double tableStep() const { return tableStep_; }

    // What a saved workspace held, taken before anyone listens.
    void restore(std::vector<GraphFunction> functions, const GraphWindow& window);

    // A list the workspace could not store is refused with a notice.
    void setFunctions(std::vector<GraphFunction> functions);
    void addFunction(GraphFunction function);
    void removeFunction(Uuid function);
    void setFunctionExpression(Uuid function, std::string expression);
    void setFunctionEnabled(Uuid function, bool enabled);
    void setFunctionColorIndex(Uuid function, std::int64_t colorIndex);

    // An invalid window is refused (the window stays valid).
    void setWindow(const GraphWindow& window);
    // Scales the window about its centre; false when the result would not be usable.
    bool zoom(double factor);

    void setTrace(bool on);
    void setTraceX(double x);
    void setTraceFunction(std::int64_t index);
    void setTableStart(double value);
    void setTableStep(double value);

private:
    Outlet out_;
    std::vector<GraphFunction> functions_;
    GraphWindow window_{-10, 10, -10, 10};
    bool trace_ = false;
    double traceX_ = 0;
    std::int64_t traceFunction_ = 0;
    double tableStart_ = -5;
    double tableStep_ = 1;
};

} // namespace kx57
