/*
 * Records the size of the largest single allocation made while a watch lives, through hooks of
 * AddressSanitizer; in a build without it the figure stays 0. The figure and the count of living
 * watches belong to the whole process, so allocations of other threads count too, and a new watch
 * starts the figure over for one already alive.
 */
#include <testsupport/AllocationWatch.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
 #define TESTSUPPORT_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TESTSUPPORT_ALLOCATION_HOOKS 1
 #endif
#endif

#if TESTSUPPORT_ALLOCATION_HOOKS
// The sanitizer runtime exports it; gcc ships no header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*malloc_hook) (const volatile void*, std::size_t),
                                                          void (*free_hook) (const volatile void*));
#endif

namespace testsupport
{
namespace
{
    std::atomic<int> watching { 0 };
    std::atomic<std::size_t> largest { 0 };

#if TESTSUPPORT_ALLOCATION_HOOKS
    void onAllocation (const volatile void*, std::size_t size)
    {
        if (watching.load (std::memory_order_relaxed) == 0)
            return;
        auto seen = largest.load (std::memory_order_relaxed);
        // A failed exchange reloads `seen`: with size 100 and 40 seen, another thread storing 200
        // ends the loop and 200 stays.
        while (size > seen && ! largest.compare_exchange_weak (seen, size, std::memory_order_relaxed))
        {
        }
    }

    void onFree (const volatile void*) {}

    // The sanitizer keeps a hook for the life of the process: it is installed once.
    bool installHooks()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree) != 0;
        return installed;
    }
#else
    bool installHooks() { return false; }
#endif
} // namespace

AllocationWatch::AllocationWatch()
{
    installHooks();
    // Reset before the count goes up, so that nothing recorded under this watch is wiped.
    largest = 0;
    ++watching;
}

AllocationWatch::~AllocationWatch()
{
    --watching;
}

std::size_t AllocationWatch::getLargest() const noexcept
{
    return largest.load();
}

bool AllocationWatch::isAvailable() noexcept
{
    return installHooks();
}
} // namespace testsupport
