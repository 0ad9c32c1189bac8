#include "DataLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace conv {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr rlim_t kStack = rlim_t(8) << 20;
constexpr rlim_t kProgram = rlim_t(64) << 20;
// The page budget's watchdog and one spare; the main thread's stack is no data.
constexpr rlim_t kAlwaysRunning = 2;

} // namespace

size_t limitProcessMemory(size_t cap, int maxThreads)
{
    struct rlimit data {};
    // AddressSanitizer's shadow memory alone is terabytes of address space counted as data.
    if (!kAddressSanitizer && getrlimit(RLIMIT_DATA, &data) == 0) {
        // Stacks reserved up front for threads that never start would only let the heap grow
        // past the cap (most runs start none, a many-core machine reserves hundreds of MB), so
        // the soft limit grows as they start, up to a hard limit that holds them all.
        const rlim_t base = rlim_t(cap) + kProgram + kAlwaysRunning * kStack;
        const rlim_t all = base + rlim_t(std::max(maxThreads, 0)) * kStack;
        const rlim_t ceiling = data.rlim_cur == RLIM_INFINITY ? all : std::min(data.rlim_cur, all); // never raised
        data.rlim_cur = std::min(base, ceiling);
        data.rlim_max = ceiling;
        setrlimit(RLIMIT_DATA, &data);
    }
    return cap - std::min(cap / 4, size_t(256) << 20);
}

void reserveThreadStack()
{
    struct rlimit data {};
    // Without a hard limit nothing was set here to grow within.
    if (kAddressSanitizer || getrlimit(RLIMIT_DATA, &data) != 0 || data.rlim_max == RLIM_INFINITY ||
        data.rlim_cur >= data.rlim_max)
        return;
    data.rlim_cur = std::min(data.rlim_max, data.rlim_cur + kStack);
    setrlimit(RLIMIT_DATA, &data);
}

} // namespace conv
