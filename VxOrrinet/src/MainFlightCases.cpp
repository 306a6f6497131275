/*
 * Builds the three flight-case views that show a unit's arcade, simulation and user
 * impulse-response modes. The constructors do all the layout: they put down the case picture
 * first, then work from top to bottom and, in the rack, from left to right, taking each position
 * from the edge of what was placed before. Parameter sets, parameters and handlers are looked up
 * by path or slot in the session's unit model; when one is missing, the lookup is logged, that
 * section is skipped and the running edge stays put, so later sections close up. A session without
 * a unit model is the exception and throws before anything is laid out. The simulation and user
 * impulse-response views share the helpers for effects, rack, input monitor and levels, which
 * differ only in the path prefix they are given.
 */
#include <VxOrrinet/MainFlightCases.h>

#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/PresetAndCabinetPanel.h>
#include <VxOrrinet/PresetAndIRPanel.h>

#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/UserIRStrip.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/Logger.h>

#include <stdexcept>

namespace remote
{
namespace
{
using IntParameter = model::NumericalParameter<int>;

void logMissing (const char* view, const juce::String& what)
{
    common::Logger::instance().log (common::Logger::Error,
                                    dravon::logPrefix (view, __LINE__) + what + "; that section is left out");
}

/** The unit model's set, which the views show; a session without its unit model cannot have
    a unit window, so asking for one is a caller's error. */
const model::ParameterSet& unitSetOf (DravonSession& session)
{
    // Both steps can yield null, the model and then its set, and both end in the same exception.
    // This runs in the constructors' initialiser lists, so a throw here means that no view comes
    // into being.
    auto* unitModel = session.getDravonModel();
    auto set = unitModel != nullptr ? unitModel->getParameterSet() : nullptr;
    if (set == nullptr)
        throw std::invalid_argument ("the session has no unit model to show");
    // The model keeps its set for as long as the session keeps the model.
    return *set;
}

// Returns null after logging, so callers only need to test the result and skip their section. The
// pointer owns nothing: the local handle is gone on return, and the set stays valid only while its
// parent set holds it.
const model::ParameterSet* findSet (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    auto found = set.getParameterSetReference (path);
    if (found == nullptr)
        logMissing (view, "no parameter set \"" + path + "\"");
    return found.get();
}

// A dynamic_cast of a null pointer gives null, so an absent parameter and one that is not an
// integer take the same path and produce the same message. As with findSet, the caller gets a
// pointer it does not own.
IntParameter* findInt (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    auto* found = dynamic_cast<IntParameter*> (set.getParameter (path).get());
    if (found == nullptr)
        logMissing (view, "no integer parameter \"" + path + "\"");
    return found;
}

/** The case picture behind everything; the view takes its size. */
void addFlightCase (gui::CompositeComponent& view)
{
    // The picture sits at 0, 0, so its right and bottom edges equal its width and height. It has
    // to be added before the other children to lie behind them.
    auto& picture = view.addChild<gui::BackgroundImage> (0, 0, flightcase::casePicture);
    view.setBounds (0, 0, picture.getRight(), picture.getBottom());
}

/** The sections that the simulation and user-IR views share under their upper panel: power
    amplifier, equaliser, reverb and rack, all on the sets under the mode's path. Returns the
    rack's bounds. */
juce::Rectangle<int> addEffectsAndRack (gui::CompositeComponent& view, const model::ParameterSet& set, const juce::String& mode,
                                        int panelBottom, bool withPowerAmplifier, const char* viewName)
{
    using flightcase::panelX;
    using flightcase::sectionGap;

    // Without a power amplifier the equaliser has a fixed place and panelBottom is not used at
    // all, so the panel's height then has no effect on the sections below.
    int equalizerY = flightcase::equalizerYWithoutPowerAmplifier;
    if (withPowerAmplifier)
    {
        // Set before the lookup so that, if the amplifier's set is missing, the equaliser moves up
        // into the amplifier's place.
        equalizerY = panelBottom + sectionGap;
        if (auto* ampSet = findSet (set, mode + "/power-amp", viewName))
        {
            auto& amplifier = view.addChild<gui::simulation::PowerAmplifier> (panelX, panelBottom + sectionGap, *ampSet,
                                                                             "common_flightcase/power-amp",
                                                                             "power_amplifier_simulation.vxcd");
            equalizerY = amplifier.getBottom() + sectionGap;
        }
    }

    // Acts as the lower edge of an imagined section above the equaliser. With an equalizerY of 300
    // and a gap of 10 it is 290, so if the equaliser is missing the reverb lands at 290 + 10 =
    // 300, exactly where the equaliser would have been. The rack below follows the same rule if
    // the reverb is missing too.
    int bottom = equalizerY - sectionGap;
    if (auto* eqSet = findSet (set, mode + "/eq", viewName))
        bottom = view.addChild<gui::Equalizer> (panelX, equalizerY, *eqSet, "common_flightcase/eq", "eq_simulation.vxcd").getBottom();
    if (auto* reverbSet = findSet (set, mode + "/reverb", viewName))
        bottom = view.addChild<gui::Reverb> (panelX, bottom + sectionGap, *reverbSet, "common_flightcase/reverb", "reverb.vxcd").getBottom();

    // The rack is added whatever was found above, because the callers place their strips and
    // levels by its bounds.
    return view.addChild<gui::BackgroundImage> (panelX, bottom + sectionGap, "common_flightcase/mixer_rack.png").getBounds();
}

/** The mono input monitor at its place in the rack; returns its right edge (the rack's inset
    when the set is missing, so the strips still start where they would). */
int addInputMonitor (gui::CompositeComponent& view, const model::ParameterSet& set, const juce::String& mode,
                     juce::Rectangle<int> rack, const char* viewName)
{
    const int x = rack.getX() + flightcase::inputMonitorInset;
    if (auto* inputSet = findSet (set, mode + "/monitors/input", viewName))
        return view.addChild<gui::MonoInputMonitor> (x, rack.getY(), *inputSet, "common_flightcase/input-monitor").getRight();
    return x;
}

/** The disabled picture over the second strip, then the preset level and the master volume to
    the right of that strip. */
void addDisabledStripAndLevels (gui::CompositeComponent& view, const model::ParameterSet& set, const juce::String& mode,
                                juce::Rectangle<int> secondStrip, int rackY, const char* viewName)
{
    // The speaker mode is read from the unit's whole set, not from under the mode's path. The
    // picture takes the strip's exact bounds and is added after it, so that it lies on top; with
    // an empty rectangle it has no area to cover.
    if (auto* speakerMode = findInt (set, "speaker_mode", viewName))
        view.addChild<gui::IntParameterThresholdedImage> (secondStrip, *speakerMode, flightcase::previewThreshold,
                                                          flightcase::disabledStripPicture);

    // Moves on only when a level is really added: without the preset level, the master volume
    // takes its place one levelGap from the strip.
    int right = secondStrip.getRight();
    if (auto* modeSet = findSet (set, mode, viewName))
        right = view.addChild<gui::PresetLevel> (right + flightcase::levelGap, rackY, *modeSet, "common_flightcase/preset-level")
                    .getRight();
    if (auto* outputSet = findSet (set, mode + "/monitors/output", viewName))
        view.addChild<gui::MasterVolume> (right + flightcase::levelGap, rackY, *outputSet, "common_flightcase/master-volume",
                                          "master.vxcd");
}
} // namespace

//==============================================================================
template <class Section, class... Args>
void ArcadeMainFlightCase::stack (Args&&... args)
{
    // Reads lastBottom_ for the position and then moves it to the new section's lower edge, so the
    // order of the calls is the order on screen. lastBottom_ must be set before the first call.
    auto& section = addChild<Section> (flightcase::panelX, lastBottom_ + flightcase::sectionGap, std::forward<Args> (args)...);
    lastBottom_ = section.getBottom();
}

// parameterSet_ is taken from the base class, which is initialised first with the unit's set. The
// rest of the constructor stacks the sections downwards through lastBottom_ and ends with a row
// laid out from left to right.
ArcadeMainFlightCase::ArcadeMainFlightCase (DravonSession& session)
    : gui::ParameterSetComponent ("", unitSetOf (session)), parameterSet_ (getParameterSet()), session_ (session)
{
    static constexpr const char* viewName = "ArcadeMainFlightCase";
    using flightcase::panelX;
    using flightcase::sectionGap;

    addFlightCase (*this);

    // Stays at the panel's top edge if the panel cannot be built, so the arcade sections move up
    // into its space. The miking parameter is looked up even without a handler, so both problems
    // reach the log.
    int panelBottom = flightcase::panelY;
    auto* handler = session_.getCabinetHandler (0);
    auto* miking = findInt (parameterSet_, "arcade/miking-on-off", viewName);
    if (handler == nullptr)
        logMissing (viewName, "no cabinet handler");
    else if (miking != nullptr)
        panelBottom = addChild<PresetAndCabinetPanel> (panelX, flightcase::panelY, session_, parameterSet_, *handler, *miking, false,
                                                       "cab-preset-panel")
                          .getBottom();

    // The first arcade section lies one gap further down than the others: the panel's lower
    // edge is drawn inside its own picture.
    lastBottom_ = panelBottom + sectionGap;
    // stack adds its own gap to the one already in lastBottom_. With a panel ending at 200 and a
    // gap of 10, lastBottom_ starts at 210 and the amplifier at 220; if that is 80 high, the tone
    // selector follows at 310. Without the arcade set, only the case and the upper panel are
    // shown.
    if (auto* arcade = findSet (parameterSet_, "arcade", viewName))
    {
        stack<gui::arcade::PowerAmplifier> (*arcade, "arcade-flightcase/power-amp", juce::String());
        stack<gui::arcade::ToneSelector> (*arcade, "arcade-flightcase/tone", "tone.vxcd");
        stack<gui::arcade::DistancePanel> (*arcade, "arcade-flightcase/distance", "distance.vxcd");
        stack<gui::arcade::Contour> (*arcade, "arcade-flightcase/contour", "contour.vxcd");

        // The row is placed by hand rather than with stack, since its parts share one y and
        // advance to the right instead of downwards.
        const int rowY = lastBottom_ + sectionGap;
        addChild<gui::BackgroundImage> (panelX, rowY, "arcade-flightcase/mixer_rack.png");
        // Serves as the running right edge from the start, so without an input monitor the preset
        // level begins one gap after this position.
        int right = flightcase::arcadeInputX;
        if (auto* input = findSet (*arcade, "monitors/input", viewName))
            right = addChild<gui::arcade::InputMonitor> (flightcase::arcadeInputX, rowY, *input, "arcade-flightcase/input").getRight();
        // The two levels are given the unit's whole set, unlike the input monitor, which gets its
        // own set from under the arcade one.
        right = addChild<gui::arcade::PresetLevel> (right + sectionGap, rowY, parameterSet_, "arcade-flightcase/preset-level").getRight();
        addChild<gui::arcade::MasterLevel> (right + sectionGap, rowY, parameterSet_, "arcade-flightcase/level", juce::String());
    }
}

ArcadeMainFlightCase::~ArcadeMainFlightCase() = default;

//==============================================================================
SimulationMainFlightCase::SimulationMainFlightCase (DravonSession& session, bool withPowerAmplifier)
    : gui::ParameterSetComponent ("", unitSetOf (session)), parameterSet_ (getParameterSet()), session_ (session)
{
    static constexpr const char* viewName = "SimulationMainFlightCase";

    addFlightCase (*this);

    // Keeps the panel's top edge if there is no handler or no miking parameter, so the sections
    // below move up. Here the parameter is looked up only once a handler exists.
    int panelBottom = flightcase::panelY;
    auto* handler = session_.getCabinetHandler (0);
    if (handler == nullptr)
        logMissing (viewName, "no cabinet handler");
    else if (auto* miking = findInt (parameterSet_, "simulation/miking/on-off", viewName))
        panelBottom = addChild<PresetAndCabinetPanel> (flightcase::panelX, flightcase::panelY, session_, parameterSet_, *handler, *miking,
                                                       true, "cab-preset-panel")
                          .getBottom();

    // Must come before the strips: the rack's bounds give their y and, through the input monitor,
    // the x at which the first one starts.
    const auto rack = addEffectsAndRack (*this, parameterSet_, "simulation", panelBottom, withPowerAmplifier, viewName);
    int right = addInputMonitor (*this, parameterSet_, "simulation", rack, viewName);

    // Without its handler or parameters a strip is left out and the next one takes its place;
    // the disabled picture belongs to the second microphone only, so without its strip it
    // covers nothing.
    juce::Rectangle<int> secondStrip;
    const char* const micPaths[] = { "simulation/miking/mic-1", "simulation/miking/mic-2" };
    for (int i = 0; i < 2; ++i)
    {
        // The tests run from left to right, so the mute lookup never uses a null set, and a
        // missing handler, already logged above, ends them early. They cover all that
        // createMicStrip demands, so its exception is not reached from this loop.
        auto* micSet = findSet (parameterSet_, micPaths[i], viewName);
        if (handler == nullptr || micSet == nullptr || findInt (*micSet, "mute", viewName) == nullptr
            || findInt (parameterSet_, "simulation/active-mic", viewName) == nullptr)
            continue;
        auto& strip = createMicStrip (*micSet, *handler);
        // createMicStrip does not choose a position; this moves the strip to the running edge and
        // keeps the width and height it came with.
        strip.setBounds (right, rack.getY(), strip.getWidth(), strip.getHeight());
        right = strip.getRight();
        // Tied to the microphone's index, not to the place on screen. If the first strip is
        // missing, the second stands directly after the input monitor and is still the one the
        // disabled picture covers.
        if (i == 1)
            secondStrip = strip.getBounds();
    }
    // A rectangle of no size at the running edge: it covers nothing, yet its right edge still
    // tells the levels where to start.
    if (secondStrip.isEmpty())
        secondStrip = { right, rack.getY(), 0, 0 };

    addDisabledStripAndLevels (*this, parameterSet_, "simulation", secondStrip, rack.getY(), viewName);
}

SimulationMainFlightCase::~SimulationMainFlightCase() = default;

// Adds a strip for one microphone to this view, which keeps it as a child. Both strips share the
// view's active-mic parameter, while mute comes from the microphone's own set. The parameters are
// passed on by reference, hence the check and the exception for null; the caller has to place the
// strip afterwards.
ecosystemgui::MicStrip& SimulationMainFlightCase::createMicStrip (const model::ParameterSet& micSet, ecosystemgui::CabinetHandler& handler)
{
    auto* activeMic = dynamic_cast<IntParameter*> (parameterSet_.getParameter ("simulation/active-mic").get());
    auto* mute = dynamic_cast<IntParameter*> (micSet.getParameter ("mute").get());
    if (activeMic == nullptr || mute == nullptr)
        throw std::invalid_argument ("a microphone strip needs \"simulation/active-mic\" and the microphone's \"mute\"");
    return addChild<ecosystemgui::MicStrip> (micSet, micSet, "simulation-flightcase/mic-strip", handler, *activeMic, *mute,
                                             "mic-strip.vxcd");
}

//==============================================================================
UserIRMainFlightCase::UserIRMainFlightCase (DravonSession& session, bool withPowerAmplifier)
    : gui::ParameterSetComponent ("", unitSetOf (session)), parameterSet_ (getParameterSet()), session_ (session)
{
    static constexpr const char* viewName = "UserIRMainFlightCase";

    addFlightCase (*this);

    // This panel needs neither a handler nor a miking parameter, so it is added without a lookup
    // and there is no fallback position.
    const int panelBottom = addChild<PresetAndIRPanel> (flightcase::panelX, flightcase::panelY, session_, parameterSet_, "cab-preset-panel")
                                .getBottom();
    const auto rack = addEffectsAndRack (*this, parameterSet_, "user-ir", panelBottom, withPowerAmplifier, viewName);
    int right = addInputMonitor (*this, parameterSet_, "user-ir", rack, viewName);

    // Only the first slot can preview a computer file, and only over a link that takes large
    // transfers.
    const auto* dravon = session_.getDravon();
    // No unit or no channel counts as a link without large transfers. The answer is worked out
    // once, while the view is built, and handed to the menu builder as a plain flag.
    const auto* channel = dravon != nullptr ? dravon->getChannel() : nullptr;
    const bool firstSlotListsComputer = channel != nullptr && channel->allowLargeTransfers();

    juce::Rectangle<int> secondStrip;
    const char* const stripSets[] = { "user-ir/user-ir/user-ir-1", "user-ir/user-ir/user-ir-2" };
    for (int slot = 0; slot < 2; ++slot)
    {
        // Slots count from 0 but the set names from 1, so slot 0 goes with user-ir-1. Both lookups
        // are made before either result is tested, so a slot that lacks both gets two messages.
        auto* handler = session_.getUserIRHandler (0, slot);
        auto* stripSet = findSet (parameterSet_, stripSets[slot], viewName);
        if (handler == nullptr)
            logMissing (viewName, "no user impulse-response handler for slot " + juce::String (slot));
        if (handler == nullptr || stripSet == nullptr)
            continue;
        // One builder is made per strip and moved into it, so it must not be used after the strip
        // is added. The flag can be true for slot 0 only; slot 1 gets false whatever the link
        // allows.
        auto builder = std::make_unique<DravonUserIRMenuBuilder> (dynamic_cast<DravonUserIRHandler*> (handler),
                                                                  slot == 0 && firstSlotListsComputer);
        auto& strip = addChild<ecosystemgui::UserIRStrip> (right, rack.getY(), *stripSet, "user-ir/mic-ir-track", *handler,
                                                           std::move (builder), "mic-strip-userir.vxcd");
        // Advances only when a strip was added, so a skipped first slot lets the second strip
        // start at the input monitor's edge.
        right = strip.getRight();
        if (slot == 1)
            secondStrip = strip.getBounds();
    }
    // As in the simulation view, an empty rectangle at the running edge keeps the levels next to
    // the last strip when the second one is missing.
    if (secondStrip.isEmpty())
        secondStrip = { right, rack.getY(), 0, 0 };

    addDisabledStripAndLevels (*this, parameterSet_, "user-ir", secondStrip, rack.getY(), viewName);
}

UserIRMainFlightCase::~UserIRMainFlightCase() = default;
} // namespace remote
