/*
 * Reads the system clock and shifts its 1970-based seconds to the 2001 epoch.
 */
#include "base/Date.h"

#include <chrono>

namespace kx57 {

Date Date::now()
{
    using namespace std::chrono;
    const auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{since1970 - unixEpochOffset};
}

} // namespace kx57
