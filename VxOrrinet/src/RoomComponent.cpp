/*
 * Shows the picture of the current room with a grey copy in front of it, and the grey copy is what
 * is seen while the reverb value is zero. Observers drive it: a room change rebuilds the grey copy
 * from the photograph, and a reverb change fades or switches it. The fades run on the animator
 * shared by the whole desktop, so the component has to withdraw its own when it goes. The second
 * class draws nothing and turns a room value into the opacity of a recording set's shadow.
 */
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace remote
{
const std::array<const char*, 9>& RoomComponent::roomPictures()
{
    static const std::array<const char*, 9> names { "studio_a.jpg", "studio_b.jpg", "basement.jpg", "loft.jpg", "hall_1.jpg",
                                                    "hall_2.jpg",   "crypt.jpg",    "cathedral.jpg", "custom.jpg" };
    return names;
}

RoomComponent::RoomComponent (model::NumericalParameter<int>& room, model::NumericalParameter<int>& reverb)
    // The photograph registers with the room parameter before roomChanged_, so it has changed
    // by the time the grey copy is rebuilt from it.
    : roomImage_ (room, roomFolder, std::vector<juce::String> (roomPictures().begin(), roomPictures().end())),
      desaturatedImage_ (common::URIInfo {}),
      reverb_ (reverb),
      room_ (room),
      one_ ("one", "int", ""),
      reverbChanged_ (reverb, [this] (const model::ParameterValueChangedEvent&) { updateDesaturatedImageVisibility(); }),
      roomChanged_ (room, [this] (const model::ParameterValueChangedEvent&) { updateDesaturatedImage(); })
{
    auto& value = one_.getValueObject();
    value.setMin (1);
    value.setMax (1);
    value.set (1);

    roomImage_.setOpaque (true);
    addAndMakeVisible (roomImage_);
    addAndMakeVisible (desaturatedImage_);

    updateDesaturatedImageVisibility();
    updateDesaturatedImage();

    setBounds (getX(), getY(), roomImage_.getWidth(), roomImage_.getHeight());
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

// The fixed switch is a member that is built after the reference to it is taken; it is read
// only once the observers exist, which are built after it.
RoomComponent::RoomComponent (model::NumericalParameter<int>& room) : RoomComponent (room, one_) {}

RoomComponent::~RoomComponent()
{
    // A fade still running holds the grey picture; it must not outlive it.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // The false leaves the picture wherever the fade had got to instead of jumping it to its end
    // state.
    animator.cancelAnimation (&desaturatedImage_, false);
}

void RoomComponent::resized()
{
    roomImage_.setBounds (roomImage_.getX(), roomImage_.getY(), getWidth(), getHeight());
    desaturatedImage_.setBounds (desaturatedImage_.getX(), desaturatedImage_.getY(), getWidth(), getHeight());
}

void RoomComponent::updateDesaturatedImage()
{
    // juce::Image shares its pixels between copies, so greying without createCopy() would also
    // turn the photograph grey. Formats other than RGB and ARGB are passed on unchanged.
    auto copy = roomImage_.getImage().createCopy();
    if (copy.isValid() && (copy.isRGB() || copy.isARGB()))
        copy.desaturate();
    desaturatedImage_.setImage (copy, false);
}

void RoomComponent::updateDesaturatedImageVisibility()
{
    const bool reverbOn = reverb_.getValue() != 0;
    // Away from the desktop host there are no fades: exactly one of the two pictures is visible at
    // a time.
    if (common::RuntimeEnvironment::instance().getHostType() != common::RuntimeEnvironment::desktopHost)
    {
        desaturatedImage_.setVisible (! reverbOn);
        roomImage_.setVisible (reverbOn);
        return;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (reverbOn)
    {
        // The fade runs on a snapshot (the true argument), so the real picture can be hidden at
        // once below. Hiding it first would skip the fade, because this test looks at its
        // visibility.
        if (desaturatedImage_.isVisible())
            animator.animateComponent (&desaturatedImage_, desaturatedImage_.getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
        desaturatedImage_.setVisible (false);
        return;
    }

    // A grey picture that is already fully shown stays as it is; otherwise each further
    // notification would make it vanish and fade in again.
    if (desaturatedImage_.isVisible() && desaturatedImage_.getAlpha() == 1.0f)
        return;
    if (desaturatedImage_.getAlpha() != 0.0f)
        desaturatedImage_.setAlpha (0.0f);
    desaturatedImage_.setVisible (true);
    animator.animateComponent (&desaturatedImage_, desaturatedImage_.getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);
}

//==============================================================================
MicPlacementShadowColorSetter::MicPlacementShadowColorSetter (ecosystemgui::simulation::RecordingSet* recordingSet,
                                                              model::Parameter& room)
    : room_ (room),
      roomChangedEventObserver_ ([this] (const model::ParameterValueChangedEvent& event)
                                 {
                                     if (auto* changed = dynamic_cast<model::NumericalParameter<int>*> (&event.parameter))
                                         onRoomChanged (*changed);
                                 }),
      recordingSet_ (recordingSet)
{
    room_.registerObserver (&roomChangedEventObserver_);
    // Registering only reports later changes, so the current room is applied here once. A
    // parameter that does not hold an int is ignored.
    if (auto* numerical = dynamic_cast<model::NumericalParameter<int>*> (&room_))
        onRoomChanged (*numerical);
}

// Gives -1 for a room outside the table, which onRoomChanged() takes as "leave the shadow alone".
// Room 7 gives 0.4, while room 9 is past the nine entries and gives -1.
float MicPlacementShadowColorSetter::alphaForRoom (int room)
{
    static constexpr float alpha[] = { 0.15f, 0.3f, 0.3f, 0.3f, 0.3f, 0.2f, 0.2f, 0.4f, 0.3f };
    if (room < 0 || room >= (int) std::size (alpha))
        return -1.0f;
    return alpha[room];
}

void MicPlacementShadowColorSetter::onRoomChanged (const model::NumericalParameter<int>& room)
{
    const auto alpha = alphaForRoom (room.getValue());
    if (alpha < 0.0f || recordingSet_ == nullptr)
        return;
    recordingSet_->shadow.colour = juce::Colours::white.withAlpha (alpha);
    recordingSet_->shadow.update();
}
} // namespace remote
