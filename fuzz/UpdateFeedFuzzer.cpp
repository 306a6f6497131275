// Feeds arbitrary text to the reader of the maker's update document.
#include <VxCommon/GuardedXml.h>
#include <VxCommon/ProductUpdate.h>
#include <VxCommon/URILoader.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<common::ProductUpdate> updates;
    juce::String error;
    const auto ok = common::ProductUpdateChecker::parseProductUpdates (common::GuardedXml::decode (juce::MemoryBlock (data, size)),
                                                                       updates, error);
    if (! ok && ! updates.empty())
        __builtin_trap();   // the document is taken all or nothing

    for (const auto& update : updates)
        for (const auto& download : update.downloads)
            if (! common::URILoader::isAllowedExternalAddress (download.url))
                __builtin_trap();   // a download named by the feed is never a local file
    return 0;
}
