#pragma once

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <array>

namespace ecosystemgui::simulation
{
class RecordingSet;
}

namespace remote
{
/** The photograph of the room the reverb is set to. While the reverb is off a grey copy of the
    same photograph lies over it; on a desktop host the grey copy fades in and out.

    Built on the room parameter alone, the component uses a fixed switch of its own that is
    never off, so the photograph always shows in colour. Room values the table has no entry
    for show no picture. The component changes no parameter and lets clicks through. */
class RoomComponent : public juce::Component
{
public:
    static constexpr const char* roomFolder = "rooms";
    static constexpr int fadeMilliseconds = 300;

    /** The pictures of the rooms, indexed by the room value. */
    static const std::array<const char*, 9>& roomPictures();

    RoomComponent (model::NumericalParameter<int>& room, model::NumericalParameter<int>& reverb);
    explicit RoomComponent (model::NumericalParameter<int>& room);
    ~RoomComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Shows or hides the grey copy for the reverb switch (faded on a desktop host). */
    void updateDesaturatedImageVisibility();
    /** Rebuilds the grey copy from the photograph now shown. */
    void updateDesaturatedImage();

    const gui::IntParameterImage& getRoomImage() const noexcept { return roomImage_; }
    const gui::BackgroundImage& getDesaturatedImage() const noexcept { return desaturatedImage_; }

private:
    gui::IntParameterImage roomImage_;
    gui::BackgroundImage desaturatedImage_;
    model::NumericalParameter<int>& reverb_;
    model::NumericalParameter<int>& room_;
    model::IntParameter one_;
    common::ObserverFunction<model::ParameterValueChangedEvent> reverbChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> roomChanged_;
};

/** Colours the shadow that the microphone stand casts in the recording set: white, more or
    less transparent depending on the room. A room value the table has no entry for leaves
    the shadow as it is. */
class MicPlacementShadowColorSetter
{
public:
    MicPlacementShadowColorSetter (ecosystemgui::simulation::RecordingSet* recordingSet, model::Parameter& room);

    /** The shadow's alpha for a room value, or a negative value outside the table. */
    static float alphaForRoom (int room);

private:
    void onRoomChanged (const model::NumericalParameter<int>& room);

    model::Parameter& room_;
    common::ObserverFunction<model::ParameterValueChangedEvent> roomChangedEventObserver_;
    ecosystemgui::simulation::RecordingSet* recordingSet_;
};
} // namespace remote
