/*
 * Builds the mixer, system, blend, input and output models that a USB audio device's units call
 * for, and offers its rate, clock, loopback and mode settings as application commands. A model
 * stays null when the device lacks what it needs, so code that uses one tests the pointer first.
 * getAllCommands offers what the product definition supports, getCommandInfo supplies text and
 * tick, and perform carries the command out. The last two share the same ID-to-value helpers, so a
 * tick and its action agree on the value. Ticks are worked out afresh from the clock manager and
 * the models; no chosen command is remembered here.
 */
#include <mixer/MarquenInterface.h>

#include <mixer/ApplicationCommands.h>
#include <uaclib/ClockManager.h>

namespace
{
namespace ids = marquen::CommandIDs;

// Menu text for one command. The names and descriptions pass through juce::translate when they are
// looked up, while the category is handed over as it stands.
struct CommandText
{
    juce::CommandID id;
    const char* shortName;
    const char* description;
    const char* category;
};

// A command added to getAllCommands needs a row here too, since getCommandInfo fills in nothing
// for an ID it cannot find.
const CommandText commandTexts[] = {
    { ids::sampleRate44100, "44.1KHz", "44.1KHz sample rate", "Driver" },
    { ids::sampleRate48000, "48KHz", "48KHz sample rate", "Driver" },
    { ids::sampleRate88200, "88.2KHz", "88.2KHz sample rate", "Driver" },
    { ids::sampleRate96000, "96KHz", "96KHz sample rate", "Driver" },
    { ids::storeStandaloneState, "Store Standalone State", "Store standalone state", "General" },
    { ids::softwareControlledMixerMode, "Software Controlled Mixer Mode", "Software Controlled Mixer Mode", "General" },
    { ids::clockSourceInternal, "Internal", "Internal clock source", "Driver" },
    { ids::clockSourceOptical1, "Optical 1", "Optical 1 clock source", "Driver" },
    { ids::clockSourceOptical2, "Optical 2", "Optical 2 clock source", "Driver" },
    { ids::loopbackMainOutput, "Main Output 1 & 2", "Main Output 1 & 2", "General" },
    { ids::loopbackDaw34, "DAW 3 & 4", "DAW 3 & 4", "General" },
    { ids::loopbackSend, "Loopback Send", "Loopback Send", "General" },
};

// 0 means the ID is no rate command; getCommandInfo and perform rely on that to go on to the other
// kinds.
unsigned int rateOf (juce::CommandID id)
{
    switch (id)
    {
        case ids::sampleRate44100: return 44100;
        case ids::sampleRate48000: return 48000;
        case ids::sampleRate88200: return 88200;
        case ids::sampleRate96000: return 96000;
        default: return 0;
    }
}

// Also uses 0 for "not a clock command", so a SystemModel clock constant used here must not be 0,
// or its command would be passed over.
int clockOf (juce::CommandID id)
{
    switch (id)
    {
        case ids::clockSourceInternal: return SystemModel::internalClock;
        case ids::clockSourceOptical1: return SystemModel::optical1;
        case ids::clockSourceOptical2: return SystemModel::optical2;
        default: return 0;
    }
}

/** The DAW source a loopback command routes to the loopback pair. */
int loopbackSourceOf (juce::CommandID id, const ProductDefinition& definition)
{
    // The index is that of the pair's left channel counted from 0, so DAW 3 & 4 gives 2. Any other
    // ID falls through to the product's own loopback input, so callers must pass loopback commands
    // only.
    return id == ids::loopbackMainOutput ? 0 : id == ids::loopbackDaw34 ? 2 : definition.getLoopbackInput();
}
} // namespace

MarquenInterface::MarquenInterface (const ProductDefinition& definition_, UacLib::UsbAudioDevice& device_)
    : definition (definition_), device (device_)
{
    if (! device.mixerUnits.isEmpty())
        mixer = std::make_unique<MixerModel> (this, device, definition);

    if (! device.extensionUnits.isEmpty())
    {
        // A system model needs something to choose: a second clock source or a routing matrix.
        // With one clock and no matrix it stays null, and clock and loopback commands then change
        // nothing.
        if (device.clockSources.size() > 1 || ExtensionUnitIds::find (device, ExtensionUnitIds::routingMatrix) != nullptr)
            system = std::make_unique<SystemModel> (this, &device, definition);
        if (auto* unit = ExtensionUnitIds::find (device, ExtensionUnitIds::blendMixer))
            blendMixer = std::make_unique<BlendMixerModel> (definition, unit);
        if (auto* unit = ExtensionUnitIds::find (device, ExtensionUnitIds::inputControl))
            inputControl = std::make_unique<InputControlModel> (unit);
        if (auto* unit = ExtensionUnitIds::find (device, ExtensionUnitIds::outputControl))
            outputControl = std::make_unique<OutputControlModel> (unit);
    }

    // Comes after the models are built, because registering makes JUCE call getAllCommands and
    // getCommandInfo at once, and the ticks read those models.
    if (auto* commands = marquen::getApplicationCommandManager())
        commands->registerAllCommandsForTarget (this);

    if (auto* monitor = getMonitorController(); monitor != nullptr && system != nullptr)
        system->addListener (monitor);
}

MarquenInterface::~MarquenInterface()
{
    // reset() clears each pointer before its model goes, so the monitor controller finds no
    // system model to unregister from.
    outputControl.reset();
    inputControl.reset();
    blendMixer.reset();
    // Goes before the mixer, through which the monitor controller listening to this model is
    // reached.
    system.reset();
    mixer.reset();
}

MonitorControllerModel* MarquenInterface::getMonitorController() const noexcept
{
    return mixer != nullptr ? mixer->getMonitorController() : nullptr;
}

RoutingModel* MarquenInterface::getLoopbackPair() const
{
    if (system == nullptr)
        return nullptr;
    // Converts an output channel index to a stereo pair index: output 10 or 11 gives pair 5.
    // Callers must also expect a null result.
    return system->getRoutingModel (definition.getLoopbackOutput() / 2);
}

bool MarquenInterface::isCurrentSampleRate (unsigned int rate) const
{
    unsigned int current = 0;
    // The clock manager reports success as 0. After a failed read no rate matches, so none of the
    // rate commands is ticked.
    return UacLib::clockManager.impl != nullptr && UacLib::clockManager.impl->getCurrentSampleRate (&device, current) == 0
           && current == rate;
}

void MarquenInterface::setSampleRate (unsigned int rate)
{
    auto* monitor = getMonitorController();
    if (monitor != nullptr)
    {
        // The input must be saved before it is set to -1, as it is put back from this field after
        // the rate change. The restore doesn't depend on whether the new rate took effect.
        monitor->talkbackInputBeforeRateChange = monitor->getTalkbackInput();
        monitor->setTalkbackInput (-1);
    }
    // The menus show the rate that really took effect through their ticks.
    if (UacLib::clockManager.impl != nullptr)
        UacLib::clockManager.impl->setSampleRate (&device, rate);
    if (monitor != nullptr)
        monitor->setTalkbackInput (monitor->talkbackInputBeforeRateChange);
}

void MarquenInterface::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ ids::sampleRate44100, ids::sampleRate48000, ids::sampleRate88200, ids::sampleRate96000 });

    const int optical = definition.getNumberOfOpticalInputs();
    if (optical > 0)
    {
        commands.add (ids::clockSourceInternal);
        // Counts up from the first optical ID, so the optical IDs must be consecutive: with two
        // inputs, i = 1 has to land on clockSourceOptical2. The text table and clockOf know just
        // these two.
        for (int i = 0; i < optical; ++i)
            commands.add (ids::clockSourceOptical1 + i);
    }
    if (definition.supportsStandaloneOperation())
        commands.add (ids::storeStandaloneState);
    if (definition.mixerRequiresOverride())
        commands.add (ids::softwareControlledMixerMode);
    if (definition.hasHardwareLoopback())
    {
        commands.add (ids::loopbackMainOutput);
        if (definition.getNumberOfAnalogueOutputs() > 2)
            commands.add (ids::loopbackDaw34);
        commands.add (ids::loopbackSend);
    }
}

void MarquenInterface::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const CommandText* text = nullptr;
    for (auto& t : commandTexts)
        if (t.id == commandID)
            text = &t;
    if (text == nullptr)
        return;

    bool ticked = false;
    if (const auto rate = rateOf (commandID); rate != 0)
    {
        ticked = isCurrentSampleRate (rate);
    }
    else if (const auto clock = clockOf (commandID); clock != 0)
    {
        // Compares with the preferred clock source, the same setting that perform writes.
        ticked = system != nullptr && system->getPreferredClockSource() == clock;
    }
    else if (commandID == ids::softwareControlledMixerMode)
    {
        auto* monitor = getMonitorController();
        // The command is the inverse of hardware monitor mode, so it is ticked while that mode is
        // off, and also when there is no monitor controller.
        ticked = monitor == nullptr || ! monitor->getHwMonitorMode();
    }
    else if (commandID == ids::loopbackMainOutput || commandID == ids::loopbackDaw34 || commandID == ids::loopbackSend)
    {
        // Without a system model there is no routing to read, so only Loopback Send can be ticked,
        // and only if the definition gives -1 as its loopback input. Otherwise the left source's
        // index decides: 2 ticks DAW 3 & 4.
        if (system == nullptr)
            ticked = commandID == ids::loopbackSend && definition.getLoopbackInput() == -1;
        else if (auto* pair = getLoopbackPair())
            ticked = pair->leftSource.index == loopbackSourceOf (commandID, definition);
    }

    result.setInfo (juce::translate (text->shortName), juce::translate (text->description), text->category, 0);
    result.setTicked (ticked);
}

// Returns true for each command it recognises, even when the model it needs is absent and nothing
// is changed; false means the ID is unknown here.
bool MarquenInterface::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;

    if (const auto rate = rateOf (id); rate != 0)
    {
        setSampleRate (rate);
        return true;
    }

    if (const auto clock = clockOf (id); clock != 0)
    {
        if (system != nullptr)
            system->setPreferredClockSource (clock);
        return true;
    }

    switch (id)
    {
        case ids::storeStandaloneState:
            // Looks the unit up on the device itself instead of through getMonitorController, so
            // storing doesn't depend on a mixer model.
            if (auto* unit = MonitorControllerModel::findMonitorControllerUnit (device))
            {
                unsigned char zero[4] = {};
                unit->sendSetRequest (MonitorControllerModel::storeStandaloneSelector, 0, zero, 4);
            }
            return true;

        case ids::softwareControlledMixerMode:
            // Toggles from the mode the controller holds now, so performing the command twice
            // returns to the starting mode.
            if (auto* monitor = getMonitorController())
                monitor->setHwMonitorMode (! monitor->getHwMonitorMode(), false);
            return true;

        case ids::loopbackMainOutput:
        case ids::loopbackDaw34:
        case ids::loopbackSend:
            // Sets the pair whose left source getCommandInfo reads back for the tick.
            if (auto* pair = getLoopbackPair())
                pair->setSource (ZoTypes::RoutingSource { ZoTypes::RoutingSourceType::Daw, loopbackSourceOf (id, definition) });
            return true;

        default:
            return false;
    }
}
