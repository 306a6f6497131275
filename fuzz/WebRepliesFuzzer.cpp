// Feeds arbitrary replies to the readers of the web service's documents: the first byte
// chooses the service list, the store's cabinet list, the list with its product details (the
// two split at the first zero byte) or the country list of account creation.
#include <VxCommon/GuardedXml.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxEcosystem/AccountCreationWorkflow.h>
#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/ServiceListParser.h>
#include <VxEcosystem/Store.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
ecosystem::DefaultStore& store()
{
    // The service list behind the store's addresses is never reachable here: its one load
    // fails at once and is not tried again.
    static ecosystem::DefaultStore instance ([]
    {
        VxCommonLibrary::use();
        auto webService = std::make_unique<ecosystem::LegacyAPI>();
        webService->setBaseURI (common::URIInfo ("file:///nonexistent/ws/"));
        return webService;
    }());
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    const auto* begin = data + 1;
    const auto* end = data + size;
    const auto options = common::GuardedXml::Options ("fuzz reply").withoutLog();

    switch (data[0] % 4)
    {
        case 0:
            if (const auto root = common::GuardedXml::parse (juce::MemoryBlock (begin, (size_t) (end - begin)), options))
            {
                ecosystem::ServiceListParser parser;
                if (parser.parse (*root) && parser.cabinetInfoServer.getURI().isEmpty())
                    __builtin_trap();   // a ready list names every server
            }
            break;

        case 1:
        case 2:
        {
            const auto* split = data[0] % 4 == 2 ? std::find (begin, end, (std::uint8_t) 0) : end;
            const juce::MemoryBlock list (begin, (size_t) (split - begin));
            const juce::MemoryBlock details = split < end ? juce::MemoryBlock (split + 1, (size_t) (end - split - 1)) : juce::MemoryBlock();

            auto& s = store();
            const juce::String kept ("<l><vxcab><name>kept</name></vxcab></l>");
            s.browse (juce::MemoryBlock (kept.toRawUTF8(), kept.getNumBytesAsUTF8()), {});
            if (! s.browse (list, details) && ! list.isEmpty()
                && (s.getCabinets().size() != 1 || s.getCabinets().front().name != "kept"))
                __builtin_trap();   // a reply that cannot be read leaves the store as it was
            break;
        }

        default:
            if (const auto root = common::GuardedXml::parse (juce::MemoryBlock (begin, (size_t) (end - begin)), options))
                ecosystem::AccountCreationWorkflow::parseCountries (*root);
            break;
    }
    return 0;
}
