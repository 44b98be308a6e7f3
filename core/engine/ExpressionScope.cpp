/*
 * Resolves names to borrowed pointers; the overlay hides table entries "X" and "x".
 */
#include "core/engine/ExpressionScope.h"

#include <string>

namespace kx57::expression {

const double* ExpressionScope::find(std::string_view name) const
{
    if (x && name.size() == 1 && (name[0] == 'X' || name[0] == 'x'))
        return x;
    if (!table)
        return nullptr;
    // The map's default comparator needs a std::string key.
    const auto it = table->find(std::string(name));
    return it == table->end() ? nullptr : &it->second;
}

} // namespace kx57::expression
