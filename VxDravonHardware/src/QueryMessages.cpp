/*
 * Reads presets, parameters and setup items from units of different generations and writes single
 * setup items. Most queries gather values over several reports, returning Pending until the set is
 * complete and then publishing it through a result accessor. The unit's dictionaries translate
 * device indices into symbolic ones, and their sizes often decide when a query is complete. State
 * machines keep their progress in members, so one object serves one exchange.
 */
#include <VxDravonHardware/QueryMessages.h>

#include <VxDravonHardware/PresetMessages.h>

namespace dravon::protocol
{
int firmwareNumber (const Dravon& dravon)
{
    const auto& v = dravon.getHardwareDescription().firmwareVersion;
    // Version 4.13.2 becomes 41302, which keeps versions in numeric order as long as minor and
    // release stay below 100.
    return v.getMajor() * 10000 + v.getMinor() * 100 + v.getRelease();
}

namespace
{
int parameterCount (const Dravon& dravon)
{
    const auto* dictionary = dravon.getHardwareDescription().parameterDictionary;
    // Without a dictionary the count is 0, so queries that compare their progress with it do not
    // wait for further values.
    return dictionary != nullptr ? dictionary->getNameCount() : 0;
}

int instanceCount (const Dravon& dravon)
{
    return dravon.getHardwareDescription().type == 6 ? 2 : 1;
}

/** Inserts the value of a device parameter index unless its symbolic index already has one;
    an index the unit's dictionary does not know is skipped. */
void insertParameter (const Dravon& dravon, std::map<symbolic::ParameterIndex, int>& map, int deviceIndex, int value)
{
    const auto* dictionary = dravon.getHardwareDescription().parameterDictionary;
    if (dictionary == nullptr)
        return;
    if (const auto s = dictionary->symbolicOf (deviceIndex))
        map.emplace (*s, value);
}

void insertSetup (const Dravon& dravon, std::map<symbolic::SetupIndex, int>& map, int deviceIndex, int value)
{
    // Follows the same rules as insertParameter: the first value for an item stays, and unknown
    // indices are skipped.
    const auto* dictionary = dravon.getHardwareDescription().setupDictionary;
    if (dictionary == nullptr)
        return;
    if (const auto s = dictionary->symbolicOf (deviceIndex))
        map.emplace (*s, value);
}

/** The speaker-name reply decoded as the unsolicited message decodes it, after the extra
    acknowledgement the preset query gives it. */
SpeakerName readSpeakerName (Dravon& dravon, const Report& reply)
{
    if (auto* channel = dravon.getChannel())
        OutgoingMessage::acknowledge (*channel);
    SpeakerNameChangedMessage message;
    message.processMessage (dravon, reply);
    if (const auto* result = message.getResult())
        return *result;
    return {};
}
} // namespace

namespace preset
{
UnifiedPresetQueryStrategy::UnifiedPresetQueryStrategy (ResultAccessor<PresetQueryStrategy::Result>& result, int presetIndex)
    : result_ (result), presetIndex_ (presetIndex)
{
}

int UnifiedPresetQueryStrategy::process (Dravon& dravon, int timeoutMs)
{
    // State 1 requests the preset, 2 reads its name and mode, 3 its speaker names and 4 its
    // values. Each state moves on only after its reply, so Pending repeats the same wait in the
    // next call. The result is set as a whole at the end, through a reference whose target must
    // outlive this object.
    const UnitScope scope (*this, dravon);
    Report reply {};

    switch (state_)
    {
        case 1:
            state_ = 2;
            return status_ = sendFrame (dravon, { (juce::uint8) mode::command, 107, (juce::uint8) presetIndex_ }) == Failed ? Failed : Pending;

        case 2:
        {
            const int r = waitForResponse (dravon, { nameReply_ }, reply, timeoutMs);
            if (r != Reply)
                return status_ = r;
            presetMode_ = std::min ((int) reply[2], 3);
            name_ = preset_name::decode (reply, 3, preset_name::maxBytes);
            state_ = 3;
            return status_ = Pending;
        }

        case 3:
        {
            // This wait uses its own limit of 2000 ms, so it can block even if the caller passed a
            // timeout of 0.
            const int r = waitForResponse (dravon, { speakerReply_ }, reply, 2000);
            if (r != Reply)
                return status_ = r;
            const auto speaker = readSpeakerName (dravon, reply);
            // An instance other than 0 or 1 is not expected; it lands on the second name.
            speakerNames_[speaker.instance == 0 ? 0 : 1] = speaker.name;
            ++speakerNameCount_;
            // Firmware below major version 4 sends one speaker name, later firmware two.
            if (speakerNameCount_ >= 2 || dravon.getHardwareDescription().firmwareVersion.getMajor() < 4)
                state_ = 4;
            return status_ = Pending;
        }

        case 4:
        {
            const int r = waitForResponse (dravon, { presetReply_ }, reply, timeoutMs);
            if (r != Reply)
                return status_ = r;
            const auto decoded = DravonUnmarshaller (reply, dravon.getHardwareDescription()).retrieveParameterValues();
            // emplace keeps the first value seen for an index, so a repeated report neither
            // changes a value nor adds to the count tested below.
            for (const auto& [index, value] : decoded.values)
                values_[0].emplace (index, value);
            // Generation 3 sends its preset in one report of at most 35 values, fewer than its
            // dictionary names: waiting for the rest would only run into the time-out.
            const bool singleReport = dravon.getHardwareDescription().firmwareVersion.getMajor() < 4;
            if (! singleReport && (int) values_[0].size() < parameterCount (dravon))
                return status_ = Pending;
            PresetQueryStrategy::Result result;
            result.presetMode = presetMode_;
            result.name = name_;
            result.speakerNames[0] = speakerNames_[0];
            result.speakerNames[1] = speakerNames_[1];
            result.values = values_;
            result_.set (std::move (result));
            return status_ = Done;
        }

        default:
            fail ("Invalid state");
            return status_ = Failed;
    }
}

OrvelPresetQueryStrategy::OrvelPresetQueryStrategy (ResultAccessor<PresetQueryStrategy::Result>& result, int presetIndex)
    : result_ (result), presetIndex_ (presetIndex)
{
}

int OrvelPresetQueryStrategy::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);
    Report reply {};

    switch (state_)
    {
        case 1:
            // State 2 is not used here: no name reply is awaited, and the result's name keeps its
            // default.
            state_ = 3;
            return status_ = sendFrame (dravon, { (juce::uint8) mode::command, 107, (juce::uint8) presetIndex_ }) == Failed ? Failed : Pending;

        case 3:
        {
            const int r = waitForResponse (dravon, { speakerReply_ }, reply, 2000);
            if (r != Reply)
                return status_ = r;
            // Kept in arrival order: the unit sends instance 0 first.
            speakerNames_[speakerNameCount_ == 0 ? 0 : 1] = readSpeakerName (dravon, reply).name;
            if (++speakerNameCount_ >= 2)
                state_ = 4;
            return status_ = Pending;
        }

        case 4:
        {
            const int r = waitForResponse (dravon, { presetReply_ }, reply, timeoutMs);
            if (r != Reply)
                return status_ = r;
            const int instance = reply[2];
            const int chunk = reply[3];
            if (instance > 1)
                return status_ = Pending;  // only two instances exist; anything else is noise
            // Chunks count from 1 and hold up to 60 values. With 100 parameters, chunk 2 starts at
            // 60 and has 40. Chunk 0 would start at -60 and is skipped by the test below.
            const int first = chunk * 60 - 60;
            const int n = std::min (parameterCount (dravon) - first, 60);
            if (first >= 0 && n > 0)
            {
                const auto decoded = DravonUnmarshaller (reply, dravon.getHardwareDescription()).retrieveParameterValues (4, first, n);
                for (const auto& [index, value] : decoded.values)
                    values_[(size_t) instance].emplace (index, value);
            }
            // Chunk 2 of instance 1 ends the query, whatever else has arrived, so it has to be the
            // last report.
            if (instance != 1 || chunk != 2)
                return status_ = Pending;

            PresetQueryStrategy::Result result;
            // No name reply was read that could give the mode, so it is taken from the second
            // instance's values: 0 if it is missing, and at most 3.
            const auto mode = values_[1].find ((symbolic::ParameterIndex) 34);
            result.presetMode = std::min (mode != values_[1].end() ? mode->second : 0, 3);
            result.speakerNames[0] = speakerNames_[0];
            result.speakerNames[1] = speakerNames_[1];
            result.values = values_;
            result_.set (std::move (result));
            return status_ = Done;
        }

        default:
            fail ("Invalid state");
            return status_ = Failed;
    }
}
} // namespace preset

namespace parameter
{
// Each report holds one parameter, its index in byte 1 and its value in byte 2. Repeated or
// unknown indices do not enlarge the map, so they do not bring the end closer.
int LegacyParametersQueryStrategy::processResponse (Dravon& dravon, const Report& reply)
{
    insertParameter (dravon, values_, reply[1], reply[2]);
    if ((int) values_.size() < parameterCount (dravon))
        return Pending;
    result_.set ({ values_ });
    return Done;
}

int OrvelParametersQueryStrategy::processResponse (Dravon& dravon, const Report& reply)
{
    const int instance = reply[2];
    if (instance > 1)
        return Pending;  // only two instances exist
    if ((int) values_.size() <= instance)
        values_.resize ((size_t) instance + 1);

    const int first = reply[3] * 60 - 60;
    const int n = std::min (parameterCount (dravon) - first, 60);
    // Values start at byte 4, so a full chunk of 60 reaches byte 63.
    for (int i = 0; first >= 0 && i < n; ++i)
        insertParameter (dravon, values_[(size_t) instance], first + i, reply[(size_t) (4 + i)]);

    // Completion is judged by the second instance alone; the first is expected to have arrived
    // before it.
    if (instance == 1 && (int) values_[1].size() >= parameterCount (dravon))
    {
        result_.set (values_);
        return Done;
    }
    return Pending;
}

int UnifiedParametersQueryStrategy::process (Dravon& dravon, int timeoutMs)
{
    // The index after the ordinary presets is the star preset, so the parameters are read by
    // querying that slot. The query is created on first use, because the index comes from the
    // unit.
    if (presetQuery_ == nullptr)
        presetQuery_ = std::make_unique<preset::UnifiedPresetQueryStrategy> (presetResult_, dravon.getHardwareDescription().presetCount);

    const int r = presetQuery_->process (dravon, timeoutMs);
    status_ = r;
    if (r == Failed)
    {
        fail (presetQuery_->getErrorMessage());
        return Failed;
    }
    if (r != Done)
        return r;
    const auto* preset = presetResult_.get();
    result_.set (preset != nullptr ? preset->values : ParametersQueryStrategy::Result {});
    return Done;
}

int LegacySetupParametersQuery::processResponse (Dravon& dravon, const Report& reply)
{
    insertSetup (dravon, values_, reply[1], reply[2]);
    const auto* dictionary = dravon.getHardwareDescription().setupDictionary;
    // Without a dictionary no item can be stored, so the first reply ends the query with an empty
    // result.
    if (dictionary != nullptr && (int) values_.size() < dictionary->getReportedNameCount())
        return Pending;
    result_.set (values_);
    return Done;
}

int UnifiedSetupParametersQuery::processResponse (Dravon& dravon, const Report& reply)
{
    // One report holds all items, with device index d at byte 1 + d: item 3 is in byte 4. Negative
    // indices have no place in it.
    std::map<symbolic::SetupIndex, int> values;
    if (const auto* dictionary = dravon.getHardwareDescription().setupDictionary)
        for (const auto& [name, d] : dictionary->getNamesWithIndices())
            if (d >= 0 && 1 + d < (int) reply.size())  // an index past the report has no value
                insertSetup (dravon, values, d, reply[(size_t) (1 + d)]);
    result_.set (std::move (values));
    return Done;
}

namespace orvel
{
int OrvelSetupParametersQuery::process (Dravon& dravon, int)
{
    const UnitScope scope (*this, dravon);
    Report reply {};
    // Setup items are numbered after the parameters of all instances. With 100 parameters and two
    // instances the stride is 200, so index byte 214 means item 14.
    const int stride = parameterCount (dravon) * instanceCount (dravon);

    switch (state_)
    {
        case 0:
            // State 1 ends with item 14, so items 15 to 18 are entered as 0 beforehand.
            for (int d : { 15, 16, 17, 18 })
                insertSetup (dravon, values_, d, 0);
            if (sendFrame (dravon, { (juce::uint8) mode::command, 11 }) == Failed)
                return status_ = Failed;
            state_ = 1;
            return status_ = Pending;

        case 1:
            if (waitForResponse (dravon, expected_, reply, waitMs) == Reply)
            {
                const int d = reply[1] - stride;
                insertSetup (dravon, values_, d, reply[2]);
                // Item 14 closes the list. Only then is command 26 sent, whose reply gives the
                // current preset; command 22 follows in the next state.
                if (d == 14)
                {
                    if (sendFrame (dravon, { (juce::uint8) mode::command, 26 }) == Failed)
                        return status_ = Failed;
                    state_ = 2;
                }
            }
            return status_ = Pending;

        case 2:
        {
            const int r = waitForResponse (dravon, expected_, reply, waitMs);
            if (r != Reply)
                return status_ = r;
            // Plain assignment replaces a value that the list may already have given, which
            // insertSetup would keep.
            values_[symbolic::SETUP_PRESET] = reply[2];
            if (sendFrame (dravon, { (juce::uint8) mode::command, 22 }) == Failed)
                return status_ = Failed;
            state_ = 3;
            return status_ = Pending;
        }

        case 3:
        {
            const int r = waitForResponse (dravon, expected_, reply, waitMs);
            if (r != Reply)
                return status_ = r;
            values_[(symbolic::SetupIndex) 38] = reply[2];
            state_ = 4;
            return status_ = Pending;
        }

        case 4:
            result_.set (values_);
            return status_ = Done;

        default:
            fail ("Invalid state");
            return status_ = Failed;
    }
}
} // namespace orvel

namespace
{
std::optional<int> deviceSetupIndex (const Dravon& dravon, symbolic::SetupIndex setup)
{
    const auto* dictionary = dravon.getHardwareDescription().setupDictionary;
    return dictionary != nullptr ? dictionary->hardwareIndexOf (setup) : std::nullopt;
}

/** Fails the command when the unit has no such item. */
bool knowsSetupItem (Message& command, const Dravon& dravon, symbolic::SetupIndex setup)
{
    const auto d = deviceSetupIndex (dravon, setup);
    if (d && *d >= 0)
        return true;
    command.fail ("Unknown setup item");
    return false;
}
} // namespace

// A setup item the unit's dictionary does not know would be written to some other item:
// such a command fails instead of writing.
int OrvelSetSetupCommand::process (Dravon& dravon, int timeoutMs)
{
    return knowsSetupItem (*this, dravon, setup_) ? ModeOutgoingMessage::process (dravon, timeoutMs) : (status_ = Failed);
}

void OrvelSetSetupCommand::getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame)
{
    const int i = deviceSetupIndex (dravon, setup_).value_or (0);
    // This is the counterpart of the subtraction in OrvelSetupParametersQuery: item 14 behind 200
    // parameter places is sent as 214. process() has already refused items without an index, so
    // the fallback 0 is not used on that path.
    frame.push_back ((juce::uint8) (parameterCount (dravon) * instanceCount (dravon) + i));
    frame.push_back (value_);
}

int UnifiedSetSetupCommand::process (Dravon& dravon, int timeoutMs)
{
    return knowsSetupItem (*this, dravon, setup_) ? ModeOutgoingMessage::process (dravon, timeoutMs) : (status_ = Failed);
}

void UnifiedSetSetupCommand::getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame)
{
    // Here the item's device index is sent as it is, without the offset for parameters.
    frame.push_back ((juce::uint8) deviceSetupIndex (dravon, setup_).value_or (0));
    frame.push_back (value_);
}
} // namespace parameter
} // namespace dravon::protocol
