#pragma once

#include <functional>

#include <JuceHeader.h>
#include <mixer/ProductDefinition.h>
#include <mixer/ZoTypes.h>
#include <uaclib/UsbAudioDevice.h>

class MarquenInterface;
class MixerModel;
class MonitorControllerModel;
class InputChannelModel;

/** The contribution of one input channel to one stereo mix. */
class MixerNode
{
public:
    enum Parameters
    {
        Volume = 0,
        Pan = 1
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (MixerNode*, MixerNode::Parameters, const juce::var&) = 0;
    };

    MixerNode() = default;

    /** Clamped to -128..+6 dB. Every call re-sends, even with an unchanged value. */
    void setVolumeDB (double dB);
    /** 0 is hard left, 1 hard right. */
    void setPan (double newPan);
    double getVolumeDB() const noexcept { return volume; }
    double getPan() const noexcept { return pan; }

    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

    std::function<void()> onChange;

private:
    friend class InputChannelModel;
    void notify (Parameters p, double value);

    double volume = -128.0;
    double pan = 0.5;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MixerNode)
};

/** One output channel of the main or of a cue mix. */
class MixerOutputChannelModel
{
public:
    enum Parameter
    {
        Volume = 0,
        Name = 2,
        MeterLevel = 3,
        PeakStatus = 4
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (MixerOutputChannelModel*, MixerOutputChannelModel::Parameter, const juce::var&) = 0;
    };

    MixerOutputChannelModel (const ZoTypes::ChannelDefinition& definition, int outputIndex, int unitOutput,
                             UacLib::UacFeatureUnit* featureUnit);

    /** Clamped to -128..0 dB; sent when the mix has a feature unit, stored and reported regardless. */
    void setVolume (double dB);
    /** An empty name restores the mix bus name. */
    void setName (const juce::String& newName);

    double getVolume() const noexcept { return volume; }
    juce::String getName() const { return name; }
    juce::String getDefaultName() const { return defaultName; }
    ZoTypes::ChannelType getType() const noexcept { return type; }
    int getOutputIndex() const noexcept { return outputIndex; }
    int getUnitOutput() const noexcept { return unitOutput; }
    double getMeterLevel() const noexcept { return meterLevel; }
    int getPeakStatus() const noexcept { return peakStatus; }

    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    friend class MixerModel;
    void notify (Parameter p, const juce::var& value);

    juce::String name, defaultName;
    ZoTypes::ChannelType type;
    int outputIndex = 0;
    int unitOutput = 0;
    double volume = 0.0;
    int peakStatus = 1; // MixerModel::NoPeak
    double meterLevel = -128.0;
    UacLib::UacFeatureUnit* featureUnit = nullptr;
    juce::ListenerList<Listener> listeners;
};

/** Mirrors the interface's software mixer; polls meters, peaks and the monitor controller at
    every pass of the shared polling timer. */
class MixerModel
{
public:
    enum PeakStatus
    {
        PeakCleared = 0,
        NoPeak = 1,
        Peak = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void globalSoloStatusChanged() = 0;
        virtual void clearPeaks() {}
    };

    /** Builds the channels from the definition's layout and the device's mixer units, then starts polling.
        `owner` may be null. */
    MixerModel (MarquenInterface* owner, UacLib::UsbAudioDevice& device, const ProductDefinition& definition);
    ~MixerModel();

    void clearGlobalSoloStatus (InputChannelModel* keep, const juce::Array<int>& keepCues);
    void clearAllPeaks();

    /** True when some input channel is soloed now. */
    bool isAnyChannelSoloed() const;
    bool getGlobalSolo() const noexcept { return globalSolo; }

    int getNumMixNodes() const noexcept { return numMixNodes; }
    int getNumInputChannels() const noexcept { return inputChannels.size(); }
    int getNumOutputChannels() const noexcept { return outputChannels.size(); }
    InputChannelModel* getInputChannel (int i) const noexcept { return inputChannels[i]; }
    MixerOutputChannelModel* getOutputChannel (int i) const noexcept { return outputChannels[i]; }
    const juce::Array<UacLib::UacMixerUnit*>& getMixerUnits() const noexcept { return mixerUnits; }
    UacLib::UacFeatureUnit* getInputFeatureUnit() const noexcept { return inputFeatureUnit; }
    const ProductDefinition& getDefinition() const noexcept { return definition; }
    MarquenInterface* getOwner() const noexcept { return owner; }
    /** Null when the interface has no monitor-controller unit. */
    MonitorControllerModel* getMonitorController() const noexcept { return monitorController.get(); }

    /** Index of the input channel in talkback mode, -1 when none; kept by the monitor controller. */
    int talkbackChannel = -1;

    /** One poll, run at every pass of the shared polling timer; public so that callers without a
        running message loop can drive it. The monitor controller's state is read at every poll,
        the meters only while something shows them. */
    void timerCallback();

    /** The meters are read from the interface only while a view of them counts itself in: a
        mixer window does while it is on the screen and not minimised. */
    void addMeterViewer() noexcept { ++meterViewers; }
    void removeMeterViewer() noexcept
    {
        jassert (meterViewers > 0);
        meterViewers = juce::jmax (0, meterViewers - 1);
    }
    bool areMetersPolled() const noexcept { return meterViewers > 0; }

private:
    friend class InputChannelModel;
    void setGlobalSolo (bool);
    void pollMixer();
    void pollLevels (short offset, unsigned int count, const std::function<void (int, double)>& store);
    void pollPeaks (short offset, unsigned int count, const std::function<void (int, bool)>& store);

    bool globalSolo = false;
    int meterViewers = 0;
    MarquenInterface* owner = nullptr;
    juce::Array<UacLib::UacMixerUnit*> mixerUnits;
    UacLib::UacFeatureUnit* inputFeatureUnit = nullptr;
    int numMixNodes = 0;
    juce::OwnedArray<InputChannelModel> inputChannels;
    juce::OwnedArray<MixerOutputChannelModel> outputChannels;
    juce::ListenerList<Listener> listeners;
    const ProductDefinition& definition;
    std::unique_ptr<MonitorControllerModel> monitorController;
    // Last, so that no pass reaches a model being taken apart.
    std::unique_ptr<UacLib::PollingTimer::Subscription> polling;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MixerModel)
    JUCE_DECLARE_NON_COPYABLE (MixerModel)
};

/** One mixer input (analogue, digital, DAW or talkback channel) with its node in every stereo mix. */
class InputChannelModel : public MixerModel::Listener
{
public:
    enum Mode
    {
        Mono = 0,
        StereoLeft = 1,
        StereoRight = 2,
        Talkback = 3
    };

    /** Scoped, since `Mode` names both a parameter and the mode type. */
    enum class Parameters
    {
        Name = 0,
        Cut = 1,
        Solo = 2,
        Polarity = 3,
        GainBoost = 4,
        MeterLevel = 5,
        PeakStatus = 6,
        Mode = 8
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) = 0;
        /** The name together with the mode it now belongs to. */
        virtual void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, int, const juce::var&) {}
    };

    InputChannelModel (MixerModel& mixer, int channel, const ZoTypes::ChannelDefinition& definition,
                       UacLib::UacFeatureUnit* featureUnit);
    ~InputChannelModel() override;

    void globalSoloStatusChanged() override;
    void clearPeaks() override {}

    void initMixerNodes (int count);
    /** Re-sends node k's two mixer controls. */
    void setMixNodes (int k);

    void setCut (bool);
    void setSolo (bool solo, bool exclusive);
    void setMode (int mode);
    juce::String getName() const;
    void setName (const juce::String&);
    void setPolarity (bool);
    void setInputGainBoost (bool);
    void setPeakStatus (MixerModel::PeakStatus);
    void clearAllPeaks() { mixer.clearAllPeaks(); }

    bool isPolarityAvailable() const;
    bool isGainBoostAvailable() const;

    int getChannel() const noexcept { return channel; }
    ZoTypes::ChannelType getType() const noexcept { return type; }
    int getIndex() const noexcept { return index; }
    bool isLinkable() const noexcept { return linkable; }
    bool getCut() const noexcept { return cut; }
    bool getSolo() const noexcept { return solo; }
    bool getPolarity() const noexcept { return polarity; }
    bool getGainBoost() const noexcept { return gainBoost; }
    bool isGlobalSoloActive() const noexcept { return globalSoloActive; }
    int getMode() const noexcept { return mode; }
    juce::String getCustomName() const { return customName; }
    double getMeterLevel() const noexcept { return meterLevel; }
    MixerModel::PeakStatus getPeakStatus() const noexcept { return peakStatus; }
    int getNumMixNodes() const noexcept { return mixNodes.size(); }
    MixerNode* getMixNode (int k) const noexcept { return mixNodes[k]; }

    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    friend class MixerModel;
    void notify (Parameters p, const juce::var& value);
    /** Whether bit `bit` of this channel's control word is set in the input feature unit's descriptor. */
    bool featureControlBit (int bit) const;

    int channel = 0;
    ZoTypes::ChannelType type;
    int index = 0;
    juce::String name, stereoName;
    bool linkable = false, hasGainBoost = false;
    bool cut = false, solo = false, polarity = false, gainBoost = false;
    bool globalSoloActive = false;
    juce::OwnedArray<MixerNode> mixNodes;
    double meterLevel = -128.0;
    MixerModel::PeakStatus peakStatus = MixerModel::NoPeak;
    UacLib::UacFeatureUnit* featureUnit = nullptr;
    int mode = Mono;
    juce::String customName;
    juce::ListenerList<Listener> listeners;
    MixerModel& mixer;

    JUCE_DECLARE_NON_COPYABLE (InputChannelModel)
};
