/*
 * Builds the XML tree of a preset file from a decoded preset. The constructor fills a map from
 * hardware parameter names to small functions, for parameters that are left out or need more than
 * a plain copy. createXmlDocument() writes the header elements, then one INSTANCE per value set,
 * and resolves parameter indices to names that lead either to such a function or to a key in the
 * name table. product_ is shared state: the equaliser function reads it, so it has to be set
 * before any values are written.
 */
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonModel/PresetModeConverters.h>
#include <VxDravonModel/PresetParameterNameConverter.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace dravonmodel
{
namespace
{
void addValueElement (juce::XmlElement& parent, const juce::String& name, const juce::String& value)
{
    parent.createNewChildElement (name)->setAttribute ("value", value);
}

void addValueElement (juce::XmlElement& parent, const juce::String& name, juce::int64 value)
{
    addValueElement (parent, name, juce::String (value));
}

// Levels are stored in dB relative to the unit's 0 dB step.
constexpr juce::int64 levelZeroDb = 95;
} // namespace

PresetWriter::PresetWriter (const dravon::Dravon::HardwareDescription& hardwareDescription)
    : hardwareDescription_ (hardwareDescription)
{
    using Index = dravon::symbolic::ParameterIndex;
    // A registered name never reaches the name table, so registering this empty function keeps a
    // parameter out of the file altogether.
    auto nothing = [] (Index, juce::int32, juce::XmlElement&) {};

    for (const char* name : { "PARAM_SIMUHP_SPEAKER", "PARAM_SIMUHP_PREVIEW", "PARAM_SIMUHP_WAVE0", "PARAM_SIMUHP_WAVE1" })
        registerWriter (name, nothing);

    // Files store "front" where the unit stores the microphone position 0.
    registerWriter ("PARAM_SIMUHP_POSITION", [] (Index, juce::int32 value, juce::XmlElement& instance)
                    { addValueElement (instance, "KOP_FRONTBACK", value == 0 ? 1 : 0); });
    registerWriter ("PARAM_SIMUHP_POSITION_2", [] (Index, juce::int32 value, juce::XmlElement& instance)
                    { addValueElement (instance, "KOP_FRONTBACK_2", value == 0 ? 1 : 0); });
    // A raw level of 95 is written as 0 and a raw level of 90 as -5.
    registerWriter ("PARAM_PRESET_LEVEL", [] (Index, juce::int32 value, juce::XmlElement& instance)
                    { addValueElement (instance, "KOP_LEVEL_OUT_L_DB", value - levelZeroDb); });
    registerWriter ("PARAM_PRESET_LEVEL_R", [] (Index, juce::int32 value, juce::XmlElement& instance)
                    { addValueElement (instance, "KOP_LEVEL_OUT_R_DB", value - levelZeroDb); });
    registerWriter ("PARAM_SIMUHP_MODE", [] (Index, juce::int32 value, juce::XmlElement& instance)
                    { addValueElement (instance, "KOP_MODESIMU", SimuHpModeConverter::orvelToPreset (value)); });
    // The closure captures this, so it sees the product_ of the object it was built in, as it
    // stands when a value is written and not when the function is registered.
    registerWriter ("PARAM_EQ_MODE", [this] (Index, juce::int32 value, juce::XmlElement& instance)
                    {
                        // Other products get their mode unchanged and no KOP_EQ_BYPASS element.
                        if (product_ != presetProductOrvel)
                        {
                            addValueElement (instance, "KOP_EQ_MODE", value);
                            return;
                        }
                        // The orvel family switches its equaliser off through the mode; files
                        // keep the switch apart.
                        const auto mode = EqModeConverter::orvelToOrrinet5 (value);
                        const bool off = mode == EqModeConverter::orrinet5EqOff;
                        addValueElement (instance, "KOP_EQ_BYPASS", off ? 0 : 1);
                        // The converter's off value stays out of the file: an equaliser that is
                        // off is stored with mode 0.
                        addValueElement (instance, "KOP_EQ_MODE", off ? 0 : mode);
                    });
}

// emplace() keeps an existing entry, so if a name is registered twice the first function stays in
// force.
void PresetWriter::registerWriter (const juce::String& parameterName, ElementWriter writer)
{
    parameterWriters_.emplace (parameterName, std::move (writer));
}

// Type 9 needs the embedded product type as well, where 8 selects its own product number. An
// unknown type gives back current, so the caller keeps the number it had.
juce::int32 PresetWriter::productOf (const dravon::Dravon::HardwareDescription& d, juce::int32 current)
{
    switch (d.type)
    {
        case 3: return presetProductLunet;
        case 4: return presetProductTessel;
        case 6: return presetProductOrvel;
        case 7: return presetProductPivar;
        case 9: return d.embeddedProductType == 8 ? presetProductVostrel : presetProductEmbedded;
        case 14: return presetProductMarquenLyrel;
        default: return current;
    }
}

std::unique_ptr<juce::XmlElement> PresetWriter::createXmlDocument (const dravon::FullPresetDescription& preset)
{
    product_ = productOf (hardwareDescription_, product_);

    const auto& application = common::RuntimeEnvironment::instance().getVersion();
    const auto& firmware = hardwareDescription_.firmwareVersion;
    const auto mode = preset.descriptor.mode;

    auto root = std::make_unique<juce::XmlElement> ("KOP");
    addValueElement (*root, "KOP_PRODUCT", product_);
    addValueElement (*root, "KOP_VERSION", currentPresetFileVersion);
    addValueElement (*root, "KOP_ROUTING", -1);
    addValueElement (*root, "KOP_GLOBAL_LEVEL_IN", -1);
    addValueElement (*root, "KOP_GLOBAL_LEVEL_OUT", -1);
    // This equals the number of INSTANCE elements, because the loop below creates the element
    // before it can skip anything.
    addValueElement (*root, "KOP_NB_INST", (juce::int64) preset.values.size());
    addValueElement (*root, "KOP_LINK_PAMP", -1);
    addValueElement (*root, "KOP_VER_SOFT_MAJ", application.getMajor());
    addValueElement (*root, "KOP_VER_SOFT_INT", application.getMinor());
    addValueElement (*root, "KOP_VER_SOFT_MIN", application.getRelease());
    addValueElement (*root, "KOP_VER_HARD_MAJ", firmware.getMajor());
    addValueElement (*root, "KOP_VER_HARD_MIN", firmware.getMinor());
    // Modes other than 1 and 2 are written as 0.
    addValueElement (*root, "KOP_MODE_PRESET", mode == 2 ? 2 : mode == 1 ? 1 : 0);
    // Made by hand because addValueElement() sets only the value attribute and this element
    // carries a second one.
    auto* arcade = root->createNewChildElement ("KOP_IS_ARCADE_PRESET");
    arcade->setAttribute ("value", mode == 1 ? 1 : 0);
    arcade->setAttribute ("legacy", "true");

    // The root owns its child elements, so these raw pointers stay valid while the root lives and
    // must not be deleted.
    auto* instances = root->createNewChildElement ("INSTANCES");
    const auto* dictionary = hardwareDescription_.parameterDictionary;
    const auto& names = PresetParameterNameConverter::instance();

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        auto* instance = instances->createNewChildElement ("INSTANCE");
        instance->setAttribute ("ID", (int) i);

        // With two channels both speaker names go into each instance. Otherwise an instance has
        // one name: the first gets speakerName0 and later ones speakerName1.
        if (hardwareDescription_.channelCount == 2)
        {
            addValueElement (*instance, "KOP_NOM_MESURE", preset.speakerName0);
            addValueElement (*instance, "KOP_NOM_MESURE2", preset.speakerName1);
        }
        else
        {
            addValueElement (*instance, "KOP_NOM_MESURE", i == 0 ? preset.speakerName0 : preset.speakerName1);
        }

        // Without a dictionary no index can be named, so the instance keeps just its ID and
        // speaker names.
        if (dictionary == nullptr)
            continue;

        for (const auto& [index, value] : preset.values[i])
        {
            // A value whose index has no hardware index, or whose hardware index has no name, is
            // left out without failing the whole document.
            const auto hardwareIndex = dictionary->hardwareIndexOf (index);
            if (! hardwareIndex)
                continue;
            const auto parameterName = dictionary->nameOfHardwareIndex (*hardwareIndex);
            if (! parameterName)
                continue;

            // The registered functions come first, so they take precedence over a key the name
            // table may hold for the same parameter.
            const auto writer = parameterWriters_.find (*parameterName);
            if (writer != parameterWriters_.end())
            {
                writer->second (index, value, *instance);
                continue;
            }

            // An empty key means the parameter has no place in the file.
            const auto& key = names.getPresetParameterName (*parameterName);
            if (key.isNotEmpty())
                addValueElement (*instance, key, value);
        }
    }

    return root;
}
} // namespace dravonmodel
