/*
 * Builds the room view of one channel and the flight case that carries its microphone strips. The
 * room component resolves its parameters and handlers while it is constructed, and a missing one
 * throws std::invalid_argument. From then on the hp-type parameter decides, through an observer,
 * whether the recording set or the user-IR cabinet is visible. The flight case creates strips on
 * request and owns the volume and pan linkers handed to it.
 */
#include <OrrinetShell/Linkers.h>
#include <OrrinetShell/OrvelRoomComponent.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/UserIRHandler.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <stdexcept>

namespace vx
{
namespace
{
using IntParameter = model::NumericalParameter<int>;

// A missing parameter and one of another type end the same way, since dynamic_cast yields null for
// both. The reference returned does not keep the parameter alive; the set has to do that.
IntParameter& intAt (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    if (auto* parameter = dynamic_cast<IntParameter*> (set.getParameter (path).get()))
        return *parameter;
    throw std::invalid_argument (juce::String (view + juce::String (" needs the int parameter \"") + path + "\"").toStdString());
}

const model::ParameterSet& setAt (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    if (auto found = set.getParameterSetReference (path))
        return *found;
    throw std::invalid_argument (juce::String (view + juce::String (" needs the set \"") + path + "\"").toStdString());
}

// Turns a handler pointer into a reference or throws, naming the channel, so the code after it
// needs no null checks.
template <class Handler>
Handler& required (Handler* handler, const char* what, int channel)
{
    if (handler == nullptr)
        throw std::invalid_argument ("the session has no " + std::string (what) + " for channel " + std::to_string (channel));
    return *handler;
}
} // namespace

OrvelRoomComponent::OrvelRoomComponent (remote::DravonSession& session, const model::ParameterSet& channelSimulationSet)
    : gui::ParameterSetComponent ("", channelSimulationSet), session_ (session)
{
    static constexpr const char* view = "OrvelRoomComponent";
    setOpaque (true);

    const auto& set = getParameterSet();
    const auto channel = intAt (set, "channel", view).getValue();
    auto& handler = required (session_.getCabinetHandler (channel), "cabinet handler", channel);
    auto& userIRs = required (session_.getUserIRHandler (channel, 0), "user-IR handler", channel);
    auto& hpType = intAt (set, "miking/linked-data/mic-1/hp-type", view);

    room_ = &addChild<remote::RoomComponent> (intAt (set, "reverb/linked-data/room", view), intAt (set, "reverb/linked-data/panel-switch", view));

    const auto& miking = setAt (set, "miking/linked-data", view);
    recordingSet_ = &addChild<ecosystemgui::simulation::RecordingSet> (set, miking, getResource ("simulation-mic-placement"), handler);
    // The room parameter can be dereferenced unchecked, because intAt has already found it under
    // the same path for the room component.
    shadowColorSetter_ = std::make_unique<remote::MicPlacementShadowColorSetter> (recordingSet_, *set.getParameter ("reverb/linked-data/room"));

    mikingModeChanged_.setFunction ([this] (const model::ParameterValueChangedEvent& event)
                                    {
                                        if (auto* type = dynamic_cast<IntParameter*> (&event.parameter))
                                            showViewFor (type->getValue());
                                    });
    hpType.registerObserver (&mikingModeChanged_);

    userIRCabinet_ = &addChild<ecosystemgui::UserIRCabinet> (set, userIRs, false);
    // Sets the initial state without waiting for a change of the parameter. It has to follow the
    // creation of both children, as showViewFor dereferences them.
    showViewFor (hpType.getValue());
}

OrvelRoomComponent::~OrvelRoomComponent() = default;

// Keeps exactly one of the two views visible: 0 shows the recording set and any other value the
// user-IR cabinet.
void OrvelRoomComponent::showViewFor (int impulseResponseType)
{
    recordingSet_->setVisible (impulseResponseType == 0);
    userIRCabinet_->setVisible (impulseResponseType != 0);
}

void OrvelRoomComponent::resized()
{
    const int width = getWidth(), height = getHeight();

    // A picture not loaded yet keeps its place; only the offsets apply.
    auto roomBounds = room_->getBounds();
    // Centres the room picture and stands it on the bottom edge before the fixed offsets are
    // applied. In a 1000 by 600 view, an 800 by 500 picture first gets (100, 100) and ends at
    // (-40, 130).
    if (! roomBounds.isEmpty())
        roomBounds.setPosition ((int) ((width - roomBounds.getWidth()) * 0.5), height - roomBounds.getHeight());
    room_->setTopLeftPosition (roomBounds.getX() - 140, roomBounds.getY() + 30);

    const auto set = recordingSet_->getBounds();
    recordingSet_->setTopLeftPosition (width / 2 - 550, set.isEmpty() ? set.getY() : height - set.getHeight());

    userIRCabinet_->setCentrePosition (width / 2, height / 2);
}

//==============================================================================
HorizontalFlightCase::HorizontalFlightCase (const model::ParameterSet& unitSet, remote::DravonSession& session)
    : gui::ParameterSetComponent ("", unitSet), session_ (session)
{
}

// Destroys the linkers while the base class and the child components still exist; pan goes first,
// then volume.
HorizontalFlightCase::~HorizontalFlightCase()
{
    panLinker_.reset();
    volumeLinker_.reset();
}

// Adds a strip for the first microphone of the channel whose name starts the parameter paths.
// Every lookup comes before addChild, so a missing parameter throws without leaving a half-built
// strip behind. The pointer refers to a child of this component, so the caller must not delete it.
ecosystemgui::MicStrip* HorizontalFlightCase::createMicStrip (const juce::String& channelName, ecosystemgui::CabinetHandler& handler)
{
    static constexpr const char* view = "HorizontalFlightCase";
    const auto& set = getParameterSet();
    const auto& miking = setAt (set, channelName + "/data/simulation/miking", view);
    const auto& mic1 = setAt (miking, "linked-data/mic-1", view);
    auto& switchedOff = intAt (mic1, "switched-off", view);
    auto& activeMic = intAt (set, channelName + "/data/simulation/active-mic", view);
    return &addChild<ecosystemgui::MicStrip> (mic1, miking, getResource ("simulation-flightcase/mic-strip"), handler, activeMic, switchedOff,
                                              "mic-strip_orvel.vxcd");
}

// Takes ownership and destroys the linker held before; passing null just removes it.
void HorizontalFlightCase::setVolumeLinker (std::unique_ptr<VolumeLinker> linker)
{
    volumeLinker_ = std::move (linker);
}

void HorizontalFlightCase::setPanLinker (std::unique_ptr<PanLinker> linker)
{
    panLinker_ = std::move (linker);
}
} // namespace vx
