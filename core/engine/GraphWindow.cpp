/*
 * Decides whether a viewport's bounds can be used for plotting arithmetic.
 */
#include "core/engine/GraphWindow.h"

#include <cmath>

namespace kx57 {

bool GraphWindow::isValid() const
{
    // Finite bounds can still have an infinite span: -1e308 to 1e308 overflows.
    return std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(yMin) && std::isfinite(yMax) && xMin < xMax
        && yMin < yMax && std::isfinite(xMax - xMin) && std::isfinite(yMax - yMin);
}

} // namespace kx57
