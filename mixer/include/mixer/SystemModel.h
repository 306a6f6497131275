/*
 * Holds the cached clock, sample rate and optical port state of one audio device, together with
 * the routing models of its outputs. Changes enter through the setters, through callbacks from the
 * clock selector and clock sources, and through a polled check of the host rate. The inline
 * getters answer from the cached fields alone, so reading them causes no device traffic. Listeners
 * are told which parameter changed and can read the new value back through those getters.
 */
#pragma once

#include <JuceHeader.h>
#include <mixer/ExtensionUnitModels.h>
#include <mixer/ProductDefinition.h>
#include <uaclib/UsbAudioDevice.h>

class MarquenInterface;

/** Interface-wide settings: clock source with fallback to the internal clock, lock status of the
    optical clocks, optical port formats and the routing of the output pairs. */
class SystemModel : public UacLib::UacClockSelector::Listener,
                    public UacLib::UacClockSource::Listener
{
public:
    enum Parameter
    {
        Input1ClockStatus = 0,
        Input2ClockStatus = 1,
        OpticalInputMode = 2,
        OpticalOutputMode = 3,
        Unused4 = 4,
        PreferredClockSource = 5,
        SampleRate = 6
    };

    enum OpticalMode
    {
        Adat = 0,
        Spdif = 1
    };

    // The underlying type is int, so these ids convert implicitly to the int that
    // setPreferredClockSource takes and that the clock fields store.
    enum ClockIds : int
    {
        internalClock = 0x29,
        optical1Spdif = 0x2A,
        optical1Adat = 0x2B,
        optical1 = 0x2C,
        optical2 = 0x2D
    };

    // Both overloads have empty bodies, so a listener overrides just the one it needs. Overriding
    // one hides the other by name in the derived class. The list keeps plain pointers: a listener
    // must be removed before it is destroyed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (SystemModel::Parameter) {}
        virtual void parameterChanged (SystemModel::Parameter, int) {}
    };

    SystemModel (MarquenInterface* owner, UacLib::UsbAudioDevice* device, const ProductDefinition& definition);
    ~SystemModel() override;

    void setOpticalInputMode (int port, int mode);
    void setOpticalOutputMode (int port, int mode);
    void setPreferredClockSource (int clockId);

    void clockSourceChanged (UacLib::UacClockSelector*) override;
    void sampleRateChanged (UacLib::UacClockSource*) override;
    void validityChanged (UacLib::UacClockSource*) override;
    /** The host-rate check, run every 100 ms on the passes of the shared polling timer (at every
        pass while they come slower); public so that callers without a running message loop can
        drive it. */
    void timerCallback();
    static constexpr int hostRateCheckMs = 100;

    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

    /** r rounded to the nearest multiple of 100, 50 rounding up. */
    static int roundRate (int r);

    // juce::Array returns a default value for an index out of range, so input 2 of the initial two
    // entries gives 0, not the starting status 2. The optical mode getters behave alike, where 0
    // reads as Adat.
    int getClockStatus (int input) const { return clockStatus[input]; }
    int getHostSampleRate() const noexcept { return hostSampleRate; }
    int getOpticalInputMode (int port) const { return opticalInputModes[port]; }
    int getOpticalOutputMode (int port) const { return opticalOutputModes[port]; }
    int getCurrentClockSource() const noexcept { return currentClockSource; }
    int getPreferredClockSource() const noexcept { return preferredClockSource; }
    int getNumOpticalInputs() const noexcept { return numOpticalInputs; }
    int getNumOpticalOutputs() const noexcept { return numOpticalOutputs; }
    bool getHasAdatClockSource() const noexcept { return hasAdatClockSource; }
    int getNumRoutingModels() const noexcept { return routingModels.size(); }
    // Null when i is out of range. The model stays owned by this object, so callers must not
    // delete it or keep it longer.
    RoutingModel* getRoutingModel (int i) const noexcept { return routingModels[i]; }

private:
    void checkCurrentHostSampleRate();
    void checkClockStatus();
    void selectPreferredClockSource();
    int readSelectedSource() const;
    UacLib::UacClockSource* findClockSource (int id) const;
    // False for a device with no input modes; the initial { 1, 1 } gives true, since Spdif is 1.
    bool isOptical1Spdif() const { return ! opticalInputModes.isEmpty() && opticalInputModes[0] == Spdif; }
    // The mode array comes in by reference beside its terminal and parameter, which lets one
    // routine serve either direction.
    void setOpticalMode (UacLib::UacTerminalBase* terminal, char control, juce::Array<int>& modes, Parameter parameter,
                         int port, int mode);
    void notify (Parameter p);
    void notify (Parameter p, int index);

    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<RoutingModel> routingModels;
    juce::Array<int> clockStatus { 2, 2 };
    int hostSampleRate = 44100;
    juce::Array<int> opticalOutputModes { 1, 1 };
    juce::Array<int> opticalInputModes { 1, 1 };
    // Kept apart from the preferred source because a fallback can make them differ; both start at
    // the internal clock.
    int currentClockSource = internalClock;
    int preferredClockSource = internalClock;
    // Plain pointers, null until assigned, that do not keep what they point to alive.
    UacLib::UsbAudioDevice* device = nullptr;
    MarquenInterface* owner = nullptr;
    UacLib::UacClockSelector* clockSelector = nullptr;
    UacLib::UacTerminalBase* opticalInputTerminal = nullptr;
    UacLib::UacTerminalBase* opticalOutputTerminal = nullptr;
    int numOpticalInputs = 0;
    int numOpticalOutputs = 0;
    bool hasAdatClockSource = false;
    int msSinceHostRateCheck = 0;
    // Last, so that no pass reaches a model being taken apart.
    std::unique_ptr<UacLib::PollingTimer::Subscription> polling;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SystemModel)
    JUCE_DECLARE_NON_COPYABLE (SystemModel)
};
