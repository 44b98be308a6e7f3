#include "base/Memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace kx57::Memory {

void prefault(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Below this the page faults cost less than the request.
    constexpr std::size_t worthwhile = 256 * 1024;
    if (size < worthwhile)
        return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages inside the buffer only: the ones it shares are the allocator's.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace kx57::Memory
