#pragma once

#include <VxDravonHardware/Protocol.h>

#include <map>
#include <vector>

namespace dravon::protocol
{
/** An incoming message with one typed result, empty until processMessage() ran. */
template <ModeType M, class R>
class IncomingMessageWithResult : public TypedIncomingMessage<M>
{
public:
    using Result = R;

    /** The decoded report, or null. */
    const Result* getResult() const noexcept { return result_.get(); }

protected:
    /** A report naming something the unit does not have: no result, and the unit drops the
        message with a warning instead of delivering it. */
    void reject (const juce::String& reason)
    {
        result_.reset();
        this->fail (reason);
    }

    Message::ResultAccessor<Result> result_;
};

struct ParameterChange
{
    juce::int32 channel = 0;  // preset instance; -1 for a setup value
    juce::int32 index = 0;    // a symbolic::ParameterIndex, or a symbolic::SetupIndex when channel is -1
    juce::int32 value = 0;
};

/** [1, n, v]: a parameter of a preset instance, or a setup value past the parameters. */
class ParameterChangedMessage : public IncomingMessageWithResult<mode::parameter, ParameterChange>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

struct FullPresetValues
{
    juce::int32 channel = 0;
    std::map<symbolic::ParameterIndex, juce::int32> values;
};

/** [2, x, c, k, values...]: one report of a preset's parameters. */
class FullPresetMessage : public IncomingMessageWithResult<mode::fullPreset, FullPresetValues>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

struct PresetNameChange
{
    juce::int32 index = 0;
    juce::int32 mode = 0;
    juce::String name;
};

/** [3, slot, mode, name...]: a preset got a new name. */
class PresetNameChangedMessage : public IncomingMessageWithResult<mode::presetName, PresetNameChange>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

/** Messages whose class alone is the news. */
class PingMessage : public TypedIncomingMessage<mode::command>
{
public:
    void processMessage (Dravon&, const Report&) override {}
};

class NoiseGateLearnChangedMessage : public TypedIncomingMessage<mode::command>
{
public:
    void processMessage (Dravon&, const Report&) override {}
};

struct ValuePair
{
    juce::int32 first = 0;
    juce::int32 second = 0;
};

/** [4, 29, a, b]: the result is {b, a}. */
class ManufacturingTestResultMessage : public IncomingMessageWithResult<mode::command, ValuePair>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

/** [9, 3, a, b]. */
class ErrorMessage : public IncomingMessageWithResult<mode::error, ValuePair>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

struct StatusReport
{
    juce::int32 level = 0;
    juce::int32 code = 0;
    juce::int32 subCode = 0;
};

/** [8, level, code, sub-code]: also told to the unit's status subject. */
class StatusMessage : public IncomingMessageWithResult<mode::status, StatusReport>
{
public:
    StatusMessage();
    void processMessage (Dravon& dravon, const Report& report) override;

    /** "Undefined", "Info", "Warning", "Error"; "Unknown" past them. */
    juce::String getLevelName (int level) const;

private:
    juce::StringArray levelNames_;
};

struct SetupChange
{
    juce::int32 index = 0;  // a symbolic::SetupIndex
    juce::int32 value = 0;
};

/** [12, n, v]: a setup value changed. */
class SetupChangedMessage : public IncomingMessageWithResult<mode::setup, SetupChange>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

/** The meters and flags of one output block. */
class InformationMessage : public TypedIncomingMessage<mode::information>
{
public:
    struct StatusBlock
    {
        juce::int32 volumeIn = 0;
        juce::int32 volumeOut = 0;
        bool inputClip = false;
        bool outputClip = false;
        juce::int32 error = 0;
        bool silence = false;
        juce::int32 attenuation = 0;
        juce::int32 tunerNote = 0;
        juce::int32 tunerDiff = 0;
        juce::int32 processorUsage = 0;
        bool hasRightOutput = false;
        juce::int32 volumeOutRight = 0;
        bool outputRightClip = false;
    };
    using Result = std::vector<StatusBlock>;

    void processMessage (Dravon& dravon, const Report& report) override;
    const Result* getResult() const noexcept { return result_.get(); }

private:
    Message::ResultAccessor<Result> result_;
};

struct SpeakerName
{
    juce::int32 instance = 0;
    juce::String name;
};

/** [4, 15, ...]: a speaker's user-IR file name, with continuation reports on later firmware.
    A continuation is a speaker path report [4, 49, ...]; any other report that comes in its
    place ends the name and is left for the next reader. */
class SpeakerNameChangedMessage : public IncomingMessageWithResult<mode::command, SpeakerName>
{
public:
    static constexpr int partLength = 58;
    static constexpr int continuationReadMs = 5000;

    void processMessage (Dravon& dravon, const Report& report) override;

private:
    const IncomingMessageIdentifier continuationReply_ = IncomingMessageIdentifier::forRange (mode::command, 49, 49);
};

namespace orvel
{
struct PresetChange
{
    juce::int32 preset = 0;
};

/** [4, 101, p]: the unit switched preset. */
class ChangePresetMessage : public IncomingMessageWithResult<mode::command, PresetChange>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

struct CompareChange
{
    bool compare = false;
};

/** [4, 116, v]: compare mode on when v is 1. */
class CompareModeMessage : public IncomingMessageWithResult<mode::command, CompareChange>
{
public:
    void processMessage (Dravon& dravon, const Report& report) override;
};

class ChannelChangedMessage : public TypedIncomingMessage<mode::command>
{
public:
    void processMessage (Dravon&, const Report&) override {}
};
} // namespace orvel

/** Decodes the parameter values of one full-preset report of a unit other than an Orvel. */
class DravonUnmarshaller
{
public:
    struct Result
    {
        juce::int32 instance = 0;
        std::map<symbolic::ParameterIndex, juce::int32> values;
    };

    DravonUnmarshaller (const Report& report, const Dravon::HardwareDescription& description)
        : report_ (report), description_ (description)
    {
    }
    virtual ~DravonUnmarshaller() = default;

    Result retrieveParameterValues() const;
    /** @p count value bytes from byte @p dataStart on, as device indices @p firstIndex on.
        Bytes past the report and unknown device indices are skipped. */
    Result retrieveParameterValues (int dataStart, int firstIndex, int count) const;

private:
    const Report& report_;
    const Dravon::HardwareDescription& description_;
};

/** [4, 14]: closes a batch of changes; answered by [4, 13]. */
class EndOfBatchCommand : public QueryCommandRange<14, mode::command, 13, 13>
{
public:
    struct Result
    {
    };

    int processResponse (Dravon&, const Report&) override { return Done; }
};

/** Chooses, on first processing, the message that does the work. */
class OutgoingMessageStrategySelector : public OutgoingMessage
{
public:
    int process (Dravon& dravon, int timeoutMs) override;
    void processingEnded (Dravon& dravon) override
    {
        if (strategy_ != nullptr)
            strategy_->processingEnded (dravon);
    }

protected:
    virtual std::unique_ptr<OutgoingMessage> createStrategy (Dravon& dravon) = 0;

    std::unique_ptr<OutgoingMessage> strategy_;
};

/** Fills the incoming-message factory (done once by the library's initializer). */
void registerIncomingMessages();
} // namespace dravon::protocol
