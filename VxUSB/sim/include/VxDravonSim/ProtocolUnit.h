#pragma once

#include "SimulatedUnit.h"

namespace dravonsim
{
/** What a unit tells about itself in its identification reply (mode 11). */
struct Identity
{
    std::uint8_t state = 2;  // 1: boot loader, 2: firmware running
    std::uint8_t bootLoaderMajor = 1;
    std::uint8_t bootLoaderMinor = 2;
    std::uint8_t firmwareMajor = 4;
    std::uint8_t firmwareMinor = 22;
    std::uint8_t type = 0;
    std::string serial;  // up to 8 characters go on the wire
    std::int32_t embeddedProductType = 0;  // sent for type 9 only, little-endian
    // Build date: years since 1900, month 0 to 11, day, hour, minute, second
    std::uint8_t buildYear = 124;
    std::uint8_t buildMonth = 2;
    std::uint8_t buildDay = 14;
    std::uint8_t buildHour = 9;
    std::uint8_t buildMinute = 41;
    std::uint8_t buildSecond = 5;
    std::uint8_t extra = 0;
};

/** A unit that speaks the report protocol: it answers the identification command [4, 1]
    with its mode-11 reply and counts the host's acknowledgements ([0x7E] reports).
    Derived units answer more commands by overriding answer(). */
class ProtocolUnit : public Unit
{
public:
    ProtocolUnit (EnumerationRecord record, Identity identity);

    Identity getIdentity() const;
    void setIdentity (const Identity& identity);

    /** The mode-11 reply of an identity, byte for byte. */
    static Report identificationReply (const Identity& identity);

    /** Reports the host wrote whose first byte is 0x7E. */
    std::size_t getAcknowledgementCount() const;

    /** Queues these reports just before the next answer the unit gives, as a unit does when
        something happens on its panel while it answers. */
    void injectBeforeNextAnswer (const std::vector<Report>& reports);

protected:
    void handleReport (const Report& fromHost) override;

    /** Queues the answer to a report of the host; true when there was one to give. */
    virtual bool answer (const Report& fromHost);

    /** Queues an answer, after any reports injected before it. */
    void reply (const Report& report);

private:
    mutable std::mutex identityMutex_;
    Identity identity_;
    std::vector<Report> beforeNextAnswer_;
};

/** The type code of a model name ("orvel" is 6); 0 for an unknown name. */
std::uint8_t typeOfModel (const std::string& model);
/** The embedded product of a partner model (type 9: "vostrel" is 8); 0 for other names. */
std::int32_t embeddedProductOfModel (const std::string& model);

/** A protocol-speaking unit of a known model, with its memory (a MemoryUnit); null for an
    unknown model. */
std::shared_ptr<ProtocolUnit> makeProtocolUnit (const std::string& model, const std::string& serialNumber);
} // namespace dravonsim
