#pragma once

#include <VxDravonHardware/Protocol.h>

namespace dravon
{
namespace protocol
{
/** The identification command [4, 1] and its mode-11 reply. */
class IdentificationQuery : public QueryCommand<1, mode::identification>
{
public:
    struct Result
    {
        juce::int32 state = 0;
        juce::int32 bootLoaderMajor = 0;
        juce::int32 bootLoaderMinor = 0;
        juce::int32 firmwareMajor = 0;
        juce::int32 firmwareMinor = 0;
        juce::int32 type = 0;
        juce::String serial;
        bool hasBuildDate = false;
        /** Milliseconds since 1970-01-01 00:00 UTC; the unit gives it in local time. */
        juce::int64 buildDate = 0;
        juce::int32 embeddedProductType = 0;
        juce::int32 extra = 0;
    };

    /** Reads a mode-11 reply. */
    static Result parseReply (const Report& reply);

    int processResponse (Dravon& dravon, const Report& reply) override;

    /** The parsed reply, or null while none was received. */
    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
};
} // namespace protocol

/** Turns an identification reply into a unit's hardware description. */
class HardwareDescriptionInitializer
{
public:
    /** Fills @p description in place from @p result. @p serialText is the channel's identifier
        (the USB serial number) or the reply's serial. False only for the reply type 0. */
    static bool initializeDescription (const juce::String& serialText,
                                       const protocol::IdentificationQuery::Result& result,
                                       Dravon::HardwareDescription& description);

    /** The display name of a type (and embedded product for type 9). */
    static juce::String getProductName (Dravon::Type type, EmbeddedProductType embeddedProductType);
    /** The sample rate of a type; 48000 for a type the tables do not know. */
    static juce::int32 getSampleRate (Dravon::Type type);

    static const char* const unknownTypeName;
};
} // namespace dravon
