// Writes the data folder that comes with an Orrinet installation, which the program's first
// start copies into the user's folders:
//   Firmware/Legacy/   the two generation-3 firmware files a Tessel or a Lunet can go back to
//   Presets/           a few factory presets of the Tessel (".kop")
// Usage: orrinet-installdata <output folder>
// The two folders are made anew on every run, so nothing stale is shipped.
#include <VxDravonHardware/FirmwarePackage.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "orrinet-installdata: %s\n", message.toRawUTF8());
    return 1;
}

/** The firmware body stands for the unit's code: the same bytes on every run. */
juce::MemoryBlock firmwareBody (int minor)
{
    juce::MemoryBlock body (4096);
    juce::uint32 state = 0x9e3779b9u ^ (juce::uint32) minor;
    for (size_t i = 0; i < body.getSize(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        body[i] = (char) (state >> 24);
    }
    return body;
}

/** The cabinet the presets play: the one the factory-reset data put into every unit. */
const char* const factoryCabinet = "Factory 4x12";
/** An equaliser band's value with neither boost nor cut. */
constexpr int flatBand = 63;

struct FactoryPreset
{
    const char* name;
    int mode; // 0 simulation, 1 arcade
    std::vector<std::pair<dravon::symbolic::ParameterIndex, int>> values;
};

dravon::Dravon::HardwareDescription tessel()
{
    dravon::Dravon::HardwareDescription d;
    d.type = dravon::Dravon::Tessel.type;
    d.embeddedProductType = dravon::Dravon::Tessel.embeddedProductType;
    d.firmwareVersion = { 4, 32 };
    d.channelCount = 2;
    d.presetInstanceCount = 1;
    d.buildIndexDictionaries();
    return d;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || ! juce::File::isAbsolutePath (argv[1]))
        return fail ("usage: orrinet-installdata <absolute output folder>");

    const juce::ScopedJuceInitialiser_GUI juce;
    VxDravonHardwareLibrary::use();
    // The presets carry the version of the program that wrote them.
    common::RuntimeEnvironment::instance().setVersion ({ 5, 1, 2 });

    const juce::File output (argv[1]);
    const auto firmware = output.getChildFile ("Firmware");
    const auto presets = output.getChildFile ("Presets");
    for (const auto& folder : { firmware, presets })
    {
        if (folder.exists() && ! folder.deleteRecursively())
            return fail ("cannot clear " + folder.getFullPathName());
    }
    const auto legacy = firmware.getChildFile ("Legacy");
    if (legacy.createDirectory().failed() || presets.createDirectory().failed())
        return fail ("cannot create the folders in " + output.getFullPathName());

    // The names and versions the generation change looks for, for both models it moves back.
    const std::pair<const char*, dravon::Dravon::Type> models[] { { "Tessel", dravon::Dravon::Tessel.type },
                                                                  { "Lunet", dravon::Dravon::Lunet.type } };
    for (const auto& [model, type] : models)
        for (const int minor : { 29, 32 })
        {
            const auto part = dravon::FirmwarePackageBuilder::makePartFile (type, { 3, minor }, firmwareBody (minor + 100 * type));
            const auto file = legacy.getChildFile ("Dravon_" + juce::String (model) + "_v3_" + juce::String (minor) + ".kfu");
            if (! file.replaceWithData (part.getData(), part.getSize()))
                return fail ("cannot write " + file.getFullPathName());
            dravon::FirmwarePackage check (std::vector<juce::File> { file });
            if (! check.isValid() || check.getType() != type)
                return fail (file.getFullPathName() + " does not read back as a " + model + " firmware");
        }

    using namespace dravon::symbolic;
    const FactoryPreset factory[] {
        { "Studio Clean", 0, { { PARAM_SIMUHP_DISTANCE, 20 }, { PARAM_PRESET_LEVEL, 90 } } },
        { "Room Lead", 0, { { PARAM_REVERB, 1 }, { PARAM_REVERB_DRYWET, 30 }, { PARAM_PRESET_LEVEL, 88 } } },
        { "Arcade Crunch", 1, { { PARAM_ARCADE_TONE, 60 }, { PARAM_ARCADE_LEVEL, 70 } } },
    };

    const auto description = tessel();
    if (description.parameterDictionary == nullptr)
        return fail ("no parameter set for the Tessel");
    const auto& dictionary = *description.parameterDictionary;

    // Every preset starts from the values a file leaves to the unit's defaults (output level
    // at 0 dB, miking on, ...); the equaliser bands, which have none, sit flat.
    const auto defaults = dravonmodel::PresetReader (description).getDefaultValues();
    for (const auto& preset : factory)
    {
        dravon::FullPresetDescription::Values values;
        for (const auto& entry : dictionary.getNamesWithIndices())
        {
            const auto index = *dictionary.symbolicOf (entry.second);
            const auto found = defaults.find (index);
            values[index] = found != defaults.end() ? found->second : 0;
        }
        for (const auto band : { PARAM_EQ_F0, PARAM_EQ_F1, PARAM_EQ_F2, PARAM_EQ_F3, PARAM_EQ_F4 })
            if (values.count (band) != 0)
                values[band] = flatBand;
        values[PARAM_PRESET_MODE] = preset.mode;
        for (const auto& [index, value] : preset.values)
            if (values.count (index) != 0) // only what the unit has: anything else makes the file unreadable
                values[index] = value;

        dravon::FullPresetDescription full;
        full.descriptor.mode = preset.mode;
        full.descriptor.name = preset.name;
        full.values.push_back (values);
        // The cabinet every account owns, which the factory data put into the unit.
        full.speakerName0 = factoryCabinet;

        dravonmodel::PresetWriter writer (description);
        const auto document = writer.createXmlDocument (full);
        const auto file = presets.getChildFile (juce::String (preset.name) + dravonmodel::PresetFile::fileExtension);
        if (document == nullptr || dravonmodel::PresetFile::save (file, *document).failed())
            return fail ("cannot write " + file.getFullPathName());

        const auto reread = dravonmodel::PresetFile::parse (file.loadFileAsString());
        dravonmodel::PresetReader reader (description);
        if (reread == nullptr)
            return fail (file.getFullPathName() + " does not parse");
        if (! reader.read (*reread))
            return fail (file.getFullPathName() + " does not read back as a Tessel preset");
        // The name is the file's; the play mode is what the file says.
        if (reader.getDescription().descriptor.mode != preset.mode)
            return fail (file.getFullPathName() + " reads back in play mode " + juce::String (reader.getDescription().descriptor.mode));
    }
    return 0;
}
