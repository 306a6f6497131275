/*
 * Keeps a device's monitor section in step with the model in both directions, through an extension
 * unit and a headphone feature unit. Setters store, send and notify, while poll reads the device
 * back and notifies differences. Choosing a talkback input reaches furthest: it opens or closes a
 * capture path, sends the source number and changes channel modes in the mixer. A timer retries
 * the capture path until it opens or another input is chosen, and changes of sample rate or
 * optical mode can drop an input that is no longer there. The mixer must have its mix count ready
 * before construction and must outlive this object.
 */
#include <mixer/MonitorControllerModel.h>

#include <mixer/ApplicationCommands.h>
#include <mixer/MarquenInterface.h>
#include <mixer/MixerModel.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr uint16_t monitorExtensionCode = 1;
constexpr char muteControl = 0x01;
constexpr char volumeControl = 0x02;
// setHeadphoneCut writes both channels, while poll reads the left one to stand for the pair.
constexpr char headphoneLeft = 3;
constexpr char headphoneRight = 4;

int16_t toFixed (double dB)
{
    // Limited before the cast because setDeviceLevel passes its value unclamped: 200 dB would be
    // 51200 and is sent as 32767.
    return (int16_t) juce::jlimit (-32768.0, 32767.0, std::trunc (dB * 256.0));
}

/** Whole dB, truncated toward zero. */
double fromFixed (const unsigned char* bytes)
{
    // The step through int16_t restores the sign: bytes 80 F9 form 0xF980, which is -1664 and not
    // 63872. The integer division then gives -6, dropping the half dB.
    const auto v = (int16_t) (uint16_t) ((unsigned int) bytes[0] | ((unsigned int) bytes[1] << 8));
    return (double) (v / 256);
}
} // namespace

UacLib::UacExtensionUnit* MonitorControllerModel::findMonitorUnit (const UacLib::UsbAudioDevice& device)
{
    // The size is tested before the extension code is read. With several matches the last one
    // wins, and the unit id plays no part here.
    UacLib::UacExtensionUnit* found = nullptr;
    for (auto* unit : device.extensionUnits)
        if (unit->size >= 6 && unit->getExtensionCode() == monitorExtensionCode)
            found = unit;
    return found;
}

UacLib::UacExtensionUnit* MonitorControllerModel::findMonitorControllerUnit (const UacLib::UsbAudioDevice& device)
{
    // Stricter than findMonitorUnit: the unit id must match as well, and the first match is
    // returned.
    for (auto* unit : device.extensionUnits)
        if (unit->getUnitId() == monitorUnitId && unit->size >= 6 && unit->getExtensionCode() == monitorExtensionCode)
            return unit;
    return nullptr;
}

bool MonitorControllerModel::deviceHasMonitorController (const UacLib::UsbAudioDevice& device)
{
    return findMonitorControllerUnit (device) != nullptr;
}

MonitorControllerModel::MonitorControllerModel (MixerModel& mixer_, UacLib::UsbAudioDevice& device,
                                                const ProductDefinition& definition_)
    : mixer (mixer_), monitorUnit (findMonitorUnit (device)), definition (definition_)
{
    // Holds when deviceHasMonitorController was checked first, since a unit that passes that
    // search also passes the looser one used here.
    jassert (monitorUnit != nullptr);

    // Byte 7 of an output terminal names the unit that feeds it, hence the minimum size of 8. The
    // feature unit with that id drives the headphones; with no match, the headphone parts of poll
    // are skipped.
    if (auto* terminal = device.outputTerminals.getFirst(); terminal != nullptr && terminal->size >= 8)
    {
        const auto source = terminal->byteAt (7);
        for (auto* fu : device.featureUnits)
            if (fu->getUnitId() == source)
            {
                headphoneUnit = fu;
                break;
            }
    }

    if (auto* keys = definition.getFunctionKeysDefinition())
    {
        // The count and the -1 entries come before the defaults, because setFunctionKeyMode
        // rejects keys past the count and scans all entries for duplicates. If two keys share a
        // default mode, the later key keeps it.
        numFunctionKeys = keys->getNumFunctionKeys();
        for (unsigned int k = 0; k < numFunctionKeys; ++k)
            functionKeyModes.add (-1);
        for (unsigned int k = 0; k < numFunctionKeys; ++k)
            setFunctionKeyMode (k, keys->getDefaultFunctionKeyMode (k));
    }

    // There is one cue for each mix after the first: five mixes give four cues, and one mix or
    // none gives no cue.
    const int mixes = mixer.getNumMixNodes();
    for (int c = 0; c + 1 < mixes; ++c)
        cueSolo.add (false);

    unsigned char mode = 0;
    // Read from the device and stored without sending or notifying. A failed request counts as
    // off.
    hwMonitorMode = monitorUnit != nullptr && monitorUnit->sendGetRequest (hwMonitorModeSelector, 0, &mode, 1) == 0
                    && mode != 0;
}

MonitorControllerModel::~MonitorControllerModel()
{
    // The system model is reached through the mixer and its owner, so both must still exist at
    // this point.
    if (auto* system = getSystemModel())
        system->removeListener (this);
    masterReference.clear();
    savedCaptureSettings.reset();
    talkbackPath.close();
    stopTimer();
}

SystemModel* MonitorControllerModel::getSystemModel() const
{
    auto* owner = mixer.getOwner();
    // Null when the mixer has no owner, so callers have to check the result.
    return owner != nullptr ? owner->getSystemModel() : nullptr;
}

//==============================================================================
void MonitorControllerModel::notify (Parameter p, const juce::var& value)
{
    listeners.call ([p, &value] (Listener& l) { l.parameterChanged (p, value); });
}

void MonitorControllerModel::notify (Parameter p, int index, const juce::var& value)
{
    listeners.call ([p, index, &value] (Listener& l) { l.parameterChanged (p, index, value); });
}

unsigned int MonitorControllerModel::sendByte (char selector, unsigned char value)
{
    // Zero means success, so a missing unit returns a non-zero value and looks like a failed
    // request to the caller.
    if (monitorUnit == nullptr)
        return 2;
    return monitorUnit->sendSetRequest (selector, 0, &value, 1);
}

unsigned int MonitorControllerModel::sendByte (char selector, bool value)
{
    return sendByte (selector, (unsigned char) (value ? 1 : 0));
}

unsigned int MonitorControllerModel::sendWord (char selector, char channel, int value)
{
    if (monitorUnit == nullptr)
        return 2;
    // Two's complement, low byte first: -1 becomes FF FF, which is how a function key's mode is
    // cleared.
    const auto word = (uint16_t) (int16_t) value;
    unsigned char bytes[2] = { (unsigned char) (word & 0xff), (unsigned char) (word >> 8) };
    return monitorUnit->sendSetRequest (selector, channel, bytes, 2);
}

//==============================================================================
void MonitorControllerModel::setFlag (bool& field, char selector, Parameter parameter, bool value)
{
    // The field takes the new value whatever the request returns; poll later replaces it with what
    // the device reports.
    field = value;
    sendByte (selector, value);
    notify (parameter, value);
}

void MonitorControllerModel::setCut (bool shouldCut) { setFlag (cut, cutSelector, Cut, shouldCut); }
void MonitorControllerModel::setDim (bool shouldDim) { setFlag (dim, dimSelector, Dim, shouldDim); }
void MonitorControllerModel::setPolarity (bool invert) { setFlag (polarity, polaritySelector, Polarity, invert); }
void MonitorControllerModel::setMono (bool shouldBeMono) { setFlag (mono, monoSelector, Mono, shouldBeMono); }
void MonitorControllerModel::setTalkback (bool on) { setFlag (talkback, talkbackSelector, Talkback, on); }

void MonitorControllerModel::setMonoMode (int mode)
{
    // The mode is stored only if the device accepts it. The notification goes out even for a
    // refused or unchanged mode, so a view that has already moved on is set back to the mode in
    // force.
    if (mode >= Centre && mode <= Right && mode != monoMode)
        if (sendByte (monoModeSelector, (unsigned char) mode) == 0)
            monoMode = mode;
    notify (MonoMode, monoMode);
}

void MonitorControllerModel::setDimAttenuation (double dB)
{
    // -20 dB is sent as -5120. poll does not read this value back, so the model's copy is the one
    // listeners see.
    dimAttenuation = juce::jlimit (-128.0, 0.0, dB);
    sendWord (dimAttenuationSelector, 0, toFixed (dimAttenuation));
    notify (DimAttenuation, dimAttenuation);
}

void MonitorControllerModel::setAltMonTrim (double dB)
{
    // The trim goes to channel 1 of its selector, whereas the dim attenuation uses channel 0.
    altMonitorTrim = juce::jlimit (-12.0, 12.0, dB);
    sendWord (altMonitorTrimSelector, 1, toFixed (altMonitorTrim));
    notify (AltMonitorTrim, altMonitorTrim);
}

void MonitorControllerModel::setDeviceLevel (double dB)
{
    // Kept as given; just the word that is sent is limited, in toFixed.
    deviceLevel = dB;
    sendWord (deviceLevelSelector, 0, toFixed (dB));
    notify (DeviceLevel, deviceLevel);
}

void MonitorControllerModel::setActiveMonitorOutput (int output)
{
    activeMonitorOutput = output;
    sendByte (activeMonitorOutputSelector, (unsigned char) output);
    notify (ActiveMonitorOutput, activeMonitorOutput);
}

void MonitorControllerModel::setHeadphoneCut (int, bool shouldCut)
{
    // The first argument is ignored, as there is a single cut state for the headphone pair.
    if (shouldCut == headphoneCut)
        return;
    headphoneCut = shouldCut;
    for (auto channel : { headphoneLeft, headphoneRight })
    {
        unsigned char byte = headphoneCut ? 1 : 0;
        // A missing unit and a failed request are both logged, once per channel. The new state is
        // kept and announced either way.
        if (headphoneUnit == nullptr || headphoneUnit->sendSetRequest (muteControl, channel, &byte, 1) != 0)
            std::cerr << "Could not set mute" << std::endl;
    }
    notify (HeadphoneCut, headphoneCut);
}

void MonitorControllerModel::setCueSolo (int cue, bool on, bool)
{
    if (cue < 0)
        return;

    if (on)
    {
        // Cues exclude each other. Releasing the others sends 0, so it must come before the new
        // number; sent afterwards, it would switch the new cue off again.
        for (int c = 0; c + 1 < mixer.getNumMixNodes(); ++c)
            if (cueSolo[c])
                setCueSolo (c, false);
        // The selector takes the cue number plus one, with 0 for none: cue 2 is sent as 3.
        sendByte (cueSoloSelector, (unsigned char) (cue + 1));
    }
    else
    {
        sendByte (cueSoloSelector, (unsigned char) 0);
    }

    // The cue has no upper bound here, so the list is padded until the index exists; setting past
    // the end of a JUCE array appends instead.
    while (cueSolo.size() <= cue)
        cueSolo.add (false);
    cueSolo.set (cue, on);
    notify (CueSolo, cue, on);
}

void MonitorControllerModel::setFunctionKeyMode (unsigned int key, FunctionKeyMode mode)
{
    if (key >= numFunctionKeys)
        return;

    // A mode belongs to one key at a time. If key 0 holds mode 4 and key 2 is given it, key 0 is
    // sent -1 and announced first, and then key 2 receives the mode.
    for (unsigned int other = 0; other < numFunctionKeys; ++other)
    {
        if (other == key || functionKeyModes[(int) other] != mode)
            continue;
        sendWord (functionKeySelector, (char) other, -1);
        functionKeyModes.set ((int) other, -1);
        notify (FunctionKey, (int) other, -1);
    }

    if (functionKeyModes[(int) key] == mode)
        return;
    sendWord (functionKeySelector, (char) key, mode);
    functionKeyModes.set ((int) key, mode);
    notify (FunctionKey, (int) key, mode);
}

void MonitorControllerModel::setHwMonitorMode (bool on, bool quiet)
{
    // The flag swallows exactly one call, whatever value that call carries.
    if (ignoreNextHwMonitorMode)
    {
        ignoreNextHwMonitorMode = false;
        return;
    }
    if (on == hwMonitorMode)
        return;

    // Stored and sent before any command is invoked, so the state is already current when the
    // command runs. A quiet change stops after the request and leaves the flag untouched.
    hwMonitorMode = on;
    sendByte (hwMonitorModeSelector, on);
    if (quiet)
        return;

    // Switching the interface to its own mixer saves and closes the window; switching back
    // restores the saved state, whose own mode change must not start another round.
    if (! on)
        ignoreNextHwMonitorMode = true;
    if (auto* commands = marquen::getApplicationCommandManager())
        commands->invokeDirectly (on ? marquen::CommandIDs::saveStateAndClose : marquen::CommandIDs::restoreState, true);
}

//==============================================================================
void MonitorControllerModel::setTalkbackInput (int input)
{
    // -1 stands for no talkback input. Out-of-range and unchanged inputs are ignored.
    const int count = mixer.getNumInputChannels();
    if (input < -1 || input >= count || input == talkbackInput)
        return;

    talkbackInput = input;

    // 255 is sent when there is no input or no routing definition. Otherwise the routing gives the
    // device's own source number for that input in the first mix.
    unsigned char source = 255;
    if (input != -1)
        if (auto* routing = definition.getRoutingDefinition())
            source = (unsigned char) (routing->getDefaultInputForMixNode ((unsigned int) input, 0) & 0xff);

    bool external = false;
    if (input != -1)
    {
        const auto type = mixer.getInputChannel (input)->getType();
        // Just these two channel types need the capture path; for the others the path is closed.
        external = type == ZoTypes::ChannelType::Daw || type == ZoTypes::ChannelType::Talkback;
    }
    // A retry still pending belongs to the input that was just replaced; opening afresh
    // restarts it when the device is still missing.
    stopTimer();
    // When opening fails, startExternalTalkbackAudio has already started the retry timer, and
    // closing the path here leaves that timer running.
    if (! (external && startExternalTalkbackAudio (source)))
        talkbackPath.close();

    sendByte (talkbackSourceSelector, source);

    // The old channel leaves Talkback before the new one enters it, which also puts its node
    // volumes at the floor.
    if (mixer.talkbackChannel != -1)
        if (auto* previous = mixer.getInputChannel (mixer.talkbackChannel))
            previous->setMode (InputChannelModel::Mono);
    mixer.talkbackChannel = input;

    if (input != -1)
    {
        auto* channel = mixer.getInputChannel (input);
        // A channel taken out of a stereo pair would leave its partner panned hard to one side, so
        // the partner becomes Mono. A right channel's partner is the input before it, a left
        // channel's the one after. The mode has to be read before it is overwritten below.
        if (channel->isLinkable())
        {
            if (channel->getMode() == InputChannelModel::StereoRight)
            {
                if (auto* partner = mixer.getInputChannel (input - 1))
                    partner->setMode (InputChannelModel::Mono);
            }
            else if (channel->getMode() == InputChannelModel::StereoLeft)
            {
                if (auto* partner = mixer.getInputChannel (input + 1))
                    partner->setMode (InputChannelModel::Mono);
            }
        }
        channel->setMode (InputChannelModel::Talkback);
    }

    notify (TalkbackInput, input);
}

bool MonitorControllerModel::startExternalTalkbackAudio (unsigned char channel)
{
    stopTimer();
    // savedCaptureSettings may be empty, in which case null is passed.
    if (talkbackPath.open (definition.getName(), channel, savedCaptureSettings.get()))
        return true;

    // The channel is remembered because the timer callback takes no arguments.
    pendingTalkbackChannel = channel;
    startTimer (talkbackRetryMs);
    return false;
}

void MonitorControllerModel::timerCallback()
{
    // The timer would repeat by itself; stopping it makes each try a single shot, and a failed try
    // starts it again.
    stopTimer();
    startExternalTalkbackAudio (pendingTalkbackChannel);
}

void MonitorControllerModel::resetTalkbackIfOutOfRange()
{
    // Optical inputs follow the analogue ones, eight to a port. With 8 analogue inputs, input 18
    // is port 1, channel 2. Analogue inputs, inputs past the optical range and -1 return early.
    const int analogue = definition.getNumberOfAnalogueInputs();
    const int optical = definition.getNumberOfOpticalInputs();
    const int t = talkbackInput;
    if (t < analogue || t >= analogue + 8 * optical)
        return;

    auto* system = getSystemModel();
    if (system == nullptr)
        return;

    const int port = (t - analogue) / 8;
    const int channel = (t - analogue) % 8;
    const int mode = system->getOpticalInputMode (port);
    if (mode != 0)
    {
        // S/PDIF carries two channels, so channel 2 and up are gone in that mode.
        if (mode == SystemModel::Spdif && channel >= 2)
            setTalkbackInput (-1);
    }
    else if (channel >= 4 && system->getHostSampleRate() > 48000)
    {
        setTalkbackInput (-1);
    }
}

void MonitorControllerModel::parameterChanged (SystemModel::Parameter p)
{
    if (p != SystemModel::SampleRate)
        return;
    // The sample rate matters only for a port in mode 0, so nothing needs checking when both ports
    // use another mode.
    if (auto* system = getSystemModel())
        if (system->getOpticalInputMode (0) != 0 && system->getOpticalInputMode (1) != 0)
            return;
    resetTalkbackIfOutOfRange();
}

void MonitorControllerModel::parameterChanged (SystemModel::Parameter p, int)
{
    // The port index is ignored, since the check works out the port from the talkback input
    // itself.
    if (p == SystemModel::OpticalInputMode)
        resetTalkbackIfOutOfRange();
}

//==============================================================================
void MonitorControllerModel::poll()
{
    if (monitorUnit == nullptr)
        return;

    // Only what the unit reports differently from the model is stored and notified.
    const auto refresh = [this] (auto& field, auto value, Parameter parameter)
    {
        // Skipping equal values keeps a steady device from notifying listeners on every poll.
        if (value == field)
            return;
        field = value;
        notify (parameter, field);
    };

    // The entries hold references to the members, so refresh updates the model directly through
    // them.
    const struct
    {
        char selector;
        bool& field;
        Parameter parameter;
    } flags[] = {
        { dimSelector, dim, Dim },
        { cutSelector, cut, Cut },
        { talkbackSelector, talkback, Talkback },
        { polaritySelector, polarity, Polarity },
        { monoSelector, mono, Mono },
    };

    for (auto& flag : flags)
    {
        unsigned char byte = 0;
        // A failed request reads as off, so it can clear a flag that was on.
        refresh (flag.field, monitorUnit->sendGetRequest (flag.selector, 0, &byte, 1) == 0 && byte != 0, flag.parameter);
    }

    {
        // A request that returns nothing leaves the zero-filled buffer: output 0.
        unsigned char byte = 0;
        monitorUnit->sendGetRequest (activeMonitorOutputSelector, 0, &byte, 1);
        refresh (activeMonitorOutput, (int) byte, ActiveMonitorOutput);
    }

    {
        unsigned char bytes[2] = {};
        // A failed request reads as 0 dB. fromFixed drops fractions, so a stored -6.5 differs from
        // a reported -6 and is replaced by it.
        refresh (deviceLevel, monitorUnit->sendGetRequest (deviceLevelSelector, 0, bytes, 2) == 0 ? fromFixed (bytes) : 0.0,
                 DeviceLevel);
    }

    // Unlike the values above, a failed headphone request leaves the stored volume or cut as it
    // was.
    if (headphoneUnit != nullptr)
    {
        unsigned char bytes[2] = {};
        if (headphoneUnit->sendGetRequest (volumeControl, headphoneLeft, bytes, 2) == 0)
            refresh (headphoneVolume, fromFixed (bytes), HeadphoneVolume);

        unsigned char byte = 0;
        if (headphoneUnit->sendGetRequest (muteControl, headphoneLeft, &byte, 1) == 0)
            refresh (headphoneCut, byte != 0, HeadphoneCut);
    }
}

//==============================================================================
void MonitorControllerModel::addListener (Listener* l)
{
    // A listener that is already registered is not added again and gets no second replay.
    if (l == nullptr || listeners.contains (l))
        return;
    listeners.add (l);

    l->parameterChanged (DeviceLevel, deviceLevel);
    l->parameterChanged (Cut, cut);
    l->parameterChanged (Dim, dim);
    l->parameterChanged (Mono, mono);
    l->parameterChanged (Polarity, polarity);
    l->parameterChanged (Talkback, talkback);
    l->parameterChanged (ActiveMonitorOutput, activeMonitorOutput);
    l->parameterChanged (DimAttenuation, dimAttenuation);
    const int mixes = mixer.getNumMixNodes();
    // Uses the same bound as the constructor, so each index has an entry in cueSolo.
    for (int c = 0; c + 1 < mixes; ++c)
        l->parameterChanged (CueSolo, c, cueSolo[c]);
    // Worked out from the mixer's channels at this moment, as this class keeps no copy of it.
    l->parameterChanged (GlobalSolo, mixer.isAnyChannelSoloed());
    l->parameterChanged (AltMonitorTrim, altMonitorTrim);
    l->parameterChanged (MonoMode, monoMode);
    // A key without a mode is reported as -1.
    if (definition.getFunctionKeysDefinition() != nullptr)
        for (unsigned int k = 0; k < numFunctionKeys; ++k)
            l->parameterChanged (FunctionKey, (int) k, functionKeyModes[(int) k]);
    l->parameterChanged (HeadphoneVolume, headphoneVolume);
    l->parameterChanged (HeadphoneCut, headphoneCut);
}
