#pragma once

#include <cstddef>

namespace testsupport
{
/** While one lives, the size of the largest single allocation the process makes, on any
    thread. It needs AddressSanitizer's allocator hooks: in a build without them nothing is
    watched, isAvailable() is false and the largest allocation reads 0. */
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();

    AllocationWatch (const AllocationWatch&) = delete;
    AllocationWatch& operator= (const AllocationWatch&) = delete;

    std::size_t getLargest() const noexcept;

    static bool isAvailable() noexcept;
};
} // namespace testsupport
