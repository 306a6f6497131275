// Feeds arbitrary bytes to Lyrel's guarded XML and JSON entries, as a preset file, the state
// file or the firmware feed would bring them. Whatever the guard lets through must parse to an
// end: a hang shows as a time-out, deep recursion as a crash.
#include <mixer/GuardedJson.h>
#include <mixer/GuardedXml.h>

#include <cstddef>
#include <cstdint>
#include <iostream>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The refusal lines would drown the fuzzer's own output, which does not go through cerr.
    std::cerr.rdbuf (nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);

    if (auto root = GuardedXml::parse (text, "fuzz", 1 << 20))
        root->toString();

    juce::var json;
    if (GuardedJson::parse (text, "fuzz", json).wasOk())
        juce::JSON::toString (json);
    return 0;
}
