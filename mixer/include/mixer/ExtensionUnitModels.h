#pragma once

#include <JuceHeader.h>
#include <mixer/ProductDefinition.h>
#include <mixer/ZoTypes.h>
#include <uaclib/UsbAudioDevice.h>

namespace ExtensionUnitIds
{
constexpr uint8_t routingMatrix = 0x33;
constexpr uint8_t blendMixer = 0x38;
constexpr uint8_t inputControl = 0x3A;
constexpr uint8_t outputControl = 0x3B;

/** The maker's extension unit with this id: one of at least 6 bytes must carry extension
    code 0; a shorter one is matched by its id alone. Null when there is none. */
UacLib::UacExtensionUnit* find (const UacLib::UsbAudioDevice& device, uint8_t id);
} // namespace ExtensionUnitIds

/** What feeds one pair of the interface's outputs, through the routing-matrix unit. */
class RoutingModel
{
public:
    enum Mode
    {
        Mono = 0,
        Stereo = 1
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void routingChanged (RoutingModel*) = 0;
    };

    RoutingModel (UacLib::UacExtensionUnit* routingUnit, int leftOutput, int rightOutput,
                  const ProductRoutingDefinition& routingDefinition);

    /** One routing model per output pair of the unit, each sent its default routing at once. */
    static void createForUnit (UacLib::UacExtensionUnit* routingUnit, const ProductRoutingDefinition& routingDefinition,
                               juce::OwnedArray<RoutingModel>& models);

    /** Stereo: one source feeds both outputs. */
    void setSource (ZoTypes::RoutingSource source);
    /** Mono: each output has its own source. */
    void setSource (ZoTypes::RoutingSource left, ZoTypes::RoutingSource right);

    /** Adds the listener unless present, then tells every listener the current routing. */
    void addListener (Listener*);
    void removeListener (Listener* l) { listeners.remove (l); }

    juce::ListenerList<Listener> listeners;
    const UacLib::UacXUBase* routingUnitType = &UacLib::uacXUMarquenRoutingMatrix;
    UacLib::UacExtensionUnit* routingUnit = nullptr;
    int mode = Stereo;
    ZoTypes::RoutingSource leftSource, rightSource;
    int leftOutput = 0, rightOutput = 1;
    const ProductRoutingDefinition& routingDefinition;

private:
    void send (int output, int sourceIndex);
    void notifyAll();

    JUCE_DECLARE_NON_COPYABLE (RoutingModel)
};

/** Watches the blend unit's DAW blend and monitor pan every 100 ms; only traces them. */
class BlendMixerModel : private juce::Timer
{
public:
    BlendMixerModel (const ProductDefinition& definition, UacLib::UacExtensionUnit* blendUnit);
    ~BlendMixerModel() override;

    int getDawBlend() const noexcept { return dawBlend; }
    int getMonitorPan() const noexcept { return monitorPan; }

    void timerCallback() override;

private:
    int readValue (char controlSelector);

    const ProductDefinition& definition;
    const UacLib::UacXUBase* unitType = &UacLib::uacXUMarquenBlendMixer;
    UacLib::UacExtensionUnit* blendUnit = nullptr;
    int dawBlend = 0;
    int monitorPan = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BlendMixerModel)
    JUCE_DECLARE_NON_COPYABLE (BlendMixerModel)
};

class InputControlModel
{
public:
    explicit InputControlModel (UacLib::UacExtensionUnit* unit);
    virtual ~InputControlModel() = default;

    int numChannels = 0;
    const UacLib::UacXUBase* unitType = &UacLib::uacXUMarquenInputControl;
    UacLib::UacExtensionUnit* unit = nullptr;
    juce::Array<int> values;
};

class OutputControlModel
{
public:
    explicit OutputControlModel (UacLib::UacExtensionUnit* unit);
    virtual ~OutputControlModel() = default;

    int numChannels = 0;
    const UacLib::UacXUBase* unitType = &UacLib::uacXUMarquenOutputControl;
    UacLib::UacExtensionUnit* unit = nullptr;
    juce::Array<int> values;
};
