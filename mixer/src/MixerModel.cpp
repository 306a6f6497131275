/*
 * Turns volume, pan, cut, solo and mode changes into requests to a USB audio device, and reads its
 * meters and peak flags back on a timer. A node change runs the node's callback into its channel,
 * which computes a left and right level and sends them to the mixer unit that carries that mix.
 * Solo is held per channel; the mixer derives one overall answer from the channels and broadcasts
 * when it flips, so that channels resend their first mix. Construction order matters: units, mix
 * count and input feature unit must be in place before the channels that read them. Listeners get
 * current values on joining and changes afterwards.
 */
#include <mixer/MixerModel.h>

#include <mixer/MonitorControllerModel.h>

#include <cmath>
#include <iostream>

namespace
{
// Floor of the level clamps below. In the 1/256 dB steps of writeLevel it becomes -32768, the
// lowest int16_t, so a value clamped here still fits the word.
constexpr double minDB = -128.0;
constexpr double maxNodeDB = 6.0;
// Slightly lifts the centre of the pan law so a centred node sits at -6 dB rather than below.
constexpr double panLawK = 0.004748821258544922;

constexpr char mixerControl = 0x01;
constexpr char volumeControl = 0x02;
constexpr char inputGainControl = 0x0B;
constexpr char phaseInverterControl = 0x0D;
constexpr uint16_t usbStreamingTerminal = 0x0101;

// Writes signed 1/256 dB steps, low byte first, truncated toward zero. -6.5 dB gives -1664, or
// 0xF980, stored as 80 F9. Nothing is clamped here, so callers must pass a level that fits 16 bits
// after scaling.
void writeLevel (unsigned char* bytes, double dB)
{
    const auto v = (int16_t) (int) std::trunc (dB * 256.0);
    bytes[0] = (unsigned char) ((uint16_t) v & 0xff);
    bytes[1] = (unsigned char) ((uint16_t) v >> 8);
}

double gainToDB (double gain)
{
    // A node panned hard to one side has zero gain on the other, and zero has no logarithm, so it
    // maps to the floor.
    if (gain <= 0.0)
        return minDB;
    return std::max (minDB, 20.0 * std::log10 (gain));
}

double meterDB (unsigned int raw)
{
    // Zero means silence and maps to the floor. The smallest other reading, 1, gives about -96.3
    // dB and 65535 gives 0 dB.
    if (raw == 0)
        return minDB;
    return juce::jlimit (minDB, 1.0, 20.0 * std::log10 ((double) raw / 65535.0));
}
} // namespace

//==============================================================================
void MixerNode::notify (Parameters p, double value)
{
    listeners.call ([this, p, value] (Listener& l) { l.parameterChanged (this, p, value); });
}

void MixerNode::setVolumeDB (double dB)
{
    // The clamped value is stored before onChange runs, because setMixNodes reads it back from the
    // node. Listeners are told last, after the levels have been sent.
    volume = juce::jlimit (minDB, maxNodeDB, dB);
    if (onChange)
        onChange();
    notify (Volume, volume);
}

void MixerNode::setPan (double newPan)
{
    // 0 is hard left, 0.5 the centre and 1 hard right, as the gains in setMixNodes use it.
    pan = juce::jlimit (0.0, 1.0, newPan);
    if (onChange)
        onChange();
    notify (Pan, pan);
}

void MixerNode::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.add (l);
    // The current values go to the new listener alone, so it starts in step without a change being
    // announced to the others.
    l->parameterChanged (this, Volume, volume);
    l->parameterChanged (this, Pan, pan);
}

//==============================================================================
MixerOutputChannelModel::MixerOutputChannelModel (const ZoTypes::ChannelDefinition& definition, int outputIndex_,
                                                  int unitOutput_, UacLib::UacFeatureUnit* featureUnit_)
    : name (definition.stereoName), defaultName (definition.stereoName), type (definition.type),
      outputIndex (outputIndex_), unitOutput (unitOutput_), featureUnit (featureUnit_)
{
}

void MixerOutputChannelModel::notify (Parameter p, const juce::var& value)
{
    listeners.call ([this, p, &value] (Listener& l) { l.parameterChanged (this, p, value); });
}

void MixerOutputChannelModel::setVolume (double dB)
{
    // Outputs stop at 0 dB, whereas nodes may go up to maxNodeDB. Without a feature unit the
    // volume is still stored and announced.
    volume = juce::jlimit (minDB, 0.0, dB);
    if (featureUnit != nullptr)
    {
        unsigned char bytes[2];
        writeLevel (bytes, volume);
        // Channel 0 of a feature unit is the master, so output n is addressed as n + 1. The number
        // counts within the unit, not across the whole device: the first output of a second mixer
        // unit is channel 1 again.
        featureUnit->sendSetRequest (volumeControl, (char) (unitOutput + 1), bytes, 2);
    }
    notify (Volume, volume);
}

void MixerOutputChannelModel::setName (const juce::String& newName)
{
    // An empty name restores the default taken from the definition.
    name = newName.isEmpty() ? defaultName : newName;
    notify (Name, name);
}

void MixerOutputChannelModel::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.add (l);
    l->parameterChanged (this, PeakStatus, peakStatus);
    l->parameterChanged (this, MeterLevel, meterLevel);
    l->parameterChanged (this, Volume, volume);
    l->parameterChanged (this, Name, name);
}

//==============================================================================
InputChannelModel::InputChannelModel (MixerModel& mixer_, int channel_, const ZoTypes::ChannelDefinition& definition,
                                      UacLib::UacFeatureUnit* featureUnit_)
    : channel (channel_), type (definition.type), index ((int) definition.index), name (definition.name),
      stereoName (definition.stereoName), linkable (definition.linkable), hasGainBoost (definition.hasGainBoost),
      featureUnit (featureUnit_), mixer (mixer_)
{
}

InputChannelModel::~InputChannelModel()
{
    // Nodes go last first, as the rest of the model is torn down.
    while (! mixNodes.isEmpty())
        mixNodes.removeLast();
}

void InputChannelModel::notify (Parameters p, const juce::var& value)
{
    listeners.call ([this, p, &value] (Listener& l) { l.parameterChanged (this, p, value); });
}

void InputChannelModel::initMixerNodes (int count)
{
    // Rebuilding replaces the earlier nodes. Each callback keeps this channel's address and the
    // node's position, so nodes must not be reordered or outlive the channel.
    mixNodes.clear();
    for (int k = 0; k < count; ++k)
    {
        auto* node = mixNodes.add (new MixerNode());
        node->onChange = [this, k] { setMixNodes (k); };
    }
}

void InputChannelModel::setMixNodes (int k)
{
    // An index outside the array yields null, so the call has no effect before initMixerNodes has
    // run. Mixes past the eighth are not sent.
    auto* node = mixNodes[k];
    if (node == nullptr || k > 7)
        return;

    // At pan 0.5 both gains are 0.5 * 1.002374 = 0.501187, which is -6.0 dB. At pan 0 the left
    // gain is 1 and the right gain 0, so the correction leaves the extremes alone.
    const double p = node->pan;
    const double v = node->volume;
    const double gL = (1.0 - p) * (1.0 + panLawK * p);
    const double gR = p * (1.0 + panLawK * (1.0 - p));
    // The clamp comes after the sum because pan and volume add up: a silent side at -128 with a
    // volume of -20 would be -148 dB, which does not fit the 16-bit word.
    double left = juce::jlimit (minDB, maxNodeDB, gainToDB (gL) + v);
    double right = juce::jlimit (minDB, maxNodeDB, gainToDB (gR) + v);

    // Find the mixer unit that carries outputs 2k and 2k+1.
    const unsigned int first = 2u * (unsigned int) k;
    // Outputs are numbered across the units in list order. With units of 10 and 8 outputs, mix 5
    // starts at output 10: the first unit ends there, so before becomes 10 and the second unit is
    // taken with a local output of 0.
    unsigned int before = 0;
    UacLib::UacMixerUnit* unit = nullptr;
    for (auto* u : mixer.mixerUnits)
    {
        const auto outputs = u->getNumOutputChannels();
        if (before + outputs > first)
        {
            unit = u;
            break;
        }
        before += outputs;
    }
    if (unit == nullptr)
        return;

    const unsigned int o = first - before;
    // Crosspoints are numbered input by input. In a unit with 10 outputs, channel 3 and local
    // output 2 give 3 * 10 + 2 = 32 for the left side and 33 for the right.
    const auto leftControl = (uint8_t) ((unit->getNumOutputChannels() * (unsigned int) channel + o) & 0xff);
    const auto rightControl = (uint8_t) (leftControl + 1);

    unsigned char leftBytes[2], rightBytes[2];
    // Cut and solo act on the first mix alone; the other mixes keep their levels. Cut is tested
    // first, so a channel that is both cut and soloed stays silent.
    if (k == 0 && (cut || (mixer.isAnyChannelSoloed() && ! solo)))
    {
        // 0x8000, the same word writeLevel produces for minDB. The node keeps its own volume and
        // pan, so lifting the cut or solo and calling setMixNodes again brings the level back.
        leftBytes[0] = rightBytes[0] = 0x00;
        leftBytes[1] = rightBytes[1] = 0x80;
    }
    else
    {
        writeLevel (leftBytes, left);
        writeLevel (rightBytes, right);
    }
    unit->sendSetRequest (mixerControl, (char) leftControl, leftBytes, 2);
    unit->sendSetRequest (mixerControl, (char) rightControl, rightBytes, 2);
}

void InputChannelModel::setCut (bool shouldCut)
{
    if (cut == shouldCut)
        return;
    // Stored before setMixNodes, which reads it to choose between silence and the node's level.
    cut = shouldCut;
    setMixNodes (0);
    notify (Parameters::Cut, cut);
}

void InputChannelModel::setSolo (bool shouldSolo, bool exclusive)
{
    if (solo == shouldSolo)
        return;
    // Stored first so that the mixer counts this channel while the others are released. If A is
    // soloed and B is soloed exclusively, B is set, A is cleared, the overall answer stays true
    // and A is sent as silence.
    solo = shouldSolo;
    // The empty list spares no cue, so cue solos are released as well. The other channels are
    // cleared with exclusive false, which keeps this from recursing further.
    if (exclusive)
        mixer.clearGlobalSoloStatus (this, {});
    const bool any = mixer.isAnyChannelSoloed();
    // The broadcast is needed when the first solo comes on or the last goes off, since channels
    // that were not touched change between audible and silent.
    if (any != mixer.globalSolo)
        mixer.setGlobalSolo (any);
    // A second solo causes no broadcast, so this channel has to resend its own level.
    setMixNodes (0);
    notify (Parameters::Solo, solo);
}

void InputChannelModel::globalSoloStatusChanged()
{
    // Asks the channels rather than reading globalSolo, which setGlobalSolo updates after the
    // broadcast.
    globalSoloActive = mixer.isAnyChannelSoloed();
    setMixNodes (0);
}

void InputChannelModel::setMode (int newMode)
{
    // Talkback is the highest mode accepted. Refused and unchanged modes return without a request
    // or a notification.
    if (newMode < 0 || newMode > Talkback)
        return;
    if ((newMode == StereoLeft || newMode == StereoRight) && ! linkable)
        return;
    if (newMode == mode)
        return;

    // The old mode is kept because leaving Talkback needs its own reset below.
    const int previous = mode;
    mode = newMode;

    if (newMode == Talkback)
    {
        if (previous != Mono)
            for (auto* node : mixNodes)
                node->setPan (0.5);
        for (int k = 0; k < mixNodes.size(); ++k)
        {
            auto* node = mixNodes[k];
            // Talkback is silent in the first mix and at 0 dB, centred, in the others. The fields
            // are written directly so that one setMixNodes call covers both, where the setters
            // would send the pair twice.
            node->volume = k == 0 ? minDB : 0.0;
            node->pan = 0.5;
            setMixNodes (k);
            // Views of the nodes follow the values just sent.
            node->notify (MixerNode::Volume, node->volume);
            node->notify (MixerNode::Pan, node->pan);
        }
    }
    else if (previous == Talkback)
    {
        // Leaving Talkback drops the volume in each mix to the floor, so the 0 dB talkback levels
        // do not carry over into normal use.
        for (auto* node : mixNodes)
            node->setPan (0.5);
        for (auto* node : mixNodes)
            node->setVolumeDB (minDB);
    }

    if (newMode != Talkback)
    {
        // The two halves of a stereo pair are panned hard apart and Mono is centred. This
        // overwrites a pan set by hand in each mix.
        const double pan = newMode == StereoRight ? 1.0 : newMode == StereoLeft ? 0.0 : 0.5;
        for (auto* node : mixNodes)
            node->setPan (pan);
    }

    // The name is announced too, because getName depends on the mode. That call also carries the
    // mode as an extra argument.
    notify (Parameters::Mode, mode);
    const auto currentName = getName();
    listeners.call ([this, &currentName] (Listener& l)
                    { l.parameterChanged (this, Parameters::Name, mode, currentName); });
}

juce::String InputChannelModel::getName() const
{
    // A custom name equal to the plain name does not count as custom, so a left channel still
    // shows its stereo name.
    if (customName.isNotEmpty() && customName != name)
        return customName;
    return mode == StereoLeft ? stereoName : name;
}

void InputChannelModel::setName (const juce::String& newName)
{
    // Entering the stereo name clears the custom one, after which the shown name follows the mode
    // again.
    customName = newName == stereoName ? juce::String() : newName;
    notify (Parameters::Name, getName());
}

bool InputChannelModel::featureControlBit (int bit) const
{
    auto* fu = mixer.inputFeatureUnit;
    if (fu == nullptr)
        return false;
    // bmaControls(0) is the master channel at offset 5; channel n's word follows at 5 + 4n.
    const unsigned int at = 5u + 4u * (unsigned int) (channel + 1);
    // Channel 0 has its word at bytes 9 to 12, and the size must be at least 14, which leaves room
    // for one byte after the word. A shorter descriptor counts as not having the control.
    if (fu->size < at + 5u)
        return false;
    // Assembled low byte first, so bit 20 is bit 4 of the third byte and bit 25 is bit 1 of the
    // fourth.
    const uint32_t word = (uint32_t) fu->byteAt (at) | ((uint32_t) fu->byteAt (at + 1) << 8)
                          | ((uint32_t) fu->byteAt (at + 2) << 16) | ((uint32_t) fu->byteAt (at + 3) << 24);
    return (word >> bit) & 1u;
}

// True also implies that the mixer has an input feature unit, which is why setPolarity uses the
// pointer without testing it.
bool InputChannelModel::isPolarityAvailable() const { return featureControlBit (25); }

bool InputChannelModel::isGainBoostAvailable() const { return hasGainBoost && featureControlBit (20); }

void InputChannelModel::setPolarity (bool invert)
{
    if (invert == polarity || ! isPolarityAvailable())
        return;
    unsigned char byte = invert ? 1 : 0;
    // The new state is stored and announced only when the device accepts it, so a failed request
    // leaves the old polarity in place.
    if (mixer.inputFeatureUnit->sendSetRequest (phaseInverterControl, (char) (channel + 1), &byte, 1) != 0)
        return;
    polarity = invert;
    notify (Parameters::Polarity, polarity);
}

void InputChannelModel::setInputGainBoost (bool boost)
{
    if (boost == gainBoost || ! isGainBoostAvailable())
        return;
    // The boost word is 0x0A00, or 2560, which is 10 dB in 1/256 dB steps; off sends 0 dB.
    unsigned char bytes[2] = { 0x00, (unsigned char) (boost ? 0x0A : 0x00) };
    if (mixer.inputFeatureUnit->sendSetRequest (inputGainControl, (char) (channel + 1), bytes, 2) != 0)
        return;
    gainBoost = boost;
    notify (Parameters::GainBoost, gainBoost);
}

void InputChannelModel::setPeakStatus (MixerModel::PeakStatus status)
{
    peakStatus = status;
    notify (Parameters::PeakStatus, (int) status);
}

void InputChannelModel::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.add (l);
    l->parameterChanged (this, Parameters::Name, getName());
    l->parameterChanged (this, Parameters::Solo, solo);
    l->parameterChanged (this, Parameters::Cut, cut);
    l->parameterChanged (this, Parameters::Mode, mode);
    // Gain boost and polarity are replayed only where the device offers the control.
    if (isGainBoostAvailable())
        l->parameterChanged (this, Parameters::GainBoost, gainBoost);
    if (isPolarityAvailable())
        l->parameterChanged (this, Parameters::Polarity, polarity);
}

//==============================================================================
MixerModel::MixerModel (MarquenInterface* owner_, UacLib::UsbAudioDevice& device, const ProductDefinition& definition_)
    : owner (owner_), definition (definition_)
{
    for (auto* unit : device.mixerUnits)
        mixerUnits.add (unit);

    // The monitor controller sizes its cue solos by the number of mixes.
    for (auto* unit : mixerUnits)
        numMixNodes += (int) (unit->getNumOutputChannels() / 2);
    // No channels exist yet, so the controller's constructor can rely on the mix count but not on
    // any input.
    if (MonitorControllerModel::deviceHasMonitorController (device))
        monitorController = std::make_unique<MonitorControllerModel> (*this, device, definition);

    // The input feature unit sits behind the first input terminal that is not a USB stream.
    int terminalId = 0;
    // The word at offset 4 is the terminal type. An id of 0 left after this loop means that no
    // such terminal was found.
    for (auto* terminal : device.inputTerminals)
        if (terminal->wordAt (4) != usbStreamingTerminal)
        {
            terminalId = terminal->getUnitId();
            break;
        }
    for (auto* fu : device.featureUnits)
        if (terminalId != 0 && fu->getSourceId() == terminalId)
        {
            inputFeatureUnit = fu;
            break;
        }
    // A missing unit does not stop construction: polarity and gain boost then report as
    // unavailable.
    if (inputFeatureUnit == nullptr)
        std::cerr << "Failed to find FU " << device.featureUnits.size() << " terminal id " << terminalId << std::endl;

    // The widest unit sets how many inputs are modelled; later input definitions are skipped.
    unsigned int inputLimit = 0;
    for (auto* unit : mixerUnits)
        inputLimit = std::max (inputLimit, unit->getNumInputChannels());

    const auto* layout = definition.getChannelLayoutDefinition();
    // Gives the reference below something lasting to bind to when there is no layout; both loops
    // then create no channels.
    static const std::vector<ZoTypes::ChannelDefinition> noChannels;
    const auto& channels = layout != nullptr ? layout->getChannelDefinitions() : noChannels;

    for (const auto& def : channels)
    {
        if (def.isOutput != 0 || (unsigned int) inputChannels.size() >= inputLimit)
            continue;
        // The channel number is the count of inputs made so far, not the definition's index,
        // because it selects the crosspoints and the feature unit channel.
        auto* input = new InputChannelModel (*this, inputChannels.size(), def, inputFeatureUnit);
        // Nodes must exist before setMode, which pans them and thereby sends the first levels.
        input->initMixerNodes (numMixNodes);
        input->customName = {};
        input->setCut (false);
        input->setSolo (false, false);
        const bool daw = def.type == ZoTypes::ChannelType::Daw;
        // DAW channels pair up by index: 0 is left and 1 is right. setMode still refuses these
        // modes for a channel that is not linkable.
        input->setMode (daw ? ((def.index % 2) == 0 ? InputChannelModel::StereoLeft : InputChannelModel::StereoRight)
                            : InputChannelModel::Mono);
        listeners.add (input);
        inputChannels.add (input);
    }

    // Runs on across the units, so output definitions are handed out in order. After a unit with
    // 10 outputs, the next unit's first output takes the eleventh output definition, with output
    // index 10 and local output 0.
    size_t nextDefinition = 0;
    int outputIndex = 0;
    for (auto* unit : mixerUnits)
    {
        UacLib::UacFeatureUnit* mixFeature = nullptr;
        for (auto* fu : device.featureUnits)
            if (fu->getSourceId() == unit->getUnitId())
            {
                mixFeature = fu;
                break;
            }

        for (unsigned int o = 0; o < unit->getNumOutputChannels(); ++o)
        {
            while (nextDefinition < channels.size() && channels[nextDefinition].isOutput != 1)
                ++nextDefinition;
            // Outputs left without a definition get no model, so outputChannels can be shorter
            // than the hardware's output count.
            if (nextDefinition >= channels.size())
                break;
            outputChannels.add (new MixerOutputChannelModel (channels[nextDefinition++], outputIndex++, (int) o, mixFeature));
        }
    }

    // Comes last so that the callback finds the channels and monitor controller complete.
    polling = std::make_unique<UacLib::PollingTimer::Subscription> ([this] { timerCallback(); });
}

MixerModel::~MixerModel()
{
    // Polling ends first because its callback uses everything released below. The monitor
    // controller follows before the channels, as it refers back to this mixer.
    polling.reset();
    masterReference.clear();
    monitorController.reset();
    while (! outputChannels.isEmpty())
        outputChannels.removeLast();
    while (! inputChannels.isEmpty())
    {
        // A channel is also a listener of the mixer, so it must leave the list before it is
        // destroyed.
        listeners.remove (inputChannels.getLast());
        inputChannels.removeLast();
    }
}

bool MixerModel::isAnyChannelSoloed() const
{
    for (auto* c : inputChannels)
        if (c->solo)
            return true;
    return false;
}

void MixerModel::setGlobalSolo (bool any)
{
    // Listeners are called while globalSolo still holds the old value; they have to ask
    // isAnyChannelSoloed for the new one.
    listeners.call ([] (Listener& l) { l.globalSoloStatusChanged(); });
    globalSolo = any;
}

void MixerModel::clearGlobalSoloStatus (InputChannelModel* keep, const juce::Array<int>& keepCues)
{
    // A null keep releases every channel.
    for (auto* c : inputChannels)
        if (c != keep)
            c->setSolo (false, false);
    // The first mix is not a cue, so five mixes have cues 0 to 3.
    if (monitorController != nullptr)
        for (int cue = 0; cue + 1 < numMixNodes; ++cue)
            if (! keepCues.contains (cue))
                monitorController->setCueSolo (cue, false);
}

void MixerModel::clearAllPeaks()
{
    listeners.call ([] (Listener& l) { l.clearPeaks(); });
    // PeakCleared lasts until pollMixer next stores a reported Peak or NoPeak.
    for (auto* c : inputChannels)
        c->setPeakStatus (PeakCleared);
    for (auto* o : outputChannels)
    {
        o->peakStatus = PeakCleared;
        o->notify (MixerOutputChannelModel::PeakStatus, (int) PeakCleared);
    }
}

void MixerModel::pollLevels (short offset, unsigned int count, const std::function<void (int, double)>& store)
{
    // Two bytes per channel, low byte first: 00 80 is 32768, about -6.0 dB. The extra byte keeps
    // the buffer from being empty. If the request fails, nothing is stored and the previous levels
    // stay.
    std::vector<unsigned char> buffer (2 * (size_t) count + 1, 0);
    if (count == 0 || mixerUnits[0]->sendGetMemRequest (offset, buffer.data(), 2 * count) != 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        store ((int) i, meterDB ((unsigned int) buffer[2 * i] + 256u * (unsigned int) buffer[2 * i + 1]));
}

void MixerModel::pollPeaks (short offset, unsigned int count, const std::function<void (int, bool)>& store)
{
    std::vector<unsigned char> buffer ((size_t) count + 1, 0);
    if (count == 0 || mixerUnits[0]->sendGetMemRequest (offset, buffer.data(), count) != 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        store ((int) i, buffer[i] != 0);
}

void MixerModel::timerCallback()
{
    // Meters are fetched only while something displays them, and the unit check protects the use
    // of mixerUnits[0] in the polling methods. The monitor controller is polled regardless of
    // viewers.
    if (! mixerUnits.isEmpty() && meterViewers > 0)
        pollMixer();
    if (monitorController != nullptr)
        monitorController->poll();
}

void MixerModel::pollMixer()
{
    // The input count comes from the unit and may exceed the modelled channels, hence the null
    // checks below. The output count is that of the models, so those lookups need none.
    const auto inputs = mixerUnits[0]->getNumInputChannels();
    const auto outputs = (unsigned int) outputChannels.size();

    pollLevels (0, inputs, [this] (int i, double level)
                {
                    if (auto* c = inputChannels[i])
                    {
                        c->meterLevel = level;
                        c->notify (InputChannelModel::Parameters::MeterLevel, level);
                    }
                });
    pollLevels (1, outputs, [this] (int i, double level)
                {
                    auto* o = outputChannels[i];
                    o->meterLevel = level;
                    o->notify (MixerOutputChannelModel::MeterLevel, level);
                });
    pollPeaks (2, inputs, [this] (int i, bool peak)
               {
                   if (auto* c = inputChannels[i])
                       c->setPeakStatus (peak ? Peak : NoPeak);
               });
    pollPeaks (3, outputs, [this] (int i, bool peak)
               {
                   auto* o = outputChannels[i];
                   o->peakStatus = peak ? Peak : NoPeak;
                   o->notify (MixerOutputChannelModel::PeakStatus, o->peakStatus);
               });
}
