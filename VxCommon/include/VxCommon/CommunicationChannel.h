#pragma once

#include <VxCommon/Subject.h>

#include <JuceHeader.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace common
{
class CommunicationChannel;

namespace communication_channel
{
/** Sent once when a channel goes from healthy into error. */
struct ChannelErrorEvent
{
    CommunicationChannel& channel;
};
} // namespace communication_channel

/** Told about every transfer on a channel, by whoever writes or reads it. */
class CommunicationChannelProbe
{
public:
    virtual ~CommunicationChannelProbe() = default;
    virtual void dataWritten (const uint8_t* data, size_t size) = 0;
    virtual void dataRead (uint8_t* data, size_t size) = 0;
    virtual void failedToWriteData (const uint8_t* data, size_t size) = 0;
    virtual void failedToReadData() = 0;
};

/** A byte channel to a device. Derived channels make an ErrorNotifier at the start of every
    write and read, and call setUpTrafficLogging() from their constructor. The channel never
    calls its probes itself: callers report each transfer with reportWrite / reportRead. */
class CommunicationChannel
{
public:
    /** Scope guard: on destruction, notifies the error subject when the channel went from
        healthy into error during the guarded operation. */
    class ErrorNotifier
    {
    public:
        explicit ErrorNotifier (CommunicationChannel& channel);
        ~ErrorNotifier();

        ErrorNotifier (const ErrorNotifier&) = delete;
        ErrorNotifier& operator= (const ErrorNotifier&) = delete;

    private:
        CommunicationChannel& channel_;
        const bool wasOnError_;
    };

    static const juce::String loggingFeatureFlag_; // "CommunicationTrafficLog"

    CommunicationChannel() = default;
    virtual ~CommunicationChannel() = default;

    CommunicationChannel (const CommunicationChannel&) = delete;
    CommunicationChannel& operator= (const CommunicationChannel&) = delete;

    virtual bool allowLargeTransfers() const = 0;
    virtual bool hasHighLatency() const = 0;
    virtual juce::String getLastError() const = 0;
    virtual bool isOnError() const = 0;
    /** Time-outs of the protocol are multiplied by it. */
    virtual int getTimeoutMultiplier() const = 0;
    virtual void setNonBlocking (bool nonBlocking) = 0;
    virtual bool isNonBlocking() const = 0;
    virtual juce::String getIdentifier() const = 0;
    /** 1 when the device has gone away and come back, 2 when it has not yet. */
    virtual int waitDownUpConnection (int timeoutMs) = 0;
    virtual bool writeData (const uint8_t* data, size_t size) = 0;
    /** Bytes read; 0 when nothing came; negative on error. */
    virtual int readData (uint8_t* buffer, size_t size) = 0;
    virtual int readData (uint8_t* buffer, size_t size, int timeoutMs) = 0;

    Subject<communication_channel::ChannelErrorEvent>& getErrorSubject() noexcept { return errorSubject_; }

    /** Probes are told about transfers in the order they were added. */
    void addProbe (std::shared_ptr<CommunicationChannelProbe> probe);
    const std::vector<std::shared_ptr<CommunicationChannelProbe>>& getProbes() const noexcept { return probes_; }

    /** Tells every probe about a write: dataWritten on success, failedToWriteData otherwise. */
    void reportWrite (const uint8_t* data, size_t size, bool succeeded);
    /** Tells every probe about a read, given readData's result: dataRead when at least one
        byte came, failedToReadData when nothing came or the read failed. */
    void reportRead (uint8_t* buffer, int result);

protected:
    /** When the traffic-log feature flag is set, adds the logging probe it describes.
        Returns whether a probe was added. */
    bool setUpTrafficLogging();

private:
    Subject<communication_channel::ChannelErrorEvent> errorSubject_;
    std::vector<std::shared_ptr<CommunicationChannelProbe>> probes_;
};
} // namespace common
