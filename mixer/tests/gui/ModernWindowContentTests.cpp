/*
 * Runs the modern console window against a simulated device and checks how strips, window size,
 * clock notices, meters and preset pages follow the model. The fixture builds the layers in order,
 * from simulated hardware through MarquenInterface and a factory to ConsoleWindow, and takes them
 * down in reverse. Tests change the device or the model, call the timer callbacks themselves or
 * run the message loop, and then read the content's containers, bounds or pixels. Strip containers
 * are identified by a type and a first channel index, and most expectations are stated as lists of
 * these keys.
 */
#include "../LyrelSimFixture.h"
#include "ModernGuiFixture.h"
#include "PresetPagesFixture.h"
#include "WindowContentTestSupport.h"

#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/MeterTimer.h>
#include <mixer/windows/ModernWindowContent.h>
#include <mixer/windows/MonoChannelComponent.h>
#include <mixer/windows/StereoChannelComponent.h>
#include <mixer/windows/TalkbackChannelComponent.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::Snapshot;
using I = SimulatedInterface;
using WC = WindowContent;
using Key = std::pair<int, unsigned>;

namespace
{
// Both are repeated in the expectations: together they are the 420 pixels that stay when the row
// of input strips has no room at all.
constexpr int masterWidth = 220, monitorWidth = 200;

/** The Lyrel's own factory, which can also leave the monitor section out, as a product
    without one would. */
struct SectionsFactory : lyrelFactory
{
    // Has to be set before makeWindow(), because the window asks the factory for its sections
    // while it is being built.
    bool withMonitor = true;

    using lyrelFactory::lyrelFactory;

    std::unique_ptr<juce::Component> buildModernMonitorSection (WindowContent* content) override
    {
        return withMonitor ? lyrelFactory::buildModernMonitorSection (content) : nullptr;
    }
};

// Counts the notifications, so a test can tell one call from none and from two.
struct VisibilityRecorder : WindowContentListener
{
    int calls = 0;
    void WindowContentVisibilityChanged() override { ++calls; }
};

struct CloseRecorder : ConsoleWindow::Listener
{
    int calls = 0;
    void guiCloseButtonPressed() override { ++calls; }
};

// Collects matching descendants depth first, parents before their children, and searches inside
// matches as well. The root itself is not tested, and the results are appended to whatever the
// vector holds.
template <typename Type>
void findAll (juce::Component& root, std::vector<Type*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<Type*> (child))
            found.push_back (t);
        findAll (*child, found);
    }
}

// The window holds plain pointers to the factory and the interface, and the factory one to the
// interface, so the three have to be created in that order and released in the opposite one.
class ModernWindowContentTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        // Set before any component exists, so that each one created later finds this look and
        // feel.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // The fixture keeps a plain pointer to the simulated hardware;
        // uninstallSimulatedAudioHardware() ends its use in TearDown().
        hardware = installSimulatedAudioHardware (48000);
        // Both clocks get the hardware's 48000 before the interface is built, so that a test
        // starts without a rate mismatch.
        for (auto id : { I::internalClockId, I::opticalClockId })
            lyrel->setSampleRate (id, 48000);
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        // One step by hand lets the system model take in the device's state before a window reads
        // it.
        system()->timerCallback();
        factory = std::make_unique<SectionsFactory> (interface.get());
    }

    void TearDown() override
    {
        window.reset();
        factory.reset();
        interface.reset();
        uninstallSimulatedAudioHardware();
        // The look and feel is a member and dies with the fixture, so it must stop being the
        // default first.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    SystemModel* system() const { return interface->getSystemModel(); }

    // Fires the device's polling timer once. The assertion ends just this helper, so a test goes
    // on after a failure here.
    void poll()
    {
        ASSERT_NE (UacLib::pollingTimer, nullptr);
        UacLib::pollingTimer->timerCallback();
    }

    // Changes the hardware's rate and the optical clock together, so that the two still agree, and
    // then lets the system model notice.
    void setHostRate (double rate)
    {
        hardware->setActualSampleRate (0, rate);
        lyrel->setSampleRate (I::opticalClockId, (int32_t) rate);
        system()->timerCallback();
    }

    ConsoleWindow& makeWindow()
    {
        // A window made earlier is destroyed after the new one has been built. A test that needs
        // the old one gone first has to reset it, as the one about the preset page does.
        window = std::make_unique<ConsoleWindow> (interface.get(), factory.get(), ZoTypes::GUI_STYLE::Modern);
        return *window;
    }

    // Valid after makeWindow() and for modern content; with any other content the cast would give
    // a null pointer to dereference.
    ModernWindowContent& content() { return *dynamic_cast<ModernWindowContent*> (window->getContent()); }

    std::vector<Key> keys() { return containerKeys (content()); }

    int containerWidth (int type, unsigned index)
    {
        auto& map = content().getContainers();
        // Looks the key up with find() so that the map is not changed. A missing container gives
        // -1, which no real width can equal.
        auto found = map.find ({ type, index });
        return found != map.end() ? found->second->getWidth() : -1;
    }

    void finishAnimation() { finishWindowAnimation (*window); }

    ZoModernLookAndFeel lookAndFeel;
    lyrelProductDefinition definition;
    UacSim::SimulatedAudioHardware* hardware = nullptr;
    std::unique_ptr<MarquenInterface> interface;
    std::unique_ptr<SectionsFactory> factory;
    std::unique_ptr<ConsoleWindow> window;
};
} // namespace

//==============================================================================
TEST (WindowContentSettingsTest, ReadsWithDefaultsLeadingNumbersAndBooleanLetters)
{
    // The text has to be well-formed XML, since the parsed pointer is used unchecked. The element
    // is a temporary, which is fine because the settings are returned by value.
    const auto read = [] (const char* xml) { return WC::Settings::read (*juce::parseXML (xml)); };

    // An element without attributes yields the defaults, which are not all zero: the analogue and
    // DAW strips show and the width is 1400.
    const auto empty = read ("<gui/>");
    EXPECT_TRUE (empty.analogueInputsVisible);
    EXPECT_FALSE (empty.digitalInputsVisible);
    EXPECT_TRUE (empty.dawInputsVisible);
    EXPECT_FALSE (empty.systemVisible);
    EXPECT_EQ (empty.windowX, 0);
    EXPECT_EQ (empty.windowY, 0);
    EXPECT_EQ (empty.windowWidth, 1400);

    // A boolean goes by its first letter after any spaces, so ' yes' and 'True' count as true and
    // 'no' as false. A number is read as far as it goes: '-40px' gives -40, '812.9' gives 812 and
    // 'abc' gives 0.
    const auto odd = read ("<gui analogue-inputs-visible='no' digital-inputs-visible=' yes' daw-inputs-visible='0' "
                           "system-visible='True' window-pos-x='abc' window-pos-y='-40px' window-width='812.9'/>");
    EXPECT_FALSE (odd.analogueInputsVisible);
    EXPECT_TRUE (odd.digitalInputsVisible);
    EXPECT_FALSE (odd.dawInputsVisible);
    EXPECT_TRUE (odd.systemVisible);
    EXPECT_EQ (odd.windowX, 0);
    EXPECT_EQ (odd.windowY, -40);
    EXPECT_EQ (odd.windowWidth, 812);
}

TEST (WindowContentSettingsTest, WritesTheAttributesInTheirOrder)
{
    WC::Settings s;
    s.digitalInputsVisible = true;
    s.windowX = 12;
    s.windowY = 34;
    s.windowWidth = 900;

    juce::XmlElement classic ("gui");
    // The flag adds the system-visible attribute, which makes seven attributes here against the
    // six of the modern form.
    s.write (classic, true);
    // The whole element is compared as text, so the order of the attributes is checked along with
    // their values.
    EXPECT_EQ (classic.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<gui analogue-inputs-visible=\"1\" digital-inputs-visible=\"1\" daw-inputs-visible=\"1\" "
               "system-visible=\"0\" window-pos-x=\"12\" window-pos-y=\"34\" window-width=\"900\"/>");

    juce::XmlElement modern ("gui");
    s.write (modern, false);
    EXPECT_FALSE (modern.hasAttribute ("system-visible"));
    EXPECT_EQ (modern.getNumAttributes(), 6);
    EXPECT_EQ (WC::Settings::read (modern).windowWidth, 900);
}

//==============================================================================
TEST_F (ModernWindowContentTest, OpensWithAnalogueAndDawStripsAtTheirNaturalWidth)
{
    auto& w = makeWindow();
    EXPECT_FALSE (w.isOnDesktop());
    EXPECT_EQ (w.getName(), "Lyrel");
    EXPECT_EQ (w.getGuiStyle(), ZoTypes::GUI_STYLE::Modern);

    // The first number is the type, 0 for analogue, 1 for digital and 2 for DAW strips; the second
    // is the first channel of the container. No key of type 1 appears, as digital strips are
    // hidden by default.
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 }, { 2, 0 }, { 2, 2 } }));
    EXPECT_EQ (containerWidth (0, 0), 200);
    EXPECT_EQ (containerWidth (0, 2), 100);
    EXPECT_EQ (containerWidth (2, 0), 200);
    EXPECT_EQ (containerWidth (2, 2), 200);
    EXPECT_EQ (content().getContainers().at ({ 0, 0 })->getFirstStrip()->getName(), "Mono Channel");

    auto& c = content();
    EXPECT_EQ (c.getName(), "Modern Window Content");
    // The containers add up to 200 + 100 + 200 + 200 = 700, and with the two fixed sections this
    // makes 1120.
    EXPECT_EQ (c.getNaturalWidth(), 700 + masterWidth + monitorWidth);
    // The bounds around the user areas of all displays together, not of a single one.
    const auto displays = juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds().getWidth();
    EXPECT_EQ (c.getWidth(), juce::jmin (c.getNaturalWidth(), displays, 1918));
    EXPECT_EQ (c.getHeight(), 653);
    EXPECT_EQ (c.getFixedHeight(), 653);
    // The row of strips may shrink to nothing, because it scrolls; the master and monitor sections
    // may not.
    EXPECT_EQ (c.getMinimumWidth(), masterWidth + monitorWidth);
    EXPECT_EQ (c.getMaximumWidth(), juce::jmin (c.getNaturalWidth(), displays));
    EXPECT_TRUE (c.getVisibility (WC::analogueInputsVisible));
    EXPECT_FALSE (c.getVisibility (WC::digitalInputsVisible));
    EXPECT_TRUE (c.getVisibility (WC::dawInputsVisible));

    // The tree: sections (viewport, master, monitor, fade), strips in key order.
    auto& sections = c.getSectionsComponent();
    EXPECT_EQ (sections.getComponentID(), "Console Window Content");
    // The order of the children is also the drawing order, so the fade has to come last to lie
    // over the strips.
    ASSERT_EQ (sections.getNumChildComponents(), 4);
    EXPECT_EQ (sections.getChildComponent (0), &c.getInputsViewport());
    EXPECT_EQ (sections.getChildComponent (1), c.getMasterSection());
    EXPECT_EQ (sections.getChildComponent (2), c.getMonitorSection());
    EXPECT_EQ (sections.getChildComponent (3), &c.getFadeOverlay());
    EXPECT_EQ (c.getInputsViewport().getName(), "Input Channels Viewport");
    EXPECT_EQ (c.getMonitorSection()->getBounds(), juce::Rectangle<int> (c.getWidth() - monitorWidth, 0, monitorWidth, 653));
    EXPECT_EQ (c.getMasterSection()->getBounds(),
               juce::Rectangle<int> (c.getWidth() - monitorWidth - masterWidth, 0, masterWidth, 653));
    EXPECT_EQ (c.getInputsViewport().getBounds(), juce::Rectangle<int> (0, 0, c.getWidth() - 420, 653));
    // The fade covers the last 25 pixels of the viewport: at a width of 1120 it runs from 675 to
    // 700, where the master section begins.
    EXPECT_EQ (c.getFadeOverlay().getBounds(), juce::Rectangle<int> (c.getWidth() - 25 - 420, 0, 25, 653));
    // Both start as true, so the check passes only if the call has really cleared them. Otherwise
    // the fade would swallow clicks meant for the strips below it.
    bool self = true, children = true;
    c.getFadeOverlay().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    auto* viewed = c.getInputsViewport().getViewedComponent();
    ASSERT_NE (viewed, nullptr);
    EXPECT_EQ (viewed->getBounds(), juce::Rectangle<int> (0, 0, 700, 640));
    // Adds up the widths in key order, the order in which the map is walked. The containers must
    // touch without gaps: 0, 200, 300 and 500 for the default strips.
    int x = 0;
    for (auto& [key, container] : c.getContainers())
    {
        EXPECT_EQ (container->getParentComponent(), viewed);
        EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (x, 0, container->getWidth(), 640));
        x += container->getWidth();
    }

    // The factory's command target search finds the monitor section through the identifier.
    EXPECT_NE (c.findChildWithID ("Console Window Content"), nullptr);
    EXPECT_EQ (factory->getNextCommandTarget (&c), dynamic_cast<juce::ApplicationCommandTarget*> (c.getMonitorSection()));
}

TEST_F (ModernWindowContentTest, WithoutAMonitorSectionTheMasterTakesTheRightEdge)
{
    factory->withMonitor = false;
    makeWindow();
    auto& c = content();
    EXPECT_EQ (c.getMonitorSection(), nullptr);
    // The viewport, the master section and the fade remain, and no width is kept free for the
    // missing section: 700 + 220 = 920.
    EXPECT_EQ (c.getSectionsComponent().getNumChildComponents(), 3);
    EXPECT_EQ (c.getNaturalWidth(), 700 + masterWidth);
    EXPECT_EQ (c.getMasterSection()->getRight(), c.getWidth());
}

// The number of digital pairs depends on format and rate: one pair for S/PDIF, four for ADAT at
// 48000, and two for ADAT at 96000, where the format carries half as many channels.
TEST_F (ModernWindowContentTest, DigitalStripsFollowTheOpticalModeAndTheRate)
{
    makeWindow();
    auto& c = content();
    ASSERT_EQ (system()->getOpticalInputMode (0), SystemModel::Spdif);
    // Kept to compare addresses later: the analogue container must still be the same object after
    // the digital ones have been replaced.
    const auto* analogue = c.getContainers().at ({ 0, 0 }).get();

    ASSERT_TRUE (c.setVisibility (WC::digitalInputsVisible, true));
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 }, { 1, 0 }, { 2, 0 }, { 2, 2 } }));

    system()->setOpticalInputMode (0, SystemModel::Adat);
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 }, { 1, 0 }, { 1, 2 }, { 1, 4 }, { 1, 6 }, { 2, 0 }, { 2, 2 } }));

    setHostRate (96000);
    ASSERT_EQ (system()->getHostSampleRate(), 96000);
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 }, { 1, 0 }, { 1, 2 }, { 2, 0 }, { 2, 2 } }));
    EXPECT_TRUE (c.getVisibility (WC::digitalInputsVisible));
    EXPECT_EQ (c.getContainers().at ({ 0, 0 }).get(), analogue) << "only the digital strips are rebuilt";

    // Hidden digital strips stay hidden through a rebuild.
    c.setVisibility (WC::digitalInputsVisible, false);
    // A mode change while the digital strips are hidden must not bring them back; the list of keys
    // would then contain type 1 again.
    system()->setOpticalInputMode (0, SystemModel::Spdif);
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 }, { 2, 0 }, { 2, 2 } }));
    EXPECT_EQ (c.getContainers().at ({ 0, 0 }).get(), analogue);
}

TEST_F (ModernWindowContentTest, ChannelInfoReachesEveryStripButIsNeverStored)
{
    makeWindow();
    auto& c = content();
    VisibilityRecorder recorder;
    // Added twice on purpose. The later count of 1 shows that a listener is held once, and that
    // one removal is enough.
    c.addListener (&recorder);
    c.addListener (&recorder);

    // The call reports success, although the property is passed on to the strips and not kept,
    // which is why getVisibility() still says false below.
    EXPECT_TRUE (c.setVisibility (WC::channelInfoVisible, true));
    std::vector<ChannelStripName*> names;
    findAll (c, names);
    // Guards the loop after it, which would pass without checking anything if no names were found.
    ASSERT_GE (names.size(), 5u); // at least one per container and two per pair
    for (auto* name : names)
        EXPECT_TRUE (name->isInfoShown());
    EXPECT_FALSE (c.getVisibility (WC::channelInfoVisible));
    EXPECT_EQ (recorder.calls, 0);

    // The modern content has no system section, so this property is refused, as is a number
    // outside the enumeration. A refusal tells no listener.
    EXPECT_FALSE (c.setVisibility (WC::systemVisible, true));
    EXPECT_FALSE (c.getVisibility (WC::systemVisible));
    EXPECT_FALSE (c.setVisibility ((WC::GuiProperty) 7, true));
    EXPECT_EQ (recorder.calls, 0);

    // Properties 0 to 2 tell each listener once, changed or not.
    c.setVisibility (WC::dawInputsVisible, true);
    EXPECT_EQ (recorder.calls, 1);
    c.removeListener (&recorder);
    c.setVisibility (WC::dawInputsVisible, false);
    EXPECT_EQ (recorder.calls, 1);
    EXPECT_EQ (keys(), (std::vector<Key> { { 0, 0 }, { 0, 2 } }));
}

TEST_F (ModernWindowContentTest, MixViewsReachTheStripsAndNewContainers)
{
    makeWindow();
    auto& c = content();
    c.setMixMasterView (2);
    EXPECT_EQ (c.getMixMasterView(), 2);
    for (auto& [key, container] : c.getContainers())
        EXPECT_EQ (container->mixIndex, 2);

    // This container is created after the view was chosen, so it has to be given the current mix
    // when it is built, or it would show another mix than its neighbours.
    c.setVisibility (WC::digitalInputsVisible, true);
    EXPECT_EQ (c.getContainers().at ({ 1, 0 })->mixIndex, 2);
}

// A custom width of 0 means that the window follows its strips. Any other value is a width the
// user chose, and it holds until the window is dragged back to the natural width.
TEST_F (ModernWindowContentTest, TheWindowFollowsTheStripsUntilTheUserSetsAWidth)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    ASSERT_TRUE (w.isOnDesktop());
    const auto natural = c.getNaturalWidth();
    ASSERT_EQ (c.getWidth(), natural);
    EXPECT_EQ (c.getCustomWidth(), 0);

    // The user narrows the window: more strips keep the width and the row scrolls.
    w.setSize (natural - 150, w.getHeight());
    EXPECT_EQ (c.getCustomWidth(), natural - 150);
    c.setVisibility (WC::digitalInputsVisible, true);
    finishAnimation();
    EXPECT_EQ (c.getWidth(), natural - 150);
    // The digital pair adds 200 to the 700, while the viewport has just 970 - 420 = 550 pixels to
    // show them in.
    EXPECT_EQ (c.getInputsViewport().getViewedComponent()->getWidth(), 900);
    EXPECT_TRUE (c.getInputsViewport().canScrollHorizontally());
    EXPECT_EQ (c.getMaximumWidth(), juce::jmin (natural + 200, juce::Desktop::getInstance().getDisplays()
                                                                   .getRectangleList (true).getBounds().getWidth()));

    // Dragged back to exactly the natural width, the window follows the strips again.
    w.setSize (c.getNaturalWidth(), w.getHeight());
    EXPECT_EQ (c.getCustomWidth(), 0);
    c.setVisibility (WC::digitalInputsVisible, false);
    finishAnimation();
    EXPECT_EQ (c.getWidth(), natural);
    EXPECT_EQ (c.getHeight(), 653);
}

// The window's own animation resizes it many times. If one of those widths were taken for the
// user's, the window would stop following its strips halfway.
TEST_F (ModernWindowContentTest, WidthsPassedWhileTheWindowFollowsTheStripsAreNotTheUsers)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    const auto ua = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    w.setTopLeftPosition (ua.getX() + 10, ua.getY() + 10); // room to grow on the screen
    ASSERT_EQ (c.getCustomWidth(), 0);

    // Two changes in a row: the second comes while the window still moves towards the first.
    c.setVisibility (WC::digitalInputsVisible, true);
    c.setVisibility (WC::dawInputsVisible, false);
    // The target went from 1120 to 1320 and, before the window got there, to 920 without the 400
    // pixels of DAW strips.
    EXPECT_EQ (c.getCustomWidth(), 0);
    finishAnimation();
    EXPECT_EQ (c.getCustomWidth(), 0);
    EXPECT_EQ (c.getWidth(), juce::jmin (c.getNaturalWidth(), c.getMaximumWidth()));

    // The window keeps following: hiding the digital strips shrinks it again.
    c.setVisibility (WC::digitalInputsVisible, false);
    finishAnimation();
    EXPECT_EQ (c.getWidth(), c.getNaturalWidth());
}

// Limits are given for the content, and the window's constrainer adds the frame. The return value
// tells whether the window had to change its width.
TEST_F (ModernWindowContentTest, TheWindowKeepsItsWidthBetweenTheLimitsAndItsHeightFixed)
{
    auto& w = makeWindow();
    const auto before = w.getBounds();
    // The window is not on the desktop yet, so the call changes nothing, although the limits would
    // exclude its width.
    EXPECT_FALSE (w.setWindowMaxMinWidth (300, 400, false));
    EXPECT_EQ (w.getBounds(), before);

    w.makeVisible();
    const auto border = w.getFrameBorder (true);
    EXPECT_EQ (w.getWindowConstrainer().getMinimumWidth(), content().getMinimumWidth() + border);
    EXPECT_EQ (w.getWindowConstrainer().getMaximumWidth(), content().getMaximumWidth() + border);

    // Inside the limits: nothing moves, only the limits change.
    EXPECT_FALSE (w.setWindowMaxMinWidth (500, 1200, false));
    EXPECT_EQ (w.getBounds(), before);
    EXPECT_EQ (w.getWindowConstrainer().getMaximumWidth(), 1200 + border);

    // A minimum above the maximum: first to the maximum, then to the minimum.
    EXPECT_TRUE (w.setWindowMaxMinWidth (900, 800, false));
    EXPECT_EQ (w.getWidth(), 900);

    // Animated: the limits only widen until the animation ends.
    EXPECT_TRUE (w.setWindowMaxMinWidth (400, 600, true));
    EXPECT_TRUE (w.getAnimator().isAnimating());
    EXPECT_LE (w.getWindowConstrainer().getMinimumWidth(), 400 + border);
    EXPECT_GE (w.getWindowConstrainer().getMaximumWidth(), 800 + border);
    finishAnimation();
    // The final limits are checked after the pending messages have been handled, not directly
    // after the last animation step.
    testsupport::drainMessageQueue();
    EXPECT_EQ (w.getWidth(), 600);
    EXPECT_EQ (w.getWindowConstrainer().getMinimumWidth(), 400 + border);
    EXPECT_EQ (w.getWindowConstrainer().getMaximumWidth(), 600 + border);

    // The user cannot change the height.
    w.getWindowConstrainer().setBoundsForComponent (&w, w.getBounds().withHeight (300).withWidth (500), false, false,
                                                    true, false);
    // The request came as a drag of the bottom edge to a height of 300. The height stays at 653,
    // while the width of 500 lies within 400 to 600 and is accepted.
    EXPECT_EQ (w.getHeight(), 653);
    EXPECT_EQ (w.getWidth(), 500);
}

TEST_F (ModernWindowContentTest, RestoredPositionsNearAnEdgeCentreTheWindow)
{
    auto& w = makeWindow();
    auto& c = content();
    const auto ua = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // The width is passed as text so that a value that is no number can be restored too.
    auto restore = [&] (int x, int y, const juce::String& width) {
        juce::XmlElement gui ("gui");
        gui.setAttribute ("window-pos-x", x);
        gui.setAttribute ("window-pos-y", y);
        gui.setAttribute ("window-width", width);
        c.restoreSerialisedSettings (gui);
    };

    restore (ua.getX() + 30, ua.getY() + 40, "800");
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (ua.getX() + 30, ua.getY() + 40, 800, 653));

    // Only 10 pixels of the window would be left on the display, so the stored position is dropped
    // and the window is centred in the user area.
    restore (ua.getRight() - 10, ua.getY() + 40, "800");
    EXPECT_EQ (w.getBounds().getCentre(), ua.getCentre());

    restore (ua.getX() + 30, ua.getY() + 40, "999999");
    EXPECT_EQ (w.getWidth(), c.getMaximumWidth());
    // The text reads as 0, which is then raised to the minimum, so an unreadable width cannot make
    // the window vanish.
    restore (ua.getX() + 30, ua.getY() + 40, "abc");
    EXPECT_EQ (w.getWidth(), c.getMinimumWidth());

    // Written back in the modern attributes only.
    juce::XmlElement saved ("gui");
    c.serialiseSettings (&saved);
    EXPECT_EQ (saved.getNumAttributes(), 6);
    EXPECT_FALSE (saved.hasAttribute ("system-visible"));
    // The width saved is the content's, and the position is the window's place on the screen.
    EXPECT_EQ (saved.getIntAttribute ("window-width"), c.getWidth());
    EXPECT_EQ (saved.getIntAttribute ("window-pos-x"), w.getScreenX());
}

// Two notices are told apart: one for an optical clock without a valid signal, one for a clock
// whose rate differs from the host's. Both depend on the optical clock being the preferred one.
TEST_F (ModernWindowContentTest, ClockErrorsFollowTheSelectedOpticalClock)
{
    lyrel->setClockValid (I::opticalClockId, true);
    makeWindow();
    auto& dialogues = content().getClockErrorDialogues();
    auto& source = dialogues.getClockSourceDialogue();
    auto& rate = dialogues.getSampleRateDialogue();
    EXPECT_EQ (source.getTitle(), "ERROR // CLOCK SOURCE INVALID");
    EXPECT_TRUE (source.getMessage().contains ("CHANGE LYREL'S DIGITAL INPUT FORMAT."));
    EXPECT_EQ (rate.getTitle(), "ERROR // MISMATCHED SAMPLE RATES");

    // This states a preference; the source in use changes with a poll, so the test polls and
    // checks the current source before it goes on.
    system()->setPreferredClockSource (SystemModel::optical1);
    poll();
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::optical1);
    // A null dialogue window means that the notice is not being shown.
    EXPECT_EQ (source.getDialogWindow(), nullptr);

    // Lost signal while the optical clock runs: the clock-source notice.
    lyrel->setClockValid (I::opticalClockId, false);
    poll();
    EXPECT_NE (source.getDialogWindow(), nullptr);
    EXPECT_EQ (rate.getDialogWindow(), nullptr);

    // The signal returns at another rate while the optical clock is selected.
    lyrel->setClockValid (I::opticalClockId, true);
    // The test polls twice and then asserts that the optical clock is in use again, since the rate
    // check that follows has to start from there.
    poll();
    poll();
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::optical1);
    // The host still runs at 48000, so a valid signal at 44100 is a mismatch of rates and no
    // longer an invalid source.
    lyrel->setSampleRate (I::opticalClockId, 44100);
    poll();
    EXPECT_EQ (source.getDialogWindow(), nullptr);
    EXPECT_NE (rate.getDialogWindow(), nullptr);

    // Valid again, with the optical clock back: both notices go.
    lyrel->setSampleRate (I::opticalClockId, 48000);
    poll();
    poll();
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::optical1);
    // Reports a change of the clock status directly, so that the notices are judged again with the
    // state that has just been reached.
    content().parameterChanged (SystemModel::Input1ClockStatus);
    EXPECT_EQ (source.getDialogWindow(), nullptr);
    EXPECT_EQ (rate.getDialogWindow(), nullptr);

    // With the internal clock selected nothing is shown.
    system()->setPreferredClockSource (SystemModel::internalClock);
    poll();
    ASSERT_EQ (system()->getCurrentClockSource(), SystemModel::internalClock);
    // The optical signal is lost as before, but with the internal clock selected it does not
    // matter to the user.
    lyrel->setClockValid (I::opticalClockId, false);
    poll();
    EXPECT_EQ (source.getDialogWindow(), nullptr);
    EXPECT_EQ (rate.getDialogWindow(), nullptr);
}

TEST_F (ModernWindowContentTest, TheCloseButtonIsReportedAndTheTitleNamesThePreset)
{
    auto& w = makeWindow();
    // Without listeners the button must simply do nothing.
    w.closeButtonPressed(); // nobody listening
    CloseRecorder a, b;
    w.addListener (&a);
    // The same listener again: it must still be called once for each click, not twice.
    w.addListener (&a);
    w.addListener (&b);
    w.closeButtonPressed();
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    EXPECT_FALSE (w.isOnDesktop());

    w.showPresetName ("Tracking");
    EXPECT_EQ (w.getName(), "Tracking - Lyrel");
    // An empty name takes the separator away as well and leaves the product's name alone.
    w.showPresetName ({});
    EXPECT_EQ (w.getName(), "Lyrel");

    // Changes the stored style alone. The content already built stays the modern one.
    w.setGuiStyle (ZoTypes::GUI_STYLE::Classic);
    EXPECT_EQ (w.getGuiStyle(), ZoTypes::GUI_STYLE::Classic);
    EXPECT_NE (dynamic_cast<ModernWindowContent*> (w.getContent()), nullptr);
}

TEST_F (ModernWindowContentTest, ARaisedInputLevelLightsTheMeterOfItsStrip)
{
    makeWindow();
    auto* strip = dynamic_cast<MonoChannelComponent*> (content().getContainers().at ({ 0, 0 })->getFirstStrip());
    ASSERT_NE (strip, nullptr);
    const auto meterArea = strip->getMeters().getBounds();
    auto brightPixels = [&] {
        // Counts pixels that are both bright and strongly coloured. This picks out the lit bar and
        // passes over grey lines and white text.
        const Snapshot s (*strip, meterArea);
        return s.countPixelsWhere (meterArea, [] (juce::Colour c) { return c.getBrightness() > 0.5f && c.getSaturation() > 0.5f; });
    };
    const auto before = brightPixels();

    // The window here is not on the screen; one that is has the meters read.
    interface->getMixerModel()->addMeterViewer();
    // The order is that of the signal's path: the device gets a level, the mixer model reads it,
    // and the meter timer then moves the bars. Run the other way round, the timer would still see
    // silence.
    lyrel->setInputSignal (I::analogueInputTerminalId, 1, 0xFFFF);
    interface->getMixerModel()->timerCallback();
    for (int i = 0; i < 3; ++i)
        MeterTimer::getInstance()->timerCallback();

    // Asks for clearly more than a few pixels, so that a changed digit or an edge does not count
    // as a lit bar.
    EXPECT_GT (brightPixels(), before + 100);
}

TEST_F (ModernWindowContentTest, TheMovingMeterSignalDrawsNewLevelsOnEachPoll)
{
    makeWindow();
    auto* strip = dynamic_cast<MonoChannelComponent*> (content().getContainers().at ({ 0, 0 })->getFirstStrip());
    ASSERT_NE (strip, nullptr);
    const auto meterArea = strip->getMeters().getBounds();
    lyrel->setMeterSignal (true);
    // The window here is not on the screen; one that is has the meters read.
    interface->getMixerModel()->addMeterViewer();

    // One poll of the model and the meter timer's smoothing steps: the meter as drawn then.
    auto pollAndDraw = [&]
    {
        // The model's callback reads the next level from the device; the three ticks after it let
        // the meter take that level up.
        interface->getMixerModel()->timerCallback();
        for (int i = 0; i < 3; ++i)
            MeterTimer::getInstance()->timerCallback();
        // Images share their pixel data when they are assigned, so a real copy is kept for the
        // comparison.
        return Snapshot (*strip, meterArea).getImage().createCopy();
    };
    const auto first = pollAndDraw();
    const auto second = pollAndDraw();
    // One step for each of the two polls: drawing and the meter ticks must not advance the signal.
    EXPECT_EQ (lyrel->getMeterSignalStep(), 2u);

    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 0) << "the meter shows the second poll's level";
}

TEST_F (ModernWindowContentTest, ThePresetPagesCoverTheContentAndNameTheWindow)
{
    // Redirects the preset files for the length of the test, so it has to exist before anything is
    // saved.
    ScopedDataFolder data;
    auto& w = makeWindow();
    auto& c = content();
    auto& pages = c.getFileManagement();
    // The component for the pages is part of the content from the start and merely hidden.
    EXPECT_FALSE (pages.isVisible());
    EXPECT_EQ (pages.getParentComponent(), &c);

    c.showSavePresetUI();
    EXPECT_TRUE (pages.isVisible());
    EXPECT_EQ (pages.getBounds(), c.getLocalBounds());
    EXPECT_EQ (pages.getMode(), FileManagementComponent::savePage);
    ASSERT_NE (pages.getSavePage(), nullptr);

    // Saving also names the window, since the saved preset is now the one loaded.
    pages.savePreset ("Tracking");
    EXPECT_EQ (w.getName(), "Tracking - Lyrel");

    c.showLoadPresetUI();
    EXPECT_EQ (pages.getMode(), FileManagementComponent::loadPage);
    // A change of mode discards the other page, so a pointer to the save page must not be kept
    // across it.
    EXPECT_EQ (pages.getSavePage(), nullptr);
    EXPECT_NE (pages.getLoadPage(), nullptr);
    pages.closePages();
}

TEST_F (ModernWindowContentTest, RenamingThePresetTheWindowNamesRetitlesItAndAnotherLeavesTheTitle)
{
    ScopedDataFolder data;
    auto& w = makeWindow();
    w.makeVisible();
    auto& pages = content().getFileManagement();
    // The order counts: the preset saved last gives the window its title, which makes "Other" the
    // one that must not affect it.
    pages.savePreset ("Other");
    pages.savePreset ("Mix A");
    ASSERT_EQ (w.getName(), "Mix A - Lyrel");

    content().showLoadPresetUI();
    // The load page does not show at once, so the message loop has to run. The pointer is tested
    // first because the page may not exist yet.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&pages] {
        return pages.getLoadPage() != nullptr && pages.getLoadPage()->isVisible();
    }));
    auto& model = pages.getLoadPage()->getListModel();
    const auto rename = [&model] (const juce::String& from, const juce::String& to) {
        // The rows end where the model returns null. The search stops at the match, so no row is
        // touched after a rename that may change the list.
        for (int i = 0; auto* row = model.getRowComponent (i); ++i)
            if (row->getNameLabel().getText() == from)
                return model.renamePreset (row, to);
        ADD_FAILURE() << "no row " << from;
        return false;
    };
    const juce::File folder (SaveRestore::getPresetPath (definition));

    ASSERT_TRUE (rename ("Mix A", "Mix B"));
    EXPECT_EQ (w.getName(), "Mix B - Lyrel");
    EXPECT_EQ (pages.getCurrentPresetName(), "Mix B") << "the save page proposes the new name";
    // The file name is derived from the preset's name in lower case and without the space, so "Mix
    // B" becomes mixb.xml.
    EXPECT_TRUE (folder.getChildFile ("mixb.xml").existsAsFile()) << "named as a save names it";

    ASSERT_TRUE (rename ("Other", "Zed"));
    EXPECT_EQ (w.getName(), "Mix B - Lyrel") << "another preset's rename leaves the title";
    EXPECT_EQ (pages.getCurrentPresetName(), "Mix B");
    pages.closePages();
}

TEST_F (ModernWindowContentTest, DeletingThePresetTheWindowNamesClearsTheTitleAndAnotherLeavesIt)
{
    ScopedDataFolder data;
    auto& w = makeWindow();
    w.makeVisible();
    testsupport::InputInjector input (w);
    auto& pages = content().getFileManagement();
    pages.savePreset ("Other");
    pages.savePreset ("Mix A");
    ASSERT_EQ (w.getName(), "Mix A - Lyrel");

    content().showLoadPresetUI();
    // Waiting for visibility is not enough here: the clicks go to positions on the screen, so the
    // page must also have stopped moving.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&pages] {
        return pages.getLoadPage() != nullptr && pages.getLoadPage()->isVisible()
               && ! pages.getLoadPage()->getMotion().isAnimating();
    }));
    auto& page = *pages.getLoadPage();
    auto& list = page.getPresetList();
    // The user picks the row with the mouse and clicks its X.
    const auto deleteRow = [&] (const juce::String& name) {
        // The list may still be scrolling after the previous deletion, and a click would then land
        // on another row.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&list] { return ! list.getViewport().getAnimator().isAnimating(); }));
        auto& model = page.getListModel();
        for (int i = 0; auto* row = model.getRowComponent (i); ++i)
        {
            if (row->getNameLabel().getText() != name)
                continue;
            input.advanceClock (1000);
            // The row may already be selected, for instance after the deletion of its neighbour,
            // and needs no click then. The delete button has to be showing before it can be
            // clicked.
            if (! row->isSelected())
                input.click (*row, { 10.0f, 5.0f });
            ASSERT_TRUE (row->getDeleteButton().isShowing());
            input.click (row->getDeleteButton());
            // Returns at once, because the row belongs to a preset that has just been deleted and
            // must not be used again.
            return;
        }
        FAIL() << "no row " << name;
    };

    // The preset that does not name the window goes first, so the title can be seen to survive one
    // deletion and to be cleared by the next.
    deleteRow ("Other");
    EXPECT_EQ (w.getName(), "Mix A - Lyrel") << "another preset's deletion leaves the title";
    EXPECT_EQ (pages.getCurrentPresetName(), "Mix A");

    deleteRow ("Mix A");
    EXPECT_EQ (w.getName(), "Lyrel") << "the title names no preset that is gone";
    EXPECT_EQ (pages.getCurrentPresetName(), "") << "nor does the save page propose it";
    juce::Array<juce::String> left;
    SaveRestore::listPresets (definition, left);
    // Both files are really gone from the folder, not just their rows from the list.
    EXPECT_TRUE (left.isEmpty());
    pages.closePages();
}

// The preset page pauses the shared meter timer while it covers the strips. If the pause ended
// solely with the page's fade-out, closing the window early would leave the timer stopped for each
// later window.
TEST_F (ModernWindowContentTest, AWindowClosedWithThePresetPageOpenLeavesTheNextWindowsMetersMoving)
{
    ScopedDataFolder data;
    makeWindow();
    auto& pages = content().getFileManagement();
    content().showLoadPresetUI();
    EXPECT_FALSE (MeterTimer::getInstance()->isTimerRunning()) << "paused behind the overlay";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&pages] {
        return pages.getLoadPage() != nullptr && pages.getLoadPage()->isVisible();
    }));

    // Closed before the pages were: no fade-out ever ends.
    window.reset();
    // The window and its pages are destroyed here, so the reference to the pages must not be used
    // from this point on.
    EXPECT_TRUE (MeterTimer::getInstance()->isRunning()) << "ticks again for the next meters";

    // A later window, driven by the timers alone, as the program runs.
    makeWindow();
    auto* strip = dynamic_cast<MonoChannelComponent*> (content().getContainers().at ({ 0, 0 })->getFirstStrip());
    ASSERT_NE (strip, nullptr);
    // The bar alone: the peak read-out below it has a timer of its own.
    std::vector<ModernMeterComponent*> bars;
    findAll (*strip, bars);
    ASSERT_FALSE (bars.empty());
    // A bar may sit several components deep, so its bounds are converted to the strip's
    // coordinates, which the snapshot uses.
    const auto meterArea = strip->getLocalArea (bars.front(), bars.front()->getLocalBounds());
    const auto first = Snapshot (*strip, meterArea).getImage().createCopy();
    lyrel->setMeterSignal (true);
    // The window here is not on the screen; one that is has the meters read.
    interface->getMixerModel()->addMeterViewer();
    // Nothing calls the callbacks by hand this time. The message loop runs the real timers until
    // one pixel of the bar differs from the first picture, and a stopped meter timer makes the
    // wait fail.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto now = Snapshot (*strip, meterArea).getImage();
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != first.getPixelAt (x, y))
                    return true;
        return false;
    })) << "the meters move";
}

TEST_F (ModernWindowContentTest, AWindowGrowingPastItsDisplaysEdgeMovesLeftToShowTheStrips)
{
    auto& w = makeWindow();
    auto& c = content();
    w.makeVisible();
    const auto ua = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Where a centred window stands: far less room right of it than the strips want.
    w.setTopLeftPosition (ua.getCentreX() - 300, ua.getY() + 10);
    // Moving the window must not count as choosing a width, or it would no longer grow with its
    // strips.
    ASSERT_EQ (c.getCustomWidth(), 0);

    c.setVisibility (WC::digitalInputsVisible, true);
    finishAnimation();
    const auto wanted = juce::jmin (c.getNaturalWidth(), c.getMaximumWidth(), ua.getWidth() - 2);
    // Makes sure the window has a reason to move. On a user area from 0 to 1920 it stands at 660
    // with 1260 pixels to its right, while the strips want 1320; its left edge then has to go to
    // 598 or less to end by 1918.
    EXPECT_GT (wanted, ua.getRight() - (ua.getCentreX() - 300)) << "the strips want more than the room right of it";
    EXPECT_EQ (w.getWidth(), wanted);
    EXPECT_LE (w.getRight(), ua.getRight() - 2) << "the window stays on its display";
    EXPECT_GE (w.getX(), ua.getX());
    EXPECT_EQ (c.getCustomWidth(), 0) << "still following the strips";
}

TEST_F (ModernWindowContentTest, AFrameMadeKnownAfterTheWindowShowsNeverTakesTheContentsHeight)
{
    // A window manager tells the frame only after the window is on screen, and takes it off
    // the window's limits from then on.
    struct FramedWindow : ConsoleWindow
    {
        using ConsoleWindow::ConsoleWindow;
        // Reports no frame until the flag is set, then 2 pixels across and 25 down, as a window
        // manager that decorates the window late would.
        int getFrameBorder (bool horizontal) const override { return frameKnown ? (horizontal ? 2 : 25) : 0; }
        bool frameKnown = false;
    };
    FramedWindow w (interface.get(), factory.get(), ZoTypes::GUI_STYLE::Modern);
    w.makeVisible();
    const auto fixed = w.getFixedWindowHeight();
    ASSERT_EQ (w.getHeight(), fixed);
    // Without a known frame the height limit is the bare window height.
    EXPECT_EQ (w.getWindowConstrainer().getMaximumHeight(), fixed);

    // The frame becomes known; the window manager then keeps the window to its limits less the
    // frame, and the next configure tells the window of its new size.
    w.frameKnown = true;
    // Plays the window manager: it allows the limit less its frame, which for a height of 653 is
    // 628 and would cut off the bottom of the content.
    w.setSize (w.getWidth(), w.getWindowConstrainer().getMaximumHeight() - 25);
    // The resize makes the window read its frame again. Both limits rise to 653 + 25 = 678, and
    // taking off the frame then leaves the full 653, so the height can be restored.
    EXPECT_EQ (w.getWindowConstrainer().getMinimumHeight(), fixed + 25);
    EXPECT_EQ (w.getWindowConstrainer().getMaximumHeight(), fixed + 25);
    auto* shown = w.getContent();
    EXPECT_EQ (w.getWindowConstrainer().getMaximumWidth(), shown->getMaximumWidth() + 2);
    EXPECT_EQ (w.getHeight(), fixed) << "the content's whole height, the faders' lowest marks included";
    EXPECT_EQ (w.getContentAsComponent()->getHeight(), shown->getFixedHeight());
}
