#pragma once

#include <cstddef>
#include <cstdint>

/** A fuzz target's entry points, as libFuzzer calls them (LLVMFuzzerTestOneInput and the
    optional LLVMFuzzerInitialize), renamed after the target in the replay program. */
struct FuzzTarget
{
    const char* name;
    int (*testOneInput) (const std::uint8_t* data, std::size_t size);
    int (*initialize) (int* argc, char*** argv); // null when the target has none
};

/** Every target of fuzz/CMakeLists.txt (generated there). */
extern const FuzzTarget fuzzTargets[];
extern const std::size_t fuzzTargetCount;
