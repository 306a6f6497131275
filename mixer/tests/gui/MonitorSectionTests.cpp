/*
 * Tests the monitor section of the mixer window against a simulated device: its layout, show
 * buttons, commands and monitor keys, as well as the factory that builds it. The fixture creates
 * an interface over the simulated audio hardware, then a factory over that interface, and tests
 * take a section from the factory either alone with a fake content or inside a real console
 * window. Input goes in through injected mouse events, performed commands or direct model calls,
 * and is checked on the buttons, the content's visibility, the monitor model and the requests
 * logged by the simulated device. The parts hold plain pointers to one another, so they are built
 * in dependency order and torn down in reverse.
 */
#include "../LyrelSimFixture.h"
#include "ModernGuiFixture.h"

#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/MasterSectionComponent.h>
#include <mixer/windows/ModernWindowContent.h>
#include <mixer/windows/MonitorSectionComponent.h>
#include <mixer/windows/MonoChannelComponent.h>
#include <mixer/windows/StereoChannelComponent.h>
#include <mixer/windows/TalkbackChannelComponent.h>
#include <mixer/gui/SystemComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using I = SimulatedInterface;
using LF = ZoModernLookAndFeel;
using M = MonitorControllerModel;
using R = juce::Rectangle<int>;
using WC = WindowContent;

namespace
{
/** The Lyrel's definition with other input counts, for products the factory also serves. */
struct CountsDefinition : lyrelProductDefinition
{
    // Set these before the definition is passed to open, because the interface, factory and
    // section are built from it there.
    int analogue = 2, optical = 1;
    int getNumberOfAnalogueInputs() const override { return analogue; }
    int getNumberOfOpticalInputs() const override { return optical; }
};

/** Holds a window content's visibility for a section built without a mixer window. */
struct FakeContent : WindowContent
{
    // The same start as the real content shows in the window tests: analogue and DAW on, digital
    // off. A property missing from the map reads as false.
    std::map<GuiProperty, bool> shown { { analogueInputsVisible, true },
                                        { digitalInputsVisible, false },
                                        { dawInputsVisible, true } };
    // Logs each setVisibility call in order, including those that leave the map unchanged, so an
    // empty list proves that nothing was asked of the content.
    std::vector<std::pair<GuiProperty, bool>> calls;
    // Not owned. A listener has to remove itself before it is destroyed, or the next setVisibility
    // would call through a dangling pointer.
    juce::Array<WindowContentListener*> listeners;

    void initialise() override {}
    void serialiseSettings (juce::XmlElement*) override {}
    void restoreSerialisedSettings (juce::XmlElement) override {}
    int getMinimumWidth() const override { return 0; }
    int getMaximumWidth() const override { return 0; }
    int getFixedHeight() const override { return 0; }
    // Logs the call, stores the value and then notifies, so a listener that reads getVisibility in
    // its callback already sees the new state. Listeners are told even when the value is the same
    // as before.
    bool setVisibility (GuiProperty p, bool v) override
    {
        calls.emplace_back (p, v);
        // The channel info request is logged but not stored, so getVisibility keeps answering
        // false for it whatever was set.
        if (p != channelInfoVisible)
            shown[p] = v;
        // Iterates the live array, so a listener must not add or remove listeners from inside its
        // callback.
        for (auto* l : listeners)
            l->WindowContentVisibilityChanged();
        return true;
    }
    // The map's index operator inserts false for a property it has not seen, which is why this
    // method cannot be const.
    bool getVisibility (GuiProperty p) override { return shown[p]; }
    void addListener (WindowContentListener* l) override { listeners.addIfNotAlreadyThere (l); }
    void removeListener (WindowContentListener* l) override { listeners.removeFirstMatchingValue (l); }
    void showLoadPresetUI() override {}
    void showSavePresetUI() override {}
};

// Owns the chain from interface to factory to section or window. A test starts with the standard
// definition already open and picks either buildSection or makeWindow; open may be called again to
// swap the product.
class MonitorSectionTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // Has to be set before a section is built, since the section registers its commands with
        // this manager during construction.
        marquen::setApplicationCommandManager (&commands);
        installSimulatedAudioHardware (48000);
        open (definition);
    }

    void TearDown() override
    {
        // The components go first, then the factory they were built from, then the interface the
        // factory points to. Only after that can the simulated hardware be uninstalled.
        window.reset();
        section.reset();
        factory.reset();
        interface.reset();
        uninstallSimulatedAudioHardware();
        // The manager and the look and feel are members of this fixture, so the global pointers to
        // them are cleared before the members are destroyed.
        marquen::setApplicationCommandManager (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    // Replaces the whole chain for another product. Earlier references to a section, window or
    // monitor model are invalid afterwards.
    void open (const ProductDefinition& d)
    {
        window.reset();
        section.reset();
        factory.reset();
        interface = std::make_unique<MarquenInterface> (d, *audio);
        // Runs one timer tick by hand, so the test does not depend on a running message loop for
        // the system model's first update.
        interface->getSystemModel()->timerCallback();
        monitor = interface->getMonitorController();
        factory = std::make_unique<lyrelFactory> (interface.get());
        // Drops the requests made while opening, so that requestsTo counts only what the test
        // itself causes.
        lyrel->clearRequestLog();
    }

    // The fixture keeps ownership and the caller gets a reference. The content is only borrowed
    // and must outlive the section. A second call builds the new section before it destroys the
    // old one.
    MonitorSectionComponent& buildSection (WindowContent* content)
    {
        auto built = factory->buildModernMonitorSection (content);
        section.reset (dynamic_cast<MonitorSectionComponent*> (built.release()));
        EXPECT_NE (section, nullptr);
        return *section;
    }

    ConsoleWindow& makeWindow()
    {
        window = std::make_unique<ConsoleWindow> (interface.get(), factory.get(), ZoTypes::GUI_STYLE::Modern);
        // Called after the window is stored, because content() reaches the content through the
        // window member.
        content().initialise();
        return *window;
    }

    // Valid only after makeWindow, as it dereferences the window.
    ModernWindowContent& content() { return *dynamic_cast<ModernWindowContent*> (window->getContent()); }
    MonitorSectionComponent& windowSection()
    {
        return *dynamic_cast<MonitorSectionComponent*> (content().getMonitorSection());
    }

    /** SET CUR requests to a unit since the log was cleared. */
    int requestsTo (int unitId) const
    {
        int n = 0;
        // In a USB audio class request the high byte of wIndex is the unit and the low byte the
        // interface, so 0x0A01 shifted right by 8 gives unit 10. The comparison adds 1 for a match
        // and 0 otherwise.
        for (auto& r : setRequests())
            n += (r.wIndex >> 8) == unitId;
        return n;
    }

    // Declared before the objects that use them, so that even without TearDown they would be
    // destroyed after those objects.
    ZoModernLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commands;
    lyrelProductDefinition definition;
    FakeContent fake;
    std::unique_ptr<MarquenInterface> interface;
    MonitorControllerModel* monitor = nullptr;
    std::unique_ptr<lyrelFactory> factory;
    std::unique_ptr<MonitorSectionComponent> section;
    std::unique_ptr<ConsoleWindow> window;
};
} // namespace

//==============================================================================
TEST_F (MonitorSectionTest, TheLyrelSectionPlacesItsButtonsOverTheControls)
{
    auto& s = buildSection (&fake);
    EXPECT_EQ (s.getComponentID(), "ChannelView-master");
    EXPECT_EQ (s.getBounds(), R (0, 0, 200, 640));
    EXPECT_FALSE (s.isOpaque());
    EXPECT_EQ (s.getAnalogueButton().getButtonText(), "MIC");
    EXPECT_EQ (s.getDigitalButton().getButtonText(), "OPT");
    EXPECT_EQ (s.getDawButton().getButtonText(), "DAW");
    // The 200 pixel width less a margin of 25 on both sides leaves 150, which three buttons share
    // at 50 each: left edges at 25, 75 and 125.
    EXPECT_EQ (s.getAnalogueButton().getBounds(), R (25, 25, 50, 30));
    EXPECT_EQ (s.getDigitalButton().getBounds(), R (75, 25, 50, 30));
    EXPECT_EQ (s.getDawButton().getBounds(), R (125, 25, 50, 30));

    auto& c = s.getControls();
    // The controls start where the button row ends, 25 + 30 = 55, and take the rest of the height,
    // 640 - 55 = 585.
    EXPECT_EQ (c.getBounds(), R (0, 55, 200, 585));
    // Bounds are relative to the controls, not the section. Both rows fill the same 150 pixels, 48
    // + 54 + 48 and 75 + 75. The upper row ends at 484 + 34 = 518, 8 above the lower one, which
    // ends at 560, 25 above the bottom edge.
    const std::pair<juce::Component*, R> places[] = {
        { &c.getTalkbackButton(), R (25, 484, 48, 34) },  { &c.getPolarityButton(), R (73, 484, 54, 34) },
        { &c.getMonoButton(), R (127, 484, 48, 34) },     { &c.getSpeakerButton(), R (25, 526, 75, 34) },
        { &c.getHeadphonesButton(), R (100, 526, 75, 34) },
    };
    for (auto& [button, bounds] : places)
    {
        EXPECT_EQ (button->getBounds(), bounds) << button->getName();
        // A key must not toggle itself on a click. If it did, that flip and the one that follows
        // the model could cancel each other out.
        EXPECT_FALSE (dynamic_cast<juce::Button*> (button)->getClickingTogglesState()) << button->getName();
    }
    // Every key glows up from the panel's colour; the edges join them into two rows.
    using B = juce::Button;
    const std::pair<IlluminatedButton*, int> edges[] = {
        { &c.getTalkbackButton(), B::ConnectedOnRight },
        { &c.getPolarityButton(), B::ConnectedOnLeft | B::ConnectedOnRight },
        { &c.getMonoButton(), B::ConnectedOnLeft },
        { &c.getSpeakerButton(), B::ConnectedOnRight },
        { &c.getHeadphonesButton(), B::ConnectedOnLeft },
    };
    for (auto& [button, flags] : edges)
    {
        EXPECT_EQ (describe (button->glowOffColour), "ffd5d6da") << button->getName();
        EXPECT_EQ (button->getConnectedEdgeFlags(), flags) << button->getName();
    }
    EXPECT_EQ (describe (c.getTalkbackButton().outlineColour), describe (lookAndFeel.findColour (LF::backgroundColourId)));
    EXPECT_EQ (c.getPolarityButton().symbolStrokeThickness, 1.5f);
    EXPECT_EQ (c.getSpeakerButton().symbolStrokeThickness, 0.0f);
    EXPECT_EQ (c.getHeadphonesButton().symbolStrokeThickness, 0.0f);
    EXPECT_EQ (c.getLogoBox(), R (25, 120, 150, 85));
    // The emblem shares the logo's right edge, 25 + 150 = 85 + 90 = 175, and overlaps its top: it
    // ends at 104 + 40 = 144 while the logo starts at 120.
    EXPECT_EQ (c.getEmblemBox(), R (85, 104, 90, 40));
    EXPECT_EQ (c.getTalkbackButton().getButtonText(), "TB");
    EXPECT_EQ (c.getMonoButton().getButtonText(), "MONO");
    EXPECT_TRUE (c.getSpeakerButton().getButtonText().isEmpty());
    EXPECT_FALSE (c.getSpeakerButton().offSymbol.isEmpty());
    EXPECT_FALSE (c.getHeadphonesButton().onSymbol.isEmpty());
    // The symbols keep inside the square from 0.2 to 0.8 of the unit square.
    const auto box = juce::Rectangle<float> (0.2f, 0.2f, 0.6f, 0.6f).expanded (0.001f);
    // The box is widened by 0.001 on each side so that float rounding in the path bounds does not
    // fail the check.
    for (auto* path : { &c.getSpeakerButton().offSymbol, &c.getSpeakerButton().onSymbol,
                        &c.getHeadphonesButton().offSymbol, &c.getHeadphonesButton().onSymbol })
        EXPECT_TRUE (box.contains (path->getBounds())) << path->getBounds().toString();
}

TEST_F (MonitorSectionTest, ShownButtonsShareTheWidthByTheProductsInputs)
{
    struct Case
    {
        int analogue, optical;
        bool mic, opt;
        R firstShown, daw;
    };
    // The shown buttons split the same 150 pixels: two get 75 each, a lone DAW button gets all
    // 150. No case shows both input buttons, so one firstShown rectangle is enough, and it stays
    // empty when neither is shown.
    const Case cases[] = {
        { 0, 1, false, true, R (25, 25, 75, 30), R (100, 25, 75, 30) },
        { 2, 0, true, false, R (25, 25, 75, 30), R (100, 25, 75, 30) },
        { 0, 0, false, false, R (), R (25, 25, 150, 30) },
    };
    for (auto& c : cases)
    {
        CountsDefinition counts;
        counts.analogue = c.analogue;
        counts.optical = c.optical;
        open (counts);
        // Hides the fixture's fake, so each round starts with an empty call log and the default
        // visibility.
        FakeContent fake;
        auto& s = buildSection (&fake);
        SCOPED_TRACE (juce::String (c.analogue) + " analogue, " + juce::String (c.optical) + " optical");
        EXPECT_EQ (s.hasAnalogueButton(), c.mic);
        EXPECT_EQ (s.hasDigitalButton(), c.opt);
        // A button without inputs still exists and can be queried; it is just not added to the
        // section, so its parent is the thing to test.
        EXPECT_EQ (s.getAnalogueButton().getParentComponent() == &s, c.mic);
        EXPECT_EQ (s.getDigitalButton().getParentComponent() == &s, c.opt);
        if (c.mic)
        {
            EXPECT_EQ (s.getAnalogueButton().getBounds(), c.firstShown);
        }
        if (c.opt)
        {
            EXPECT_EQ (s.getDigitalButton().getBounds(), c.firstShown);
        }
        EXPECT_EQ (s.getDawButton().getBounds(), c.daw);

        // The hidden button's command still exists; it changes nothing.
        if (! c.mic)
        {
            s.perform (juce::ApplicationCommandTarget::InvocationInfo (marquen::CommandIDs::showAnalogueInputs));
            EXPECT_TRUE (fake.calls.empty());
        }
        // The section was given this round's local fake, so it has to be destroyed before the fake
        // goes out of scope at the end of the loop body.
        section.reset();
    }
}

TEST_F (MonitorSectionTest, TheShowButtonsFollowAndSetTheContentsVisibility)
{
    auto& w = makeWindow();
    InputInjector input (w);
    auto& s = windowSection();
    EXPECT_TRUE (s.getAnalogueButton().getToggleState());
    EXPECT_FALSE (s.getDigitalButton().getToggleState());
    EXPECT_TRUE (s.getDawButton().getToggleState());

    // Digital starts hidden and analogue shown, so the two clicks cover both directions of the
    // toggle.
    input.click (s.getDigitalButton());
    EXPECT_TRUE (content().getVisibility (WC::digitalInputsVisible));
    input.click (s.getAnalogueButton());
    EXPECT_FALSE (content().getVisibility (WC::analogueInputsVisible));
    EXPECT_FALSE (s.getAnalogueButton().getToggleState());

    // A change made elsewhere reaches the buttons through the content's notification.
    content().setVisibility (WC::dawInputsVisible, false);
    EXPECT_FALSE (s.getDawButton().getToggleState());
}

TEST_F (MonitorSectionTest, TheShowCommandsCarryTheirTextsKeysAndTicks)
{
    makeWindow();
    auto& s = windowSection();

    juce::Array<juce::CommandID> ids;
    s.getAllCommands (ids);
    // Array equality also checks the order in which the commands are listed.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 0x20009, 0x2000a, 0x2000b }));

    struct Expected
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        char key;
        bool ticked;
    };
    // The ticks mirror the content's starting visibility, so they hold only while no test step has
    // toggled a button.
    const Expected table[] = {
        { 0x20009, "Show Analogue Inputs", "Show analogue inputs.", '1', true },
        { 0x2000a, "Show Digital Inputs", "Show digital inputs.", '2', false },
        { 0x2000b, "Show DAW Returns", "Show DAW returns.", '3', true },
    };
    for (auto& e : table)
    {
        juce::ApplicationCommandInfo info (e.id);
        s.getCommandInfo (e.id, info);
        EXPECT_EQ (info.shortName, e.name);
        EXPECT_EQ (info.description, e.description);
        EXPECT_EQ (info.categoryName, "General");
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, e.ticked) << e.name;
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled), 0);
        // Asserted rather than expected, because the next line indexes the first key press.
        ASSERT_EQ (info.defaultKeypresses.size(), 1);
        EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (e.key, juce::ModifierKeys::ctrlModifier, 0));

        // Registered with the application's command manager as the section built.
        const auto* registered = commands.getCommandForID (e.id);
        ASSERT_NE (registered, nullptr);
        EXPECT_EQ (registered->shortName, e.name);
    }

    // The id just past the section's last command. The section must leave the info untouched and
    // report the command as not performed.
    juce::ApplicationCommandInfo other (0x2000c);
    s.getCommandInfo (0x2000c, other);
    EXPECT_TRUE (other.shortName.isEmpty());
    EXPECT_FALSE (s.perform (juce::ApplicationCommandTarget::InvocationInfo (0x2000c)));
    // Commands the section does not handle pass on to the interface, the next link in the command
    // chain.
    EXPECT_EQ (s.getNextCommandTarget(), interface.get());
}

TEST_F (MonitorSectionTest, PerformingShowDawReturnsHidesThemAndClearsTheTick)
{
    makeWindow();
    auto& s = windowSection();
    ASSERT_TRUE (content().getVisibility (WC::dawInputsVisible));

    // Names the section as first target, so the command reaches it without depending on keyboard
    // focus. The false argument makes the call synchronous, so the result can be checked at once.
    // The target is reset afterwards so the manager keeps no pointer to the section.
    commands.setFirstCommandTarget (&s);
    ASSERT_TRUE (commands.invokeDirectly (marquen::CommandIDs::showDawReturns, false));
    commands.setFirstCommandTarget (nullptr);
    EXPECT_FALSE (content().getVisibility (WC::dawInputsVisible));
    EXPECT_FALSE (s.getDawButton().getToggleState());
    // Containers are keyed by channel type, so hiding the DAW returns has to remove their
    // containers, not just blank them.
    for (auto& [key, container] : content().getContainers())
        EXPECT_NE (key.type, (int) ZoTypes::ChannelType::Daw);

    // Ticks are filled in when the info is requested, so a fresh info object is needed to see the
    // new state.
    juce::ApplicationCommandInfo info (marquen::CommandIDs::showDawReturns);
    s.getCommandInfo (marquen::CommandIDs::showDawReturns, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isTicked, 0);

    EXPECT_TRUE (s.perform (juce::ApplicationCommandTarget::InvocationInfo (marquen::CommandIDs::showDigitalInputs)));
    EXPECT_TRUE (content().getVisibility (WC::digitalInputsVisible));
    EXPECT_TRUE (s.getDigitalButton().getToggleState());
}

TEST_F (MonitorSectionTest, HoveringAShowButtonShowsEveryStripsKindLine)
{
    auto& w = makeWindow();
    InputInjector input (w);
    auto& s = windowSection();

    // Gathers the name strip of each mono, stereo and talkback strip. A container may return null
    // for a strip it lacks; dynamic_cast then yields null as well and the entry is skipped.
    std::vector<ChannelStripName*> names;
    for (auto& [key, container] : content().getContainers())
        for (auto* strip : { container->getFirstStrip(), container->getSecondStrip(), container->getStereoStrip() })
        {
            if (auto* mono = dynamic_cast<MonoChannelComponent*> (strip))
                names.push_back (&mono->getStripName());
            else if (auto* stereo = dynamic_cast<StereoChannelComponent*> (strip))
                names.push_back (&stereo->getStripName());
            else if (auto* talkback = dynamic_cast<TalkbackChannelComponent*> (strip))
                names.push_back (&talkback->getStripName());
        }
    // all_of is true for an empty range, so without this check the expectations below could pass
    // with no strip examined.
    ASSERT_FALSE (names.empty());
    const auto allShown = [&names] (bool shown) {
        return std::all_of (names.begin(), names.end(), [shown] (ChannelStripName* n) { return n->isInfoShown() == shown; });
    };
    EXPECT_TRUE (allShown (false));

    input.mouseMove (s.getAnalogueButton(), { 10.0f, 10.0f });
    EXPECT_TRUE (allShown (true));
    // Moving onto a panel key leaves the show button, which must hide the kind lines again. The
    // speaker key then confirms that entering a panel key does not bring them back.
    input.mouseMove (s.getControls().getMonoButton(), { 10.0f, 10.0f });
    EXPECT_TRUE (allShown (false));
    input.mouseMove (s.getControls().getSpeakerButton(), { 10.0f, 10.0f });
    EXPECT_TRUE (allShown (false)) << "the panel's keys do not show it";
    input.mouseMove (s.getDawButton(), { 10.0f, 10.0f });
    EXPECT_TRUE (allShown (true));
    input.moveMouseAway();
    EXPECT_TRUE (allShown (false));
}

// The speaker key is lit when the monitor is not cut, the inverse of the model's flag, so a click
// on a lit key sets the cut and darkens it.
TEST_F (MonitorSectionTest, TheSpeakerKeyCutsTheMonitorAndFollowsTheModel)
{
    ASSERT_NE (monitor, nullptr);
    auto& s = buildSection (&fake);
    s.setTopLeftPosition (20, 20);
    InputInjector input (s);
    auto& speaker = s.getControls().getSpeakerButton();
    ASSERT_FALSE (monitor->getCut());
    EXPECT_TRUE (speaker.getToggleState()) << "lit while the outputs sound";

    input.click (speaker);
    EXPECT_TRUE (monitor->getCut());
    EXPECT_FALSE (speaker.getToggleState());
    // Counted before the direct setCut calls below, so it shows that one click sends exactly one
    // request to the monitor unit.
    EXPECT_EQ (requestsTo (M::monitorUnitId), 1);

    monitor->setCut (false);
    EXPECT_TRUE (speaker.getToggleState());
    monitor->setCut (true);
    EXPECT_FALSE (speaker.getToggleState()) << "a cut reported by the model darkens it";

    // A value that is no state changes no key.
    s.getControls().parameterChanged (M::Cut, juce::var (0));
    s.getControls().parameterChanged (M::Mono, juce::var (1.0));
    // The values were an int 0 and a double 1.0, not bools. Read as states, the 0 would have
    // lifted the cut and lit the speaker key, and the 1.0 would have lit the mono key; both stay
    // dark.
    EXPECT_FALSE (speaker.getToggleState());
    EXPECT_FALSE (s.getControls().getMonoButton().getToggleState());
}

TEST_F (MonitorSectionTest, TheHeadphonesKeyCutsTheHeadphoneOutputs)
{
    auto& s = buildSection (&fake);
    s.setTopLeftPosition (20, 20);
    InputInjector input (s);
    auto& phones = s.getControls().getHeadphonesButton();
    ASSERT_TRUE (phones.getToggleState());

    input.click (phones);
    EXPECT_TRUE (monitor->getHeadphoneCut());
    EXPECT_FALSE (phones.getToggleState());
    // One mute request per channel, left and right, for a single click.
    EXPECT_EQ (requestsTo (I::headphoneFeatureUnitId), 2) << "both headphone channels muted";

    // Without clearing, the second count would include the two requests of the first click and
    // come to 4.
    lyrel->clearRequestLog();
    input.click (phones);
    EXPECT_FALSE (monitor->getHeadphoneCut());
    EXPECT_TRUE (phones.getToggleState());
    EXPECT_EQ (requestsTo (I::headphoneFeatureUnitId), 2);
}

TEST_F (MonitorSectionTest, EachKeyFlipsOnceAndTellsTheModel)
{
    auto& s = buildSection (&fake);
    s.setTopLeftPosition (20, 20);
    InputInjector input (s);
    auto& c = s.getControls();

    // Pairs each key with the model getter it should drive, so the loop can compare the button and
    // the model after each click. Unlike the speaker and headphones keys, these are lit when their
    // state is on.
    const std::pair<IlluminatedButton*, std::function<bool()>> keys[] = {
        { &c.getTalkbackButton(), [this] { return monitor->getTalkback(); } },
        { &c.getPolarityButton(), [this] { return monitor->getPolarity(); } },
        { &c.getMonoButton(), [this] { return monitor->getMono(); } },
    };
    for (auto& [button, state] : keys)
    {
        EXPECT_FALSE (button->getToggleState()) << button->getName();
        input.click (*button);
        EXPECT_TRUE (button->getToggleState()) << button->getName();
        EXPECT_TRUE (state()) << button->getName();
        input.click (*button);
        EXPECT_FALSE (button->getToggleState()) << button->getName();
        EXPECT_FALSE (state()) << button->getName();
    }

    // The other direction: a change made on the model, with no click, must light the keys.
    monitor->setMono (true);
    monitor->setPolarity (true);
    EXPECT_TRUE (c.getMonoButton().getToggleState());
    EXPECT_TRUE (c.getPolarityButton().getToggleState());
}

TEST_F (MonitorSectionTest, TheWatermarksAreDarkOnThePanel)
{
    auto& s = buildSection (&fake);
    const Snapshot shot (s);
    const auto panel = lookAndFeel.findColour (LF::monitorPanelColourId);
    const auto controlsTop = s.getControls().getY();
    // The boxes are relative to the controls while the snapshot covers the section, so they are
    // moved down by 55: the logo's top goes from 120 to 175. No horizontal shift is needed, as the
    // controls start at x 0.
    const auto logo = s.getControls().getLogoBox().translated (0, controlsTop);
    const auto emblem = s.getControls().getEmblemBox().translated (0, controlsTop);
    // Blends the watermark colour over the panel to get the colour a drawn pixel should have; the
    // checks below allow a difference of 2.
    const auto watermark = panel.overlaidWith (juce::Colour (lyrelMonitorControls::watermarkColour));

    EXPECT_TRUE (shot.regionContains (logo, watermark, 2));
    EXPECT_TRUE (shot.regionContains (emblem, watermark, 2));
    // The margin of 0.01 keeps tiny rounding differences in the panel colour from counting as
    // lighter pixels.
    const auto lighterThanPanel = [panel] (juce::Colour c) { return c.getBrightness() > panel.getBrightness() + 0.01f; };
    EXPECT_EQ (shot.countPixelsWhere (logo.getUnion (emblem), lighterThanPanel), 0) << "no white is left";
    // The strip above the buttons, which start at y 25, must be plain panel colour, so the section
    // paints its own background even though it is not opaque.
    EXPECT_TRUE (shot.regionIs (R (0, 0, 200, 20), panel));
}

//==============================================================================
TEST_F (MonitorSectionTest, TheFactoryBuildsTheStripsAndFindsTheSectionForTheCommandChain)
{
    auto* mixer = interface->getMixerModel();
    // A null second channel goes with a mono strip and two channels with a stereo one, which is
    // twice as wide, 200 against 100.
    auto mono = factory->buildModernChannelStrip (1, mixer->getInputChannel (0), nullptr);
    auto stereo = factory->buildModernChannelStrip (0, mixer->getInputChannel (0), mixer->getInputChannel (1));
    EXPECT_NE (dynamic_cast<MonoChannelComponent*> (mono.get()), nullptr);
    EXPECT_NE (dynamic_cast<StereoChannelComponent*> (stereo.get()), nullptr);
    EXPECT_EQ (mono->getBounds(), R (0, 0, 100, 640));
    EXPECT_EQ (stereo->getBounds(), R (0, 0, 200, 640));

    // Any channel may be the talkback input; the strip does not ask.
    auto* talkbackChannel = mixer->getInputChannel (mixer->getNumInputChannels() - 1);
    auto talkback = factory->buildModernTalkbackStrip (0, talkbackChannel);
    EXPECT_NE (dynamic_cast<TalkbackChannelComponent*> (talkback.get()), nullptr);

    auto panel = factory->buildModernSystemPanel();
    EXPECT_NE (dynamic_cast<SystemComponent*> (panel.get()), nullptr);
    EXPECT_EQ (panel->getWidth(), 740);

    // This factory returns null from these builders, so a caller has to be ready for no component
    // and use the modern ones instead.
    EXPECT_EQ (factory->buildMasterSection(), nullptr);
    EXPECT_EQ (factory->buildSystemPanel(), nullptr);
    EXPECT_EQ (factory->buildMonoChannelStrip (talkbackChannel), nullptr);
    EXPECT_EQ (factory->buildStereoChannelStrip (talkbackChannel, talkbackChannel), nullptr);
    EXPECT_EQ (factory->buildTalkbackChannelStrip (talkbackChannel), nullptr);

    makeWindow();
    EXPECT_NE (dynamic_cast<MasterSectionComponent*> (content().getMasterSection()), nullptr);
    // The factory finds the section through the content it is given, so the window must exist
    // first. The cast is needed because the section is both a component and a command target, and
    // the pointers are compared as targets.
    auto* target = factory->getNextCommandTarget (&content());
    EXPECT_EQ (target, dynamic_cast<juce::ApplicationCommandTarget*> (&windowSection()));
    EXPECT_EQ (windowSection().getParentComponent()->getComponentID(), "Console Window Content");
}
