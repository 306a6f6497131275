// Feeds a stream of unsolicited HID reports to a unit's dispatch, as its communication loop
// hands over every report that answers no waiting message. The first bytes choose the unit
// model and its firmware; the rest is cut into 64-byte reports (the last one zero-padded),
// which the dispatch may also read on its own, as continuations.
#include <VxDravonHardware/Dravon.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/Protocol.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
/** The fuzz input as the unit's channel: reads hand out its reports, writes go nowhere. */
class StreamChannel : public common::CommunicationChannel
{
public:
    StreamChannel (const std::uint8_t* data, std::size_t size) : data_ (data), size_ (size) {}

    bool allowLargeTransfers() const override { return true; }
    bool hasHighLatency() const override { return false; }
    juce::String getLastError() const override { return "timed out"; }
    bool isOnError() const override { return false; }
    int getTimeoutMultiplier() const override { return 1; }
    void setNonBlocking (bool) override {}
    bool isNonBlocking() const override { return false; }
    juce::String getIdentifier() const override { return "FUZZ0001"; }
    int waitDownUpConnection (int) override { return 2; }
    bool writeData (const std::uint8_t*, size_t) override { return true; }
    int readData (std::uint8_t* buffer, size_t size) override { return readData (buffer, size, 0); }

    int readData (std::uint8_t* buffer, size_t size, int) override
    {
        if (offset_ >= size_)
            return 0;
        const auto length = std::min<size_t> (64, size_ - offset_);
        std::fill (buffer, buffer + size, 0);
        std::copy (data_ + offset_, data_ + offset_ + std::min (length, size), buffer);
        offset_ += length;
        return (int) std::min<size_t> (64, size);
    }

    bool exhausted() const noexcept { return offset_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    VxDravonHardwareLibrary::use();

    const auto& model = dravon::Dravon::AllDravons[data[0] % dravon::Dravon::AllDravons.size()];
    dravon::protocol::IdentificationQuery::Result identity;
    identity.state = 2;
    identity.type = model.type;
    identity.embeddedProductType = model.embeddedProductType;
    identity.firmwareMajor = data[1] % 8;
    identity.firmwareMinor = data[2] % 40;
    identity.extra = data[3] & 1;

    StreamChannel channel (data + 4, size - 4);
    dravon::DirectDravon unit (channel);
    if (! dravon::HardwareDescriptionInitializer::initializeDescription ("FUZZ", identity, unit.getHardwareDescription()))
        return 0;
    unit.getHardwareDescription().firmwareVersion = common::VersionNumber (identity.firmwareMajor, identity.firmwareMinor, data[3] >> 1);

    dravon::Report report {};
    while (! channel.exhausted())
        if (unit.readReport (report, 0) > 0)
            unit.processIncomingMessage (report);
    return 0;
}
