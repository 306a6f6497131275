// Feeds arbitrary text to the guarded XML entry. Whatever it accepts must be read by the
// framework's parser to its end, and what the framework writes back must be accepted again.
#include <VxCommon/GuardedXml.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto options = common::GuardedXml::Options ("fuzz input").withoutLog().withMaxDepth (64);
    const auto root = common::GuardedXml::parse (juce::MemoryBlock (data, size), options);
    if (root == nullptr)
        return 0;

    if (common::GuardedXml::parse (root->toString(), options) == nullptr)
        __builtin_trap();   // a document the program wrote must always read back
    return 0;
}
