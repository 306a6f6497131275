/*
 * Assembles the front-panel sections of simulated units from pictures, mockup descriptions and a
 * parameter set. The constructors do most of the work: a SectionBuilder finds parameters or fills
 * the component from a mockup, and many sections then take their size from the result. The tube
 * window shows the name of the current amplifier model and lets the user step through the models
 * or pick one from a menu. The power amplifier places that window where its mockup says and shows
 * its presence knob only for some models, following the same model parameter.
 */
#include <VxGUI/simulation/SimulationSections.h>

#include <VxGUI/FrontPanelSection.h>
#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

namespace gui
{
using frontpanel::SectionBuilder;

namespace
{
bool isDesktopHost()
{
    return common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost;
}
} // namespace

//==============================================================================
Equalizer::Equalizer (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "Equalizer", mockup);
    builder.buildMockup();
    // Comes after buildMockup, since the background that gives the size is part of the mockup.
    builder.takeSizeOfBackground();
}

MasterVolume::MasterVolume (const model::ParameterSet& parameterSet, juce::String resourceFolder, const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "MasterVolume", mockup);
    builder.buildMockup();
    builder.takeSizeOfBackground();
}

PresetLevel::PresetLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "PresetLevel", "preset_level.vxcd");
    builder.buildMockup();
    builder.takeBoundsOfBackground();
}

//==============================================================================
LevelBarGraph::LevelBarGraph (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "LevelBarGraph");
    // A parameter that is not found simply leaves its lamps out. The clipping lamp has the top
    // place, at 0, and lights by a threshold of 1.
    if (auto* clipping = builder.findIntParameter ("clipping"))
        clipLamp_ = &addChild<IntParameterThresholdedImage> (0, 0, *clipping, 1, getResource ("horizontal_red_led.png"));
    // Lamps, thresholds and colours share one index, so the three tables have to stay in step.
    // Lamp 0 sits one spacing below the clipping lamp, lamp 1 two spacings, and so on.
    if (auto* volume = builder.findIntParameter ("volume"))
        for (size_t i = 0; i < thresholds.size(); ++i)
            levelLamps_[i] = &addChild<IntParameterThresholdedImage> (0, lampSpacing * (int) (i + 1), *volume, thresholds[i],
                                                                      getResource ("horizontal_" + juce::String (colours[i]) + "_led.png"));
    // Last, because the size is derived from the lamps added above.
    setBoundsToChildrenBounds();
}

MonoInputMonitor::MonoInputMonitor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder (*this, "MonoInputMonitor").addBackgroundPicture ("mono_input_monitor.png");
    barGraph_ = &addChild<LevelBarGraph> (22, 45, parameterSet, getResourceFolder());
}

//==============================================================================
TubeWindow::TubeWindow (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet),
      swipeGestureRecognizer_ (this, [this] (const juce::MouseEvent& e) { swiped (e); }),
      tapGestureRecognizer_ (this, [this] (const juce::MouseEvent&) { selectPowerAmp(); })
{
    SectionBuilder builder (*this, "TubeWindow");
    // Without a "model" parameter the window stays empty and isOn is false, so wheel, swipe and
    // tap do nothing.
    amplifier_ = builder.findIntParameter ("model");
    onOff_ = builder.findIntParameter ("on-off");
    if (amplifier_ != nullptr)
    {
        // The function is set before registering, so the observer is ready for its first event.
        onAmplifierChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { showAmplifierName(); });
        amplifier_->registerObserver (&onAmplifierChanged_);
    }

    label_ = &addChild<juce::Label>();
    label_->setJustificationType (juce::Justification::centred);
    label_->setFont (juce::Font (24.0f, juce::Font::plain));
    // The label covers the whole window, so without this it would take the mouse events meant for
    // the wheel and the gestures.
    label_->setInterceptsMouseClicks (false, false);
    // The observer reports changes only, so the first name has to be shown by hand.
    showAmplifierName();

    // On a desktop host the wheel does the stepping; the tap that opens the menu keeps working.
    if (isDesktopHost())
        swipeGestureRecognizer_.setEnabled (false);
}

juce::String TubeWindow::getAmplifierName (int n) const
{
    return common::UserMessageAccessor ("Common/PowerAmpNames") (juce::String (n));
}

void TubeWindow::showAmplifierName()
{
    if (amplifier_ != nullptr)
        label_->setText (getAmplifierName (amplifier_->getValue()), juce::dontSendNotification);
}

// True only if amplifier_ is set, which is why callers dereference it after this test without
// checking again.
bool TubeWindow::isOn() const
{
    // Without an on-off switch the amplifier counts as on.
    return amplifier_ != nullptr && (onOff_ == nullptr || onOff_->getValue() != 0);
}

void TubeWindow::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A wheel turned up and a swipe of positive distance pass the same flag, so both step the
    // model in the same direction.
    if (isOn())
        frontpanel::stepParameter (*amplifier_, ! (wheel.deltaY > 0));
}

void TubeWindow::swiped (const juce::MouseEvent& e)
{
    if (isOn())
        frontpanel::stepParameter (*amplifier_, ! (frontpanel::swipeDistance (e) > 0));
}

// Offers the listed models in a menu and returns before the user has chosen; the choice arrives in
// the callback.
void TubeWindow::selectPowerAmp()
{
    if (! isOn())
        return;

    // Item k + 1 is the k-th model listed.
    juce::PopupMenu menu;
    // The callback keeps a copy of this list, so an item still means the model that was shown even
    // if the parameter's range changes meanwhile. With models 0, 2 and 5, item 2 sets the value 2.
    const auto models = listedValues (amplifier_->getMin(), amplifier_->getMax(), "TubeWindow: the model list");
    for (size_t k = 0; k < models.size(); ++k)
        menu.addItem ((int) k + 1, getAmplifierName (models[k]), true, false);

    // The unit may go (and this window with it) while the menu is open.
    juce::Component::SafePointer<TubeWindow> self (this);
    DialogHelper::showMenu (
        menu, getScreenBounds(),
        [self, models] (int item) {
            // The window is tested first, as nothing of it may be touched once it has gone. The
            // range check keeps the index valid for any other result, such as 0.
            if (self != nullptr && self->amplifier_ != nullptr && item >= 1 && item <= (int) models.size())
                self->amplifier_->setValue (models[(size_t) item - 1]);
        },
        {}, this);
}

void TubeWindow::resized()
{
    label_->setBounds (getLocalBounds());
}

//==============================================================================
namespace simulation
{
Compressor::Compressor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder (*this, "simulation::Compressor", "compressor.vxcd").buildMockup();
    // Has to follow the mockup, whose components determine the bounds.
    setBoundsToChildrenBounds();
}

Exciter::Exciter (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder (*this, "simulation::Exciter", "exciter.vxcd").buildMockup();
    setBoundsToChildrenBounds();
}

PowerAmplifier::PowerAmplifier (const model::ParameterSet& parameterSet, const juce::String& resourceFolder,
                                const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "simulation::PowerAmplifier", mockup);
    model_ = builder.findIntParameter ("model");
    builder.buildMockup();
    builder.takeSizeOfBackground();

    // The mockup only reserves the place: the tube window takes the bounds of this child, and a
    // mockup without it gets no tube window. Both read the same parameter set, so they follow the
    // same model.
    if (auto* placeholder = builder.findChild ("tube-window"))
        tubeWindow_ = &addChild<TubeWindow> (placeholder->getBounds(), parameterSet, getResourceFolder());

    auto* presence = builder.findChildAs<GenericKnob> ("buttons/presence");
    // The rest links the knob to the model, so it needs both.
    if (presence == nullptr || model_ == nullptr)
        return;
    // The observer function may run after the knob has been deleted; the safe pointer then reads
    // as null.
    juce::Component::SafePointer<GenericKnob> knob (presence);
    auto showPresence = [this, knob] {
        // Model 3 hides the knob and model 4 shows it.
        if (knob != nullptr)
            knob->setVisible (model_->getValue() > 3);
    };
    presenceFollowsModel_.setFunction ([showPresence] (const model::ParameterValueChangedEvent&) { showPresence(); });
    model_->registerObserver (&presenceFollowsModel_);
    // Sets the starting state, as the observer runs only when the model changes.
    showPresence();
}
} // namespace simulation
} // namespace gui
