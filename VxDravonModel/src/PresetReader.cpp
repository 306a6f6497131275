/*
 * Turns the XML of a preset file into parameter values for one model of unit, converting what
 * other products and older software wrote. read() first takes the versions, product and mode from
 * the root, since the later conversions depend on them. For each instance it then lays down
 * default values and lets readInstance() write the file's values over them. An element goes to its
 * registered reader if it has one, and otherwise through the name converter and the unit's
 * dictionary. The result gathers in description_, and counts as good only when read() returns
 * true.
 */
#include <VxDravonModel/PresetReader.h>

#include <VxDravonModel/PresetModeConverters.h>
#include <VxDravonModel/PresetParameterNameConverter.h>

#include <VxCommon/Converter.h>
#include <VxModel/XmlTags.h>

namespace dravonmodel
{
using namespace dravon::symbolic;
using model::xml::findChild;

namespace
{
// Values that older software wrote for "no value"; such elements are passed over.
constexpr int noValue = -666;
// Compared with < and >=, so this relies on the order of the enumeration: whatever stands from
// here on is treated as late.
constexpr int firstLateParameter = PARAM_SIMUHP_LEVEL;   // parameters firmware 3 lacks
constexpr dravon::Dravon::Type orvelType = dravon::Dravon::Orvel.type;

// Arithmetic on file values is done wide and wrapped, so that no file can overflow it.
juce::int32 wrap (juce::int64 value)
{
    // Going through unsigned types keeps the low 32 bits. 2147483647 + 95 becomes -2147483554
    // instead of overflowing.
    return (juce::int32) (juce::uint32) (juce::uint64) value;
}
} // namespace

juce::int32 PresetReader::parseInteger (const juce::String& text)
{
    bool ok = false;
    const int value = vx::Converter::stringToInt (text, ok);
    // Text that is not a number counts as 0, so a damaged value does not stop the reading.
    return ok ? value : 0;
}

juce::int32 PresetReader::productOfLegacyProduct (LegacyPresetProductType legacy)
{
    // Numbers 0 to 5 mean the same in both schemes. Of the rest just 7 is known, as the Orvel; 6,
    // for example, gives presetProductUnknown.
    if (legacy >= 0 && legacy <= 5)
        return legacy;
    return legacy == 7 ? presetProductOrvel : presetProductUnknown;
}

// The dictionary may be null here. Nothing in the constructor uses it, and read() refuses to go on
// without it.
PresetReader::PresetReader (const dravon::Dravon::HardwareDescription& hardwareDescription)
    : dictionary_ (hardwareDescription.parameterDictionary), hardwareDescription_ (hardwareDescription)
{
    registerReaders();
    fillDefaultValues();
}

void PresetReader::registerReader (const juce::String& key, ElementReader reader)
{
    // The first reader registered for a key stays; a second one for the same key would be ignored.
    elementReaders_.emplace (key, std::move (reader));
}

// A reader returns true when it has dealt with the element, even if it stored nothing. False sends
// the element on to the general path in readInstance(), which stores the number unchanged.
void PresetReader::registerReaders()
{
    auto valueText = [] (const juce::XmlElement& e) { return e.getStringAttribute ("value"); };
    auto valueOf = [] (const juce::XmlElement& e) { return parseInteger (e.getStringAttribute ("value")); };

    // On a two-channel unit one instance names both speakers, in two elements, so the instance
    // number plays no part.
    if (hardwareDescription_.channelCount == 2)
    {
        registerReader ("KOP_NOM_MESURE", [this, valueText] (int, const juce::XmlElement& e)
                        { description_.speakerName0 = valueText (e); return true; });
        registerReader ("KOP_NOM_MESURE2", [this, valueText] (int, const juce::XmlElement& e)
                        { description_.speakerName1 = valueText (e); return true; });
    }
    else
    {
        // One channel per instance: each instance carries its own speaker.
        registerReader ("KOP_NOM_MESURE", [this, valueText] (int i, const juce::XmlElement& e)
                        { (i == 0 ? description_.speakerName0 : description_.speakerName1) = valueText (e); return true; });
    }

    // The file's sense is the reverse of the unit's: 1 is stored as 0, and any other number as 1.
    registerReader ("KOP_FRONTBACK", [this, valueOf] (int i, const juce::XmlElement& e)
                    { valuesOf (i)[PARAM_SIMUHP_POSITION] = valueOf (e) != 1 ? 1 : 0; return true; });
    registerReader ("KOP_FRONTBACK_2", [this, valueOf] (int i, const juce::XmlElement& e)
                    {
                        // Returns true even when the value is not stored. Otherwise the general
                        // path would find the name and store the number without reversing it.
                        if (hardwareDescription_.type != orvelType && firmwareMajor() >= 4)
                            valuesOf (i)[PARAM_SIMUHP_POSITION_2] = valueOf (e) != 1 ? 1 : 0;
                        return true;
                    });
    registerReader ("KOP_MODESIMU", [this, valueOf] (int i, const juce::XmlElement& e)
                    {
                        // Other units ignore the file's mode and keep the default. Returning true
                        // stops the general path from storing the unconverted number.
                        if (hardwareDescription_.type == orvelType)
                            valuesOf (i)[PARAM_SIMUHP_MODE] = SimuHpModeConverter::presetToOrvel (valueOf (e));
                        return true;
                    });
    // The file counts from 0 where the unit counts from 95, so 0 is stored as 95, the default
    // level, and -5 as 90.
    registerReader ("KOP_LEVEL_OUT_L_DB", [this, valueOf] (int i, const juce::XmlElement& e)
                    { valuesOf (i)[PARAM_PRESET_LEVEL] = wrap ((juce::int64) valueOf (e) + 95); return true; });
    registerReader ("KOP_LEVEL_OUT_R_DB", [this, valueOf] (int i, const juce::XmlElement& e)
                    { valuesOf (i)[PARAM_PRESET_LEVEL_R] = wrap ((juce::int64) valueOf (e) + 95); return true; });
    registerReader ("KOP_EQ_MODE", [this, valueOf] (int i, const juce::XmlElement& e)
                    { return readEqMode (i, valueOf (e)); });

    const ParameterIndex bands[] = { PARAM_EQ_FREQ_F0, PARAM_EQ_FREQ_F1, PARAM_EQ_FREQ_F2, PARAM_EQ_FREQ_F3, PARAM_EQ_FREQ_F4 };
    // These keys end in 1 to 5, while the bands count from F0: KOP_EQ_FREQ1 fills
    // PARAM_EQ_FREQ_F0. They are distinct from the KOP_EQ_FREQ_F0 style of name, which takes the
    // general path.
    for (int band = 0; band < 5; ++band)
        registerReader ("KOP_EQ_FREQ" + juce::String (band + 1), [this, index = bands[band]] (int i, const juce::XmlElement& e)
                        { return convertEqFreq (i, e, index); });

    registerReader ("KOP_ARCADE_LEVEL", [this, valueOf] (int i, const juce::XmlElement& e)
                    {
                        // Files of other products already use the unit's scale, so the general
                        // path stores their number as it is. For a Zel file 127 becomes 107 and 64
                        // becomes 53, as the division drops the fraction.
                        if (product_ != presetProductZel)
                            return false;
                        // The Zel software counted the arcade level in 127 steps, the units in 107.
                        valuesOf (i)[PARAM_ARCADE_LEVEL] = wrap ((juce::int64) valueOf (e) * 107 / 127);
                        return true;
                    });
    registerReader ("KOP_EQ_BYPASS", [this, valueOf] (int i, const juce::XmlElement& e)
                    {
                        const int value = valueOf (e);
                        if (hardwareDescription_.type == orvelType)
                        {
                            // The orvel family has no switch of its own: off is a mode.
                            eqModeDecided_[i] = value != 1;
                            // Off is written whichever way the switch stands. If KOP_EQ_MODE
                            // follows, readEqMode() replaces it when the switch was 1, and leaves
                            // it when eqModeDecided_ is set.
                            valuesOf (i)[PARAM_EQ_MODE] = EqModeConverter::orvelEqOff;
                        }
                        else
                        {
                            valuesOf (i)[PARAM_EQ] = value == 1 ? 1 : 0;
                            eqModeDecided_[i] = false;
                        }
                        return true;
                    });
}

void PresetReader::fillDefaultValues()
{
    // Decides which parameters a file may leave out. One that is missing here, such as
    // PARAM_EQ_MODE, has to come from the file if the unit's dictionary has it, or the count at
    // the end of readInstance() falls short and the file is refused.
    static const std::pair<ParameterIndex, int> defaults[] = {
        { PARAM_SIMUHP, 1 }, { PARAM_SIMUHP_PREVIEW, 0 }, { PARAM_SIMUHP_SPEAKER, 0 }, { PARAM_SIMUHP_WAVE0, 0 },
        { PARAM_SIMUHP_WAVE1, 0 }, { PARAM_SIMUHP_FOLDER_IR_0, 0 }, { PARAM_SIMUHP_FOLDER_IR_1, 0 },
        { PARAM_PRESET_LEVEL, 95 }, { PARAM_REVERB, 1 }, { PARAM_REVERB_ROOM, 0 }, { PARAM_REVERB_DRYWET, 64 },
        { PARAM_ARCADE_GUITARBASS, 0 }, { PARAM_ARCADE_POWERAMP, 1 }, { PARAM_ARCADE_DISTANCE, 0 },
        { PARAM_ARCADE_TONE, 20 }, { PARAM_ARCADE_CONTOUR, 20 }, { PARAM_ARCADE_LEVEL, 95 },
        { PARAM_SIMUHP_LEVEL, 95 }, { PARAM_SIMUHP_PHASE, 0 }, { PARAM_SIMUHP_MUTE, 0 }, { PARAM_SIMUHP_MIC_2, 0 },
        { PARAM_SIMUHP_DISTANCE_2, 0 }, { PARAM_SIMUHP_CENTER_2, 0 }, { PARAM_SIMUHP_POSITION_2, 0 },
        { PARAM_SIMUHP_LEVEL_2, 0 }, { PARAM_SIMUHP_PHASE_2, 0 }, { PARAM_SIMUHP_MUTE_2, 1 },
        { PARAM_EQ_FREQ_LOW, 0 }, { PARAM_EQ_FREQ_F0, 0 }, { PARAM_EQ_FREQ_F1, 0 }, { PARAM_EQ_FREQ_F2, 0 },
        { PARAM_EQ_FREQ_F3, 0 }, { PARAM_EQ_FREQ_F4, 0 }, { PARAM_SIMU, 1 }, { PARAM_SIMUHP_MODE, 1 },
        { PARAM_SIMUHP_VARIPHI, 0 }, { PARAM_SIMUHP_OVERLOAD, 127 }, { PARAM_SIMUHP_DRYWET, 127 }, { PARAM_FX, 1 },
        { PARAM_EQ_GAIN_LOW, 20 }, { PARAM_EXCITER, 1 }, { PARAM_EXCITER_HIGH, 64 }, { PARAM_EXCITER_LOW, 64 },
        { PARAM_COMPRESSOR, 1 }, { PARAM_COMPRESSOR_THRESHOLD, 43 }, { PARAM_COMPRESSOR_RATIO, 10 },
        { PARAM_COMPRESSOR_ATTACK, 37 }, { PARAM_COMPRESSOR_RELEASE, 73 }, { PARAM_COMPRESSOR_MAKEUP, 3 },
        { PARAM_GAIN_IN, 0 }, { PARAM_PAN, 63 }, { PARAM_MUTE, 0 }, { PARAM_REVERB_DELAY, 63 },
        { PARAM_REVERB_FEEDBACK, 63 }, { PARAM_REVERB_LOWPASS, 63 }, { PARAM_EQ_TYPE_LOW, 1 },
        { PARAM_EQ_WIDTH_F0, 50 }, { PARAM_EQ_WIDTH_F1, 50 }, { PARAM_EQ_WIDTH_F2, 50 }, { PARAM_EQ_WIDTH_F3, 50 },
        { PARAM_EQ_TYPE_HIGH, 1 }, { PARAM_EQ_BANDS_ON, 0 }, { PARAM_ARCADE_HARMONICS, 22 },
        { PARAM_ARCADE_DESTROY, 0 }, { PARAM_ARCADE_COMPRESSION, 17 }, { PARAM_REVERB_SIZE, 64 },
        { PARAM_REVERB_ECHO, 64 }, { PARAM_REVERB_COLOR, 64 }, { PARAM_REVERB_EARLYREF, 0 },
        { PARAM_REVERB_SPACE, 0 }, { PARAM_NOISEGATE, 0 }, { PARAM_NOISEGATE_THRESHOLD, 0 }, { PARAM_ENHANCER, 1 },
        { PARAM_ENHANCER_INSTRUMENT, 0 }, { PARAM_ENHANCER_BODY, 5 }, { PARAM_ENHANCER_THICKNESS, 15 },
        { PARAM_ENHANCER_BRILLIANCE, 15 }, { PARAM_ENHANCER_DRYWET, 64 }, { PARAM_TWINTRACKER, 0 },
        { PARAM_TWINTRACKER_ENTROPY, 64 }, { PARAM_TWINTRACKER_BALANCE, 64 }, { PARAM_OUTPUT_MODE, 0 },
        { PARAM_REVERB_DRYWET_R, 0 }, { PARAM_EQ_R, 0 }, { PARAM_EQ_R_MODE, 0 }, { PARAM_EQ_R_F0, 20 },
        { PARAM_EQ_R_F1, 20 }, { PARAM_EQ_R_F2, 20 }, { PARAM_EQ_R_F3, 20 }, { PARAM_EQ_R_F4, 20 },
        { PARAM_EQ_R_FREQ_LOW, 0 }, { PARAM_EQ_R_FREQ_F0, 57 }, { PARAM_EQ_R_FREQ_F1, 57 }, { PARAM_EQ_R_FREQ_F2, 57 },
        { PARAM_EQ_R_FREQ_F3, 57 }, { PARAM_EQ_R_FREQ_F4, 57 }, { PARAM_PRESET_LEVEL_R, 95 },
    };

    for (const auto& [index, value] : defaults)
        defaultValues_.emplace (index, value);
}

void PresetReader::setParam (int instance, ParameterIndex index, int value)
{
    // The row of values for this instance must already exist; read() adds it before it calls this.
    if (instance < 0 || instance >= (int) description_.values.size())
        return;
    if (index >= firstLateParameter && firmwareMajor() < 4)
        return;
    valuesOf (instance)[index] = value;
}

// The element's own value is not used, since it is replaced by a constant. False means the file is
// recent enough to need no conversion: not from a Zel, and with a software number above 49999.
bool PresetReader::convertEqFreq (int instance, const juce::XmlElement&, ParameterIndex index)
{
    if (product_ != presetProductZel && softwareVersionNumber() > 49999)
        return false;
    if (instance < 0 || instance >= (int) description_.values.size())
        return false;
    // Old band frequencies do not map onto today's bands; they restart from the neutral one.
    valuesOf (instance)[index] = 63;
    return true;
}

// Finds out who wrote the mode, converts it for this unit and decides whether the band settings
// still make sense. The product is tested before the software number, so a Zel file takes the
// first branch whatever its version.
bool PresetReader::readEqMode (int instance, int value)
{
    const bool orvel = hardwareDescription_.type == orvelType;
    const auto software = softwareVersionNumber();
    int deviceValue = 0;
    bool reset = false;

    if (product_ == presetProductZel)
    {
        deviceValue = orvel ? EqModeConverter::zelToOrvel (value) : EqModeConverter::zelToUnified (value);
        // A Zel mode of 3 becomes 2 on a unit outside the Orvel type and resets the bands. On an
        // Orvel it becomes 4 and the bands stay.
        reset = EqModeConverter::zelToOrrinet5 (value) == 2 && ! orvel;
    }
    else if (software >= 20000 && software <= 49999)
    {
        deviceValue = orvel ? EqModeConverter::legacyToOrvel (value) : EqModeConverter::legacyToUnified (value);
        reset = EqModeConverter::legacyToOrrinet5 (value) == 2 && ! orvel;
    }
    else if (orvel)
    {
        deviceValue = EqModeConverter::orrinet5ToOrvel (value);
        // Here and in the next branch the bands are reset when the file and the unit are on
        // different sides of the Orvel divide.
        reset = product_ != presetProductOrvel;
    }
    else
    {
        deviceValue = value;
        reset = product_ == presetProductOrvel;
    }

    resetEqBands_ = reset;

    // When KOP_EQ_BYPASS has already switched the equaliser off through the mode, the file's mode
    // must not switch it on again.
    if (! eqModeDecided_[instance])
        valuesOf (instance)[PARAM_EQ_MODE] = deviceValue;
    return true;
}

void PresetReader::resetEqBands()
{
    static const ParameterIndex gains[] = { PARAM_EQ_F0, PARAM_EQ_F1, PARAM_EQ_F2, PARAM_EQ_F3, PARAM_EQ_F4,
                                            PARAM_EQ_R_F0, PARAM_EQ_R_F1, PARAM_EQ_R_F2, PARAM_EQ_R_F3, PARAM_EQ_R_F4 };
    static const ParameterIndex frequencies[] = { PARAM_EQ_FREQ_F0, PARAM_EQ_FREQ_F1, PARAM_EQ_FREQ_F2, PARAM_EQ_FREQ_F3,
                                                  PARAM_EQ_FREQ_F4, PARAM_EQ_R_FREQ_F0, PARAM_EQ_R_FREQ_F1,
                                                  PARAM_EQ_R_FREQ_F2, PARAM_EQ_R_FREQ_F3, PARAM_EQ_R_FREQ_F4 };
    static const ParameterIndex lowCuts[] = { PARAM_EQ_FREQ_LOW, PARAM_EQ_R_FREQ_LOW };

    // Changes values that exist and adds none. An added entry would upset the comparison with the
    // dictionary's count in readInstance().
    auto setIfPresent = [] (Values& values, ParameterIndex index, int value)
    {
        const auto it = values.find (index);
        if (it != values.end())
            it->second = value;
    };

    // Goes over the instances read so far, not just the current one.
    for (auto& values : description_.values)
    {
        const auto mode = values.find (PARAM_PRESET_MODE);
        if (mode != values.end() && mode->second == 1)
            continue;   // arcade presets do not use the equaliser bands

        for (auto index : gains)
            setIfPresent (values, index, 63);
        for (auto index : frequencies)
            setIfPresent (values, index, 57);
        for (auto index : lowCuts)
            setIfPresent (values, index, 0);
    }

    eqBandsReset_ = true;
}

bool PresetReader::readInstance (int instance, const juce::XmlElement& element)
{
    const auto& names = PresetParameterNameConverter::instance();

    for (auto* child : element.getChildIterator())
    {
        if (! child->hasAttribute ("value"))
            continue;
        // Tested before the readers are asked, so that they do not see the marker either. A
        // speaker name that is not a number parses as 0 and passes.
        if (parseInteger (child->getStringAttribute ("value")) == noValue)
            continue;

        // Drops a namespace prefix, if there is one, so that "x:KOP_MIC" and "KOP_MIC" give the
        // same key.
        const auto key = child->getTagName().fromLastOccurrenceOf (":", false, false);

        const auto reader = elementReaders_.find (key);
        if (reader != elementReaders_.end() && reader->second (instance, *child))
            continue;

        const auto& parameterName = names.getHardwareParameterName (fileVersion_, key);
        // Elements that neither the name table nor the unit's dictionary knows are passed over
        // without an error, so a file may hold parameters this unit lacks.
        if (parameterName.isEmpty())
            continue;

        const auto hardwareIndex = dictionary_->hardwareIndexOfName (parameterName);
        if (! hardwareIndex)
            continue;
        const auto symbolic = dictionary_->symbolicOf (*hardwareIndex);
        if (! symbolic)
            continue;

        setParam (instance, *symbolic, parseInteger (child->getStringAttribute ("value")));
    }

    // Has to wait until the loop is done, because band values or the preset mode may stand after
    // KOP_EQ_MODE in the file.
    if (resetEqBands_)
        resetEqBands();

    // Defaults and file values together must give one value for each name in the dictionary;
    // otherwise the instance is incomplete and read() fails.
    return (int) valuesOf (instance).size() == dictionary_->getNameCount();
}

bool PresetReader::read (const juce::XmlElement& root)
{
    // Cleared first, so that a failed read does not leave the description of the file before it.
    // After a failure part of the new one may be there, with succeeded_ false.
    description_ = {};
    succeeded_ = false;
    instancesRead_ = 0;
    softwareVersion_ = { 0, 0, 0 };
    firmwareVersion_ = { 0, 0, 0 };

    if (dictionary_ == nullptr)
        return false;   // a unit model without parameters has no presets

    auto valueOf = [] (const juce::XmlElement* e) { return parseInteger (e->getStringAttribute ("value")); };

    const auto* version = findChild (root, "KOP_VERSION");
    if (version == nullptr)
        return false;
    fileVersion_ = valueOf (version);

    const auto* product = findChild (root, "KOP_PRODUCT");
    if (product == nullptr)
        return false;
    // Files up to version 9 use the older product numbers. A 7 means the Orvel in a version 9
    // file, but is taken as it stands in a version 10 file.
    product_ = fileVersion_ > 9 ? valueOf (product) : productOfLegacyProduct (valueOf (product));

    const auto* hardMajor = findChild (root, "KOP_VER_HARD_MAJ");
    const auto* hardMinor = findChild (root, "KOP_VER_HARD_MIN");
    // Both numbers are needed. A Zel file may lack them and then keeps version 0, which counts as
    // firmware before 4, so setParam() drops the late parameters.
    if (hardMajor != nullptr && hardMinor != nullptr)
        firmwareVersion_ = { valueOf (hardMajor), valueOf (hardMinor), 0 };
    else if (product_ != presetProductZel)
        return false;

    const auto* softMajor = findChild (root, "KOP_VER_SOFT_MAJ");
    const auto* softMinor = findChild (root, "KOP_VER_SOFT_INT");
    const auto* softRelease = findChild (root, "KOP_VER_SOFT_MIN");
    if (softMajor == nullptr || softMinor == nullptr || softRelease == nullptr)
        return false;
    softwareVersion_ = { valueOf (softMajor), valueOf (softMinor), valueOf (softRelease) };

    const auto* instanceCount = findChild (root, "KOP_NB_INST");
    if (instanceCount == nullptr)
        return false;
    // The element is required, but the loop below goes by the INSTANCE elements it finds and not
    // by this number.
    fileInstanceCount_ = valueOf (instanceCount);

    // The mode has been stored under three names, and the first one present is used. Without them
    // the mode is 0.
    const juce::XmlElement* modeElement = findChild (root, "KOP_MODE_PRESET");
    if (modeElement == nullptr)
        modeElement = findChild (root, "KOP_MODE_JEU");
    if (modeElement == nullptr)
        modeElement = findChild (root, "KOP_IS_ARCADE_PRESET");
    const int modeValue = modeElement != nullptr ? valueOf (modeElement) : 0;
    // The descriptor takes 3 for a mode outside 0 to 2, while the parameter set in the loop below
    // gets the number from the file.
    description_.descriptor.mode = modeValue >= 0 && modeValue <= 2 ? modeValue : 3;

    const auto* instances = findChild (root, "INSTANCES");
    if (instances == nullptr || instances->getNumChildElements() == 0)
        return false;

    const int wanted = hardwareDescription_.presetInstanceCount;
    int instance = 0;

    for (auto* element : instances->getChildIterator())
    {
        // Instances beyond what the unit holds are left unread, so an error in them does not
        // matter.
        if (instance >= wanted)
            break;
        if (! element->getTagName().equalsIgnoreCase ("INSTANCE"))
            continue;

        description_.values.emplace_back();
        // Takes just the defaults that this unit's dictionary and the file's firmware know, since
        // a surplus value would spoil the final count.
        for (const auto& [index, value] : defaultValues_)
            if (dictionary_->hardwareIndexOf (index) && (index < firstLateParameter || firmwareMajor() >= 4))
                valuesOf (instance)[index] = value;

        // Set before the instance is read, so that a mode given inside the instance replaces the
        // one from the root.
        setParam (instance, PARAM_PRESET_MODE, modeValue);

        if (! readInstance (instance, *element))
            return false;
        ++instance;
    }

    if (description_.values.empty())
        return false;

    // Recorded before the padding, to tell instances from the file from copies. A file with one
    // instance on a unit with two gives 1 here and two equal sets of values.
    instancesRead_ = (int) description_.values.size();
    while ((int) description_.values.size() < wanted)
        description_.values.push_back (description_.values.front());

    succeeded_ = true;
    return true;
}
} // namespace dravonmodel
