/*
 * Tests the system panel against a simulated interface, from a click down to the request the
 * hardware receives. build() creates the interface with its models, has a factory make the panel
 * and puts it into a window for injected input; a test then reads the models, the widgets or the
 * simulator's request log. It must run before a fixture test touches these, as the pointers are
 * null until then. Changes also travel the other way: models and sample rate drive the panel, and
 * some changes rebuild the routing tabs, so that rows fetched earlier are gone.
 */
#include "../FakeAudioDevices.h"
#include "../LyrelSimFixture.h"
#include "DialogueFixture.h"

#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/gui/OutputRoutingComponent.h>
#include <mixer/gui/SystemComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <functional>
#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::ModalDriver;
using testsupport::ModalView;
using R = juce::Rectangle<int>;
using Source = ZoTypes::RoutingSource;
using SourceType = ZoTypes::RoutingSourceType;

namespace
{
/** Outputs from the fifth on are digital, as on a model with optical outputs. */
struct WideRoutingDefinition : lyrelRoutingDefinition
{
    ZoTypes::OutputChannelType getOutputChannelType (unsigned int output) const override
    {
        // Outputs count from zero, so 0 to 3 keep the type the Lyrel gives them and 4 is the first
        // digital one.
        return output >= 4 ? ZoTypes::OutputChannelType::Digital : lyrelRoutingDefinition::getOutputChannelType (output);
    }
};

struct OneFunctionKey : ProductFunctionKeysDefinition
{
    // A mode the panel's box has no entry for, which lets a test see what the panel makes of it.
    int mode = 4;
    unsigned int getNumFunctionKeys() const override { return 1; }
    FunctionKeyMode getDefaultFunctionKeyMode (unsigned int) const override { return mode; }
};

/** The Lyrel with what it lacks for the other sections: more optical ports, an ALT trim and a
    single function key. Never registered. */
struct TestDefinition : lyrelProductDefinition
{
    // Not constant, because tests change the number of ports; it has to be set before build()
    // makes the panel.
    int opticalOutputs = 1;
    WideRoutingDefinition routing;
    OneFunctionKey keys;

    int getNumberOfOpticalInputs() const override { return 2; }
    int getNumberOfOpticalOutputs() const override { return opticalOutputs; }
    int getNumberOfAltTrims() const override { return 1; }
    // This and the routing definition are handed out as pointers to members, so they last just as
    // long as this object.
    const ProductFunctionKeysDefinition* getFunctionKeysDefinition() const override { return &keys; }
    const ProductRoutingDefinition* getRoutingDefinition() const override { return &routing; }
};

/** The system panel of a simulated interface, in a window on the desktop, with the modern
    look and feel and fake audio devices behind the talkback path. */
class SystemPanelTest : public LyrelSimTest
{
protected:
    // Takes the channel count from a member that a derived fixture sets in its constructor, which
    // googletest runs before SetUp().
    SimulatedInterface::Options simulatorOptions() const override
    {
        SimulatedInterface::Options options;
        options.opticalOutputChannels = opticalOutputChannels;
        return options;
    }

    // The look and feel is made the default before a panel exists, and the simulated audio
    // hardware starts at 48 kHz.
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        hardware = installSimulatedAudioHardware (48000);
    }

    // Takes things down in the reverse order of their use: the input works on the window, the
    // panel shows the interface's models, and the interface needs the simulated hardware. The
    // default look and feel is cleared because it is a member that dies with the fixture.
    void TearDown() override
    {
        input.reset();
        panel.reset();
        interface.reset();
        uninstallSimulatedAudioHardware();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    void build (const ProductDefinition& definition)
    {
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        system = interface->getSystemModel();
        // Called by hand, as in setRate(), so that the model reads the hardware now without
        // waiting for its timer.
        system->timerCallback();
        mixer = interface->getMixerModel();
        monitor = mixer->getMonitorController();
        auto& path = monitor->getTalkbackPath();
        // The talkback path gets fake device types in place of real audio devices. Playback and
        // capture have separate lists, so the microphone added below appears for capture alone.
        path.getPlaybackDeviceManager().addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", playbackDevices));
        path.getCaptureDeviceManager().addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA", captureDevices));
        captureDevices->add ({ "USB Microphone", true, { 48000.0 }, { 256 }, 2 });

        lyrelFactory factory (interface.get());
        auto built = factory.buildModernSystemPanel();
        // The factory returns a pointer to a more general type. release() hands the panel over to
        // the fixture, which owns it from here on; the window merely shows it.
        panel.reset (dynamic_cast<SystemComponent*> (built.release()));
        ASSERT_NE (panel, nullptr);
        window.setBounds (0, 0, panel->getWidth(), panel->getHeight());
        window.addAndMakeVisible (*panel);
        panel->setTopLeftPosition (0, 0);
        input = std::make_unique<InputInjector> (window);
        // Requests sent while the models and the panel were set up are dropped, so that a test
        // sees just those it causes itself.
        lyrel->clearRequestLog();
    }

    // Changes the rate of the simulated hardware and has the model read it at once. Going across
    // 48 kHz rebuilds the routing tabs, so pointers from tab() must be fetched again afterwards.
    void setRate (int rate)
    {
        hardware->setActualSampleRate (0, rate);
        system->timerCallback();
    }

    // Gives null for an index without a tab and for a page of another kind, such as TALKBACK.
    OutputRoutingComponent* tab (int index) const
    {
        return dynamic_cast<OutputRoutingComponent*> (panel->getTabbedComponent()->getTabContentComponent (index));
    }

    juce::StringArray tabNames() const { return panel->getTabbedComponent()->getTabNames(); }

    // Picks the logged set requests for one control. The unit stands in the high byte of wIndex
    // and the selector in the high byte of wValue: 0x3600 with 0x0600 is unit 0x36, selector 0x06.
    std::vector<RecordedRequest> requestsTo (uint8_t unit, uint8_t selector) const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == unit && (r.wValue >> 8) == selector)
                out.push_back (r);
        return out;
    }

    std::vector<RecordedRequest> routingRequests() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == SimulatedInterface::routingUnitId)
                out.push_back (r);
        return out;
    }

    uint8_t opticalOutputChannels = 0;
    ZoModernLookAndFeel lookAndFeel;
    UacSim::SimulatedAudioHardware* hardware = nullptr;
    lyrelProductDefinition lyrelDefinition;
    std::unique_ptr<MarquenInterface> interface;
    SystemModel* system = nullptr;
    MixerModel* mixer = nullptr;
    MonitorControllerModel* monitor = nullptr;
    // Shared with the fake device types that build() registers, so a device added through the
    // fixture is one they can list.
    std::shared_ptr<FakeAudioSystem> playbackDevices = std::make_shared<FakeAudioSystem>();
    std::shared_ptr<FakeAudioSystem> captureDevices = std::make_shared<FakeAudioSystem>();
    juce::Component window;
    std::unique_ptr<SystemComponent> panel;
    std::unique_ptr<InputInjector> input;
};

/** A simulated interface with sixteen optical outputs behind the routing unit. */
class WidePanelTest : public SystemPanelTest
{
protected:
    WidePanelTest() { opticalOutputChannels = 16; }
    // A member of the derived class goes before those of its base, so the panel and the interface
    // built from this definition have to be released in TearDown(), while it still exists.
    TestDefinition definition;
};

/** The entries of a box's menu: item texts, "--" for a separator. */
juce::String menuOf (juce::ComboBox& box)
{
    juce::StringArray out;
    // Walks the top level of the menu without entering submenus. Separators are part of the walk,
    // unlike in the box's own item count.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        out.add (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text);
    return out.joinIntoString ("|");
}

/** Runs the animator on a clock of its own until it has nothing left, noting the row heights. */
std::vector<int> runAnimation (OutputRoutingComponent& tab, StereoRoutingComponent& row, juce::uint32& now)
{
    std::vector<int> heights;
    // The limit of 100 steps ends the loop should the animation never finish. If nothing is
    // moving, the result is empty, which callers check for.
    for (int step = 0; step < 100 && tab.getAnimator().isAnimating(); ++step)
    {
        // The caller must have given the animator a clock that reads this same variable; it is
        // moved on before the tick so that the tick sees time passed.
        now += utility::FlexItemAnimator::stepMilliseconds;
        tab.getAnimator().timerCallback();
        heights.push_back (row.getHeight());
    }
    return heights;
}
} // namespace

//==============================================================================
TEST_F (SystemPanelTest, TheLyrelPanelHasItsSidebarSectionsAndTabs)
{
    build (lyrelDefinition);

    EXPECT_EQ (panel->getName(), "System Component");
    EXPECT_EQ (panel->getBounds(), R (0, 0, 740, 660));
    EXPECT_EQ (panel->getSidebarBounds(), R (0, 0, 160, 660));
    // The sidebar's 160 pixels and a margin of 20 give the left edge of 180; the same margin is
    // kept on the right (180 + 540 = 720 of 740) and below (100 + 540 = 640 of 660).
    EXPECT_EQ (panel->getTabAreaBounds(), R (180, 100, 540, 540));

    EXPECT_TRUE (panel->getDigitalInGroup().isVisible());
    EXPECT_EQ (panel->getDigitalInGroup().getText(), "DIGITAL IN");
    ASSERT_EQ (panel->getInputPortLabels().size(), 1);
    EXPECT_EQ (panel->getInputPortLabels()[0]->getText(), "1");
    EXPECT_EQ (panel->getInputPortLabels()[0]->getBounds(), R (30, 50, 15, 20));
    // Each port has two buttons in a row, ADAT and then S/PDIF, so the ADAT button of port n is at
    // index 2 * n.
    ASSERT_EQ (panel->getInputFormatButtons().size(), 2);
    EXPECT_EQ (panel->getInputFormatButtons()[0]->getBounds(), R (50, 50, 40, 20)) << "ADAT";
    EXPECT_EQ (panel->getInputFormatButtons()[1]->getBounds(), R (90, 50, 40, 20)) << "S/PDIF";
    EXPECT_EQ (panel->getInputAdatHeading().getBounds(), R (50, 30, 40, 20));
    EXPECT_EQ (panel->getInputSpdifHeading().getBounds(), R (90, 30, 40, 20));
    EXPECT_TRUE (panel->getInputFormatButtons()[1]->getToggleState()) << "the model starts the port in S/PDIF";

    EXPECT_TRUE (panel->getClockSourceGroup().isVisible());
    EXPECT_EQ (panel->getClockSourceGroup().getText(), "PREFERRED\nCLOCK SOURCE");
    ASSERT_EQ (panel->getClockSourceButtons().size(), 2);
    EXPECT_EQ (panel->getClockSourceButtons()[0]->getButtonText(), "INTERN");
    EXPECT_EQ (panel->getClockSourceButtons()[1]->getButtonText(), "DIG 1");
    EXPECT_EQ (panel->getClockSourceButtons()[0]->getBounds(), R (30, 130, 90, 20));
    // The internal clock has no lamp, so lamp 0 belongs to button 1. Its y of 150 is one row of 20
    // below INTERN at 130.
    ASSERT_EQ (panel->getClockStatusLEDs().size(), 1);
    EXPECT_EQ (panel->getClockStatusLEDs()[0]->getBounds(), R (120, 150, 20, 20)) << "beside DIG 1";

    EXPECT_TRUE (panel->getMonoModeGroup().isVisible());
    EXPECT_EQ (panel->getMonoButton (0).getBounds(), R (30, 230, 33, 20));
    EXPECT_TRUE (panel->getTrimGroup().isVisible());
    EXPECT_EQ (panel->getTrimGroup().getText(), "TRIM");
    EXPECT_TRUE (panel->getDimSlider().isVisible());
    EXPECT_EQ (panel->getDimSlider().getBounds(), R (0, 285, 160, 92));
    EXPECT_EQ (panel->getDimLabel().getBounds(), R (0, 377, 160, 14));

    // Sections the product has no hardware for are there but hidden, so their accessors can still
    // be called.
    EXPECT_FALSE (panel->getDigitalOutGroup().isVisible());
    EXPECT_TRUE (panel->getOutputFormatButtons().isEmpty());
    EXPECT_FALSE (panel->getFunctionKeyGroup().isVisible());
    EXPECT_FALSE (panel->getFunctionKeyBox().isVisible());
    EXPECT_FALSE (panel->getAltSlider().isVisible());
    EXPECT_FALSE (panel->getAltLabel().isVisible());

    EXPECT_EQ (panel->getRoutingHeading().getText(), "ROUTING");
    EXPECT_EQ (tabNames().joinIntoString ("|"), "ANALOGUE OUTPUTS|TALKBACK");
    EXPECT_EQ (panel->getTabbedComponent()->getTabContentComponent (1), panel->getTalkbackSetup());
}

TEST_F (SystemPanelTest, ClockSourceButtonsSetThePreferredClockAndFollowIt)
{
    build (lyrelDefinition);
    auto& buttons = panel->getClockSourceButtons();
    auto& led = *panel->getClockStatusLEDs()[0];
    ASSERT_EQ (system->getClockStatus (0), 0) << "the simulated optical clock has no signal";
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_FALSE (led.isVisible()) << "an input without a clock is not lit unless it is chosen";

    input->click (*buttons[1]);
    EXPECT_EQ (system->getPreferredClockSource(), 0x2C);
    EXPECT_TRUE (buttons[1]->getToggleState());
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_TRUE (led.isVisible()) << "the chosen source shows its dark lamp";
    EXPECT_EQ (led.getState(), 0);

    // The lamp shows for an input that is chosen or has a clock. Here it is both, and state 1 sets
    // a clock of another rate apart from the dark state 0. setRate() also makes the model read the
    // new validity.
    lyrel->setClockValid (SimulatedInterface::opticalClockId, true);
    setRate (44100);
    EXPECT_EQ (system->getClockStatus (0), 1);
    EXPECT_TRUE (led.isVisible());
    EXPECT_EQ (led.getState(), 1) << "a signal at another rate";

    // The signal is taken away before INTERN is clicked; with a valid clock the lamp would stay
    // lit although the input is no longer chosen.
    lyrel->setClockValid (SimulatedInterface::opticalClockId, false);
    setRate (48000);
    input->click (*buttons[0]);
    EXPECT_EQ (system->getPreferredClockSource(), 0x29);
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_FALSE (buttons[1]->getToggleState());
    EXPECT_FALSE (led.isVisible());
}

TEST_F (SystemPanelTest, MonoButtonsSendTheirModesAndFollowTheModel)
{
    build (lyrelDefinition);
    const struct
    {
        int column;
        // The columns don't follow the mode numbers: the left button sends 1, the middle one 0 and
        // the right one 2.
        int mode;
    } cases[] = { { 0, 1 }, { 1, 0 }, { 2, 2 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.column);
        input->click (panel->getMonoButton (c.column));
        EXPECT_EQ (monitor->getMonoMode(), c.mode);
        // The three buttons act as one choice, so the two that were not clicked must be off.
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ (panel->getMonoButton (column).getToggleState(), column == c.column);
    }
    monitor->setMonoMode (MonitorControllerModel::Left);
    EXPECT_TRUE (panel->getMonoButton (0).getToggleState()) << "a change made elsewhere shows";
    EXPECT_FALSE (panel->getMonoButton (2).getToggleState());
}

TEST_F (SystemPanelTest, AltClickOnTheDimKnobSendsMinusFifteenEvenWhenItDidNotMove)
{
    build (lyrelDefinition);
    auto& knob = panel->getDimSlider();
    // The attenuation is already at the value an Alt-click sets, so a request that depended on a
    // changed value would not be sent.
    ASSERT_EQ (monitor->getDimAttenuation(), -15.0);

    input->click (knob);
    EXPECT_TRUE (requestsTo (MonitorControllerModel::monitorUnitId, 0x06).empty()) << "a plain click is the knob's own";

    input->click (knob, juce::ModifierKeys::altModifier);
    auto sent = requestsTo (MonitorControllerModel::monitorUnitId, 0x06);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].wValue, 0x0600);
    EXPECT_EQ (sent[0].wIndex, 0x3600);
    // The value is in steps of 1/256 dB, low byte first: -15 * 256 = -3840, which is 0xF100 as a
    // signed 16-bit number and travels as 00 F1.
    EXPECT_EQ (sent[0].data, (std::vector<uint8_t> { 0x00, 0xF1 }));

    // Moved away from -15 first, so that the Alt-click now has to change both the model and the
    // knob.
    monitor->setDimAttenuation (-40.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), -40.0) << "the knob follows the model";
    input->click (knob, juce::ModifierKeys::altModifier);
    EXPECT_EQ (monitor->getDimAttenuation(), -15.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), -15.0);
}

TEST_F (SystemPanelTest, TheAnalogueTabHasASpeakerRowAndAHeadphoneRow)
{
    build (lyrelDefinition);
    auto* analogue = tab (0);
    ASSERT_NE (analogue, nullptr);
    EXPECT_EQ (analogue->getName(), "Output Routing Component");
    ASSERT_EQ (analogue->getNumRows(), 2);

    auto& speakers = *analogue->getRow (0);
    EXPECT_EQ (speakers.getMonoRow (0)->getNumberButton().getButtonText(), "1 + 2");
    EXPECT_TRUE (speakers.getModeButton().isVisible());
    EXPECT_EQ (speakers.getModeButton().getButtonText(), "STEREO");
    EXPECT_EQ (speakers.getIcon(), nullptr);
    EXPECT_EQ (speakers.getHeight(), 40);

    auto& phones = *analogue->getRow (1);
    EXPECT_EQ (phones.getMonoRow (0)->getNumberButton().getButtonText(), "3 + 4");
    EXPECT_FALSE (phones.getModeButton().isVisible()) << "a headphone pair cannot be split here";
    ASSERT_NE (phones.getIcon(), nullptr);
    EXPECT_TRUE (phones.getIcon()->isVisible());

    juce::StringArray headings;
    for (int i = 0; i < analogue->getNumHeadings(); ++i)
        headings.add (analogue->getHeading (i)->getText());
    EXPECT_EQ (headings.joinIntoString ("|"), "MAIN MIX|CUE MIX|DAW THRU");
    const auto* first = speakers.getMonoRow (0);
    // The first heading starts where the source buttons do: after the number button and 90 pixels
    // more. The next one follows at the width of one source button.
    EXPECT_EQ (analogue->getHeading (0)->getX(), first->getNumberButtonWidth() + 90);
    EXPECT_EQ (analogue->getHeading (1)->getX() - analogue->getHeading (0)->getX(), first->getSourceButtonWidth())
        << "each heading over its column of buttons";
}

TEST_F (SystemPanelTest, DawThruAsksFirstAndCancelLeavesTheRouting)
{
    build (lyrelDefinition);
    auto& row = *tab (0)->getRow (0);
    auto& model = *row.getRoutingModel();
    auto& dawButton = *row.getMonoRow (0)->getSourceButton (2);
    const auto before = model.leftSource;

    {
        ModalDriver driver;
        // The answer is set up before the click, because the click brings up the warning, which
        // then waits for it.
        driver.answer()
            .then ([] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "THIS COULD BE LOUD!");
                EXPECT_NE (v.findButton ("Cancel Button"), nullptr);
                EXPECT_TRUE (hasDrawableChild (v.getComponent())) << "the warning sign";
            })
            .click ("Cancel Button");
        input->click (dawButton);
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    // Cancel must leave no trace in three places: no request to the routing unit, the same source
    // in the model, and the button not lit.
    EXPECT_TRUE (routingRequests().empty());
    EXPECT_EQ (model.leftSource, before);
    EXPECT_FALSE (dawButton.getToggleState());

    {
        ModalDriver driver;
        driver.answer().click ("OK Button");
        input->click (dawButton);
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_FALSE (routingRequests().empty());
    EXPECT_EQ (model.leftSource, (Source { SourceType::Daw, 0 }));
    EXPECT_EQ (model.mode, RoutingModel::Stereo);
    EXPECT_TRUE (dawButton.getToggleState()) << "the button follows the model";

    lyrel->clearRequestLog();
    // No driver is set up for this click, as CUE MIX is routed without the warning.
    input->click (*row.getMonoRow (0)->getSourceButton (1));
    EXPECT_EQ (model.leftSource, (Source { SourceType::CueMix, 0 })) << "other sources switch at once";
}

namespace
{
/** The two controls of a routing row that ask the loudness warning first. */
struct LoudnessWarningControl
{
    const char* name;
    // A function and not a stored component, because rows are destroyed when tabs are rebuilt; the
    // control is looked up in whichever row is current.
    std::function<juce::Component& (StereoRoutingComponent&)> control;
};

const std::vector<LoudnessWarningControl>& loudnessWarningControls()
{
    static const std::vector<LoudnessWarningControl> controls {
        { "DAW THRU", [] (StereoRoutingComponent& row) -> juce::Component& { return *row.getMonoRow (0)->getSourceButton (2); } },
        { "STEREO", [] (StereoRoutingComponent& row) -> juce::Component& { return row.getModeButton(); } },
    };
    return controls;
}
} // namespace

// Rebuilds the row while its warning is still up, once for each control that can ask it. The
// warning has to vanish together with the row, and nothing may be routed on its behalf.
TEST_F (SystemPanelTest, AnAnswerForARowRebuiltWhileAskingIsDropped)
{
    build (lyrelDefinition);
    const auto& cases = loudnessWarningControls();
    int rate = 48000;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& row = *tab (0)->getRow (0);
        // The model is still read after the row has been destroyed, which works because it isn't
        // part of the row. The row itself must not be used after the rate change.
        auto& model = *row.getRoutingModel();
        const auto before = model.leftSource;
        // Switches between the two rates so that 48 kHz is crossed in each round: 96000 for the
        // first control, back to 48000 for the second.
        rate = rate == 48000 ? 96000 : 48000;
        lyrel->clearRequestLog();
        {
            ModalDriver driver;
            bool stayed = false;
            driver.answer().then ([&] (ModalView& v) {
                // A SafePointer turns null when its component is deleted, so it can be asked after
                // the rebuild whether the question is still there.
                juce::Component::SafePointer<juce::Component> question (&v.getComponent());
                setRate (rate); // crosses 48 kHz: every routing tab is built anew
                stayed = question != nullptr && question->isShowing();
                // Were it still there, the user would agree.
                if (stayed)
                    v.click ("OK Button");
            });
            input->click (c.control (row));
            EXPECT_TRUE (driver.runUntilAnswered());
            EXPECT_FALSE (stayed) << "the question went with its row";
        }
        // Waits until the dialogue has been cleared away, so that a late answer would have shown
        // up in the checks below.
        EXPECT_TRUE (waitUntilNoDialogs());
        EXPECT_TRUE (routingRequests().empty());
        EXPECT_EQ (model.leftSource, before);
        EXPECT_EQ (model.mode, RoutingModel::Stereo);
        ASSERT_NE (tab (0), nullptr);
        EXPECT_EQ (tab (0)->getNumRows(), 2) << "the new tab is whole";
    }
}

TEST_F (SystemPanelTest, TheLoudnessWarningGoesWithItsWindow)
{
    build (lyrelDefinition);
    const auto& cases = loudnessWarningControls();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The panel in a window of its own, which goes while the warning is up; the panel,
        // not owned by it, stays.
        input.reset();
        // The injector is dropped first because the panel is about to leave the window it was made
        // for. Adding the panel to the host takes it out of its former parent.
        auto host = std::make_unique<juce::Component>();
        host->setBounds (0, 0, panel->getWidth(), panel->getHeight());
        host->addAndMakeVisible (*panel);
        // The host gets a desktop window of its own, so that the warning belongs to it and not to
        // the fixture's window.
        host->addToDesktop (0);
        host->setVisible (true);
        auto& row = *tab (0)->getRow (0);
        auto& model = *row.getRoutingModel();
        const auto before = model.leftSource;
        lyrel->clearRequestLog();

        bool stayed = false;
        {
            ModalDriver driver;
            driver.answer().then ([&] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "THIS COULD BE LOUD!");
                juce::Component::SafePointer<juce::Component> warning (&v.getComponent());
                // Destroys the window from inside the warning it caused. A component doesn't
                // delete its children, so the panel just loses its parent, and the fixture still
                // owns it.
                host.reset();
                stayed = warning != nullptr && warning->isShowing();
                if (stayed)
                    v.click ("OK Button");
            });
            // A posted click: the warning's loop must not run inside input of the test's own.
            dynamic_cast<juce::Button&> (c.control (row)).triggerClick();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        EXPECT_FALSE (stayed) << "the warning went with its window";
        EXPECT_TRUE (waitUntilNoDialogs());
        // No modal component may be left, as it would block the clicks that follow.
        EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
        EXPECT_TRUE (routingRequests().empty());
        EXPECT_EQ (model.leftSource, before);
        EXPECT_EQ (model.mode, RoutingModel::Stereo);
    }
    // Back in the fixture's window, the panel still answers clicks.
    window.addAndMakeVisible (*panel);
    // A new injector is needed, as the old one was dropped when the panel moved to the host.
    input = std::make_unique<InputInjector> (window);
    input->click (*tab (0)->getRow (0)->getMonoRow (0)->getSourceButton (1));
    EXPECT_EQ (tab (0)->getRow (0)->getRoutingModel()->leftSource, (Source { SourceType::CueMix, 0 }));
}

TEST_F (SystemPanelTest, SplittingAndJoiningAPairAnimatesItsRow)
{
    build (lyrelDefinition);
    auto& routing = *tab (0);
    auto& row = *routing.getRow (0);
    auto& model = *row.getRoutingModel();
    juce::uint32 now = 1000;
    // The animator reads this variable as its time, so the row moves just when runAnimation()
    // moves it on and the heights don't depend on real time.
    routing.getAnimator().setClock ([&now] { return now; });
    ASSERT_EQ (model.leftSource.type, SourceType::MainMix) << "not available when split";

    {
        ModalDriver driver;
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "THIS COULD BE LOUD!"); }).click ("OK Button");
        // Splitting asks first here because MAIN MIX can't stay on a single output. Both halves
        // fall back to DAW THRU, which is the loud choice the warning is about.
        input->click (row.getModeButton());
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (model.mode, RoutingModel::Mono);
    EXPECT_EQ (model.leftSource, (Source { SourceType::Daw, 0 }));
    EXPECT_EQ (model.rightSource, (Source { SourceType::Daw, 0 }));
    EXPECT_EQ (row.getModeButton().getButtonText(), "MONO");
    EXPECT_EQ (row.getMonoRow (0)->getNumberButton().getButtonText(), "1");
    EXPECT_FALSE (row.getMonoRow (0)->getSourceButton (0)->isVisible()) << "MAIN MIX cannot feed one output";
    EXPECT_TRUE (row.getMonoRow (0)->getSourceButton (1)->isVisible());

    auto heights = runAnimation (routing, row, now);
    ASSERT_FALSE (heights.empty());
    // A split pair shows two rows of 40 pixels, and a joined one goes back to 40.
    EXPECT_EQ (heights.back(), 80);
    EXPECT_TRUE (std::any_of (heights.begin(), heights.end(), [] (int h) { return h > 40 && h < 80; }))
        << "the row grows in steps";

    input->click (*row.getMonoRow (1)->getSourceButton (1));
    EXPECT_EQ (model.rightSource, (Source { SourceType::CueMix, 0 })) << "the right output alone";
    EXPECT_EQ (model.leftSource, (Source { SourceType::Daw, 0 }));

    // Joining needs no answer, and CUE MIX on the right gives way to the left output's source.
    // Both sides are again on DAW THRU.
    input->click (row.getModeButton());
    EXPECT_EQ (model.mode, RoutingModel::Stereo);
    EXPECT_EQ (model.leftSource, (Source { SourceType::Daw, 0 })) << "joining keeps the left source";
    EXPECT_EQ (model.rightSource, (Source { SourceType::Daw, 0 }));
    heights = runAnimation (routing, row, now);
    ASSERT_FALSE (heights.empty());
    EXPECT_EQ (heights.back(), 40);

    // Set through the model, so that the pair is on a source allowed for single outputs before it
    // is split again.
    model.setSource (Source { SourceType::CueMix, 0 });
    input->click (row.getModeButton());
    EXPECT_EQ (model.mode, RoutingModel::Mono) << "a source that may feed one output splits without a question";
    EXPECT_EQ (model.rightSource, (Source { SourceType::CueMix, 0 }));
}

TEST_F (SystemPanelTest, TheTalkbackPageListsTheInputsOfTheActiveRanges)
{
    build (lyrelDefinition);
    auto& page = *panel->getTalkbackSetup();
    auto& box = page.getInputSourceBox();
    EXPECT_EQ (page.getName(), "Talkback Setup COmponent");
    EXPECT_EQ (menuOf (box), "None|--|Mic 1/DI|Mic 2|No Tessel|--|Digi 1|Digi 2") << "S/PDIF: two";
    // Id 1 is "None", so no talkback input is chosen at first.
    EXPECT_EQ (box.getSelectedId(), 1);

    // The optical mode and the rate decide how many digital inputs are listed: S/PDIF gives two,
    // ADAT gives eight at 48 kHz and four at 96 kHz. The box must follow both changes while it
    // exists.
    system->setOpticalInputMode (0, SystemModel::Adat);
    EXPECT_EQ (menuOf (box), "None|--|Mic 1/DI|Mic 2|No Tessel|--|Digi 1|Digi 2|Digi 3|Digi 4|Digi 5|Digi 6|Digi 7|Digi 8");
    setRate (96000);
    EXPECT_EQ (menuOf (box), "None|--|Mic 1/DI|Mic 2|No Tessel|--|Digi 1|Digi 2|Digi 3|Digi 4");

    mixer->getInputChannel (1)->setMode (InputChannelModel::StereoRight);
    mixer->getInputChannel (0)->setMode (InputChannelModel::StereoLeft);
    EXPECT_FALSE (menuOf (box).contains ("Mic 2")) << "a linked pair is listed once";
    // "None", two analogue entries (the linked pair and the third input) and four digital ones.
    // Separators are not counted.
    EXPECT_EQ (box.getNumItems(), 1 + 2 + 4);

    mixer->getInputChannel (2)->setName ("Guitar");
    // The bars on both sides make this match a whole entry and not a part of one.
    EXPECT_TRUE (menuOf (box).contains ("|Guitar|"));

    // Ids count the entries, not the channels: "None" is 1, the linked pair 2 and "Guitar" 3. Id 3
    // therefore has to lead to channel index 2, although the pair takes up channels 0 and 1.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (monitor->getTalkbackInput(), 2) << "the entry of the renamed channel";
}

TEST_F (SystemPanelTest, ExternalTalkbackUsesAComputerChannelAndShowsTheDeviceSelector)
{
    build (lyrelDefinition);
    auto& page = *panel->getTalkbackSetup();
    // The talkback page has to be the current tab for its buttons to receive clicks.
    panel->getTabbedComponent()->setCurrentTabIndex (1);
    EXPECT_FALSE (page.getAudioSettingsGroup().isVisible());
    EXPECT_FALSE (page.getDeviceSelector().isVisible());

    input->click (page.getExternalButton());
    const auto external = monitor->getTalkbackInput();
    // The external mode has no state of its own in the monitor model: it is a talkback input that
    // happens to be a DAW channel. That is why setting such a channel directly, further down, also
    // turns the page to external.
    ASSERT_GE (external, 0);
    EXPECT_EQ (mixer->getInputChannel (external)->getType(), ZoTypes::ChannelType::Daw);
    EXPECT_TRUE (page.getExternalButton().getToggleState());
    EXPECT_FALSE (page.getInternalButton().getToggleState());
    EXPECT_TRUE (page.getAudioSettingsGroup().isVisible());
    EXPECT_EQ (page.getAudioSettingsGroup().getText(), "EXTERNAL SOURCE AUDIO SETTINGS");
    EXPECT_TRUE (page.getDeviceSelector().isVisible());
    EXPECT_FALSE (page.getInputSourceBox().isVisible());
    auto* devices = page.getDeviceSelector().getSettingsPanel()->getDeviceBox();
    ASSERT_NE (devices, nullptr);
    EXPECT_EQ (devices->getItemText (0), "USB Microphone") << "the selector works on the talkback capture devices";

    input->click (page.getInternalButton());
    // Going back to the internal source clears the input to -1, which means none, rather than
    // bringing back an earlier choice.
    EXPECT_EQ (monitor->getTalkbackInput(), -1);
    EXPECT_TRUE (page.getInternalButton().getToggleState());
    EXPECT_TRUE (page.getInputSourceBox().isVisible());
    EXPECT_FALSE (page.getAudioSettingsGroup().isVisible());
    EXPECT_TRUE (menuOf (page.getInputSourceBox()).startsWith ("None|--|Mic 1/DI"));

    monitor->setTalkbackInput (external);
    EXPECT_TRUE (page.isExternalMode()) << "a change made elsewhere shows";
    EXPECT_TRUE (page.getAudioSettingsGroup().isVisible());
}

//==============================================================================
TEST_F (WidePanelTest, SectionsOfTheTestModelAndItsFunctionKey)
{
    build (definition);
    // The sum is 697. The panel grows past the Lyrel's 660 because the added sections no longer
    // fit into that height.
    EXPECT_EQ (panel->getHeight(), 100 + 80 + 120 + 80 + 70 + 35 + 2 * 106) << "the sum of the sections, over 660";
    EXPECT_TRUE (panel->getDigitalOutGroup().isVisible());
    EXPECT_EQ (panel->getOutputFormatButtons().size(), 2);
    // INTERN and one button for each of the two optical inputs, while one optical output port
    // gives two format buttons above.
    EXPECT_EQ (panel->getClockSourceButtons().size(), 3);
    EXPECT_EQ (panel->getClockSourceButtons()[2]->getButtonText(), "DIG 2");
    EXPECT_TRUE (panel->getAltSlider().isVisible());
    EXPECT_TRUE (panel->getFunctionKeyGroup().isVisible());
    EXPECT_EQ (panel->getFunctionKeyGroup().getText(), "Zo MODE");

    auto& box = panel->getFunctionKeyBox();
    EXPECT_EQ (menuOf (box), "ScrollControl|--|Mono|Mono + Polarity|Dim|Talkback");
    EXPECT_EQ (box.getText(), "ScrollControl") << "mode 4 is not offered";
    EXPECT_EQ (monitor->getFunctionKeyMode (0), 4);
    // The box reports its first selection through the message queue, so the model keeps mode 4
    // until the queue is drained. Then "ScrollControl", entry 1, writes -1.
    testsupport::drainMessageQueue();
    EXPECT_EQ (monitor->getFunctionKeyMode (0), -1) << "the selection at construction writes its mode";

    // Entry 5 is "Talkback". The synchronous notification writes its mode before the next line
    // reads it.
    box.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (monitor->getFunctionKeyMode (0), 7);

    monitor->setAltMonTrim (3.0);
    EXPECT_DOUBLE_EQ (panel->getAltSlider().getValue(), 3.0);
    // An Alt-click puts the ALT trim back to 0, as it puts the dim knob back to -15.
    input->click (panel->getAltSlider(), juce::ModifierKeys::altModifier);
    EXPECT_EQ (monitor->getAltMonitorTrim(), 0.0);
}

TEST (SystemPanelTables, FunctionKeyItemsAndModesMapBothWays)
{
    // Modes without an entry of their own (1, 2, 4, 6 and 8) show as entry 1. The two tables are
    // therefore not exact inverses: mode 4 reads as entry 1, and entry 1 writes -1.
    const std::pair<int, int> readBack[] = { { -1, 1 }, { 0, 2 }, { 1, 1 }, { 2, 1 }, { 3, 3 }, { 4, 1 },
                                             { 5, 4 }, { 6, 1 }, { 7, 5 }, { 8, 1 } };
    for (auto [mode, item] : readBack)
        EXPECT_EQ (SystemComponent::itemForFunctionKeyMode (mode), item) << mode;
    // Entries 0 and 6 lie outside the five offered and write -1, the same as entry 1.
    const std::pair<int, int> written[] = { { 1, -1 }, { 2, 0 }, { 3, 3 }, { 4, 5 }, { 5, 7 }, { 0, -1 }, { 6, -1 } };
    for (auto [item, mode] : written)
        EXPECT_EQ (SystemComponent::functionKeyModeForItem (item), mode) << item;
}

TEST_F (WidePanelTest, DigitalTabsFollowTheOutputFormatsAndTheSampleRate)
{
    struct Case
    {
        const char* name;
        int outputs;
        std::vector<int> adatPorts;
        int rate;
        // The expected tab names, each with the first output of every pair it lists, counted from
        // zero among the digital outputs.
        std::vector<std::pair<juce::String, std::vector<int>>> tabs;
    };
    // ADAT carries eight channels at 48 kHz (pairs 0, 2, 4, 6), four at 96 kHz (0, 2), and S/PDIF
    // two (0). A second port starts at 8. The title names the port's full range even when fewer
    // rows are shown.
    const Case cases[] = {
        { "ADAT at 48 kHz", 1, { 0 }, 48000, { { "DIGITAL\nOUTPUTS 1-8", { 0, 2, 4, 6 } } } },
        { "ADAT at 96 kHz", 1, { 0 }, 96000, { { "DIGITAL\nOUTPUTS 1-8", { 0, 2 } } } },
        { "S/PDIF", 1, {}, 48000, { { "DIGITAL\nOUTPUTS 1-8", { 0 } } } },
        { "two ADAT ports", 2, { 0, 1 }, 48000,
          { { "DIGITAL\nOUTPUTS 1-8", { 0, 2, 4, 6 } }, { "DIGITAL\nOUTPUTS 9-16", { 8, 10, 12, 14 } } } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The panel of the case before goes, and then its interface, before the definition they
        // were built from is changed.
        input.reset();
        panel.reset();
        interface.reset();
        // An earlier case may have left 96 kHz, and the new interface must start from 48 kHz.
        hardware->setActualSampleRate (0, 48000);
        definition.opticalOutputs = c.outputs;
        build (definition);
        // Clicks the ADAT button of the port. This is done before the rate changes, so that the
        // change meets ports already in their final format.
        for (auto port : c.adatPorts)
            input->click (*panel->getOutputFormatButtons()[2 * port]);
        setRate (c.rate);

        auto names = tabNames();
        // The two extra tabs are ANALOGUE OUTPUTS in front and TALKBACK at the end.
        ASSERT_EQ (names.size(), (int) c.tabs.size() + 2);
        EXPECT_EQ (names[0], "ANALOGUE OUTPUTS");
        EXPECT_EQ (names[names.size() - 1], "TALKBACK");
        for (size_t t = 0; t < c.tabs.size(); ++t)
        {
            EXPECT_EQ (names[(int) t + 1], c.tabs[t].first);
            auto* digital = tab ((int) t + 1);
            ASSERT_NE (digital, nullptr);
            EXPECT_EQ (digital->getFilter(), c.tabs[t].second);
            EXPECT_EQ (digital->getNumRows(), (int) c.tabs[t].second.size());
        }
        for (auto port : c.adatPorts)
            EXPECT_TRUE (panel->getOutputFormatButtons()[2 * port]->getToggleState());
    }
    // Outputs are numbered among all outputs: the first digital pair follows the four analogue ones.
    EXPECT_EQ (tab (1)->getRow (0)->getMonoRow (0)->getNumberButton().getButtonText(), "5 + 6");
    EXPECT_EQ (tab (2)->getRow (0)->getMonoRow (0)->getNumberButton().getButtonText(), "13 + 14");
}

TEST_F (WidePanelTest, ARebuildKeepsTheSelectedTabPosition)
{
    definition.opticalOutputs = 2;
    build (definition);
    ASSERT_EQ (tabNames().size(), 4) << "two S/PDIF ports: outputs 1-8 and 9-16";
    panel->getTabbedComponent()->setCurrentTabIndex (2);

    // Both rates lie on the same side of the 48 kHz limit, so the selection has nothing to survive
    // yet; the next change crosses it.
    setRate (44100);
    EXPECT_EQ (panel->getTabbedComponent()->getCurrentTabIndex(), 2) << "44.1 kHz changes no tab";
    setRate (96000);
    system->setOpticalOutputMode (1, SystemModel::Adat);
    // One digital tab has gone, so index 2, which was the page for outputs 9-16, now belongs to
    // TALKBACK. A rebuild restores the index and doesn't look for the former page by name.
    ASSERT_EQ (tabNames().size(), 3);
    EXPECT_EQ (panel->getTabbedComponent()->getCurrentTabIndex(), 2);
    EXPECT_EQ (panel->getTabbedComponent()->getCurrentTabName(), "TALKBACK") << "the same position, another tab";
}
