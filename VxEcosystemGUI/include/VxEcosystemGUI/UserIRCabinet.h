#pragma once

#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxGUI/CompositeComponent.h>

#include <VxModel/ParameterSet.h>

#include <VxCommon/Observer.h>

namespace gui
{
class WaveFormComponent;
}

namespace ecosystemgui
{
/** The large panel of the user-IR play mode (650 by 500): the IR's name, its waveform and its
    length, arrows and the mouse wheel to step through the IRs and, when asked for, the unit's
    cabinet-slice picture behind. The samples are asked for at each change of IR and drawn
    when they arrive. */
class UserIRCabinet : public gui::CompositeComponent
{
public:
    static constexpr const char* resourceFolder = "user-ir/cabinets";

    UserIRCabinet (const model::ParameterSet& parameterSet, UserIRHandler& handler, bool showSlicePicture);
    ~UserIRCabinet() override;

    /** Shows the current IR's name, empties the length and asks for the samples. */
    void updateIR();

    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The length shown for a number of samples at 48 kHz, in whole steps of 896 samples
        (20 ms each); 0 shows nothing. */
    static int lengthInMilliseconds (size_t sampleCount);

    gui::WaveFormComponent& getWaveform() const noexcept { return *waveform_; }
    juce::Label& getNameLabel() const noexcept { return *nameLabel_; }
    juce::Label& getLengthLabel() const noexcept { return *lengthLabel_; }

private:
    void showWaveform (const UserIRHandler::IRWaveformReceivedEvent& event);

    const model::ParameterSet& parameterSet_;
    UserIRHandler& handler_;
    gui::WaveFormComponent* waveform_ = nullptr;
    juce::Label* nameLabel_ = nullptr;
    juce::Label* lengthLabel_ = nullptr;
    common::ObserverFunction<UserIRHandler::UserIRChangedEvent> irChanged_;
    common::ObserverFunction<UserIRHandler::IRWaveformReceivedEvent> irWaveformReceived_;
};
} // namespace ecosystemgui
