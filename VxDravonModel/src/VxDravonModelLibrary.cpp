/*
 * Sets up the libraries this one builds on, then registers the display converters and their
 * editors under the names that parameters use to refer to them.
 */
#include <VxDravonModel/VxDravonModelLibrary.h>

#include <VxDravonModel/DisplayConverters.h>

#include <VxCommon/VxCommonLibrary.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>
#include <VxModel/ParameterEditor.h>
#include <VxModel/VxModelLibrary.h>

void VxDravonModelLibrary::use()
{
    VxDravonModelInitializer::use();
}

void VxDravonModelInitializer::initialize()
{
    // A false result ends the call before anything is registered.
    if (! beginInitialization())
        return;

    // The libraries this one depends on are set up before the factories are touched.
    VxCommonLibrary::use();
    VxModelLibrary::use();
    VxDravonHardwareLibrary::use();

    using namespace dravonmodel;
    auto& converters = model::UIIntConverterFactory::instance();
    converters.registerBuilderClass<dBConverter> ("db_linear");
    converters.registerBuilderClass<MidiPercentConverter> ("midi_percent");
    converters.registerBuilderClass<EQFrequencyConverter> ("eq_frequency");
    converters.registerBuilderClass<ReleaseLowConverter> ("release_low");
    converters.registerBuilderClass<ShiftedValueConverter> ("shifted_value");
    converters.registerBuilderClass<AttackConverter> ("attack");
    converters.registerBuilderClass<RatioConverter> ("ratio");
    converters.registerBuilderClass<OrvelFrequencyConverter> ("orvel_freq");
    converters.registerBuilderClass<PanConverter> ("pan");

    // The editor finds its converter through the parameter's converter name.
    auto& editors = model::ParameterEditorFactory::instance();
    // One editor class serves all nine names. The list has to match the converter names above: a
    // converter added there needs its name here too, or no editor is registered for it.
    for (const auto* name : { "db_linear", "eq_frequency", "orvel_freq", "midi_percent", "release_low", "shifted_value",
                              "attack", "ratio", "pan" })
        editors.registerBuilderClass<model::DefaultIntParameterEditor> (name);
}
