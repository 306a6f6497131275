#pragma once

#include <JuceHeader.h>
#include <mixer/MultiAudioDeviceManager.h>
#include <mixer/ProductDefinition.h>
#include <mixer/SystemModel.h>
#include <uaclib/UsbAudioDevice.h>

class MixerModel;

/** Mirrors the interface's monitor controller: cut, dim, mono, polarity, talkback, cue solo,
    trims, function keys and the hardware monitor mode. Setters send their request and then
    notify; what the unit's own buttons change is read back by the mixer's poll. Owns the
    external talkback path. Message thread only. */
class MonitorControllerModel : public SystemModel::Listener, public juce::Timer
{
public:
    enum Parameter
    {
        Cut = 0,
        Dim = 1,
        Mono = 2,
        MonoMode = 3,
        Polarity = 4,
        Talkback = 5,
        TalkbackInput = 6,
        ActiveMonitorOutput = 7,
        DeviceLevel = 8,
        HeadphoneVolume = 9,
        HeadphoneCut = 10,
        DimAttenuation = 11,
        CueSolo = 12,
        GlobalSolo = 13,
        AltMonitorTrim = 14,
        FunctionKey = 15
    };

    enum MonoModeValue
    {
        Centre = 0,
        Left = 1,
        Right = 2
    };

    /** -1 for none. */
    using FunctionKeyMode = int;

    /** Monitor-controller extension-unit selectors. */
    enum Selector : char
    {
        monoSelector = 0x00,
        monoModeSelector = 0x01,
        polaritySelector = 0x03,
        cutSelector = 0x04,
        dimSelector = 0x05,
        dimAttenuationSelector = 0x06,
        talkbackSelector = 0x07,
        talkbackSourceSelector = 0x08,
        activeMonitorOutputSelector = 0x0C,
        functionKeySelector = 0x10,
        deviceLevelSelector = 0x12,
        cueSoloSelector = 0x15,
        altMonitorTrimSelector = 0x17,
        storeStandaloneSelector = 0x18,
        hwMonitorModeSelector = 0x19
    };

    static constexpr uint8_t monitorUnitId = 0x36;
    static constexpr int talkbackRetryMs = 2000;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) {}
        virtual void parameterChanged (MonitorControllerModel::Parameter, int, const juce::var&) {}
    };

    /** The monitor-controller extension unit of the device: among those of at least 6 bytes
        with extension code 1, the last one; null when there is none. */
    static UacLib::UacExtensionUnit* findMonitorUnit (const UacLib::UsbAudioDevice& device);

    /** The unit with id 0x36, at least 6 bytes and extension code 1; null when there is none. */
    static UacLib::UacExtensionUnit* findMonitorControllerUnit (const UacLib::UsbAudioDevice& device);

    /** True when the device has the unit with id 0x36 and extension code 1. */
    static bool deviceHasMonitorController (const UacLib::UsbAudioDevice& device);

    MonitorControllerModel (MixerModel& mixer, UacLib::UsbAudioDevice& device, const ProductDefinition& definition);
    ~MonitorControllerModel() override;

    void setCut (bool);
    void setDim (bool);
    void setPolarity (bool);
    void setMono (bool);
    void setTalkback (bool);
    void setMonoMode (int mode);
    void setDimAttenuation (double dB);
    void setAltMonTrim (double dB);
    /** The int argument has no effect; `cut` is the state. */
    void setHeadphoneCut (int, bool cut);
    void setCueSolo (int cue, bool on, bool = false);
    void setFunctionKeyMode (unsigned int key, FunctionKeyMode mode);
    void setHwMonitorMode (bool on, bool quiet);
    void setTalkbackInput (int input);
    /** Stores the level, sends it on selector 0x12 and notifies `DeviceLevel`. */
    void setDeviceLevel (double dB);
    /** Stores the output, sends it on selector 0x0C and notifies `ActiveMonitorOutput`. */
    void setActiveMonitorOutput (int output);

    /** Opens the talkback path into output `channel`; false (and a retry in 2000 ms) when the
        interface's audio output device is not there yet. */
    bool startExternalTalkbackAudio (unsigned char channel);

    /** Reads back what the hardware can change; part of the mixer's poll. */
    void poll();

    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;

    /** The talkback retry; public so that callers without a running message loop can drive it. */
    void timerCallback() override;

    bool getCut() const noexcept { return cut; }
    bool getDim() const noexcept { return dim; }
    bool getMono() const noexcept { return mono; }
    bool getPolarity() const noexcept { return polarity; }
    bool getTalkback() const noexcept { return talkback; }
    int getMonoMode() const noexcept { return monoMode; }
    double getDeviceLevel() const noexcept { return deviceLevel; }
    double getDimAttenuation() const noexcept { return dimAttenuation; }
    double getAltMonitorTrim() const noexcept { return altMonitorTrim; }
    double getHeadphoneVolume() const noexcept { return headphoneVolume; }
    bool getHeadphoneCut() const noexcept { return headphoneCut; }
    int getActiveMonitorOutput() const noexcept { return activeMonitorOutput; }
    bool getCueSolo (int cue) const { return cueSolo[cue]; }
    int getNumCueMixes() const noexcept { return cueSolo.size(); }
    int getTalkbackInput() const noexcept { return talkbackInput; }
    bool getHwMonitorMode() const noexcept { return hwMonitorMode; }
    unsigned int getNumFunctionKeys() const noexcept { return numFunctionKeys; }
    FunctionKeyMode getFunctionKeyMode (unsigned int key) const { return functionKeyModes[(int) key]; }
    unsigned char getPendingTalkbackChannel() const noexcept { return pendingTalkbackChannel; }

    UacLib::UacExtensionUnit* getMonitorUnit() const noexcept { return monitorUnit; }
    UacLib::UacFeatureUnit* getHeadphoneUnit() const noexcept { return headphoneUnit; }
    const ProductDefinition& getDefinition() const noexcept { return definition; }
    utility::MultiAudioDeviceManager& getTalkbackPath() noexcept { return talkbackPath; }

    /** The capture device's saved settings (a "DEVICESETUP" element); empty when none. */
    const juce::XmlElement* getSavedCaptureSettings() const noexcept { return savedCaptureSettings.get(); }
    void setSavedCaptureSettings (std::unique_ptr<juce::XmlElement> settings) { savedCaptureSettings = std::move (settings); }

    /** Written by the sample-rate commands around a rate change. */
    int talkbackInputBeforeRateChange = -1;

private:
    void notify (Parameter p, const juce::var& value);
    void notify (Parameter p, int index, const juce::var& value);
    /** Stores, sends and notifies one of the one-byte switches; the result is not examined. */
    void setFlag (bool& field, char selector, Parameter parameter, bool value);
    unsigned int sendByte (char selector, bool value);
    unsigned int sendByte (char selector, unsigned char value);
    unsigned int sendWord (char selector, char channel, int value);
    void resetTalkbackIfOutOfRange();
    SystemModel* getSystemModel() const;

    MixerModel& mixer;
    const UacLib::UacXUBase* unitType = &UacLib::uacXUMarquenMonitorController;
    UacLib::UacExtensionUnit* monitorUnit = nullptr;
    const ProductDefinition& definition;
    UacLib::UacFeatureUnit* headphoneUnit = nullptr;
    bool cut = false, dim = false;
    double deviceLevel = 0.0;
    double dimAttenuation = -15.0;
    juce::Array<bool> cueSolo;
    bool polarity = false, mono = false, talkback = false;
    int activeMonitorOutput = 0;
    int talkbackInput = -1;
    double altMonitorTrim = 0.0;
    double headphoneVolume = 0.0;
    bool headphoneCut = false;
    bool hwMonitorMode = false;
    bool ignoreNextHwMonitorMode = false;
    unsigned char pendingTalkbackChannel = 0;
    juce::Array<FunctionKeyMode> functionKeyModes;
    int monoMode = Centre;
    juce::ListenerList<Listener> listeners;
    utility::MultiAudioDeviceManager talkbackPath;
    std::unique_ptr<juce::XmlElement> savedCaptureSettings;
    unsigned int numFunctionKeys = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MonitorControllerModel)
    JUCE_DECLARE_NON_COPYABLE (MonitorControllerModel)
};
