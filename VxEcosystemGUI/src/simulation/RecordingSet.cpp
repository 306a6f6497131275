/*
 * Builds the recording scene, a cabinet seen from its front or back with one or two microphones
 * and two browse buttons, and keeps it in step with the parameters and the current cabinet. A
 * parameter change runs updateView(), which picks the shown side from the active microphone's
 * position, passes it to the children and ends in update(). A cabinet change enters at update()
 * directly. There zone_, shared with the shadow and the placements, is computed anew, and the
 * cabinet picture is then moved to match it.
 */
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxEcosystemGUI/CabinetPositioner.h>

#include "../IntParameterLookup.h"

namespace ecosystemgui::simulation
{
using detail::valueOf;

RecordingSet::RecordingSet (const model::ParameterSet& controls, const model::ParameterSet& microphones,
                            juce::StringRef resourceFolder, CabinetHandler& handler)
    : gui::ParameterSetComponent (resourceFolder, controls), miking_ (microphones), handler_ (handler)
{
    shadow.update();
    zone_.subject.registerObserver (&shadow);

    activeMic_ = detail::findIntParameter (controls, "active-mic");
    speakerMode_ = detail::findIntParameter (controls, "speaker_mode");
    const auto refreshView = [this] (const auto&) { updateView(); };
    speakerChangedCallback_.setFunction ([this] (const CabinetHandler::CabinetChangedEvent& event) { update (event.handler); });
    handler_.getCabinetChangedSubject().registerObserver (&speakerChangedCallback_);
    micAPositionChangedCallback_.setFunction (refreshView);
    if (auto* position = detail::findIntParameter (microphones, "mic-1/position"))
        position->registerObserver (&micAPositionChangedCallback_);
    micBPositionChangedCallback_.setFunction (refreshView);
    viewPointChangedCallback_.setFunction (refreshView);
    if (activeMic_ != nullptr)
        activeMic_->registerObserver (&viewPointChangedCallback_);
    previewModeChangedCallback_.setFunction (refreshView);
    if (speakerMode_ != nullptr)
        speakerMode_->registerObserver (&previewModeChangedCallback_);

    cabinet_ = &addChild<CabinetComponent> (resourceFolder, handler_, zone_.origin.x, zone_.origin.y, nullptr);
    addAndMakeVisible (shadow);

    const auto hasMicB = microphones.hasParameterSet ("mic-2");
    // Stands in where the unit has no "mic-1", so that micA_ is created in either case and
    // updateView() can use it without a null test. Being static, it outlives this constructor.
    static const model::ParameterSet noMicrophone;
    const auto micA = microphones.getParameterSetReference ("mic-1");
    micA_ = &addChild<MicPlacement> (0, micA != nullptr ? *micA : noMicrophone, resourceFolder, handler_, zone_);
    if (hasMicB)
    {
        micB_ = &addChild<MicPlacement> (1, *microphones.getParameterSetReference ("mic-2"), resourceFolder, handler_, zone_);
        if (auto* position = detail::findIntParameter (microphones, "mic-2/position"))
            position->registerObserver (&micBPositionChangedCallback_);
    }

    previousButton_ = &addChild<gui::Button> (getResource ("nav_left.png"));
    previousButton_->onClick = [this] { step (false); };
    nextButton_ = &addChild<gui::Button> (getResource ("nav_right.png"));
    nextButton_->onClick = [this] { step (true); };

    // Comes after the children are created, since updateView() uses cabinet_ and micA_ unchecked.
    updateView();
    setBoundsToChildrenBounds();
    // Clicks on the scene's own area pass through to what lies behind it, while the children still
    // receive theirs.
    setInterceptsMouseClicks (false, true);
    update (handler_);
}

RecordingSet::~RecordingSet()
{
    zone_.subject.unregisterObserver (&shadow);
}

int RecordingSet::activeMicrophone() const
{
    // A speaker mode other than 0 overrides the choice: with "active-mic" at 1 and a second
    // microphone present, mode 0 gives 1 and mode 2 gives 0.
    const auto active = valueOf (speakerMode_) != 0 ? 0 : valueOf (activeMic_);
    // A value naming a microphone the unit lacks means microphone A.
    return active == 1 && micB_ != nullptr ? 1 : 0;
}

void RecordingSet::updateView()
{
    const auto previewMode = valueOf (speakerMode_) != 0;
    const auto active = activeMicrophone();
    // The index counts from 0 but the parameter names from 1, so index 1 reads "mic-2/position".
    const auto position = valueOf (detail::findIntParameter (miking_, "mic-" + juce::String (active + 1) + "/position"));
    shownSide_ = position == 1 ? 0 : 1;

    cabinet_->setSide (shownSide_ == 0 ? CabinetPositioner::front : CabinetPositioner::back);
    cabinet_->updateCabinet();
    cabinet_->repaint();

    // The flag is cleared on both microphones first, because setAlwaysOnTop() acts on a change of
    // the flag: setting it again then raises the active one even if it had it before.
    micA_->setAlwaysOnTop (false);
    micA_->viewedSide = shownSide_;
    micA_->updatePositionInRoom();
    micA_->setActive (active == 0);

    if (micB_ != nullptr)
    {
        micB_->setAlwaysOnTop (false);
        micB_->setVisible (! previewMode);
        micB_->viewedSide = shownSide_;
        micB_->updatePositionInRoom();
        micB_->setActive (active == 1);
        micB_->setAlwaysOnTop (active == 1);
    }
    micA_->setAlwaysOnTop (active == 0);

    // Runs last, since update() reads the shownSide_ set above.
    update (handler_);
}

// Without a cabinet zone_ keeps its last values. Otherwise the microphone's x, h, is held against
// a threshold. On the front, h = 200 exceeds 175: the zone extends right from x 530 and nearWidth
// is the scaled referenceWidth - 200 - l. With h = 175 it does not, the origin moves to x 600 and
// nearWidth is the scaled 175 - l.
void RecordingSet::update (const CabinetHandler& handler)
{
    const auto* cabinet = handler.hasCurrentCabinet() ? handler.getCurrentCabinet() : nullptr;
    if (cabinet == nullptr)
    {
        repaint();
        return;
    }

    CabinetPositioner positioner (handler, *cabinet, shownSide_ == 0 ? CabinetPositioner::front : CabinetPositioner::back);
    const auto h = (int) positioner.getMicrophonePosition().x;
    const auto l = positioner.getLeftBorder();
    const auto t = shownSide_ == 0 ? 175 : 165;

    // Each field is followed by its own notify(), so the first two calls go out while later fields
    // still hold old values; the third goes out with all of them new.
    zone_.extendsRight = t < h ? 1 : 0;
    zone_.notify();
    zone_.origin = t < h ? juce::Point<int> (530, 560) : juce::Point<int> (600, 560);
    zone_.notify();
    zone_.nearWidth = positioner.scaled ((t >= h ? h : CabinetPositioner::referenceWidth - h) - l);
    zone_.notify();

    // The cabinet moves with the zone, its picture kept as it is.
    cabinet_->setAnchor (zone_.origin.x, 530);
    if (handler_.hasCurrentCabinet() && handler_.getCurrentCabinet() != nullptr)
    {
        const auto& shown = *handler_.getCurrentCabinet();
        CabinetPositioner own (handler_, shown, cabinet_->getSide());
        // Subtracting the scaled microphone x puts that point of the picture on the anchor's x,
        // whatever the cabinet's width.
        cabinet_->setTopLeftPosition (cabinet_->getAnchor().x - own.scaled ((int) own.getMicrophonePosition().x),
                                      cabinet_->getAnchor().y - own.scaled (shown.yOffset.get()));
        cabinet_->repaint();
    }
    repaint();
}

void RecordingSet::step (bool forward)
{
    if (! handler_.hasCurrentCabinet())
        return;
    // A null neighbour leaves the current cabinet as it is. The view is not refreshed here but
    // through speakerChangedCallback_.
    if (const auto* cabinet = forward ? handler_.getNextCabinet() : handler_.getPreviousCabinet())
        handler_.setCurrentCabinet (*cabinet);
}

void RecordingSet::resized()
{
    if (previousButton_ == nullptr || nextButton_ == nullptr)
        return;
    previousButton_->setTopLeftPosition (150, 380);
    // Placed by its right edge: a button 40 px wide starts at x 910.
    nextButton_->setTopLeftPosition (950 - nextButton_->getWidth(), 380);
}
} // namespace ecosystemgui::simulation
