/*
 * Checks the classic content of a ConsoleWindow: which channel containers it shows, how wide it
 * may be, how it stores its settings and when it reports clock errors. Tests build the window on a
 * simulated interface, then change visibility flags, channel modes, optical formats, sample rate
 * or clocks, and read the containers, layout and limits back. Width limits change at once, but the
 * window and the system panel reach their new sizes through animations that have to be finished
 * before real widths are compared. The last test covers the choice of the modern content instead.
 */
#include "ClassicFixture.h"
#include "WindowContentTestSupport.h"

#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>
#include <testsupport/MessageLoop.h>

using namespace mixertest;
using I = SimulatedInterface;
using WC = WindowContent;
using Key = std::pair<int, unsigned>;
using Type = ZoTypes::ChannelType;
using Mode = InputChannelModel::Mode;

namespace
{
// Expected widths are sums of these and the strips: the master plus 200 for each pair shown, or
// the master plus the panel when that sets the limit.
constexpr int masterWidth = ClassicTestFactory::masterWidth;
constexpr int panelWidth = ClassicTestFactory::systemPanelWidth;

// Counts the notifications and nothing else, so tests can tell a repeated call from a missing one.
struct VisibilityRecorder : WindowContentListener
{
    int calls = 0;
    void WindowContentVisibilityChanged() override { ++calls; }
};

class ClassicWindowContentTest : public ClassicSimTest
{
protected:
    void TearDown() override
    {
        // The window was built on a raw pointer to the interface and on the fixture's factory, so
        // it has to go before the base class's teardown.
        window.reset();
        ClassicSimTest::TearDown();
    }

    ConsoleWindow& makeWindow()
    {
        window = std::make_unique<ConsoleWindow> (interface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
        return *window;
    }

    // Needs a window from makeWindow() whose content is the classic one; the first test asserts
    // that cast before it uses the result.
    ClassicWindowContent& content() { return *dynamic_cast<ClassicWindowContent*> (window->getContent()); }

    // A key is the channel type and the first channel of a container: 0 is analogue, 1 digital, 2
    // DAW and 3 talkback. {2, 2} is therefore the DAW pair that starts at channel 2.
    std::vector<Key> keys() { return containerKeys (content()); }

    std::vector<Key> digitalKeys()
    {
        std::vector<Key> out;
        for (auto& key : keys())
            if (key.first == 1)
                out.push_back (key);
        return out;
    }

    // Width of the rectangle around the user areas of all displays. The content's maximum width is
    // capped by it, so expected maxima take the smaller of the two and hold on small screens as
    // well.
    static int displaysWidth()
    {
        return juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds().getWidth();
    }

    // The namespace is needed: this member hides the free function of the same name, and an
    // unqualified call would find only the member.
    void finishWindowAnimation() { mixertest::finishWindowAnimation (*window); }

    std::unique_ptr<ConsoleWindow> window;
};
} // namespace

TEST_F (ClassicWindowContentTest, InitialiseShowsOnlyTheFourthKindOfInputAndHidesEverythingElse)
{
    auto& w = makeWindow();
    auto* classic = dynamic_cast<ClassicWindowContent*> (w.getContent());
    ASSERT_NE (classic, nullptr) << "a product with the classic style gets the classic content";
    auto& c = *classic;

    // The talkback container exists from the start, but outside talkback mode it is 0 wide, which
    // is why the limits below are the master's width alone.
    EXPECT_EQ (keys(), (std::vector<Key> { { 3, 0 } }));
    for (auto property : { WC::analogueInputsVisible, WC::digitalInputsVisible, WC::dawInputsVisible, WC::systemVisible })
        EXPECT_FALSE (c.getVisibility (property)) << property;
    EXPECT_FALSE (c.getVisibility (WC::channelInfoVisible));
    EXPECT_FALSE (c.setVisibility (WC::channelInfoVisible, true)) << "the classic content has no channel information";

    EXPECT_EQ (c.getStripHeight(), 560);
    EXPECT_EQ (c.getFixedHeight(), 573);
    EXPECT_EQ (c.getMinimumWidth(), masterWidth);
    EXPECT_EQ (c.getMaximumWidth(), masterWidth) << "the talkback input is not in talkback mode: nothing but the master";
    EXPECT_EQ (c.getWidth(), masterWidth);
    EXPECT_EQ (c.getHeight(), 573);
    EXPECT_EQ (c.getComponentID(), "Console Window Content");

    // The classic look and feel is everybody's while the content exists.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &c.getClassicLookAndFeel());

    // Children: the viewport, the master section and the system panel (closed), laid out.
    ASSERT_EQ (c.getNumChildComponents(), 3);
    EXPECT_EQ (c.getChildComponent (0), &c.getInputsViewport());
    EXPECT_EQ (c.getChildComponent (1), c.getMasterSection());
    EXPECT_EQ (c.getChildComponent (2), c.getSystemPanel());
    EXPECT_EQ (c.getInputsViewport().getName(), "Input Channels Viewport");
    EXPECT_EQ (c.getMasterSection()->getBounds(), juce::Rectangle<int> (0, 0, masterWidth, 560));
    // A closed panel is 0 wide but still visible, so opening it is a matter of width and not of
    // the visible flag.
    EXPECT_EQ (c.getSystemPanel()->getWidth(), 0);
    EXPECT_TRUE (c.getSystemPanel()->isVisible());

    // The talkback input going into talkback mode widens the row and the window follows.
    w.makeVisible();
    channel (Type::Talkback)->setMode (Mode::Talkback);
    // The container and the maximum change inside setMode(), whereas the window gets its new width
    // through the animation. The custom width stays 0 afterwards, as this growth did not come from
    // the user.
    EXPECT_EQ (c.getContainers().at ({ 3, 0 })->getWidth(), 100);
    EXPECT_EQ (c.getMaximumWidth(), masterWidth + 100);
    finishWindowAnimation();
    EXPECT_EQ (c.getWidth(), masterWidth + 100);
    EXPECT_EQ (c.getCustomWidth(), 0);
    EXPECT_EQ (c.getInputsViewport().getBounds(), juce::Rectangle<int> (0, 0, 100, 573));
    EXPECT_EQ (c.getInputsComponent().getBounds(), juce::Rectangle<int> (0, 0, 100, 560));
    EXPECT_EQ (c.getMasterSection()->getX(), 100);

    // Destroying the window destroys the content, and with it the classic default look and feel
    // has to go.
    window.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &modernLookAndFeel) << "the previous default comes back";
}

TEST_F (ClassicWindowContentTest, ShownInputsLineUpInTypeAndChannelOrder)
{
    makeWindow();
    auto& c = content();
    VisibilityRecorder recorder;
    // Added twice and followed by a null: the count of 2 after two changes shows that the
    // duplicate is told once and the null is skipped.
    c.addListener (&recorder);
    c.addListener (&recorder);
    c.addListener (nullptr);

    // DAW is shown before analogue on purpose, so the sorted keys below cannot come from the order
    // of the calls.
    ASSERT_TRUE (c.setVisibility (WC::dawInputsVisible, true));
    ASSERT_TRUE (c.setVisibility (WC::analogueInputsVisible, true));
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 3, 0 } }));
    EXPECT_EQ (recorder.calls, 2);
    EXPECT_EQ (c.getNaturalWidth(), masterWidth + 600);

    // Walks the row in key order, with each container starting where the last one ended: 0, 200
    // and 400 for the three pairs, then the talkback container at 600 with no width.
    int x = 0;
    for (auto& [key, container] : c.getContainers())
    {
        EXPECT_EQ (container->getParentComponent(), &c.getInputsComponent());
        EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (x, 0, container->getWidth(), 560));
        x += container->getWidth();
    }
    EXPECT_EQ (x, 600);
    EXPECT_EQ (c.getContainers().at ({ 2, 0 })->getViewFormat(), ChannelStripContainer::stereoPair)
        << "DAW returns start as linked pairs";

    // Unchanged flags still tell the listeners; hiding takes the containers away.
    c.setVisibility (WC::dawInputsVisible, true);
    EXPECT_EQ (recorder.calls, 3);
    c.removeListener (&recorder);
    c.setVisibility (WC::dawInputsVisible, false);
    EXPECT_EQ (recorder.calls, 3);
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 3, 0 } }));
    // 7 is not a property the content knows, so both setting and reading it give false.
    EXPECT_FALSE (c.setVisibility ((WC::GuiProperty) 7, true));
    EXPECT_FALSE (c.getVisibility ((WC::GuiProperty) 7));

    // A second container for a key that is shown is discarded; the shown one stays.
    const auto* shown = c.getContainers().at ({ 0, 0 }).get();
    c.addChannelContainer (Type::Analogue, 0, c.buildInputChannelsContainer (channel (Type::Analogue, 0),
                                                                             channel (Type::Analogue, 1)));
    EXPECT_EQ (c.getContainers().at ({ 0, 0 }).get(), shown);
    EXPECT_EQ (c.getContainers().size(), 2u);
}

TEST_F (ClassicWindowContentTest, TheSystemPanelSlidesOpenAndWidensTheLimits)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    VisibilityRecorder recorder;
    c.addListener (&recorder);
    // The items follow the order of the children: 0 is the viewport, 1 the master section and 2
    // the system panel. The slide works on an item's minWidth.
    auto& items = c.getLayout().items;
    ASSERT_EQ (items.size(), 3);

    ASSERT_TRUE (c.setVisibility (WC::systemVisible, true));
    EXPECT_TRUE (c.getVisibility (WC::systemVisible));
    EXPECT_EQ (recorder.calls, 1);
    EXPECT_EQ (c.getMaximumWidth(), masterWidth + panelWidth) << "more than the natural width (the master alone)";
    EXPECT_EQ (c.getMinimumWidth(), masterWidth + panelWidth);
    EXPECT_EQ (c.getFlexAnimator().getNumTasks(), 1);

    auto& animator = c.getFlexAnimator();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&animator] { return ! animator.isAnimating(); }, 5000));
    finishWindowAnimation();
    EXPECT_EQ (items[2].minWidth, (float) panelWidth);
    EXPECT_EQ (items[2].minHeight, 560.0f);
    EXPECT_EQ (items[1].minWidth, (float) masterWidth) << "only the panel's item moves";
    EXPECT_EQ (items[0].minWidth, 0.0f);
    EXPECT_EQ (c.getWidth(), masterWidth + panelWidth);
    EXPECT_EQ (c.getSystemPanel()->getBounds(), juce::Rectangle<int> (masterWidth, 0, panelWidth, 560));

    // With more strips than the panel needs, the natural width is the maximum.
    c.setVisibility (WC::analogueInputsVisible, true);
    c.setVisibility (WC::dawInputsVisible, true);
    // The row of three pairs is 600 wide and the talkback adds nothing. The open panel still sets
    // the minimum, although it no longer sets the maximum.
    EXPECT_EQ (c.getMaximumWidth(), juce::jmin (masterWidth + 600, displaysWidth()));
    EXPECT_EQ (c.getMinimumWidth(), masterWidth + panelWidth);

    // Closed again: the item slides back to nothing and the minimum is the master's.
    c.setVisibility (WC::systemVisible, false);
    c.setVisibility (WC::systemVisible, false);
    // Opening the panel, showing two kinds of input and closing the panel twice make five calls.
    EXPECT_EQ (recorder.calls, 5) << "told each time, changed or not";
    // The minimum drops at once, before the slide has run; the item's own width is checked after
    // it.
    EXPECT_EQ (c.getMinimumWidth(), masterWidth);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&animator] { return ! animator.isAnimating(); }, 5000));
    EXPECT_EQ (items[2].minWidth, 0.0f);
}

TEST_F (ClassicWindowContentTest, SettingsAreWrittenInTheirOrderAndReadWithTheirDefaults)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    const auto ua = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // Written by the modern content: no "system-visible", no width.
    juce::XmlElement modern ("gui");
    modern.setAttribute ("analogue-inputs-visible", 1);
    modern.setAttribute ("digital-inputs-visible", 1);
    modern.setAttribute ("daw-inputs-visible", 1);
    modern.setAttribute ("window-pos-x", ua.getX() + 30);
    modern.setAttribute ("window-pos-y", ua.getY() + 40);
    // Opened first, so that the missing attribute has something to change: it has to close the
    // panel, not leave it as it was.
    c.setVisibility (WC::systemVisible, true);
    c.restoreSerialisedSettings (modern);
    EXPECT_FALSE (c.getVisibility (WC::systemVisible));
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 3, 0 } }));
    // Four pairs at 200 each: one analogue, one digital and two DAW. The talkback container adds
    // 0.
    const auto natural = masterWidth + 800;
    EXPECT_EQ (c.getMaximumWidth(), juce::jmin (natural, displaysWidth()));
    EXPECT_EQ (w.getWidth(), juce::jmin (1400, c.getMaximumWidth())) << "the default 1400, inside the limits";
    EXPECT_EQ (w.getPosition(), juce::Point<int> (ua.getX() + 30, ua.getY() + 40));
    EXPECT_EQ (w.getHeight(), 573);

    // Too close to the right edge: centred instead.
    juce::XmlElement edge ("gui");
    // Just 20 pixels of the window would be on the screen here, so the saved position is dropped
    // and the window is centred across the user area.
    edge.setAttribute ("window-pos-x", ua.getRight() - 20);
    edge.setAttribute ("window-pos-y", ua.getY() + 40);
    edge.setAttribute ("window-width", 320);
    edge.setAttribute ("system-visible", "yes");
    c.restoreSerialisedSettings (edge);
    EXPECT_TRUE (c.getVisibility (WC::systemVisible));
    EXPECT_EQ (w.getWidth(), masterWidth + panelWidth) << "no narrower than the open panel needs";
    EXPECT_EQ (w.getBounds().getCentre().x, ua.getCentreX());

    juce::XmlElement saved ("gui");
    c.serialiseSettings (&saved);
    // The settings read last named no inputs, so this also shows their defaults: analogue and DAW
    // on, digital off, although all three were on before. "yes" was read as true and is written as
    // 1.
    EXPECT_EQ (saved.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<gui analogue-inputs-visible=\"1\" digital-inputs-visible=\"0\" daw-inputs-visible=\"1\" "
               "system-visible=\"1\" window-pos-x=\"" + juce::String (w.getScreenX()) + "\" window-pos-y=\""
                   + juce::String (w.getScreenY()) + "\" window-width=\"" + juce::String (c.getWidth()) + "\"/>");
    // No element to write to: the call has to return without doing anything.
    c.serialiseSettings (nullptr);
}

TEST_F (ClassicWindowContentTest, ACustomWidthIsKeptWhenInputsAreShownOrHidden)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    const auto ua = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    w.setTopLeftPosition (ua.getX() + 10, ua.getY() + 10); // room to grow on the screen
    // Two kinds shown at once: the window's passing width while it grows is not taken for
    // the user's.
    c.setVisibility (WC::analogueInputsVisible, true);
    c.setVisibility (WC::dawInputsVisible, true);
    finishWindowAnimation();
    const auto natural = c.getNaturalWidth();
    ASSERT_EQ (natural, masterWidth + 600);
    ASSERT_EQ (c.getWidth(), natural);
    ASSERT_EQ (c.getCustomWidth(), 0);

    // A size set from outside while no animation runs counts as the user's choice and is kept as
    // the custom width.
    w.setSize (natural - 150, w.getHeight());
    EXPECT_EQ (c.getCustomWidth(), natural - 150);
    c.setVisibility (WC::digitalInputsVisible, true);
    finishWindowAnimation();
    EXPECT_EQ (c.getWidth(), natural - 150) << "the user's width stays and the row scrolls";
    // The row grows to four pairs, 800, while the window stays at the master plus 450, so the
    // strips no longer fit and the viewport has to scroll.
    EXPECT_EQ (c.getInputsComponent().getWidth(), 800);
    EXPECT_TRUE (c.getInputsViewport().canScrollHorizontally());
    c.setVisibility (WC::digitalInputsVisible, false);
    finishWindowAnimation();
    EXPECT_EQ (c.getWidth(), natural - 150);

    // Dragged back to exactly the natural width, the window follows the strips again.
    w.setSize (natural, w.getHeight());
    EXPECT_EQ (c.getCustomWidth(), 0);
    // With the custom width cleared, hiding the two DAW pairs takes 400 off the row's 600 and the
    // window shrinks to the master plus 200.
    c.setVisibility (WC::dawInputsVisible, false);
    finishWindowAnimation();
    EXPECT_EQ (c.getWidth(), masterWidth + 200);
}

TEST_F (ClassicWindowContentTest, DigitalStripsFollowTheRateAndTheOpticalFormats)
{
    // The product definition has to change before makeInterface(), which builds the interface from
    // it, and the window comes last so that it sees both ports.
    definition.opticalInputs = 2;
    makeInterface();
    ASSERT_EQ (system()->getNumOpticalInputs(), 2);
    makeWindow();
    auto& c = content();

    setHostRate (96000);
    ASSERT_EQ (system()->getHostSampleRate(), 96000);
    system()->setOpticalInputMode (0, SystemModel::Adat);
    system()->setOpticalInputMode (1, SystemModel::Adat);
    EXPECT_TRUE (digitalKeys().empty()) << "hidden digital inputs stay hidden through a rebuild";

    c.setVisibility (WC::digitalInputsVisible, true);
    // At 96 kHz an ADAT port carries four channels instead of eight, so port 0 gives the pairs at
    // 0 and 2, and port 1 those at 4 and 6.
    EXPECT_EQ (digitalKeys(), (std::vector<Key> { { 1, 0 }, { 1, 2 }, { 1, 4 }, { 1, 6 } }));

    system()->setOpticalInputMode (0, SystemModel::Spdif);
    // Port 0 loses its second pair, but port 1 still starts at 4: the channels of a later port do
    // not move up to fill the gap.
    EXPECT_EQ (digitalKeys(), (std::vector<Key> { { 1, 0 }, { 1, 4 }, { 1, 6 } })) << "an S/PDIF port gives two channels";

    setHostRate (48000);
    EXPECT_EQ (digitalKeys(), (std::vector<Key> { { 1, 0 } })) << "at 48 kHz the ADAT port starts at 8";
}

TEST_F (ClassicWindowContentTest, ClockErrorsAppearOnlyWhileAnExternalClockIsSelected)
{
    lyrel->setClockValid (I::opticalClockId, true);
    makeWindow();
    auto& dialogues = content().getClockErrorDialogues();
    auto& source = dialogues.getClockSourceDialogue();
    auto& rate = dialogues.getSampleRateDialogue();
    EXPECT_EQ (source.getTitle(), "ERROR // CLOCK SOURCE INVALID");
    EXPECT_EQ (rate.getTitle(), "ERROR // MISMATCHED SAMPLE RATES");

    // The internal clock runs: a lost digital input says nothing.
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::internalClock);
    lyrel->setClockValid (I::opticalClockId, false);
    // The simulated clock state reaches the model through the polling timer, so its callback is
    // called by hand instead of waiting. The direct parameterChanged() then makes the content
    // check the clock even if the poll sent nothing.
    UacLib::pollingTimer->timerCallback();
    content().parameterChanged (SystemModel::Input1ClockStatus);
    EXPECT_EQ (source.getDialogWindow(), nullptr);
    EXPECT_EQ (rate.getDialogWindow(), nullptr);

    // The optical clock selected and its signal lost: the clock-source notice.
    lyrel->setClockValid (I::opticalClockId, true);
    UacLib::pollingTimer->timerCallback();
    system()->setPreferredClockSource (SystemModel::optical1);
    UacLib::pollingTimer->timerCallback();
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::optical1);
    lyrel->setClockValid (I::opticalClockId, false);
    UacLib::pollingTimer->timerCallback();
    EXPECT_NE (source.getDialogWindow(), nullptr);
    EXPECT_EQ (rate.getDialogWindow(), nullptr);

    // A port the product does not have is ignored.
    content().parameterChanged (SystemModel::Input2ClockStatus);
    EXPECT_NE (source.getDialogWindow(), nullptr);
    // The notice is still open here, so the test closes it before the window is torn down.
    source.closeDialogue();
}

TEST_F (ClassicWindowContentTest, AProductWithoutTheClassicStyleGetsTheModernContent)
{
    lyrelProductDefinition lyrelOnly;
    // The fixture's interface goes first, as the new one uses the same audio object. The window is
    // declared last and so is destroyed before the interface and the definition it depends on.
    interface.reset();
    auto modernInterface = std::make_unique<MarquenInterface> (lyrelOnly, *audio);
    ConsoleWindow w (modernInterface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
    // The classic style was asked for, but the product decides: without that style in its
    // definition the window falls back to the modern content.
    EXPECT_NE (dynamic_cast<ModernWindowContent*> (w.getContent()), nullptr);
}
