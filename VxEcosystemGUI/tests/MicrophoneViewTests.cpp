/*
 * Tests the views that show and change the microphone of a slot: selector, screen, switcher and
 * the whole strip. The handler holds the shared state, a current cabinet and one current
 * microphone per slot. A test makes the cabinet current, builds a view for a slot, puts it on a
 * stage and sends clicks, wheel turns or drags, then reads the handler, a parameter or the view's
 * label and picture. Changes made directly in the handler have to show up in the views too. Menu
 * choices arrive through the message loop, so tests run or drain it before they check them.
 */
#include "MicrophoneFixtures.h"

#include <VxEcosystemGUI/MicrophoneViews.h>

#include <VxGUI/UITheme.h>
#include <VxGUI/layout/ComponentTemplate.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <cstring>

using ecosystemgui::MicrophoneScreen;
using ecosystemgui::MicrophoneSwitcher;
using ecosystemgui::MicSelector;
using ecosystemguitest::MicrophoneFixture;
using testsupport::InputInjector;

namespace
{
constexpr const char* stripFolder = "mic-strip";

/** A cabinet with three microphones of the three kinds, and the pictures of the strip views. */
struct ViewFixture : MicrophoneFixture
{
    // The microphones are declared before the cabinet because it is given their addresses. Its
    // list order, U87, SM57, R121, is the order in which the views step and number their menu
    // items.
    const ecosystem::Microphone& condenser = handler.addMicrophone ("U87", ecosystem::Microphone::Type::Condenser);
    const ecosystem::Microphone& dynamic = handler.addMicrophone ("SM57", ecosystem::Microphone::Type::Dynamic);
    const ecosystem::Microphone& ribbon = handler.addMicrophone ("R121", ecosystem::Microphone::Type::Ribbon);
    ecosystem::Cabinet& cabinet = handler.addCabinet ("Cab", { &condenser, &dynamic, &ribbon });

    ViewFixture()
    {
        // Both spellings of the ribbon picture are needed: the selector names that state "rib",
        // the switcher "ribbon".
        for (const auto* name : { "mic.png", "mic_dyn.png", "mic_rib.png", "mic_cond.png", "mic_ribbon.png" })
            env.writeImage (juce::String ("ui/default/") + stripFolder + "/" + name, testsupport::makeImage (70, 140, juce::Colours::grey));
        for (const auto* name : { "horizontal_switch_left.png", "horizontal_switch_right.png" })
            env.writeImage (juce::String ("ui/default/") + stripFolder + "/" + name, testsupport::makeImage (40, 28, juce::Colours::white));
        // Adds the switcher's two captions to the shared messages by putting a group in front of
        // the closing tag, so the other texts stay available.
        env.setUserMessages (juce::String (ecosystemguitest::messages).replace (
            "</strings>", R"(<group id="UIComponents"><group id="MicrophoneSwitcher">
                <string id="MicA">A</string><string id="MicB">B</string></group></group></strings>)"));
    }

    // The value 1 means switched off.
    model::NumericalParameter<int>& mute (int index) const { return mic (index, "mute"); }
};

struct Stage : juce::Component
{
    Stage() { setBounds (0, 0, 600, 400); }
};
} // namespace

TEST (MicSelector, ShowsTheSlotsMicrophoneAfterEveryMicrophoneChange)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet); // slot 0 condenser, slot 1 dynamic
    MicSelector selector (stripFolder, 1, f.handler);
    EXPECT_EQ (selector.getImage().getState(), "dyn");
    EXPECT_EQ (selector.getLabel().getLabel().getText(), "SM57");
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (selector), juce::MouseCursor::UpDownResizeCursor);

    f.handler.setCurrentMicrophone (f.ribbon, 1);
    EXPECT_EQ (selector.getImage().getState(), "rib");
    EXPECT_EQ (selector.getLabel().getLabel().getText(), "R121");

    Stage stage;
    stage.addAndMakeVisible (selector);
    InputInjector input (stage);
    // The signs of the two axes run opposite ways: a positive vertical turn goes back from R121 to
    // SM57, a positive horizontal one goes forward to R121 again.
    input.wheel (selector, selector.getImage().getBounds().getCentre().toFloat(), 0.0f, 0.3f); // up: previous
    EXPECT_EQ (f.handler.getCurrentMicrophone (1), &f.dynamic);
    input.wheel (selector, selector.getImage().getBounds().getCentre().toFloat(), 0.4f, 0.0f); // sideways: next
    EXPECT_EQ (f.handler.getCurrentMicrophone (1), &f.ribbon);
}

TEST (MicrophoneViews, WithoutACabinetNothingChangesAndTheSwitcherHides)
{
    ViewFixture f;
    // The presenter is not handed to any view. It only has to exist while a menu could open, and
    // it counts the menus shown.
    guitest::ScriptedMenuPresenter presenter;
    MicSelector selector (stripFolder, 0, f.handler);
    MicrophoneScreen screen (0, f.mute (0), stripFolder, f.handler);
    screen.setBounds (0, 0, 200, 40);
    MicrophoneSwitcher switcher (f.controls.get(), stripFolder, f.handler);
    // Visibility is checked before the switcher is put on a stage, since addAndMakeVisible() would
    // itself make it visible.
    EXPECT_FALSE (switcher.isVisible());
    EXPECT_EQ (selector.getImage().getState(), "");
    EXPECT_EQ (screen.getLabel().getText(), "");

    Stage stage;
    stage.addAndMakeVisible (selector);
    stage.addAndMakeVisible (screen);
    InputInjector input (stage);
    input.wheel (screen, { 100, 20 }, 0.0f, -0.3f);
    input.click (screen);
    // Lets a menu that was opened with a delay show itself before the count is checked.
    testsupport::drainMessageQueue();
    EXPECT_EQ (presenter.getNumShown(), 0);
    EXPECT_EQ (f.handler.getCurrentMicrophone (0), nullptr);
}

TEST (MicrophoneScreen, FollowsItsOwnSlotOnly)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet);
    MicrophoneScreen screen (1, f.mute (1), stripFolder, f.handler);
    EXPECT_EQ (screen.getLabel().getText(), "SM57");
    EXPECT_EQ (screen.getLabel().findColour (juce::Label::textColourId), juce::Colours::white);

    // Slot 0 now holds R121, but the screen was built for slot 1 and has to keep its text.
    f.handler.setCurrentMicrophone (f.ribbon, 0);
    EXPECT_EQ (screen.getLabel().getText(), "SM57");
    f.handler.setCurrentMicrophone (f.ribbon, 1);
    EXPECT_EQ (screen.getLabel().getText(), "R121");
}

TEST (MicrophoneScreen, ASwitchedOffMicrophoneIsDimmedAndTakesNoInput)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet);
    guitest::ScriptedMenuPresenter presenter;
    MicrophoneScreen screen (0, f.mute (0), stripFolder, f.handler);
    screen.setBounds (0, 0, 200, 40);
    Stage stage;
    stage.addAndMakeVisible (screen);
    InputInjector input (stage);

    f.mute (0).setValue (1);
    EXPECT_NEAR (screen.getLabel().getAlpha(), 0.3f, 0.01f);
    // Both start as true, so the check passes only if the screen has really turned both off.
    bool self = true, children = true;
    screen.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    // Called directly, because blocking the mouse alone would not stop a menu opened from code.
    screen.showMenu();
    // Sent to the stage at a point over the screen, as the dimmed screen lets the mouse through.
    input.wheel (stage, { 100, 20 }, 0.0f, -0.3f);
    EXPECT_EQ (presenter.getNumShown(), 0);
    EXPECT_EQ (f.handler.getCurrentMicrophone (0), &f.condenser);

    f.mute (0).setValue (0);
    EXPECT_NEAR (screen.getLabel().getAlpha(), 1.0f, 0.01f);
    // The same turn now steps from the first microphone to the second, which shows that the
    // earlier one failed only because of the mute.
    input.wheel (screen, { 100, 20 }, 0.0f, -0.3f);
    EXPECT_EQ (f.handler.getCurrentMicrophone (0), &f.dynamic);
}

TEST (MicrophoneScreen, SwipesStepOnTheDesktopOnly)
{
    for (const auto* host : { "desktop", "tablet" })
    {
        ViewFixture f;
        // The flag is set before the screen is built. The desktop run leaves it alone and uses the
        // default host.
        if (juce::String (host) == "tablet")
            f.env.getFeatureFlags().set ("FakeHostType", host);
        f.handler.setCurrentCabinet (f.cabinet);
        MicrophoneScreen screen (0, f.mute (0), stripFolder, f.handler);
        screen.setBounds (100, 100, 300, 60);
        Stage stage;
        stage.addAndMakeVisible (screen);
        InputInjector input (stage);

        input.drag (screen, { 150, 30 }, { 250, 32 }, 10); // right: previous
        // Kept between the two drags, because the second one returns to the condenser and would
        // hide whether the first had any effect.
        const auto* afterRight = f.handler.getCurrentMicrophone (0);
        input.drag (screen, { 250, 30 }, { 150, 32 }, 10); // left: next
        testsupport::drainMessageQueue();
        if (juce::String (host) == "desktop")
        {
            EXPECT_EQ (afterRight, &f.ribbon) << "wraps to the last";
            // The step forward from the last microphone wraps to the first, so the two swipes
            // cancel out.
            EXPECT_EQ (f.handler.getCurrentMicrophone (0), &f.condenser);
        }
        else
        {
            EXPECT_EQ (afterRight, &f.condenser);
            EXPECT_EQ (f.handler.getCurrentMicrophone (0), &f.condenser);
        }
    }
}

TEST (MicrophoneScreen, TheMenuListsTheCabinetsMicrophonesAndPutsTheChoiceInTheSlot)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet);
    guitest::ScriptedMenuPresenter presenter;
    MicrophoneScreen screen (1, f.mute (1), stripFolder, f.handler);
    screen.setBounds (0, 0, 200, 40);
    Stage stage;
    stage.addAndMakeVisible (screen);
    InputInjector input (stage);

    // Item IDs start at 1 and follow the cabinet's list, so 3 chooses R121. JUCE keeps 0 for a
    // dismissed menu, which is why no item may use it.
    presenter.answerWith (3);
    input.click (screen);
    // The choice comes only while messages are handled, and the test stops here if it never
    // arrives.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.handler.getCurrentMicrophone (1) == &f.ribbon; }));
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator it (presenter.getLastMenu()); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> { { 1, "U87" }, { 2, "SM57" }, { 3, "R121" } }));

    input.click (screen); // no answer left: dismissed
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() == 2; }));
    testsupport::drainMessageQueue();
    EXPECT_EQ (f.handler.getCurrentMicrophone (1), &f.ribbon);

    // A choice past the list of the cabinet current when it comes is ignored.
    auto& small = f.handler.addCabinet ("Small", { &f.condenser });
    presenter.answerWith (3);
    screen.showMenu();
    f.handler.setCurrentCabinet (small);
    // Read after the change of cabinet, which may itself put another microphone in the slot; only
    // the late choice is under test. "Small" has one microphone, so item 3 has no counterpart.
    const auto* before = f.handler.getCurrentMicrophone (1);
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (f.handler.getCurrentMicrophone (1), before);
}

TEST (MicrophoneSwitcher, SwitchesByClickAndWheelAndLaysOutTwoColumns)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet);
    MicrophoneSwitcher switcher (f.controls.get(), stripFolder, f.handler);
    auto& active = f.controls.intParameter ("simulation/active-mic");
    EXPECT_TRUE (switcher.isVisible());
    EXPECT_EQ (switcher.getWidth(), 200);
    // The column centres 40 and 160 lie 40 pixels from either side of the 200 pixel width.
    EXPECT_EQ (switcher.getImageA().getBounds().getCentreX(), 40);
    EXPECT_EQ (switcher.getImageB().getBounds().getCentreX(), 160);
    EXPECT_EQ (switcher.getImageA().getState(), "cond");
    EXPECT_EQ (switcher.getImageB().getState(), "dyn");
    EXPECT_EQ (switcher.getLabelA().getText(), "A");
    // 150 is 10 more than the height of the fixture's 70 by 140 pictures.
    EXPECT_EQ (switcher.getLabelA().getY(), 150);
    EXPECT_EQ (switcher.getHeight(), switcher.getLabelA().getBottom() + 10);

    Stage stage;
    stage.addAndMakeVisible (switcher);
    InputInjector input (stage);
    // Starting from 1 shows that a click also leads back to slot 0.
    active.setValue (1);
    input.click (switcher);
    EXPECT_EQ (active.getValue(), 0);
    input.wheel (switcher, { 100, 50 }, 0.0f, 0.3f);
    EXPECT_EQ (active.getValue(), 1);
    input.wheel (switcher, { 100, 50 }, 0.0f, -0.3f);
    EXPECT_EQ (active.getValue(), 0);

    f.handler.setCurrentMicrophone (f.ribbon, 1);
    // The picture changes although slot 0 is the active one: both columns follow their slots at
    // all times.
    EXPECT_EQ (switcher.getImageB().getState(), "ribbon");
    f.controls.intParameter ("speaker_mode").setValue (1);
    EXPECT_FALSE (switcher.isVisible()) << "hidden in a preview mode";
}

namespace
{
juce::String packText (const juce::String& path)
{
    // Reads the program's real resources, so these tests notice changes in them. A file that
    // cannot be read gives an empty string.
    return juce::File (VX_ORRINET_RESOURCES).getChildFile (path).loadFileAsString();
}
} // namespace

TEST (MicStrip, APressOrAWheelOnItsPlacementControlsMakesItsMicrophoneActive)
{
    ViewFixture f;
    f.handler.setCurrentCabinet (f.cabinet);
    guitest::ScriptedMenuPresenter presenter;
    guitest::registerDeclarativeBuilders();
    gui::layout::DefaultComponentTemplateDictionary templates;
    for (const auto* name : { "panel_group", "place", "section_background" })
        ASSERT_TRUE (templates.addTemplate (packText (juce::String ("ui/component_templates/") + name + ".vxct"), name));
    // The service is a local object, so it has to be unregistered at the end of the test, before
    // the object goes away.
    common::ServiceLocator::instance().registerServiceInstance<gui::layout::ComponentTemplateDictionary> (
        gui::layout::ComponentTemplateDictionary::serviceKey, &templates, false);
    const juce::String folder ("simulation-flightcase/mic-strip");
    // The program's mockup, with plain clickable stand-ins for its placement knobs.
    auto mockup = packText ("ui/default/" + folder + "/mic-strip.vxcd");
    for (const auto* control : { "distance", "center" })
    {
        // The search needs "type" directly followed by "name", as the mockup writes them. With
        // another order it gives -1 and the assertion below names the control.
        const auto start = mockup.indexOf ("<component type=\"GenericKnob\" name=\"" + juce::String (control) + "\"");
        ASSERT_GE (start, 0) << control;
        // The section ends after the first closing tag, which is the knob's own only as long as no
        // other component is nested in it.
        const auto end = mockup.indexOf (start, "</component>") + (int) std::strlen ("</component>");
        mockup = mockup.replaceSection (start, end - start, "<component name=\"" + juce::String (control)
                                                                + "\" type=\"BackgroundImage\"><component-data><image path=\"knob.png\"/>"
                                                                  "</component-data></component>");
    }
    // The changed mockup has to be in place before the strip is built, because the strip is given
    // only its file name.
    f.env.writeResource ("ui/default/" + folder + "/mic-strip.vxcd", mockup);
    f.env.writeImage ("ui/default/" + folder + "/background.png", testsupport::makeImage (240, 340, juce::Colours::darkgrey));
    for (const auto* at : { "ui/default/knob.png", "ui/default/simulation-flightcase/mic-strip/knob.png" })
        f.env.writeImage (at, testsupport::makeImage (60, 60, juce::Colours::black));

    auto& active = f.controls.intParameter ("active-mic");
    // No slot number is passed. The set of "mic-2" carries "mic-index" 1, the value that has to
    // reach "active-mic" when a placement control is used.
    ecosystemgui::MicStrip strip (f.micSet (1), f.micSet (1), folder, f.handler, active, f.mute (1), "mic-strip.vxcd");
    EXPECT_EQ (strip.getBounds().getWidth(), 240);
    ASSERT_NE (strip.getScreen(), nullptr);
    EXPECT_EQ (strip.getScreen()->getLabel().getText(), "SM57") << "the screen of slot 1";
    auto* mainGroup = strip.findChildByName<gui::CompositeComponent> ("main-group");
    ASSERT_NE (mainGroup, nullptr);
    auto* distance = mainGroup->findChildByName ("placement/distance");
    auto* center = mainGroup->findChildByName ("placement/center");
    ASSERT_TRUE (distance != nullptr && center != nullptr);
    // The screen has to cover exactly the area that the mockup reserves under the name "screen".
    EXPECT_EQ (strip.getScreen()->getBounds(), mainGroup->findChildByName ("screen")->getBounds());

    juce::Component stage;
    stage.setBounds (0, 0, 400, 400);
    stage.addAndMakeVisible (strip);
    InputInjector input (stage);
    // A control without width could not be clicked, and the check after it would then mislead.
    ASSERT_GT (distance->getWidth(), 0);
    input.click (*distance);
    EXPECT_EQ (active.getValue(), 1);
    // Back to 0 before each further gesture, so that a 1 can only come from that gesture.
    active.setValue (0);
    input.wheel (*center, center->getLocalBounds().getCentre().toFloat(), 0.0f, 0.3f);
    EXPECT_EQ (active.getValue(), 1);
    active.setValue (0);
    input.click (*strip.getScreen());
    // The click on the screen asks for a menu; handling the messages first makes sure that nothing
    // delayed changes "active-mic" after the check.
    testsupport::drainMessageQueue();
    EXPECT_EQ (active.getValue(), 0) << "the screen is not a placement control";
    common::ServiceLocator::instance().unregisterService (gui::layout::ComponentTemplateDictionary::serviceKey);
}
