/*
 * Joins program, line and message into the base's text before the members take over the strings by
 * move.
 */
#include "core/basic/TIBasicError.h"

namespace kx57 {

TIBasicError::TIBasicError(std::string program, std::int64_t line, std::string message)
    : Error(program + ", line " + std::to_string(line) + ": " + message),
      program_(std::move(program)),
      line_(line),
      message_(std::move(message))
{
}

} // namespace kx57
