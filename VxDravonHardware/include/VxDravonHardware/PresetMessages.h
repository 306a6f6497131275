#pragma once

#include <VxDravonHardware/PresetDescription.h>
#include <VxDravonHardware/Protocol.h>

#include <VxCommon/ProgressBar.h>

#include <cstddef>
#include <deque>
#include <optional>

namespace dravon
{
namespace protocol
{
/** Preset names travel as Latin-1 bytes, at most 32. */
namespace preset_name
{
constexpr size_t maxBytes = 32;
/** The name's Latin-1 bytes, a character outside Latin-1 becoming "?", at most 32. */
std::vector<juce::uint8> encode (const juce::String& name);
/** Bytes from @p start up to the first zero or @p maxLength bytes, each a Latin-1 character. */
juce::String decode (const Report& report, size_t start, size_t maxLength);
} // namespace preset_name

/** The names of every preset up to the star preset: [4, 9, star index + 1]. */
class PresetNamesQuery : public QueryCommand<9, mode::presetName>
{
public:
    using Result = std::vector<PresetDescriptor>;

    void getCommandExtraData (std::vector<juce::uint8>& frame) override;
    int processResponse (Dravon& dravon, const Report& reply) override;
    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
    Result collected_;
};

/** The star preset's name: [4, 9, star index]. */
class StarPresetQuery : public QueryCommand<9, mode::presetName>
{
public:
    using Result = juce::String;

    void getCommandExtraData (std::vector<juce::uint8>& frame) override;
    int processResponse (Dravon& dravon, const Report& reply) override;
    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
};

/** Saves the edited preset into a slot: [4, 115, slot]; the answer is the slot's name. */
class SavePresetCommand : public QueryCommand<115, mode::presetName>
{
public:
    using Result = juce::String;

    explicit SavePresetCommand (int presetIndex) : presetIndex_ (presetIndex) {}

    void getCommandExtraData (std::vector<juce::uint8>& frame) override { frame.push_back ((juce::uint8) presetIndex_); }
    int processResponse (Dravon& dravon, const Report& reply) override;
    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
    int presetIndex_;
};

/** One exchange per entry, each answered by [4, 13], then the end of batch [4, 14]. */
template <CommandType T>
class BatchCommand : public Command<T>
{
public:
    struct Result
    {
    };

    int process (Dravon& dravon, int timeoutMs) override;

protected:
    virtual bool hasMoreEntries() const = 0;
    /** Appends the next entry's bytes and consumes it. */
    virtual void takeNextEntry (std::vector<juce::uint8>& frame) = 0;
    virtual void beforeFrame() {}

private:
    int step_ = 1;
    IncomingMessageIdentifier acknowledgement_ = IncomingMessageIdentifier::forRange (mode::command, 13, 13);
};

/** Resets presets: [4, 105, slot] per slot. */
class ClearPresetsCommand : public BatchCommand<105>
{
public:
    explicit ClearPresetsCommand (std::vector<int> slots) : slots_ (std::move (slots)) {}

protected:
    bool hasMoreEntries() const override { return next_ < slots_.size(); }
    void takeNextEntry (std::vector<juce::uint8>& frame) override { frame.push_back ((juce::uint8) slots_[next_++]); }

private:
    std::vector<int> slots_;
    size_t next_ = 0;
};

/** Moves presets: [4, 104, source, destination] per pair (pairs beyond the shorter list are ignored). */
class MovePresetsCommand : public BatchCommand<104>
{
public:
    MovePresetsCommand (std::vector<int> sources, std::vector<int> destinations, common::ProgressBar* progress = nullptr)
        : sources_ (std::move (sources)), destinations_ (std::move (destinations)), progress_ (progress)
    {
    }

protected:
    bool hasMoreEntries() const override { return next_ < std::min (sources_.size(), destinations_.size()); }
    void takeNextEntry (std::vector<juce::uint8>& frame) override
    {
        frame.push_back ((juce::uint8) sources_[next_]);
        frame.push_back ((juce::uint8) destinations_[next_]);
        ++next_;
    }
    void beforeFrame() override
    {
        if (progress_ != nullptr)
            progress_->tick();
    }

private:
    std::vector<int> sources_;
    std::vector<int> destinations_;
    common::ProgressBar* progress_;
    size_t next_ = 0;
};

/** One parameter: [1, device index (+ instance × stride on an Orvel), value]. */
class SetParameterCommand : public ModeOutgoingMessage<mode::parameter>
{
public:
    struct Result
    {
    };

    SetParameterCommand (symbolic::ParameterIndex parameter, int value, int instance = 0)
        : parameter_ (parameter), value_ (value), instance_ (instance)
    {
    }

    int process (Dravon& dravon, int timeoutMs) override;
    void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) override;

private:
    std::optional<int> deviceIndex (const Dravon& dravon) const;

    symbolic::ParameterIndex parameter_;
    int value_;
    int instance_;
};

/** A preset's name: [3, slot, Latin-1 name (≤ 32 bytes), 0]. */
class SetPresetNameCommand : public ModeOutgoingMessage<mode::presetName>
{
public:
    SetPresetNameCommand (juce::String name, int presetIndex) : name_ (std::move (name)), presetIndex_ (presetIndex) {}

    void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) override;

private:
    juce::String name_;
    int presetIndex_;
};

/** All values of a preset, one report per 60 values: [2, slot, instance, report + 1, values];
    units other than an Orvel below firmware 4.22 take the short form without the report
    number, and only the first instance. */
class SetFullPresetCommand : public OutgoingMessage
{
public:
    static constexpr int valuesPerReport = 60;

    SetFullPresetCommand (std::vector<std::vector<int>> values, int presetIndex);

    int process (Dravon& dravon, int timeoutMs) override;

    int getReportsPerInstance() const noexcept { return reportsPerInstance_; }
    int getInstanceCount() const noexcept { return instanceCount_; }

private:
    int presetIndex_;
    int instanceCount_;
    int reportsPerInstance_;
    int currentInstance_ = 0;
    int currentReport_ = 0;
    std::vector<std::vector<int>> values_;
};

/** Sub-messages processed one after another as one message, then an optional final wait. */
class CompositeMessage : public OutgoingMessage
{
public:
    explicit CompositeMessage (std::vector<IncomingMessageIdentifier> expected = {}) : expected_ (std::move (expected)) {}

    void append (std::unique_ptr<OutgoingMessage> message);
    int process (Dravon& dravon, int timeoutMs) override;

    size_t getPendingCount() const noexcept { return pending_.size(); }

private:
    std::vector<IncomingMessageIdentifier> expected_;
    std::deque<std::unique_ptr<OutgoingMessage>> pending_;
    std::vector<std::unique_ptr<OutgoingMessage>> finished_;
};

/** Speaker file names travel in parts of 58 bytes. */
namespace speaker_name
{
constexpr int partLength = 58;
/** The UTF-8 bytes of the first characters of @p text that fit in 58 bytes (a character is
    never cut), zero-padded to 58. */
std::vector<juce::uint8> field (const juce::String& text);
} // namespace speaker_name

/** A speaker's file name in a preset: [4, 15, slot, speaker, field], or [4, 15, field] in the
    legacy form (slot -1). */
class SetPresetSpeakerNameCommand : public Command<15>
{
public:
    SetPresetSpeakerNameCommand (juce::String text, int presetIndex, int speaker)
        : text_ (std::move (text)), presetIndex_ (presetIndex), speaker_ (speaker)
    {
    }

    void getCommandExtraData (std::vector<juce::uint8>& frame) override;

private:
    juce::String text_;
    int presetIndex_;
    int speaker_;
};

/** A further part of a speaker's file name: [4, 49, slot, speaker, part, field]. */
class SetPresetSpeakerPathCommand : public Command<49>
{
public:
    SetPresetSpeakerPathCommand (juce::String text, int presetIndex, int speaker, int part)
        : text_ (std::move (text)), presetIndex_ (presetIndex), speaker_ (speaker), part_ (part)
    {
    }

    void getCommandExtraData (std::vector<juce::uint8>& frame) override;

private:
    juce::String text_;
    int presetIndex_;
    int speaker_;
    int part_;
};

/** Splits a speaker file name into its name and path commands for a unit. */
struct SpeakerNameCommandHelper
{
    void buildSpeakerNameCommand (CompositeMessage& composite, const juce::String& speakerName, int presetIndex, int instance,
                                  const Dravon& dravon) const;
};

/** Writes a whole preset into a slot: its name in upper case, its speaker file names, then
    all its values; finally waits for the unit's [4, 13]. A description older than format 4
    carries one speaker name, sent in the legacy form, and one list of values. */
class UpdatePresetCommand : public CompositeMessage
{
public:
    /** Nothing is read back: the acknowledgement is all there is. */
    using Result = std::nullptr_t;

    UpdatePresetCommand (int presetIndex, const FullPresetDescription& preset, Dravon& unit);

    /** The value lists the unit receives, each value at the position the unit's parameter
        dictionary gives it; a list grows to hold a position beyond its length. */
    static std::vector<std::vector<int>> valueLists (const FullPresetDescription& preset, const Dravon& unit);
};

/** The same writes into the unit's star preset (at the preset count), always with both
    speaker names, and without a final wait. */
class UpdateStarPresetCommand : public CompositeMessage
{
public:
    UpdateStarPresetCommand (const FullPresetDescription& preset, Dravon& unit);
};

/** Reads the current preset's file name of speaker 0 ([4, 51]) or 1 ([4, 52]). */
class SpeakerFilenameQuery : public OutgoingMessage
{
public:
    using Result = juce::String;

    explicit SpeakerFilenameQuery (int speaker) : speaker_ (speaker) {}

    int process (Dravon& dravon, int timeoutMs) override;
    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
    int step_ = 1;
    int speaker_;
    juce::String collected_;
    int pathReplies_ = 0;
    IncomingMessageIdentifier nameReply_ = IncomingMessageIdentifier::forRange (mode::command, 15, 15);
    IncomingMessageIdentifier pathReply_ = IncomingMessageIdentifier::forRange (mode::command, 49, 49);
};
} // namespace protocol
} // namespace dravon
