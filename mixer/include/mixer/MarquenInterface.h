#pragma once

#include <memory>

#include <JuceHeader.h>
#include <mixer/ExtensionUnitModels.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/ProductDefinition.h>
#include <mixer/SystemModel.h>
#include <uaclib/UsbAudioDevice.h>

/** One connected, up-to-date interface: the product definition, the USB audio device and every
    model built for it. Also the command target of the interface-level menu commands (sample
    rate, clock source, standalone state, mixer mode, loopback). */
class MarquenInterface : public juce::ApplicationCommandTarget
{
public:
    /** Builds the models the device has units for and registers the commands with the
        application's command manager, when there is one. The device must outlive the object. */
    MarquenInterface (const ProductDefinition& definition, UacLib::UsbAudioDevice& device);
    ~MarquenInterface() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    MixerModel* getMixerModel() const noexcept { return mixer.get(); }
    MonitorControllerModel* getMonitorController() const noexcept;
    SystemModel* getSystemModel() const noexcept { return system.get(); }
    BlendMixerModel* getBlendMixerModel() const noexcept { return blendMixer.get(); }
    InputControlModel* getInputControlModel() const noexcept { return inputControl.get(); }
    OutputControlModel* getOutputControlModel() const noexcept { return outputControl.get(); }
    const ProductDefinition& getDefinition() const noexcept { return definition; }
    UacLib::UsbAudioDevice& getDevice() const noexcept { return device; }

private:
    /** The routing model of the output pair that carries the loopback; null when none. */
    RoutingModel* getLoopbackPair() const;
    bool isCurrentSampleRate (unsigned int rate) const;
    void setSampleRate (unsigned int rate);

    std::unique_ptr<MixerModel> mixer;
    std::unique_ptr<SystemModel> system;
    std::unique_ptr<BlendMixerModel> blendMixer;
    std::unique_ptr<InputControlModel> inputControl;
    std::unique_ptr<OutputControlModel> outputControl;
    const ProductDefinition& definition;
    UacLib::UsbAudioDevice& device;

    JUCE_DECLARE_NON_COPYABLE (MarquenInterface)
};
