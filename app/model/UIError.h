#pragma once

#include "base/Error.h"

#include <string>

namespace kx57 {

// The application's own error: one case carrying a user-facing text, shown unchanged.
class UIError : public Error {
public:
    static UIError message(std::string text) { return UIError(std::move(text)); }

private:
    using Error::Error;
};

} // namespace kx57
