/*
 * Checks the simulation sections while they are used. Injected wheel turns, drags and clicks go
 * through a window to the tube window of the amplifier, which changes the "model" parameter; the
 * label and the presence knob follow that parameter. Menus are answered by a scripted presenter
 * through the message queue, so those tests must run the message loop before they look at the
 * result. The last test sets the volume and clipping parameters directly and reads which lamps of
 * the input monitor are visible.
 */
#include "PanelFixture.h"

#include <DeclarativeTestSupport.h>

#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

using paneltest::itemsOf;
using paneltest::PanelTest;
using testsupport::InputInjector;

namespace
{
/** A simulated power amplifier of the default models in a window of its own on the desktop. */
struct AmplifierOnScreen
{
    // The amplifier is built from its mockup first, and the window then takes its size, so the
    // whole section is inside the window that receives the input.
    AmplifierOnScreen (model::ParameterSet& powerAmp)
        : amplifier (powerAmp, "common_flightcase/power-amp", "power_amplifier_simulation.vxcd")
    {
        window.setBounds (40, 40, amplifier.getWidth(), amplifier.getHeight());
        window.addAndMakeVisible (amplifier);
    }

    // Needs a mockup that yields a tube window; the pointer is not checked.
    gui::TubeWindow& tubes() { return *amplifier.getTubeWindow(); }
    // In the tube window's own coordinates, the ones passed to the input injector along with that
    // component.
    juce::Point<float> middle() { return tubes().getLocalBounds().getCentre().toFloat(); }

    // The order of these members matters. The injector refers to the window and is destroyed
    // first; the amplifier goes next and leaves its parent, which must still exist.
    juce::Component window;
    gui::simulation::PowerAmplifier amplifier;
    InputInjector input { window };
};
} // namespace

TEST_F (PanelTest, TheTubeWindowStepsThroughTheModelsWithTheWheelWrappingAround)
{
    auto& powerAmp = set (lunet, "simulation/power-amp");
    auto& modelParameter = intParameter (powerAmp, "model");
    AmplifierOnScreen screen (powerAmp);
    auto& tubes = screen.tubes();

    // In front of the mockup, over its placeholder; the label fills it.
    auto* placeholder = screen.amplifier.findChildByName ("tube-window");
    ASSERT_NE (placeholder, nullptr);
    EXPECT_EQ (tubes.getBounds(), placeholder->getBounds());
    // JUCE paints children in index order, so the last index is the frontmost.
    EXPECT_EQ (screen.amplifier.getIndexOfChildComponent (&tubes), screen.amplifier.getNumChildComponents() - 1);
    EXPECT_EQ (tubes.getLabel().getBounds(), tubes.getLocalBounds());
    EXPECT_EQ (tubes.getLabel().getFont().getHeight(), 24.0f);

    // A deltaY of 0 stands for a sideways turn, which is sent with a horizontal delta of 0.5
    // instead.
    struct Case
    {
        int from;
        float deltaY;
        int to;
    };
    // The eight models run from 0 to 7. A turn down goes to the next and a turn up to the
    // previous, so 7 wraps to 0 and 0 wraps to 7.
    for (const auto& c : std::vector<Case> { { 7, -1.0f, 0 }, { 0, 1.0f, 7 }, { 3, 1.0f, 2 }, { 3, -1.0f, 4 }, { 3, 0.0f, 4 } })
    {
        modelParameter.setValue (c.from);
        // A sideways turn (no vertical delta) counts as a turn down.
        screen.input.wheel (tubes, screen.middle(), c.deltaY == 0.0f ? 0.5f : 0.0f, c.deltaY);
        EXPECT_EQ (modelParameter.getValue(), c.to) << c.from << " " << c.deltaY;
        // The label names the model, whoever changed it.
        EXPECT_EQ (tubes.getLabel().getText(), tubes.getAmplifierName (c.to));
    }
    // The names come from the user messages by index. The second check would catch a lookup that
    // gives every model the same text.
    EXPECT_EQ (tubes.getAmplifierName (3), pack.getMessages().getString ("Common/PowerAmpNames/3"));
    EXPECT_NE (tubes.getAmplifierName (3), tubes.getAmplifierName (4));
}

TEST_F (PanelTest, TheTubeWindowSwipesOnlyOnTabletsAndPhones)
{
    auto& powerAmp = set (lunet, "simulation/power-amp");
    auto& modelParameter = intParameter (powerAmp, "model");
    // A null host stands for the desktop, where the value must stay as it was.
    struct Case
    {
        const char* host;
        int from;
        float dx;
        int to;
    };
    const std::vector<Case> cases {
        { "tablet", 7, -60.0f, 0 }, // to the left: the next model, wrapping around
        { "phone", 0, 60.0f, 7 },
        { "tablet", 4, 60.0f, 3 },
        { nullptr, 7, -60.0f, 7 }, // the desktop: a drag does nothing
        { nullptr, 3, 60.0f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host == nullptr ? "desktop" : c.host);
        // The flag outlives a round, so the desktop cases must remove what the phone and tablet
        // cases left behind.
        if (c.host == nullptr)
            env.getFeatureFlags().remove ("FakeHostType");
        else
            env.getFeatureFlags().set ("FakeHostType", c.host);
        modelParameter.setValue (c.from);
        // Built only after the flag is set, so that the tube window meets the host of this case
        // from its construction on.
        AmplifierOnScreen screen (powerAmp);
        EXPECT_EQ (screen.tubes().getSwipeRecognizer().isEnabled(), c.host != nullptr);
        // Starts half the distance before the middle so that the drag is centred: a dx of -60 runs
        // from 30 right of the middle to 30 left of it. The 3 pixels of vertical drift must not
        // spoil the swipe.
        const auto start = screen.middle() - juce::Point<float> (c.dx / 2, 0);
        screen.input.drag (screen.tubes(), start, start + juce::Point<float> (c.dx, 3.0f));
        EXPECT_EQ (modelParameter.getValue(), c.to);
    }
}

TEST_F (PanelTest, ATapOnTheTubeWindowListsEveryModelAndSetsTheOneChosen)
{
    auto& powerAmp = set (lunet, "simulation/power-amp");
    auto& modelParameter = intParameter (powerAmp, "model");
    modelParameter.setValue (5);
    AmplifierOnScreen screen (powerAmp);
    // Has to exist before the click, because its constructor is what takes over the showing of
    // menus.
    guitest::ScriptedMenuPresenter menus;

    // Item ids are one higher than the models, which leaves 0 free for a dismissed menu. Id 3
    // therefore sets model 2.
    menus.answerWith (3);
    screen.input.click (screen.tubes(), screen.middle());
    // The answer is posted to the message queue, so the value cannot be read straight after the
    // click.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return modelParameter.getValue() == 2; }));
    ASSERT_EQ (menus.getNumShown(), 1);
    const auto items = itemsOf (menus.getLastMenu());
    ASSERT_EQ (items.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (items[(size_t) i].first, i + 1);
        EXPECT_EQ (items[(size_t) i].second, screen.tubes().getAmplifierName (i));
    }
    // The menu is anchored to the tube window, given in screen coordinates.
    EXPECT_EQ (menus.getLastOptions().getTargetScreenArea(), screen.tubes().getScreenBounds());

    // A dismissed menu changes nothing.
    screen.input.click (screen.tubes(), screen.middle());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return menus.getNumShown() == 2; }));
    // The menu is counted before its answer is delivered. Without draining the queue the next
    // check could pass simply because the answer, 0 as none is scripted, had not arrived.
    testsupport::drainMessageQueue();
    EXPECT_EQ (modelParameter.getValue(), 2);
}

TEST_F (PanelTest, WhileTheAmplifierIsOffTheTubeWindowIgnoresWheelSwipeAndTap)
{
    // On the desktop a swipe does nothing anyway; with a tablet it is the switched-off amplifier
    // that has to stop it.
    env.getFeatureFlags().set ("FakeHostType", "tablet");
    auto& powerAmp = set (lunet, "simulation/power-amp");
    auto& modelParameter = intParameter (powerAmp, "model");
    intParameter (powerAmp, "on-off").setValue (0);
    modelParameter.setValue (2);
    AmplifierOnScreen screen (powerAmp);
    guitest::ScriptedMenuPresenter menus;
    // Would set model 5 if a menu opened after all.
    menus.answerWith (6);

    screen.input.wheel (screen.tubes(), screen.middle(), 0.0f, 1.0f);
    const auto start = screen.middle() - juce::Point<float> (30, 0);
    screen.input.drag (screen.tubes(), start, start + juce::Point<float> (-60.0f, 2.0f));
    screen.input.click (screen.tubes(), screen.middle());
    // Gives a menu or an answer that comes late the time to show up before its absence is checked.
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (modelParameter.getValue(), 2);
    EXPECT_EQ (menus.getNumShown(), 0);

    // The label still follows changes made elsewhere.
    modelParameter.setValue (6);
    // Read without running the message loop, so the label has to follow within setValue itself.
    EXPECT_EQ (screen.tubes().getLabel().getText(), screen.tubes().getAmplifierName (6));
}

TEST_F (PanelTest, AMenuAnsweredAfterTheTubeWindowWentChangesNothing)
{
    auto& powerAmp = set (lunet, "simulation/power-amp");
    auto& modelParameter = intParameter (powerAmp, "model");
    modelParameter.setValue (1);
    // Declared outside the inner scope on purpose: the presenter drops answers once it is gone,
    // and here the answer must still be delivered after the tube window was destroyed.
    guitest::ScriptedMenuPresenter menus;
    menus.answerWith (5);
    {
        AmplifierOnScreen screen (powerAmp);
        // Called directly, so the menu is shown at once while its answer waits in the queue until
        // the scope has ended. Id 5 would otherwise set model 4.
        screen.tubes().selectPowerAmp();
        EXPECT_EQ (menus.getNumShown(), 1);
    } // the unit is unplugged while its menu is open
    testsupport::drainMessageQueue();
    EXPECT_EQ (modelParameter.getValue(), 1);
}

TEST_F (PanelTest, ThePresenceKnobShowsOnlyForModelsAboveThree)
{
    // The first round uses the default model, the second the Orvel's channel 1 with its own
    // mockup.
    for (const char* path : { "simulation/power-amp", "" })
    {
        auto& powerAmp = juce::String (path).isEmpty() ? set (orvel, "channel-1/data/simulation/power-amp") : set (lunet, path);
        auto& modelParameter = intParameter (powerAmp, "model");
        // Set before the amplifier is built, so the knob must start hidden without any change to
        // react to.
        modelParameter.setValue (0);
        const auto mockup = juce::String (path).isEmpty() ? "power_amplifier_simulation_orvel.vxcd" : "power_amplifier_simulation.vxcd";
        gui::simulation::PowerAmplifier amplifier (powerAmp, "common_flightcase/power-amp", mockup);
        auto* presence = amplifier.findChildByName<gui::GenericKnob> ("buttons/presence");
        ASSERT_NE (presence, nullptr);
        EXPECT_FALSE (presence->isVisible());
        // Crosses the limit in both directions: hidden at 3, shown at 4 and 7, hidden at 0, shown
        // again at 5.
        for (int value : { 3, 4, 7, 0, 5 })
        {
            modelParameter.setValue (value);
            EXPECT_EQ (presence->isVisible(), value > 3) << value;
        }
        EXPECT_TRUE (amplifier.findChildByName<gui::GenericKnob> ("buttons/gain")->isVisible());
    }
}

TEST_F (PanelTest, TheLevelBarGraphLightsItsLampsAndTheMonitorHoldsIt)
{
    auto& input = set (lunet, "simulation/monitors/input");
    auto& volume = intParameter (input, "volume");
    auto& clipping = intParameter (input, "clipping");
    gui::MonoInputMonitor monitor (input, "common_flightcase/input-monitor");
    EXPECT_EQ (monitor.getBounds(), juce::Rectangle<int> (0, 0, 74, 200));
    auto& graph = monitor.getBarGraph();
    EXPECT_EQ (graph.getPosition(), juce::Point<int> (22, 45));
    EXPECT_EQ (graph.getBounds().getWidth(), 10);
    // The last level lamp stands at 14 * 9 = 126, and the graph ends 16 below that.
    EXPECT_EQ (graph.getBounds().getHeight(), 126 + 16);

    EXPECT_EQ (graph.getClipLamp()->getPosition(), juce::Point<int> (0, 0));
    // The clip lamp takes the top, so level lamp 0 starts at 14 and lamp 8 at 126.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (graph.getLevelLamp (i)->getPosition(), juce::Point<int> (0, 14 * (i + 1))) << i;

    struct Case
    {
        int volume;
        int clipping;
        std::vector<bool> lit; // the clip lamp, then the level lamps from 190 down to 3
    };
    // A lamp is lit when the volume reaches its level. The step from 75 to 80 adds exactly one,
    // lamp 3. The clip lamp depends on the clipping parameter alone: it stays dark at 200 and
    // lights at 75.
    const std::vector<Case> cases {
        { 75, 0, { false, false, false, false, false, true, true, true, true, true } },
        { 200, 0, { false, true, true, true, true, true, true, true, true, true } },
        { 75, 1, { true, false, false, false, false, true, true, true, true, true } },
        { 2, 0, { false, false, false, false, false, false, false, false, false, false } },
        { 80, 0, { false, false, false, false, true, true, true, true, true, true } },
    };
    for (const auto& c : cases)
    {
        volume.setValue (c.volume);
        clipping.setValue (c.clipping);
        EXPECT_EQ (graph.getClipLamp()->isVisible(), c.lit[0]) << c.volume;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (graph.getLevelLamp (i)->isVisible(), c.lit[(size_t) i + 1]) << "volume " << c.volume << ", lamp " << i;
    }
}
