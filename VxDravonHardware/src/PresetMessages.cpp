/*
 * Builds and reads the reports that query, name, save and write presets. Simple commands supply
 * their extra bytes and interpret a reply, while longer exchanges are state machines whose
 * process() does one step per call and returns Pending until it is called again. A complete preset
 * is written by a CompositeMessage, which runs its name, speaker name and value messages in the
 * order they were appended. Names are cut to the fixed lengths the reports allow, and values are
 * placed by the position the unit's dictionary gives them.
 */
#include <VxDravonHardware/PresetMessages.h>

namespace dravon::protocol
{
namespace preset_name
{
std::vector<juce::uint8> encode (const juce::String& name)
{
    // One byte is written per character, with its code as the value: é (0xE9) stays 0xE9, while €
    // (0x20AC) has no such byte and becomes '?'. The result has no terminating zero, so a caller
    // that needs one adds it.
    std::vector<juce::uint8> bytes;
    for (auto p = name.getCharPointer(); ! p.isEmpty() && bytes.size() < maxBytes;)
    {
        const auto c = p.getAndAdvance();
        bytes.push_back (c < 256 ? (juce::uint8) c : (juce::uint8) '?');
    }
    return bytes;
}

juce::String decode (const Report& report, size_t start, size_t maxLength)
{
    juce::String name;
    // Stops at a zero byte, after maxLength bytes or at the end of the report, whichever comes
    // first, so a name that fills its field needs no terminator.
    for (size_t i = start; i < report.size() && i < start + maxLength && report[i] != 0; ++i)
        name += juce::String::charToString ((juce::juce_wchar) report[i]);
    return name;
}
} // namespace preset_name

namespace
{
int starPresetIndex (const Dravon& dravon)
{
    return dravon.getHardwareDescription().presetCount;
}
} // namespace

//======================================================================================
void PresetNamesQuery::getCommandExtraData (std::vector<juce::uint8>& frame)
{
    // The star preset follows the ordinary ones, so the count sent is one more than its index:
    // with 20 presets the star has index 20 and the byte is 21.
    frame.push_back ((juce::uint8) (starPresetIndex (*getProcessedUnit()) + 1));
}

// Each reply brings one preset, and the entries are kept in arrival order. The index in byte 1
// serves just to recognise the last reply; until then the result stays unset.
int PresetNamesQuery::processResponse (Dravon& dravon, const Report& reply)
{
    collected_.push_back ({ std::min<juce::int32> (reply[2], 3), preset_name::decode (reply, 3, preset_name::maxBytes) });

    const auto& d = dravon.getHardwareDescription();
    // With 20 presets, firmware 4 on a type other than 6 ends at index 20, the star preset. Older
    // firmware and type 6 end at index 19.
    const int last = (d.firmwareVersion.getMajor() < 4 || d.type == 6) ? d.presetCount - 1 : d.presetCount;
    if (reply[1] != (juce::uint8) last)
        return Pending;
    result_.set (collected_);
    return Done;
}

void StarPresetQuery::getCommandExtraData (std::vector<juce::uint8>& frame)
{
    frame.push_back ((juce::uint8) starPresetIndex (*getProcessedUnit()));
}

// A single reply completes the query; its name starts at byte 3.
int StarPresetQuery::processResponse (Dravon&, const Report& reply)
{
    result_.set (preset_name::decode (reply, 3, preset_name::maxBytes));
    return Done;
}

int SavePresetCommand::processResponse (Dravon& dravon, const Report& reply)
{
    if (reply[1] == (juce::uint8) starPresetIndex (dravon))
        return Pending;  // the star preset's name comes first: not the answer
    result_.set (preset_name::decode (reply, 3, preset_name::maxBytes));
    return Done;
}

//======================================================================================
template <CommandType T>
int BatchCommand<T>::process (Dravon& dravon, int timeoutMs)
{
    // Each entry takes two steps: step 1 sends its frame and step 2 waits for the acknowledgement,
    // then goes back to step 1 while entries remain. After the last one, step 2 writes the closing
    // command 14 and step 3 waits for one more acknowledgement. Two entries thus need at least
    // five calls: send, wait, send, wait and close, final wait.
    const OutgoingMessage::UnitScope scope (*this, dravon);
    Report reply {};
    switch (step_)
    {
        case 1:
        {
            if (! hasMoreEntries())
            {
                this->status_ = Done;  // nothing to change: nothing is written
                return Done;
            }
            beforeFrame();
            std::vector<juce::uint8> frame { (juce::uint8) mode::command, (juce::uint8) T };
            takeNextEntry (frame);
            if (this->sendFrame (dravon, frame) == Failed)
                return this->status_ = Failed;
            step_ = 2;
            return this->status_ = Pending;
        }
        case 2:
            // Anything but Reply leaves step_ as it is, so after Pending the next call waits for
            // the same acknowledgement again.
            this->status_ = this->waitForResponse (dravon, { acknowledgement_ }, reply, timeoutMs);
            if (this->status_ != Reply)
                return this->status_;
            if (hasMoreEntries())
                step_ = 1;
            else
            {
                if (auto* channel = dravon.getChannel())
                    OutgoingMessage::writeFrame (*channel, { (juce::uint8) mode::command, 14 });
                step_ = 3;
            }
            return this->status_ = Pending;
        default:
            this->status_ = this->waitForResponse (dravon, { acknowledgement_ }, reply, timeoutMs);
            if (this->status_ == Reply)
                this->status_ = Done;
            return this->status_;
    }
}

// The template's process() is defined in this source file, so each command number used elsewhere
// needs an explicit instantiation here; without it the program does not link.
template class BatchCommand<104>;
template class BatchCommand<105>;

//======================================================================================
std::optional<int> SetParameterCommand::deviceIndex (const Dravon& dravon) const
{
    // Gives no value when the unit has no dictionary or the dictionary does not know the
    // parameter. On type 6 the instances lie one stride apart: with a stride of 100, index 7 of
    // instance 1 is 107.
    const auto& d = dravon.getHardwareDescription();
    if (d.parameterDictionary == nullptr)
        return std::nullopt;
    auto index = d.parameterDictionary->hardwareIndexOf (parameter_);
    if (index && d.type == 6)
        *index += instance_ * d.parameterDictionary->getInstanceStride();
    return index;
}

int SetParameterCommand::process (Dravon& dravon, int timeoutMs)
{
    // A value the unit does not have is never sent: its byte would change another one.
    if (! deviceIndex (dravon))
    {
        fail ("Unknown parameter " + symbolic::getName (parameter_));
        return status_ = Failed;
    }
    return ModeOutgoingMessage::process (dravon, timeoutMs);
}

void SetParameterCommand::getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame)
{
    // process() has already refused a parameter without an index, so the fallback 0 is not sent on
    // that path.
    frame.push_back ((juce::uint8) deviceIndex (dravon).value_or (0));
    frame.push_back ((juce::uint8) value_);
}

void SetPresetNameCommand::getCommandExtraData (const Dravon&, std::vector<juce::uint8>& frame)
{
    frame.push_back ((juce::uint8) presetIndex_);
    const auto bytes = preset_name::encode (name_);
    frame.insert (frame.end(), bytes.begin(), bytes.end());
    // encode() adds no terminator, so the zero that ends the name is written here.
    frame.push_back (0);
}

//======================================================================================
SetFullPresetCommand::SetFullPresetCommand (std::vector<std::vector<int>> values, int presetIndex)
    : presetIndex_ (presetIndex),
      instanceCount_ ((int) values.size()),
      reportsPerInstance_ (values.empty() ? 0 : std::max (1, ((int) values.front().size() + valuesPerReport - 1) / valuesPerReport)),
      values_ (std::move (values))
{
}

int SetFullPresetCommand::process (Dravon& dravon, int)
{
    // Sends one report per call and waits for no reply, so the timeout is not used. Reports run
    // through the first instance, then the next. The number of reports per instance comes from the
    // size of the first list, rounded up: if a report held 60 values, 61 values would need two. An
    // instance without values still gets one report.
    const UnitScope scope (*this, dravon);
    if (instanceCount_ == 0)
        return status_ = Done;  // nothing to write

    const auto& d = dravon.getHardwareDescription();
    // The short form leaves out the report number and ends after the first instance, even if more
    // lists were given.
    const bool shortForm = d.type != 6 && d.firmwareVersion.getComparisonKey() < 42200;

    std::vector<juce::uint8> frame { (juce::uint8) mode::fullPreset, (juce::uint8) presetIndex_, (juce::uint8) currentInstance_ };
    // Reports are counted from 0 here but from 1 in the frame.
    if (! shortForm)
        frame.push_back ((juce::uint8) (currentReport_ + 1));
    const auto& instanceValues = values_[(size_t) currentInstance_];
    const size_t first = (size_t) currentReport_ * valuesPerReport;
    // The bound on the list's own size matters for an instance shorter than the first one: its
    // last reports then carry fewer values, or none.
    for (size_t i = first; i < instanceValues.size() && i < first + valuesPerReport; ++i)
        frame.push_back ((juce::uint8) instanceValues[i]);

    if (sendFrame (dravon, frame) == Failed)
        return status_ = Failed;

    if (++currentReport_ < reportsPerInstance_)
        return status_ = Pending;
    ++currentInstance_;
    currentReport_ = 0;
    if (shortForm || currentInstance_ >= instanceCount_)
        return status_ = Done;
    return status_ = Pending;
}

//======================================================================================
void CompositeMessage::append (std::unique_ptr<OutgoingMessage> message)
{
    // Null messages are dropped, because process() dereferences the front of the queue without a
    // test.
    if (message != nullptr)
        pending_.push_back (std::move (message));
}

int CompositeMessage::process (Dravon& dravon, int timeoutMs)
{
    // One call advances the front message by one step. A message that is Done moves to finished_,
    // which keeps it alive, and the composite still returns Pending even after the last one; the
    // wait for the composite's own reply starts with the following call.
    const UnitScope scope (*this, dravon);
    if (! pending_.empty())
    {
        auto& current = *pending_.front();
        const int result = current.process (dravon, timeoutMs);
        if (result == Done)
        {
            finished_.push_back (std::move (pending_.front()));
            pending_.pop_front();
            return status_ = Pending;
        }
        if (result == Pending)
            return status_ = Pending;
        // Children may return Done, Pending or Failed. Another value, such as a bare Reply, is
        // treated as an error, so that the messages behind it are not sent.
        fail (result == Failed ? current.getErrorMessage() : juce::String ("Unexpected result ") + juce::String (result));
        return status_ = Failed;
    }

    Report reply {};
    // If expected_ is empty, waitForResponse returns Reply without reading, and the composite is
    // Done at once.
    status_ = waitForResponse (dravon, expected_, reply, timeoutMs);
    if (status_ == Reply)
        status_ = Done;
    return status_;
}

//======================================================================================
namespace speaker_name
{
std::vector<juce::uint8> field (const juce::String& text)
{
    // Produces exactly partLength bytes of UTF-8. A character that does not fit ends the text:
    // with one byte left, é needs two, so the byte stays zero. A text that fills the field has no
    // terminator.
    std::vector<juce::uint8> bytes;
    int characters = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && characters < partLength; ++characters)
    {
        char encoded[8] = {};
        juce::CharPointer_UTF8 out (encoded);
        out.write (p.getAndAdvance());
        const auto length = (size_t) (out.getAddress() - encoded);
        if (bytes.size() + length > (size_t) partLength)
            break;  // never half a character
        bytes.insert (bytes.end(), encoded, encoded + length);
    }
    bytes.resize ((size_t) partLength, 0);
    return bytes;
}
} // namespace speaker_name

void SetPresetSpeakerNameCommand::getCommandExtraData (std::vector<juce::uint8>& frame)
{
    // A preset index of -1 selects the older form, in which the frame carries the text alone,
    // without slot or speaker.
    if (presetIndex_ != -1)
    {
        frame.push_back ((juce::uint8) presetIndex_);
        frame.push_back ((juce::uint8) speaker_);
    }
    const auto bytes = speaker_name::field (text_);
    frame.insert (frame.end(), bytes.begin(), bytes.end());
}

void SetPresetSpeakerPathCommand::getCommandExtraData (std::vector<juce::uint8>& frame)
{
    frame.push_back ((juce::uint8) presetIndex_);
    frame.push_back ((juce::uint8) speaker_);
    frame.push_back ((juce::uint8) part_);
    const auto bytes = speaker_name::field (text_);
    frame.insert (frame.end(), bytes.begin(), bytes.end());
}

void SpeakerNameCommandHelper::buildSpeakerNameCommand (CompositeMessage& composite, const juce::String& speakerName, int presetIndex,
                                                        int instance, const Dravon& dravon) const
{
    using speaker_name::partLength;
    // The first part is appended even when the name is empty, so that an old name in the slot is
    // overwritten.
    composite.append (std::make_unique<SetPresetSpeakerNameCommand> (speakerName.substring (0, partLength), presetIndex, instance));

    const auto& d = dravon.getHardwareDescription();
    if (d.type == 6 || d.firmwareVersion.getComparisonKey() < 41300)
        return;
    // Part 0 went out with the command above, so the rest count from 1. Part p covers characters
    // partLength * p up to partLength * (p + 1), and the first empty part ends the loop. There is
    // one further part, or two when extendedSpeakerNames is 1.
    const int parts = d.extendedSpeakerNames == 1 ? 2 : 1;
    for (int p = 1; p <= parts; ++p)
    {
        const auto part = speakerName.substring (partLength * p, partLength * (p + 1));
        if (part.isEmpty())
            break;
        composite.append (std::make_unique<SetPresetSpeakerPathCommand> (part, presetIndex, instance, p));
    }
}

//======================================================================================
std::vector<std::vector<int>> UpdatePresetCommand::valueLists (const FullPresetDescription& preset, const Dravon& unit)
{
    // Turns values keyed by parameter into lists ordered by the unit's own positions, as
    // SetFullPresetCommand sends them. Positions that get no value stay 0, and without a
    // dictionary the lists hold nothing but zeros.
    const auto* dictionary = unit.getHardwareDescription().parameterDictionary;
    const auto place = [dictionary] (std::vector<int>& list, const FullPresetDescription::Values& values)
    {
        if (dictionary == nullptr)
            return;
        for (const auto& [parameter, value] : values)
        {
            const auto position = dictionary->hardwareIndexOf (parameter);
            if (! position || *position < 0)
                continue;  // not a value the unit keeps by position
            // A description with fewer values than the unit has must not write past its list.
            if ((size_t) *position >= list.size())
                list.resize ((size_t) *position + 1, 0);
            list[(size_t) *position] = (int) value;
        }
    };

    std::vector<std::vector<int>> lists;
    if (preset.firmwareMajor >= 4)
    {
        for (const auto& instance : preset.values)
        {
            lists.emplace_back (instance.size(), 0);
            place (lists.back(), instance);
        }
        return lists;
    }

    // Older descriptions keep a single instance: every value goes into one list.
    size_t longest = 0;
    for (const auto& instance : preset.values)
        longest = std::max (longest, instance.size());
    // The list starts at the longest instance's size. If two instances hold the same parameter,
    // the later one overwrites the earlier.
    lists.emplace_back (longest, 0);
    for (const auto& instance : preset.values)
        place (lists.back(), instance);
    return lists;
}

namespace
{
/** Upper case as the unit shows names, the same whatever the process locale: the library's
    conversion leaves accented Latin-1 letters alone under the "C" locale. */
juce::String upperCaseName (const juce::String& name)
{
    juce::String upper;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        // ÿ (0xFF) is left unchanged: its capital lies above 0xFF, where encode() would replace it
        // with '?'.
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)  // à to þ, but not the division sign
            c -= 0x20;
        upper += juce::String::charToString (c);
    }
    return upper;
}

/** The name, speaker name and value messages that write a preset into a slot. */
void appendPresetUpdate (CompositeMessage& composite, int presetIndex, const FullPresetDescription& preset, const Dravon& unit,
                         bool legacySpeakerName)
{
    // The order of the calls below is the order of sending: preset name, speaker names, values.
    composite.append (std::make_unique<SetPresetNameCommand> (upperCaseName (preset.descriptor.name), presetIndex));
    if (legacySpeakerName)
    {
        composite.append (std::make_unique<SetPresetSpeakerNameCommand> (preset.speakerName0, -1, -1));
    }
    else
    {
        const SpeakerNameCommandHelper helper;
        helper.buildSpeakerNameCommand (composite, preset.speakerName0, presetIndex, 0, unit);
        helper.buildSpeakerNameCommand (composite, preset.speakerName1, presetIndex, 1, unit);
    }
    composite.append (std::make_unique<SetFullPresetCommand> (UpdatePresetCommand::valueLists (preset, unit), presetIndex));
}
} // namespace

// The messages are built in the constructor, so later changes to the description have no effect.
// The firmware in the description, not that of the unit, decides on the older speaker name form.
// After the last message the composite waits for a command report whose second byte is 13.
UpdatePresetCommand::UpdatePresetCommand (int presetIndex, const FullPresetDescription& preset, Dravon& unit)
    : CompositeMessage ({ IncomingMessageIdentifier::forRange (mode::command, 13, 13) })
{
    appendPresetUpdate (*this, presetIndex, preset, unit, preset.firmwareMajor < 4);
}

// Writes to the slot after the ordinary presets and always uses the speaker name form that carries
// slot and instance.
UpdateStarPresetCommand::UpdateStarPresetCommand (const FullPresetDescription& preset, Dravon& unit)
{
    appendPresetUpdate (*this, starPresetIndex (unit), preset, unit, false);
}

int SpeakerFilenameQuery::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);
    const auto& d = dravon.getHardwareDescription();
    // This is the same limit as in buildSpeakerNameCommand, which writes further parts from 41300
    // on. Below it nothing is sent and the result is empty.
    if (d.firmwareVersion.getComparisonKey() <= 41299)
    {
        result_.set ({});
        return status_ = Done;
    }

    Report reply {};
    switch (step_)
    {
        case 1:
        {
            step_ = 2;
            const std::vector<juce::uint8> frame { (juce::uint8) mode::command, (juce::uint8) (speaker_ == 0 ? 51 : 52) };
            return status_ = (sendFrame (dravon, frame) == Failed ? Failed : Pending);
        }
        case 2:
            status_ = waitForResponse (dravon, { nameReply_ }, reply, timeoutMs);
            if (status_ != Reply)
                return status_;
            // On type 6 the text starts one byte later, at byte 4 instead of 3.
            collected_ = preset_name::decode (reply, d.type == 6 ? 4 : 3, speaker_name::partLength);
            pathReplies_ = 0;
            step_ = 3;
            return status_ = Pending;
        default:
            status_ = waitForResponse (dravon, { pathReply_ }, reply, timeoutMs);
            if (status_ != Reply)
                return status_;
            // A part is appended only while the text so far fills whole parts. Once a part comes
            // up short the name is complete, and what later replies hold is ignored.
            if (collected_.length() % speaker_name::partLength == 0)
                collected_ += preset_name::decode (reply, 4, speaker_name::partLength);
            // Three path replies are awaited even when the name is already complete, and the
            // result is set after the third.
            if (++pathReplies_ < 3)
                return status_ = Pending;
            pathReplies_ = 0;
            result_.set (collected_);
            return status_ = Done;
    }
}
} // namespace dravon::protocol
