/*
 * Decodes the reports a unit sends into typed results, and picks the strategy for some outgoing
 * messages. registerIncomingMessages tells the factory which class handles which report
 * identifier; that class's processMessage then reads the bytes and publishes through result_. Byte
 * positions depend on the hardware description, mainly its type, firmware key and dictionaries, so
 * the unit has to be identified before most reports can be understood. The dictionaries translate
 * the unit's positions into symbolic indices that do not depend on firmware. A report that cannot
 * be decoded is either rejected with a message or dropped without a result.
 */
#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/PresetMessages.h>

#include <VxCommon/Logger.h>

namespace dravon::protocol
{
namespace
{
// One comparable number for the version; the thresholds in this code, such as 40900 and 42200,
// select report layouts by it.
juce::int64 firmwareKey (const Dravon::HardwareDescription& d)
{
    return d.firmwareVersion.getComparisonKey();
}
} // namespace

//======================================================================================
void ParameterChangedMessage::processMessage (Dravon& dravon, const Report& report)
{
    // One position range covers both parameters and setup items: first the parameters of each
    // preset instance in turn, then the setup. With 40 parameters and 2 instances, position 45 is
    // parameter 5 of channel 1, and position 83 is setup item 3.
    const auto& d = dravon.getHardwareDescription();
    const int n = report[1];
    const int p = d.parameterCount;
    const int instances = d.presetInstanceCount;

    ParameterChange change;
    change.value = report[2];
    // The p > 0 test also guards the division below. With no parameters, the whole range is
    // handled as setup.
    if (p > 0 && n < p * instances)
    {
        change.channel = n / p;
        const auto symbolic = d.parameterDictionary != nullptr ? d.parameterDictionary->symbolicOf (n - change.channel * p) : std::nullopt;
        if (! symbolic)
            return reject ("No parameter at report position " + juce::String (n));
        change.index = *symbolic;
    }
    else
    {
        if (d.setupDictionary == nullptr)
            return;  // a unit without dictionaries: nothing to decode
        // Channel -1 marks a setup change. Readers must check it before using index, which here
        // comes from the setup dictionary and not from the parameter one.
        change.channel = -1;
        const auto symbolic = d.setupDictionary->symbolicOf (n - p * instances);
        if (! symbolic)
            return reject ("No setup item at report position " + juce::String (n));
        change.index = *symbolic;
    }
    result_.set (change);
}

void SetupChangedMessage::processMessage (Dravon& dravon, const Report& report)
{
    const auto& d = dravon.getHardwareDescription();
    if (d.setupDictionary == nullptr)
        return;
    // Unlike in ParameterChangedMessage, the position counts from the start of the setup items, so
    // no parameter offset is subtracted.
    const auto symbolic = d.setupDictionary->symbolicOf (report[1]);
    if (! symbolic)
        return reject ("No setup item at report position " + juce::String (report[1]));
    result_.set ({ *symbolic, report[2] });
}

void FullPresetMessage::processMessage (Dravon& dravon, const Report& report)
{
    const auto& d = dravon.getHardwareDescription();
    if (d.parameterDictionary == nullptr)
        return;

    FullPresetValues result;
    // Type 6 names the preset instance and the chunk in the report itself; other units have one
    // instance, and their layout is left to DravonUnmarshaller.
    if (d.type == 6)
    {
        result.channel = report[2];
        // At least one instance is assumed, so channel 0 is accepted even when the description
        // gives a count of 0.
        if (result.channel >= std::max (1, d.presetInstanceCount))
            return reject ("No preset instance " + juce::String (result.channel));

        const int chunk = report[3];
        // Chunks are numbered from 1 and hold up to 60 values. With 130 names, chunk 3 starts at
        // position 120 and carries 10 values. Chunk 0, or one starting past the last name, still
        // publishes a result, but with no values.
        const int first = (chunk - 1) * 60;
        const int names = d.parameterDictionary->getNameCount();
        if (chunk >= 1 && first < names)
        {
            const int count = std::min (names - first, 60);
            // Positions the dictionary does not know are skipped, so the chunk may yield fewer
            // values than count.
            for (int i = 0; i < count; ++i)
                if (const auto symbolic = d.parameterDictionary->symbolicOf (first + i))
                    result.values.emplace (*symbolic, report[(size_t) (4 + i)]);
        }
    }
    else
    {
        result.channel = 0;
        result.values = DravonUnmarshaller (report, d).retrieveParameterValues().values;
    }
    result_.set (std::move (result));
}

void PresetNameChangedMessage::processMessage (Dravon&, const Report& report)
{
    // The second field is capped, so a byte above 3 is stored as 3. The name text starts at byte
    // 3.
    result_.set ({ report[1], std::min<juce::int32> (report[2], 3), preset_name::decode (report, 3, preset_name::maxBytes) });
}

void ManufacturingTestResultMessage::processMessage (Dravon&, const Report& report)
{
    // The two bytes are stored in the opposite order to their place in the report.
    result_.set ({ report[3], report[2] });
}

void ErrorMessage::processMessage (Dravon&, const Report& report)
{
    result_.set ({ report[2], report[3] });
}

// The position in this list is the level number, so the order of the names must not change.
StatusMessage::StatusMessage() : levelNames_ ({ "Undefined", "Info", "Warning", "Error" }) {}

juce::String StatusMessage::getLevelName (int level) const
{
    return juce::isPositiveAndBelow (level, levelNames_.size()) ? levelNames_[level] : juce::String ("Unknown");
}

void StatusMessage::processMessage (Dravon& dravon, const Report& report)
{
    const StatusReport status { report[1], report[2], report[3] };
    // The result is published and the unit object informed for each status, whatever its level.
    // Just the log below is selective: it leaves out level 1, "Info".
    result_.set (status);
    dravon.processStatusInfo ({ status.code, status.subCode, status.level });
    if (status.level != 1)
        common::Logger::instance().log (common::Logger::Information,
                                        logPrefix ("processMessage", __LINE__) + "Dravon hardware message -> " + getLevelName (status.level)
                                            + ":" + juce::String (status.code) + "." + juce::String (status.subCode));
}

// Builds one status block per channel strip reported: two for type 6, one otherwise. Three layouts
// exist: fixed bytes for type 6, fixed bytes for keys up to 40900, and dictionary positions for
// later firmware.
void InformationMessage::processMessage (Dravon& dravon, const Report& r)
{
    const auto& d = dravon.getHardwareDescription();
    // Without a type or a valid firmware version the layout cannot be chosen, so reports arriving
    // before identification are ignored.
    if (d.type == 0 && ! d.firmwareVersion.isValid())
        return;

    const auto f = firmwareKey (d);
    Result blocks;
    if (d.type == 6)
    {
        for (int b = 0; b < 2; ++b)
        {
            StatusBlock block;
            block.volumeIn = r[b == 0 ? 1 : 3];
            block.volumeOut = r[b == 0 ? 5 : 7];
            block.inputClip = r[b == 0 ? 9 : 10] != 0;
            block.outputClip = r[b == 0 ? 11 : 12] != 0;
            block.attenuation = r[b == 0 ? 13 : 14];
            // Both blocks take their error from the same byte, reduced to 0 or 1, whereas the
            // other layouts pass the error byte on unchanged.
            block.error = r[17] != 0 ? 1 : 0;
            block.silence = r[b == 0 ? 18 : 19] != 0;
            blocks.push_back (block);
        }
    }
    else if (f <= 40900)
    {
        StatusBlock block;
        block.volumeIn = r[1];
        block.volumeOut = r[3];
        block.inputClip = (r[7] & 0x01) != 0;
        block.outputClip = (r[7] & 0x02) != 0;
        block.silence = (r[7] & 0x08) != 0;
        block.error = r[8];
        blocks.push_back (block);
    }
    else
    {
        const auto* info = d.infoDictionary;
        if (info == nullptr)
            return;
        // The byte of a value the unit reports at a position; none for the derived ones.
        const auto byteOf = [&] (symbolic::InfoIndex index) -> std::optional<int>
        {
            // Position 0 is byte 1 of the report. A position that is missing, negative or past the
            // end gives no value, which the callers below turn into 0.
            const auto position = info->hardwareIndexOf (index);
            if (! position || *position < 0 || 1 + *position >= (int) r.size())
                return std::nullopt;
            return (int) r[(size_t) (1 + *position)];
        };
        // From key 42200 the flag bits are rearranged: output clip moves from 0x02 to 0x04 and
        // silence from 0x08 to 0x10. A byte of 0x08 therefore means silence before that key, and
        // right output clip from it on.
        const bool newBits = f >= 42200;
        const int binary = byteOf (symbolic::INFOS_DSP_BINARY_VALUES).value_or (0);

        StatusBlock block;
        block.volumeIn = byteOf (symbolic::INFOS_DSP_VOLUME_IN).value_or (0);
        block.volumeOut = byteOf (symbolic::INFOS_DSP_VOLUME_OUT).value_or (0);
        block.error = byteOf (symbolic::INFO_DSP_ERROR).value_or (0);
        block.inputClip = (binary & 0x01) != 0;
        block.outputClip = (binary & (newBits ? 0x04 : 0x02)) != 0;
        block.silence = (binary & (newBits ? 0x10 : 0x08)) != 0;
        // Tuner and processor fields are filled in only if the dictionary lists them; otherwise
        // they keep the defaults of StatusBlock.
        if (info->hardwareIndexOf (symbolic::INFOS_DSP_TUNER_NOTE))
        {
            block.tunerNote = byteOf (symbolic::INFOS_DSP_TUNER_NOTE).value_or (0);
            block.tunerDiff = byteOf (symbolic::INFOS_DSP_TUNER_DIFF).value_or (0);
        }
        if (info->hardwareIndexOf (symbolic::INFOS_DSP_DEBUG_PROC_USAGE))
            block.processorUsage = byteOf (symbolic::INFOS_DSP_DEBUG_PROC_USAGE).value_or (0);
        block.hasRightOutput = info->hardwareIndexOf (symbolic::INFOS_DSP_VOLUME_OUT_R).has_value();
        if (block.hasRightOutput)
        {
            block.volumeOutRight = byteOf (symbolic::INFOS_DSP_VOLUME_OUT_R).value_or (0);
            block.outputRightClip = newBits && (binary & 0x08) != 0;
        }
        blocks.push_back (block);
    }
    result_.set (std::move (blocks));
}

// Collects a speaker name that may be spread over several reports. The first part comes from the
// report given; the rest is read here directly from the unit, so this call can block for
// continuationReadMs per missing part.
void SpeakerNameChangedMessage::processMessage (Dravon& dravon, const Report& report)
{
    const auto& d = dravon.getHardwareDescription();
    const auto f = firmwareKey (d);
    const int major = d.firmwareVersion.getMajor();

    SpeakerName result;
    // Where the name starts depends on the unit: byte 4 for type 6, byte 3 from major version 4,
    // and byte 2 for older firmware, which sends no instance number.
    size_t start = 2;
    if (d.type == 6)
    {
        result.instance = report[3];
        start = 4;
    }
    else if (major >= 4)
    {
        result.instance = report[2];
        start = 3;
    }
    result.name = preset_name::decode (report, start, partLength);

    auto* channel = dravon.getChannel();
    if (channel != nullptr)
    {
        // The first part is acknowledged before more is read, and each continuation once it has
        // been recognised. With no channel, the name stays at its first part.
        OutgoingMessage::acknowledge (*channel);

        if (d.type != 6 && f >= 41300)
        {
            // An upper limit on the further reports: with extended names a name spans up to four
            // parts, otherwise two.
            const int continuations = d.extendedSpeakerNames != 0 ? 3 : 1;
            for (int k = 0; k < continuations; ++k)
            {
                Report next {};
                if (dravon.readReport (next, continuationReadMs) <= 0)
                {
                    // A failed read ends the collection but not the message: the parts received so
                    // far are still published.
                    common::Logger::instance().log (common::Logger::Error, logPrefix ("processMessage", __LINE__) + "Error while reading channel");
                    break;
                }
                if (! continuationReply_.matches (next))
                {
                    // Not part of this name (the reply a waiting message expects, or a report
                    // of its own): it goes on to whoever reads next, and the name ends here.
                    dravon.putBackReport (next);
                    break;
                }
                OutgoingMessage::acknowledge (*channel);
                // A length that is not a multiple of partLength means an earlier part came up
                // short and the name is complete. Later continuations are still read and
                // acknowledged, so that they do not stay queued, but their text is not added.
                if (result.name.length() % partLength == 0)
                    result.name += preset_name::decode (next, 4, partLength);
            }
        }
    }
    result_.set (std::move (result));
}

namespace orvel
{
void ChangePresetMessage::processMessage (Dravon&, const Report& report)
{
    result_.set ({ report[2] });
}

void CompareModeMessage::processMessage (Dravon&, const Report& report)
{
    // Just the value 1 switches the mode on; other values count as off.
    result_.set ({ report[2] == 1 });
}
} // namespace orvel

//======================================================================================
DravonUnmarshaller::Result DravonUnmarshaller::retrieveParameterValues() const
{
    const auto f = description_.firmwareVersion.getComparisonKey();
    const int dataStart = f > 42199 ? 4 : 2;
    const int firstIndex = f >= 42200 ? report_[3] * 60 - 60 : 0;
    int count = 35;
    if (description_.firmwareVersion.getMajor() >= 4)
    {
        const int names = description_.parameterDictionary != nullptr ? description_.parameterDictionary->getNameCount() : 0;
        // The last chunk is cut to the names that remain: 130 names from position 120 leave 10.
        // For a chunk beyond the end the count is zero or negative, and the loop that uses it does
        // not run.
        count = std::min (names - firstIndex, 60);
    }
    return retrieveParameterValues (dataStart, firstIndex, count);
}

DravonUnmarshaller::Result DravonUnmarshaller::retrieveParameterValues (int dataStart, int firstIndex, int count) const
{
    Result result;
    const auto* dictionary = description_.parameterDictionary;
    if (dictionary == nullptr || dataStart < 0)
        return result;

    const bool oldFirmware = description_.firmwareVersion.getMajor() < 4;
    // Bounded by the report size as well as by count, so a count too large for the report cannot
    // read past its end.
    for (int i = 0; i < count && dataStart + i < (int) report_.size(); ++i)
    {
        const auto symbolic = dictionary->symbolicOf (firstIndex + i);
        // Old firmware is limited by symbolic index, not just by position, because the dictionary
        // may map one of its 35 positions to a higher index.
        if (! symbolic || (oldFirmware && *symbolic >= 35))
            continue;
        result.values.emplace (*symbolic, report_[(size_t) (dataStart + i)]);
    }
    return result;
}

//======================================================================================
int OutgoingMessageStrategySelector::process (Dravon& dravon, int timeoutMs)
{
    // Created on first use, once the unit is at hand, and kept for later calls. The choice is not
    // repeated for a different unit; after a null result, creation is tried again on the next
    // call.
    if (strategy_ == nullptr)
        strategy_ = createStrategy (dravon);
    if (strategy_ == nullptr)
    {
        fail ("No strategy for this unit");
        return Failed;
    }

    const int result = strategy_->process (dravon, timeoutMs);
    // The caller sees this object and not the strategy, so the strategy's error text is copied
    // over.
    if (result == Failed)
        fail (strategy_->getErrorMessage());
    status_ = result;
    return result;
}

//======================================================================================
void registerIncomingMessages()
{
    // Several messages share the command mode, so each is registered with a range holding a single
    // value. An identifier for the whole mode could not tell them apart.
    auto& factory = IncomingMessageFactory::instance();
    using Id = IncomingMessageIdentifier;
    factory.registerBuilderClass<InformationMessage> (Id::forMode (mode::information));
    factory.registerBuilderClass<ParameterChangedMessage> (Id::forMode (mode::parameter));
    factory.registerBuilderClass<SetupChangedMessage> (Id::forMode (mode::setup));
    factory.registerBuilderClass<FullPresetMessage> (Id::forMode (mode::fullPreset));
    factory.registerBuilderClass<ErrorMessage> (Id::forRange (mode::error, 3, 3));
    factory.registerBuilderClass<StatusMessage> (Id::forMode (mode::status));
    factory.registerBuilderClass<PingMessage> (Id::forRange (mode::command, 2, 2));
    factory.registerBuilderClass<SpeakerNameChangedMessage> (Id::forRange (mode::command, 15, 15));
    factory.registerBuilderClass<NoiseGateLearnChangedMessage> (Id::forRange (mode::command, 56, 56));
    factory.registerBuilderClass<orvel::ChannelChangedMessage> (Id::forRange (mode::command, 120, 120));
    factory.registerBuilderClass<orvel::CompareModeMessage> (Id::forRange (mode::command, 116, 116));
    factory.registerBuilderClass<orvel::ChangePresetMessage> (Id::forRange (mode::command, 101, 101));
    factory.registerBuilderClass<ManufacturingTestResultMessage> (Id::forRange (mode::command, 29, 29));
    factory.registerBuilderClass<PresetNameChangedMessage> (Id::forMode (mode::presetName));
}
} // namespace dravon::protocol
