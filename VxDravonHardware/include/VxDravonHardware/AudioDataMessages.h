#pragma once

#include <VxDravonHardware/QueryMessages.h>

#include <VxCommon/ProgressBar.h>

#include <deque>

namespace dravon
{
/** The kind of block sent into a bank slot. */
enum FileType : juce::int32
{
    cabinetFile = 5,
    userIRFile = 6,
    orvelUserIRFile = 7
};

namespace protocol
{
/** Reads one impulse response out of a bank slot: [4, 21, bank, slot], then header, data and
    end reports; the block's length and checksums are checked. */
class UploadAudioDataCommand : public OutgoingMessage
{
public:
    struct Result
    {
        int bank = 0;
        int slot = 0;
        juce::String name;
        juce::String studioId;
        std::vector<juce::int32> samples;
    };

    static constexpr int headerBytes = 96;
    /** No impulse response a unit holds comes near this; a larger announcement is refused
        before anything is collected. */
    static constexpr juce::int64 maxBlockBytes = 1 << 20;

    UploadAudioDataCommand (Banks bank, int slot, common::ProgressBar* progress = nullptr);

    int process (Dravon& dravon, int timeoutMs) override;
    const Result* getResult() const noexcept { return result_.get(); }

    /** Appends the block bytes of one data report. */
    void readData (const Report& report);

private:
    void readHeader (const Report& report);
    int complete();

    std::vector<IncomingMessageIdentifier> expected_ { IncomingMessageIdentifier::forMode (mode::status), IncomingMessageIdentifier::forMode (110),
                                                       IncomingMessageIdentifier::forMode (111), IncomingMessageIdentifier::forMode (112) };
    int state_ = 0;
    int bank_;
    int slot_;
    std::vector<juce::uint8> buffer_;
    juce::int64 expectedLength_ = 0;
    int headerByte2_ = 0;
    int echoedBank_ = 0;
    int echoedSlot_ = 0;
    ResultAccessor<Result> result_;
};

namespace audio_data
{
/** Writes one ready-made block into a bank slot: header reports, data reports on the unit's
    go, then the end report. */
class SendAudioDataStrategy : public OutgoingMessage
{
public:
    struct Result
    {
    };

    enum State : int
    {
        start = 1,
        sendingHeader = 2,
        streaming = 4,
        waitingForGo = 5,
        waitingForNextGo = 6,
        waitingForEnd = 7
    };

    SendAudioDataStrategy (ResultAccessor<Result>& result, const juce::MemoryBlock& block, int firstByte, Banks bank, int slot, FileType type,
                           common::ProgressBar* progress, State afterPayload);

    int process (Dravon& dravon, int timeoutMs) override;

    /** The header length of a file type: 216 for cabinets, 96 for user impulse responses, 95
        for the Orvel form. */
    static int headerLength (FileType type);

    const std::deque<std::vector<juce::uint8>>& getHeaderReports() const noexcept { return headerReports_; }
    const std::deque<std::vector<juce::uint8>>& getDataReports() const noexcept { return dataReports_; }

protected:
    virtual int waitAck (Dravon& dravon, int timeoutMs) = 0;
    int sendPayload (Dravon& dravon);
    /** A status reply: Failed with the unit's two error numbers when it reports an error. */
    int processMessage (const Report& status);

    ResultAccessor<Result>& result_;
    std::vector<IncomingMessageIdentifier> expected_ { IncomingMessageIdentifier::forMode (mode::status),
                                                       IncomingMessageIdentifier::forRange (mode::command, 112, 112),
                                                       IncomingMessageIdentifier::forRange (mode::command, 13, 13),
                                                       IncomingMessageIdentifier::forRange (mode::command, 121, 121) };
    State state_ = start;
    State afterPayload_;
    int reportSize_ = 64;
    std::deque<std::vector<juce::uint8>> headerReports_;
    std::deque<std::vector<juce::uint8>> dataReports_;
    int firstByte_;
    Banks bank_;
    int slot_;
    FileType type_;
    common::ProgressBar* progress_;
};

/** Orvel units: data reports stream without waiting, paused and resumed by the unit. The
    unit's channel reads without blocking from the first wait until the unit is done with the
    message (processingEnded), not until the message is destroyed, which may be after the
    unit is gone. */
class OrvelSendStrategy : public SendAudioDataStrategy
{
public:
    OrvelSendStrategy (ResultAccessor<Result>& result, const juce::MemoryBlock& block, int firstByte, Banks bank, int slot, FileType type,
                       common::ProgressBar* progress)
        : SendAudioDataStrategy (result, block, firstByte, bank, slot, type, progress, streaming)
    {
    }

    void processingEnded (Dravon& dravon) override;

protected:
    int waitAck (Dravon& dravon, int timeoutMs) override;

private:
    /** The unit whose channel was switched to non-blocking reads; only compared, never used. */
    const Dravon* switchedUnit_ = nullptr;
};

/** Other units: one data report per go. */
class UnifiedSendStrategy : public SendAudioDataStrategy
{
public:
    UnifiedSendStrategy (ResultAccessor<Result>& result, const juce::MemoryBlock& block, int firstByte, Banks bank, int slot, FileType type,
                         common::ProgressBar* progress)
        : SendAudioDataStrategy (result, block, firstByte, bank, slot, type, progress, waitingForNextGo)
    {
    }

protected:
    int waitAck (Dravon& dravon, int timeoutMs) override;
};
} // namespace audio_data

/** Sends a block with the strategy of the unit's family. */
class SendAudioDataCommand
    : public DelegatedOutgoingMessage<
          audio_data::SendAudioDataStrategy::Result,
          PredicateBasedOutgoingMessage<DravonTypeEqual<6>, audio_data::OrvelSendStrategy, audio_data::UnifiedSendStrategy,
                                        Message::ResultAccessor<audio_data::SendAudioDataStrategy::Result>&, juce::MemoryBlock, int, Banks, int,
                                        FileType, common::ProgressBar*>,
          juce::MemoryBlock, int, Banks, int, FileType, common::ProgressBar*>
{
public:
    SendAudioDataCommand (const juce::MemoryBlock& block, int firstByte, Banks bank, int slot, FileType type, common::ProgressBar* progress = nullptr)
        : DelegatedOutgoingMessage (block, firstByte, bank, slot, type, progress)
    {
    }
};

/** The checksums a block carries, as the unit computes them. */
namespace audio_checksum
{
/** Fills bytes 93 to 95 and the last four bytes of a block of at least 100 bytes. */
void seal (std::vector<juce::uint8>& block);
} // namespace audio_checksum
} // namespace protocol
} // namespace dravon
