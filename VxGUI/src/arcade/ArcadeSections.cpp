/*
 * Builds front panel sections out of child components, most of them bound to integer parameters. A
 * section is made either from a mockup, through SectionBuilder, or in code with fixed pixel
 * positions; MasterLevel and PowerAmplifier take the second way when their mockup name is empty.
 * All building is done during construction, and a parameter that is not found leaves out the
 * widgets that need it. After that the widgets are left to their parameters, while Harmonics
 * registers an observer itself to switch between two backgrounds.
 */
#include <VxGUI/arcade/ArcadeSections.h>

#include <VxGUI/FrontPanelSection.h>
#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/MultiStateKnob.h>

#include <VxCommon/Logger.h>

#include <functional>

namespace gui::arcade
{
namespace
{
using frontpanel::SectionBuilder;

// The channel is read once, while the section is being built; a later change of channel does not
// exchange the mockup of a section that already exists.
juce::String boostMockup (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
{
    // A set without a channel (which should not happen) is taken as the first channel.
    auto* channel = dynamic_cast<model::NumericalParameter<int>*> (parameterSet.getParameter ("channel").get());
    // The cast gives null for a parameter of another type as well as for a missing one, so both
    // end up here.
    if (channel == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error, "Boost (" + juce::String (resourceFolder)
                                                                   + "): no integer parameter \"channel\"; the first channel's mockup is used");
        return "boost_a.vxcd";
    }
    // Only 0 is the first channel; 1 and every other value take the second mockup.
    return channel->getValue() == 0 ? "boost_a.vxcd" : "boost_b.vxcd";
}

// The background is one of the children that the mockup creates, so the section can take its
// bounds only after buildMockup() has run.
void buildMockupSection (ParameterSetComponent& section, const juce::String& name, const juce::String& mockup)
{
    SectionBuilder builder (section, name, mockup);
    builder.buildMockup();
    builder.takeBoundsOfBackground();
}
} // namespace

//==============================================================================
Boost::Boost (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    // Called from the constructor's body, when the base class already holds the parameter set and
    // resource folder that the builder works with through the section.
    buildMockupSection (*this, "Boost", boostMockup (parameterSet, resourceFolder));
}

CompressorArcade::CompressorArcade (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    buildMockupSection (*this, "CompressorArcade", "compressor.vxcd");
}

// Common base of the sections that are nothing but a mockup; those derived from it differ only in
// the section name they pass on.
MockupSection::MockupSection (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder,
                              const juce::String& mockup, const juce::String& sectionName)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    buildMockupSection (*this, sectionName, mockup);
}

Contour::Contour (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : MockupSection (parameterSet, resourceFolder, mockup, "Contour")
{
}

DistancePanel::DistancePanel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : MockupSection (parameterSet, resourceFolder, mockup, "DistancePanel")
{
}

ToneSelector::ToneSelector (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : MockupSection (parameterSet, resourceFolder, mockup, "ToneSelector")
{
}

//==============================================================================
Harmonics::Harmonics (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "Harmonics", "harmonics.vxcd");
    // Kept in a member because updateVisibility() reads it on each change. It may stay null, and
    // then the backgrounds are left as the mockup made them.
    harmonics_ = builder.findIntParameter ("linked-data/destroy");
    builder.buildMockup();
    // Both backgrounds are needed for the switch; a missing one is reported once, here.
    builder.findChild ("background");
    builder.findChild ("background_destroy");
    // Sets the state for the present value, since the observer registered below is there for later
    // changes.
    updateVisibility();
    builder.takeBoundsOfBackground();

    if (harmonics_ != nullptr)
    {
        // The function is set before the observer is registered, so that no change can reach an
        // observer with nothing to call. The parameter is given the address of a member, which
        // therefore has to stay in place while it is registered.
        parameterValueChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { updateVisibility(); });
        harmonics_->registerObserver (&parameterValueChanged_);
    }
}

void Harmonics::updateVisibility()
{
    if (harmonics_ == nullptr)
        return;
    // Only the value 1 shows the "background_destroy" picture; 0 and any other value show the
    // normal one, so the two are never meant to be visible together.
    const bool destroy = harmonics_->getValue() == 1;
    // Looked up by name on each change, and skipped without a message if absent, as the
    // constructor has already reported it.
    if (auto* background = findChildByName ("background"))
        background->setVisible (! destroy);
    if (auto* background = findChildByName ("background_destroy"))
        background->setVisible (destroy);
}

//==============================================================================
Background::Background (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "arcade::Background");
    builder.addBackgroundPicture ("rack_level.png");

    if (auto* mute = builder.findIntParameter ("setup-mute"))
    {
        // Placed by the same vuX and vuY that MasterLevel uses for the moving parts, so that the
        // frame and the needle stay together. The comparison is less_equal against 0, which picks
        // a mute value of 0: the lit frame goes with sound that is not muted.
        auto& frameLamp = addChild<IntParameterThresholdedImage> (MasterLevel::vuX, MasterLevel::vuY, *mute, 0,
                                                                  getResource ("vu_frame_on.png"),
                                                                  ThresholdedImage::Comparison (std::less_equal<int>()));
        // JUCE does not paint what lies behind an opaque component, so this picture has to fill
        // its bounds without transparent pixels.
        frameLamp.setOpaque (true);
    }
}

VuMeterMovingParts::VuMeterMovingParts (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "arcade::VuMeterMovingParts");
    if (auto* volume = builder.findIntParameter ("arcade/monitors/output/volume"))
    {
        // The gauge's size becomes the size of this component, and the clip lamp below is placed
        // in the same coordinates.
        auto& needle = addChild<SoftenedIntParameterGauge> (*volume, getResource ("vu_247x176.png"));
        setSize (needle.getWidth(), needle.getHeight());
    }
    if (auto* clipping = builder.findIntParameter ("arcade/monitors/output/clipping"))
    {
        auto& clipLamp = addChild<IntParameterThresholdedImage> (*clipping, 1, getResource ("horizontal_red_led.png"));
        clipLamp.setCentrePosition (207, 97);
        // A clip that was lit before the meter existed is old news: the lamp waits for the
        // next change of the parameter.
        clipLamp.setVisible (false);
    }
}

//==============================================================================
MasterLevel::MasterLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    // An empty name selects the layout written in code; any other name is loaded as a mockup.
    if (mockup.isEmpty())
        buildInCode();
    else
        buildMockupSection (*this, "MasterLevel", mockup);
}

// The order of the addChild calls is the stacking order, from back to front: the rack picture, the
// meter's moving parts, then the mute button and the fader.
void MasterLevel::buildInCode()
{
    SectionBuilder builder (*this, "MasterLevel");
    // Being opaque, the section must be covered completely. The background does that, as the
    // section takes its bounds from it further down.
    setOpaque (true);

    auto& background = addChild<Background> (getParameterSet(), getResourceFolder());
    // Neither the picture nor its children take clicks, so they cannot get in the way of the
    // controls. The same holds for the moving parts, which lie over the rack.
    background.setInterceptsMouseClicks (false, false);

    auto& movingParts = addChild<VuMeterMovingParts> (getParameterSet(), getResourceFolder());
    movingParts.setInterceptsMouseClicks (false, false);
    // The offset is added to the position the component already has: from (0, 0) it moves to (vuX,
    // vuY), where Background has put its frame lamp.
    movingParts.setTopLeftPosition (movingParts.getX() + vuX, movingParts.getY() + vuY);

    setBounds (background.getBounds());

    if (auto* mute = builder.findIntParameter ("setup-mute"))
    {
        // Both lists are in the order of the parameter's states, off before on, and have to stay
        // in step. The button works the same "setup-mute" that the frame lamp in Background
        // watches.
        auto& button = addChild<IntParameterMultiStateKnob> (*mute, getResourceFolder(),
                                                             std::vector<juce::String> { "mute_off_up.png", "mute_on_up.png" },
                                                             std::vector<juce::String> { "mute_off_down.png", "mute_on_down.png" },
                                                             juce::String());
        button.setCentrePosition (232, 290);
    }
    if (auto* level = builder.findIntParameter ("setup-level"))
        addChild<IntParameterFader> (*level, getResource ("fader_66x307.png")).setTopLeftPosition (110, 236);
}

//==============================================================================
PowerAmplifier::PowerAmplifier (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    if (mockup.isEmpty())
    {
        buildInCode();
        return;
    }
    // Unlike buildMockupSection(), this takes the bounds from all the children and not from the
    // background alone.
    SectionBuilder (*this, "PowerAmplifier", mockup).buildMockup();
    setBoundsToChildrenBounds();
}

// Gives the top left corner that centres a tube picture vertically in the tube box, with its left
// edge on that of the box. A picture without a size, such as one that could not be loaded, gets
// (0, 0).
juce::Point<int> PowerAmplifier::tubePosition (int imageWidth, int imageHeight) noexcept
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};
    // The cast drops the half pixel: a picture 25 pixels lower than the box starts 12 below its
    // top, and one 25 pixels higher starts 12 above it.
    return { tubeBoxX, tubeBoxY + (int) ((tubeBoxHeight - imageHeight) / 2.0) };
}

void PowerAmplifier::buildInCode()
{
    SectionBuilder builder (*this, "PowerAmplifier");
    builder.addBackgroundPicture ("p_amp_background.png");

    auto* power = builder.findIntParameter ("power-amp");
    // Tubes and knob all depend on this parameter; without it the section is just its background.
    if (power == nullptr)
        return;

    // Each picture is placed by its own size, which it has from its image once constructed, so the
    // lit and unlit tubes may differ in height and still share a centre line.
    auto placeTubes = [] (IntParameterThresholdedImage& tubes) {
        tubes.setTopLeftPosition (tubePosition (tubes.getWidth(), tubes.getHeight()));
    };
    placeTubes (addChild<IntParameterThresholdedImage> (*power, 1, "common_flightcase/power-amp/tubes_6l6.png"));
    // The unlit tubes lie over the same spot and are chosen by less_equal against 0, the lit ones
    // by the threshold 1. Between whole numbers that leaves no gap.
    placeTubes (addChild<IntParameterThresholdedImage> (*power, 0, "common_flightcase/power-amp/tubes_6l6_off.png",
                                                        ThresholdedImage::Comparison (std::less_equal<int>())));

    // The knob turns the very parameter that the tubes watch, so moving it between 0 and 1
    // exchanges the tube pictures.
    auto& knob = addChild<GenericKnob> (*power, getResource ("large_knob_105x105.png"), juce::String(), 167);
    knob.setCentrePosition (450, 53);
}

//==============================================================================
InputMonitor::InputMonitor (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "InputMonitor");
    builder.addBackgroundPicture ("rack_input.png");

    if (auto* volume = builder.findIntParameter ("volume"))
        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            // Threshold and colour are paired by index, so the two tables must stay in step; their
            // order is also the order of the lamps from top to bottom.
            auto& lamp = addChild<IntParameterThresholdedImage> (*volume, thresholds[i],
                                                                 getResource ("vertical_" + juce::String (colours[i]) + "_led.png"));
            // The centres are 14 pixels apart: 65, 79, 93 and so on. The clip lamp below sits at
            // 51, one step above the first.
            lamp.setCentrePosition (37, 65 + 14 * (int) i);
            // Filled only if "volume" was found, so whoever reads the lamps has to allow for
            // entries that were never set here.
            levelLamps_[i] = &lamp;
        }
    if (auto* clipping = builder.findIntParameter ("clipping"))
    {
        clipLamp_ = &addChild<IntParameterThresholdedImage> (*clipping, 1, getResource ("vertical_red_led.png"));
        clipLamp_->setCentrePosition (37, 51);
    }
}

//==============================================================================
PresetLevel::PresetLevel (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    SectionBuilder builder (*this, "arcade::PresetLevel");
    builder.addBackgroundPicture ("rack_preset_level.png");
    if (auto* level = builder.findIntParameter ("arcade/output-level"))
        addChild<IntParameterFader> (*level, getResource ("fader_66x307.png")).setTopLeftPosition (63, 236);
}
} // namespace gui::arcade
