/*
 * Lets protocol code run without hardware: a channel backed by queues, a unit that collects its
 * deliveries, a log recorder, and builders for descriptions, reports and firmware packages. A test
 * queues reports in the channel, constructs the unit on that channel and processes a message
 * against the unit. What the message wrote and what the unit delivered then stay in plain vectors
 * for checking. The channel and the unit hold no locks, so one thread must drive both, whereas the
 * log recorder guards its records with a mutex.
 */
#pragma once

#include <VxDravonHardware/FirmwarePackage.h>
#include <VxDravonHardware/Identification.h>

#include <VxCommon/Logger.h>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace dravontest
{
/** A channel in memory: reports to read are queued by the test, writes are recorded. */
class MemoryChannel : public common::CommunicationChannel
{
public:
    bool allowLargeTransfers() const override { return true; }
    bool hasHighLatency() const override { return false; }
    // Gives a text even while the channel is not on error, so tests can tell a message that shows
    // this text from one that consults isOnError() first.
    juce::String getLastError() const override { return onError ? juce::String ("Device not connected") : juce::String ("timed out"); }
    bool isOnError() const override { return onError; }
    int getTimeoutMultiplier() const override { return 1; }
    void setNonBlocking (bool) override {}
    bool isNonBlocking() const override { return false; }
    juce::String getIdentifier() const override { return "MEM0001"; }
    int waitDownUpConnection (int) override { return 2; }

    bool writeData (const juce::uint8* data, size_t size) override
    {
        // failWrites refuses writes while isOnError() stays false and reads still work. A refused
        // write leaves no trace: it is not recorded and onWrite does not run.
        if (onError || failWrites)
            return false;
        // A short frame is padded with zeros and a longer one is cut to the report size, so a
        // recorded report cannot show that too many bytes were passed.
        dravon::Report report {};
        std::copy (data, data + std::min (size, report.size()), report.begin());
        written.push_back (report);
        // Runs after the report is recorded, so a hook can queue answers for the next read. It
        // also runs for acknowledgements, which a hook that queues reports has to filter out.
        if (onWrite)
            onWrite (report);
        return true;
    }
    int readData (juce::uint8* buffer, size_t size) override { return readData (buffer, size, 0); }
    int readData (juce::uint8* buffer, size_t size, int) override
    {
        // Counted before any early return, so a count of zero proves that nobody tried to read.
        // The timeout is ignored: an empty queue returns 0 at once, and waiting is up to the
        // caller.
        ++reads;
        if (onError)
            return -1;
        if (toRead.empty())
            return 0;
        const auto report = toRead.front();
        toRead.pop_front();
        std::copy (report.begin(), report.begin() + (long) std::min (size, report.size()), buffer);
        return (int) std::min (size, report.size());
    }

    // Bytes not listed are zero. The list must not be longer than a report, since the copy has no
    // bound of its own.
    void queue (std::initializer_list<juce::uint8> bytes)
    {
        dravon::Report report {};
        std::copy (bytes.begin(), bytes.end(), report.begin());
        toRead.push_back (report);
    }

    /** The written reports that are not acknowledgements. */
    std::vector<dravon::Report> frames() const
    {
        // A first byte of 0x7E marks an acknowledgement; the remaining reports keep the order in
        // which they were written.
        std::vector<dravon::Report> out;
        for (const auto& r : written)
            if (r[0] != 0x7E)
                out.push_back (r);
        return out;
    }

    size_t acknowledgements() const
    {
        return (size_t) std::count_if (written.begin(), written.end(), [] (const dravon::Report& r) { return r[0] == 0x7E; });
    }

    bool onError = false;
    bool failWrites = false;
    int reads = 0;
    std::deque<dravon::Report> toRead;
    std::vector<dravon::Report> written;
    std::function<void (const dravon::Report&)> onWrite;
};

/** A unit without a loop whose connected state the test sets; keeps what it would deliver. */
class TestDravon : public dravon::DirectDravon
{
public:
    using DirectDravon::DirectDravon;

    bool isConnected() const override { return connected; }
    bool disconnectionCanOccur() const override { return expectingDisconnection; }
    void sendIncomingMessageReceivedNotification (std::unique_ptr<dravon::protocol::IncomingMessage> message) override
    {
        // Takes ownership, so a test can still inspect the message after the wait that produced it
        // has returned.
        delivered.push_back (std::move (message));
    }

    // Starts false, so tests that expect deliveries must set it before processing.
    bool connected = false;
    // When true, a query that gets no reply stays Pending instead of failing.
    bool expectingDisconnection = false;
    std::vector<std::unique_ptr<dravon::protocol::IncomingMessage>> delivered;
};

/** Keeps the log records made during its life. */
class LogCapture
{
public:
    // The observer is registered by address and its lambda captures this, so the object must stay
    // in place until the destructor unregisters it.
    LogCapture() { common::Logger::instance().registerObserver (&observer_); }
    ~LogCapture() { common::Logger::instance().unregisterObserver (&observer_); }

    std::vector<common::Logger::Event> all() const
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        return events_;
    }
    /** The records of this type whose message contains the text. */
    std::vector<juce::String> matching (common::Logger::LogType type, const juce::String& text) const
    {
        std::vector<juce::String> found;
        // Iterates over the copy that all() returns, so the mutex is not held while the messages
        // are searched.
        for (const auto& e : all())
            if (e.type == type && e.message.contains (text))
                found.push_back (e.message);
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<common::Logger::Event> events_;
    common::ObserverFunction<common::Logger::Event> observer_ { [this] (const common::Logger::Event& e)
                                                                {
                                                                    const std::lock_guard<std::mutex> lock (mutex_);
                                                                    events_.push_back (e);
                                                                } };
};

/** Gives the unit a fresh description of this model and firmware, as identification would. */
inline void describe (dravon::Dravon& unit, int type, int major, int minor, int release = 0, int embedded = 0)
{
    // Starting from an empty description keeps values of an earlier call from surviving when a
    // test describes the same unit several times.
    unit.getHardwareDescription() = dravon::Dravon::HardwareDescription();
    dravon::protocol::IdentificationQuery::Result r;
    r.state = 2;
    r.type = type;
    r.firmwareMajor = major;
    r.firmwareMinor = minor;
    r.embeddedProductType = embedded;
    // A failed assertion returns from this function only; the calling test carries on.
    ASSERT_TRUE (dravon::HardwareDescriptionInitializer::initializeDescription ("S", r, unit.getHardwareDescription()));
    // The result above has no release number, so the complete version is stored afterwards: 4, 22,
    // 99 gives 4.22.99.
    unit.getHardwareDescription().firmwareVersion = common::VersionNumber (major, minor, release);
}

inline dravon::Report reportOf (std::initializer_list<juce::uint8> bytes)
{
    dravon::Report report {};
    std::copy (bytes.begin(), bytes.end(), report.begin());
    return report;
}
/** A firmware package of this unit type holding these parts, listed in order with the first
    as the main part. */
inline juce::MemoryBlock firmwareZipOf (int type, const std::vector<dravon::FirmwarePackageBuilder::Entry>& parts)
{
    using Builder = dravon::FirmwarePackageBuilder;
    std::vector<std::pair<juce::String, juce::String>> listed;
    for (size_t i = 0; i < parts.size(); ++i)
        listed.emplace_back (i == 0 ? "main" : "add-on", parts[i].name);
    const auto xml = Builder::makeMetadata (type, -1, listed);
    // The metadata comes first in the archive, followed by the parts in their given order. The
    // block copies the text's bytes without a terminator.
    std::vector<Builder::Entry> entries { { "firmware.xml", juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()) } };
    entries.insert (entries.end(), parts.begin(), parts.end());
    return Builder::makeZip (entries);
}

/** Processes the message as the unit's loop does, until it is no longer pending (bounded). */
inline int runToEnd (dravon::protocol::OutgoingMessage& message, dravon::Dravon& unit, int timeoutMs, int maxCalls)
{
    // Reaching maxCalls returns Pending instead of hanging the test. The timeout applies to each
    // call, so the longest wait is roughly timeoutMs times maxCalls.
    int result = dravon::protocol::Pending;
    for (int calls = 0; calls < maxCalls && result == dravon::protocol::Pending; ++calls)
        result = message.process (unit, timeoutMs);
    return result;
}
} // namespace dravontest
