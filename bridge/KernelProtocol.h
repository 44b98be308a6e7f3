#pragma once

#include "base/CellLimits.h"
#include "bridge/PythonResult.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// The two line formats spoken with the kernel: one compact JSON request line
// per run, one JSON reply line back.
namespace kx57::KernelProtocol {

constexpr std::size_t maximumPlotBytes = CellLimits::plotBytes;

// {"code": ..., "variables": {...}} and a line feed. Throws Json::EncodeError
// for a value that is not finite or text that is not UTF-8.
std::string requestLine(std::string_view code, const std::map<std::string, double>& variables);

// A reply line (without its line feed) as a result. Throws
// PythonSessionError::malformedResponse when the line is not a reply object,
// a member has the wrong type, a scalar or the duration is not finite, or a
// plot is not strict Base64 or decodes to more than maximumPlotBytes.
PythonResult decodeReply(std::string_view line);

} // namespace kx57::KernelProtocol
