// Feeds arbitrary bytes to the kernel reply decoder as one reply line. Every
// input must either decode or be refused as a malformed response; whatever
// decodes keeps the promises of a result (finite numbers, bounded plots).
#include "bridge/KernelProtocol.h"
#include "bridge/PythonSessionError.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using kx57::fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    try {
        const kx57::PythonResult result = kx57::KernelProtocol::decodeReply(line);
        check(std::isfinite(result.duration));
        for (const auto& [name, value] : result.scalars)
            check(std::isfinite(value));
        for (const auto& plot : result.plots)
            check(plot.size() <= kx57::KernelProtocol::maximumPlotBytes);
        check(kx57::KernelProtocol::decodeReply(line) == result);
    } catch (const kx57::PythonSessionError& error) {
        check(error.kind() == kx57::PythonSessionError::Kind::malformedResponse);
    }
    return 0;
}
