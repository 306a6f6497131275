/*
 * Drives the mixer window with key presses only and checks that the preset pages take those keys
 * without letting them through to the mix beneath. The fixture opens the window through the window
 * manager, and its helpers open a page with Ctrl+S or Ctrl+O, wait for it to settle and close it
 * again. Most tests run a table of cases in one window, so each case has to leave no page open for
 * the next. Where the mix matters, a copy of it taken as text before the keys is compared with one
 * taken after them.
 */
#include "WindowManagerFixture.h"

#include <mixer/MarquenInterface.h>
#include <mixer/MixerModel.h>
#include <mixer/gui/FileManagementComponent.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>
#include <testsupport/Snapshot.h>

#include <typeinfo>
#include <vector>

using namespace wmtest;
using K = juce::KeyPress;

namespace
{
/** The mix as the user hears it: each input's Mute, Solo, polarity and gain boost, and every
    setting a preset saved now would carry. */
struct HeardMix
{
    // One line of text per input channel, so a failed comparison names the input and the switch
    // that moved.
    juce::String switches;
    // The device element of a freshly saved preset as single-line XML. It stays empty if the file
    // yields no such element.
    juce::String device;
};

/** The Lyrel's mixer window open in the modern look, as the window manager opens it at a
    first connection without a tray, with the user's keys going to it. */
class PresetPageKeysTest : public WindowManagerTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in here returns at once; GoogleTest then skips the test body but still
        // runs TearDown, so members set further down may still be null there.
        WindowManagerTest::SetUp();
        auto& wm = makeManager (false);
        ModalDriver driver;
        // The answer is queued before the device arrives. Waiting until it is used up shows that
        // the box came and was dismissed before the window is looked up.
        driver.answer().click ("OK Button");
        wm.deviceAdded (nullptr);
        ASSERT_TRUE (driver.runUntilAnswered());
        window = wm.getConsoleWindow();
        ASSERT_NE (window, nullptr);
        content = dynamic_cast<ModernWindowContent*> (window->getContent());
        ASSERT_NE (content, nullptr);
        input = std::make_unique<testsupport::InputInjector> (*window);
    }

    void TearDown() override
    {
        // The injector was built on the window, so it goes before the base class takes its fixture
        // down. Resetting it is harmless if SetUp stopped before making it.
        input.reset();
        WindowManagerTest::TearDown();
    }

    FileManagementComponent& files() { return content->getFileManagement(); }
    MixerModel& mixer() { return *manager->getInterface()->getMixerModel(); }
    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    // Reads the switches straight from the model, then saves a real preset and reads its device
    // element back, so settings without a switch here are covered too. Call it once before the
    // keys and let expectSameMix call it again after them.
    HeardMix heardMix()
    {
        HeardMix mix;
        for (int i = 0; i < mixer().getNumInputChannels(); ++i)
        {
            auto* c = mixer().getInputChannel (i);
            mix.switches << c->getName() << ": mute " << (int) c->getCut() << ", solo " << (int) c->getSolo()
                         << ", polarity " << (int) c->getPolarity() << ", boost " << (int) c->getGainBoost() << "\n";
        }
        // The file lies in the scratch folder, not among the presets, so storedNames does not list
        // it. File and preset name are the same on each call, which keeps them from making two
        // copies differ.
        const auto file = scratch.getFolder().getChildFile ("heard.xml");
        EXPECT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).saveToFile (file, "Heard"));
        if (auto device = SaveRestore::getDeviceElementFromFile (file.getFullPathName(), definition))
            mix.device = device->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return mix;
    }

    // Uses EXPECT rather than ASSERT, so both halves are reported and the caller goes on to close
    // its page.
    void expectSameMix (const HeardMix& before)
    {
        const auto after = heardMix();
        EXPECT_EQ (after.switches, before.switches);
        EXPECT_EQ (after.device, before.device) << "a preset saved now carries what the keys did";
    }

    /** Ctrl+S or Ctrl+O in the mixer window, as the user presses it; waits until the page has
        come in and ended its entrance. */
    template <typename GetPage>
    auto& openWithKey (char key, GetPage getPage)
    {
        input->keyPress (*window, K (key, juce::ModifierKeys::commandModifier, 0));
        auto& layer = files();
        // The page is fetched anew on each poll, because it may not exist yet or may take the
        // place of another one. The children's alpha is checked besides the page's motion, so that
        // a child still fading in keeps the wait going.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
            auto* page = getPage (layer);
            if (page == nullptr || ! page->isVisible() || page->getMotion().isAnimating())
                return false;
            for (auto* child : page->getChildren())
                if (child->getAlpha() < 1.0f)
                    return false;
            return true;
        }));
        auto* page = getPage (layer);
        // The function returns a reference, so there is nothing to hand back without a page, and
        // ASSERT works only in functions returning void. The exception ends the test as a failure.
        // A page that exists but did not settle in time is still returned, with the failure above
        // recorded.
        if (page == nullptr)
            throw std::runtime_error ("the page did not open");
        return *page;
    }

    SavePresetComponent& openSavePage()
    {
        return openWithKey ('s', [] (FileManagementComponent& f) { return f.getSavePage(); });
    }

    LoadPresetComponent& openLoadPage()
    {
        auto& page = openWithKey ('o', [] (FileManagementComponent& f) { return f.getLoadPage(); });
        auto& list = page.getPresetList();
        // The list has an animator of its own, which the wait for the page does not look at.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&list] { return ! list.getViewport().getAnimator().isAnimating(); }));
        return page;
    }

    /** Escape on the save page: in the name field the first one leaves the field for SAVE,
        the next closes the page. */
    void escapeFromSavePage()
    {
        auto& layer = files();
        // Two rounds at most. From the name field, the first Escape moves the keyboard and the
        // second closes the page; from a button, the first one closes it and the loop condition
        // skips the second round.
        for (int i = 0; i < 2 && layer.getSavePage() != nullptr; ++i)
        {
            auto* field = &layer.getSavePage()->getNameEditor();
            const auto inField = field->hasKeyboardFocus (false);
            input->keyPress (K (K::escapeKey));
            if (inField)
            {
                // The page is tested before the field: if the page has gone, the pointer to its
                // field must not be used.
                EXPECT_TRUE (testsupport::runMessageLoopUntil ([&layer, field] {
                    return layer.getSavePage() == nullptr || ! field->hasKeyboardFocus (false);
                }));
            }
        }
    }

    /** Closes whatever page is still up and waits until the layer has gone. */
    void closeAnyPage()
    {
        // The mode may already be noPage while the layer is still on its way out, so closing
        // depends on the mode but the wait for the layer happens either way.
        if (files().getMode() != FileManagementComponent::noPage)
            files().closePages();
        auto& layer = files();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&layer] { return ! layer.isVisible(); }));
    }

    // The names come in the order listPresets gives, which is not the order of saving: the load
    // test stores P2 before P1 and expects "P1, P2".
    juce::StringArray storedNames() const
    {
        juce::Array<juce::String> names;
        SaveRestore::listPresets (definition, names);
        return juce::StringArray (names);
    }

    testsupport::TempFolder scratch;
    // Window and content are borrowed: both are reached through the manager and are not deleted
    // here.
    ConsoleWindow* window = nullptr;
    ModernWindowContent* content = nullptr;
    std::unique_ptr<testsupport::InputInjector> input;
};

// Names a component for failure messages. Null is allowed, since nothing may have the keyboard. A
// component without a name is given by its runtime type, in whatever spelling the compiler uses,
// and a button has its text added in quotes.
juce::String describe (juce::Component* c)
{
    if (c == nullptr)
        return "nothing";
    auto text = c->getName().isNotEmpty() ? c->getName() : juce::String (typeid (*c).name());
    if (auto* button = dynamic_cast<juce::Button*> (c))
        text << " \"" << button->getButtonText() << "\"";
    return text;
}
} // namespace

//==============================================================================
TEST_F (PresetPageKeysTest, OnTheSavePageTabGoesRoundItsControlsAndReturnNeverReachesTheMix)
{
    struct Case
    {
        // How often Tab is pressed before the key; a negative count means Shift+Tab.
        int tabs;
        K key;
    };
    std::vector<Case> cases;
    // Twelve tabs are four full rounds of the three stops, so each stop is tried several times and
    // a stop that drops out after the first round would show.
    for (int tabs = 0; tabs <= 12; ++tabs)
        cases.push_back ({ tabs, K (K::returnKey) });
    // Space presses the key that has the keyboard, as Return does.
    for (int tabs : { 1, 2 })
        cases.push_back ({ tabs, K (K::spaceKey) });
    // Shift+Tab goes round the other way.
    cases.push_back ({ -1, K (K::returnKey) });
    cases.push_back ({ -2, K (K::returnKey) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tabs) + " tabs, then " + c.key.getTextDescription());
        const auto before = heardMix();
        auto& page = openSavePage();
        const std::vector<juce::Component*> stops { &page.getNameEditor(), &page.getSaveButton(), &page.getExportButton() };
        EXPECT_EQ (focused(), stops[0]) << "the name field has the keyboard, not " << describe (focused());

        for (int i = 1; i <= std::abs (c.tabs); ++i)
        {
            input->keyPress (K (K::tabKey, c.tabs < 0 ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
            // Forward, the stop is i modulo 3: the fourth Tab lands on 4 % 3 = 1, SAVE. Backward,
            // it is 3 - i % 3: the first Shift+Tab gives 2, the export link, and the second 1,
            // SAVE. The third gives 3, which the outer modulo brings back to 0, the name field.
            const auto expected = stops[(size_t) ((c.tabs < 0 ? 3 - i % 3 : i) % 3)];
            EXPECT_EQ (focused(), expected) << "after " << i << " tabs: " << describe (focused());
        }
        auto* at = focused();
        EXPECT_TRUE (page.isParentOf (at)) << "the keyboard stays on the page, not on " << describe (at);

        // Nothing was typed: the field and SAVE refuse the empty name, the export link asks
        // for a file.
        ModalDriver driver;
        // The answer must be queued before the key press that opens the box. The choice goes by
        // where the keyboard was then: two tabs and Space cancel a file chooser, one tab and Space
        // click OK.
        if (at == &page.getExportButton())
            driver.answer().cancelFileChooser();
        else if (c.key.isKeyCode (K::returnKey) || at == &page.getSaveButton())
            driver.answer().click ("OK Button");
        input->keyPress (c.key);
        // The answer may have been used up during the key press itself; the loop is run only for
        // one still waiting.
        if (driver.getNumPendingAnswers() > 0)
        {
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        // Lets whatever the key posted take effect first, so that a late change to the mix is
        // caught by the comparison.
        testsupport::drainMessageQueue();
        expectSameMix (before);
        EXPECT_TRUE (storedNames().isEmpty());

        // It must be the very page opened above. This also makes it valid to use the page
        // reference in the lines that follow.
        ASSERT_EQ (files().getSavePage(), &page);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&page] { return page.isParentOf (focused()); }))
            << "back on the page after its box: " << describe (focused());
        escapeFromSavePage();
        EXPECT_EQ (files().getSavePage(), nullptr) << "Escape closes the page";
        closeAnyPage();
    }
}

TEST_F (PresetPageKeysTest, OnTheLoadPageTabGoesRoundItsControlsAndOnlyLoadingKeysLoad)
{
    // P2 holds another mix: loading it by mistake would be heard. P1 is the mix as it is.
    mixer().getInputChannel (0)->setPolarity (true);
    ASSERT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).savePreset ("P2"));
    // Polarity goes back before P1 is stored, so P1 equals the current mix. Loading P1 leaves
    // expectSameMix content, while loading P2 would turn the polarity of the first input and fail
    // it.
    mixer().getInputChannel (0)->setPolarity (false);
    ASSERT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).savePreset ("P1"));

    // With loads, the preset is loaded and the page closes; with chooser, a file chooser opens and
    // is cancelled; with nothing, no box is expected. In the last two the page stays open.
    enum class Then { loads, chooser, nothing };
    struct Case
    {
        int tabs;
        K key;
        // For Return the outcome follows the stop: 11 tabs give 11 % 3 = 2, the file link, hence
        // chooser. The list and LOAD both load on Return, but Space loads only from LOAD.
        Then then;
    };
    // The stops: the list (its first row, P1, selected), LOAD, the file link.
    const Case cases[] = {
        { 0, K (K::returnKey), Then::loads },    { 1, K (K::returnKey), Then::loads },
        { 2, K (K::returnKey), Then::chooser },  { 3, K (K::returnKey), Then::loads },
        { 4, K (K::returnKey), Then::loads },    { 5, K (K::returnKey), Then::chooser },
        { 6, K (K::returnKey), Then::loads },    { 7, K (K::returnKey), Then::loads },
        { 8, K (K::returnKey), Then::chooser },  { 9, K (K::returnKey), Then::loads },
        { 10, K (K::returnKey), Then::loads },   { 11, K (K::returnKey), Then::chooser },
        { 12, K (K::returnKey), Then::loads },   { -1, K (K::returnKey), Then::chooser },
        { -2, K (K::returnKey), Then::loads },   { 0, K (K::spaceKey), Then::nothing },
        { 1, K (K::spaceKey), Then::loads },     { 2, K (K::spaceKey), Then::chooser },
        { 0, K (K::deleteKey), Then::nothing },  { 1, K (K::deleteKey), Then::nothing },
        { 0, K (K::backspaceKey), Then::nothing }, { 1, K (K::backspaceKey), Then::nothing },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tabs) + " tabs, then " + c.key.getTextDescription());
        // Clears the name left in the title by an earlier case that loaded P1. Without this,
        // "nothing was loaded" could not be told from the title.
        window->showPresetName ({});
        const auto before = heardMix();
        auto& page = openLoadPage();
        // The cases count on row 0 being P1. With P2 selected, a loading key would change the mix
        // for the cases after it as well, so the test stops here instead.
        ASSERT_TRUE (page.getPresetList().isRowSelected (0));
        const std::vector<juce::Component*> stops { &page.getPresetList(), &page.getLoadButton(), &page.getFileButton() };
        EXPECT_EQ (focused(), stops[0]) << "the list has the keyboard, not " << describe (focused());

        for (int i = 1; i <= std::abs (c.tabs); ++i)
        {
            input->keyPress (K (K::tabKey, c.tabs < 0 ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
            const auto expected = stops[(size_t) ((c.tabs < 0 ? 3 - i % 3 : i) % 3)];
            EXPECT_EQ (focused(), expected) << "after " << i << " tabs: " << describe (focused());
        }
        EXPECT_TRUE (page.isParentOf (focused())) << "the keyboard stays on the page, not on " << describe (focused());

        ModalDriver driver;
        if (c.then == Then::chooser)
            driver.answer().cancelFileChooser();
        input->keyPress (c.key);
        if (driver.getNumPendingAnswers() > 0)
        {
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        testsupport::drainMessageQueue();

        EXPECT_EQ (storedNames().joinIntoString (", "), "P1, P2") << "no key deletes a preset";
        expectSameMix (before);
        // After a load the page is expected to be gone, so this branch does not touch the page
        // reference. The other one first checks that the same page is still up.
        if (c.then == Then::loads)
        {
            EXPECT_EQ (window->getName(), "P1 - Lyrel") << "the selected preset was loaded";
            EXPECT_EQ (files().getLoadPage(), nullptr) << "and the page closed";
        }
        else
        {
            EXPECT_EQ (window->getName(), "Lyrel") << "nothing was loaded";
            ASSERT_EQ (files().getLoadPage(), &page);
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&page] { return page.isParentOf (focused()); }))
                << "back on the page: " << describe (focused());
            input->keyPress (K (K::escapeKey));
            EXPECT_EQ (files().getLoadPage(), nullptr) << "Escape closes the page";
        }
        closeAnyPage();
    }
}

TEST_F (PresetPageKeysTest, ANameTypedAtOnceAfterCtrlSIsTheNameSaved)
{
    struct Case
    {
        const char* what;
        // When false, the letters follow Ctrl+S with no message loop run in between, so they
        // arrive before the page has been waited for.
        bool waitForThePage;
        const char* typed;
        // The file name differs from the preset name: "Late Show" is stored as lateshow.xml but
        // listed and shown in the title as typed.
        const char* file;
    };
    // The second save proposes the first name: what is typed replaces it whole.
    const Case cases[] = { { "typed while the page comes in", false, "Late Show", "lateshow.xml" },
                           { "typed once it shows", true, "Encore", "encore.xml" } };
    const juce::File folder (SaveRestore::getPresetPath (definition));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = heardMix();
        input->keyPress (*window, K ('s', juce::ModifierKeys::commandModifier, 0));
        auto& layer = files();
        auto shown = [&layer] { return layer.getSavePage() != nullptr && layer.getSavePage()->isVisible(); };
        if (c.waitForThePage)
        {
            ASSERT_TRUE (testsupport::runMessageLoopUntil (shown));
        }
        const juce::String typed (c.typed);
        for (auto p = typed.getCharPointer(); ! p.isEmpty();)
        {
            const auto ch = p.getAndAdvance();
            // Carries the character both as key code and as text, since a text editor inserts the
            // text character. Capitals are sent without Shift.
            input->keyPress (K ((int) ch, juce::ModifierKeys(), ch));
        }
        ASSERT_TRUE (testsupport::runMessageLoopUntil (shown));
        ASSERT_NE (layer.getSavePage(), nullptr);
        // Compares the whole text, so a letter lost while the page came in fails here, and so does
        // a proposed name left standing beside the typed one.
        ASSERT_EQ (layer.getSavePage()->getNameEditor().getText(), c.typed);

        input->keyPress (K (K::returnKey));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&layer] { return ! layer.isVisible(); }));
        EXPECT_TRUE (folder.getChildFile (c.file).existsAsFile());
        EXPECT_TRUE (storedNames().contains (c.typed));
        EXPECT_EQ (window->getName(), juce::String (c.typed) + " - Lyrel");
        expectSameMix (before);
    }
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Encore", "Late Show" }));
}

TEST_F (PresetPageKeysTest, TheControlWithTheKeyboardIsOutlinedInTheLooksFocusColour)
{
    const auto focusColour = window->getLookAndFeel().findColour (juce::TextEditor::focusedOutlineColourId);
    // A translucent colour would blend with what lies behind it, and its pixels could not be
    // matched against the colour itself.
    ASSERT_TRUE (focusColour.isOpaque());
    // The ring just outside a control: how many of its pixels show the focus colour.
    auto outlined = [focusColour] (juce::Component& page, juce::Component& control) {
        const auto bounds = page.getLocalArea (&control, control.getLocalBounds());
        const testsupport::Snapshot shot (page);
        auto ring = [&] (juce::Rectangle<int> r) {
            return shot.countPixels (r, focusColour, 24);
        };
        // Four strips, 3 pixels thick, that leave out the pixel next to the control. For a control
        // at y 50 and 30 high, outer runs from 46 to 83; the strips cover 46 to 48 and 81 to 83,
        // while 49 and 80 are skipped. The corners lie in two strips and count twice, so the sum
        // is a measure, not an exact number of pixels.
        const auto outer = bounds.expanded (4);
        return ring (outer.withHeight (3)) + ring (outer.withTop (outer.getBottom() - 3))
             + ring (outer.withWidth (3)) + ring (outer.withLeft (outer.getRight() - 3));
    };
    auto expectOnlyOutlined = [&] (juce::Component& page, const std::vector<juce::Component*>& stops, size_t at) {
        for (size_t i = 0; i < stops.size(); ++i)
        {
            const auto count = outlined (page, *stops[i]);
            // A line one pixel thick along the top and bottom alone gives about twice the width,
            // so a real outline clears this limit and a few stray pixels do not. The other stops
            // must show none at all, which catches an outline left behind.
            if (i == at)
                EXPECT_GT (count, stops[i]->getWidth()) << describe (stops[i]) << " has the keyboard";
            else
                EXPECT_EQ (count, 0) << describe (stops[i]) << " has not";
        }
    };

    {
        auto& page = openSavePage();
        const std::vector<juce::Component*> stops { &page.getNameEditor(), &page.getSaveButton(), &page.getExportButton() };
        for (size_t at = 0; at < stops.size(); ++at)
        {
            SCOPED_TRACE ("save page, " + describe (stops[at]));
            ASSERT_EQ (focused(), stops[at]);
            expectOnlyOutlined (page, stops, at);
            // Moves on to the stop the next round expects; the last Tab leads back to the first
            // stop.
            input->keyPress (K (K::tabKey));
        }
        closeAnyPage();
    }

    ASSERT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).savePreset ("P1"));
    auto& page = openLoadPage();
    const std::vector<juce::Component*> stops { &page.getPresetList(), &page.getLoadButton(), &page.getFileButton() };
    for (size_t at = 0; at < stops.size(); ++at)
    {
        SCOPED_TRACE ("load page, " + describe (stops[at]));
        ASSERT_EQ (focused(), stops[at]);
        expectOnlyOutlined (page, stops, at);
        input->keyPress (K (K::tabKey));
    }
    closeAnyPage();
}

TEST_F (PresetPageKeysTest, ThePageGivesTheKeyboardBackWhenItGoes)
{
    // The window has the keyboard when the user opens the page, and has it again afterwards,
    // not some control of the mix under the page.
    input->keyPress (*window, K ('s', juce::ModifierKeys::commandModifier, 0));
    auto& layer = files();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&layer] { return layer.getSavePage() != nullptr && layer.getSavePage()->isVisible(); }));
    escapeFromSavePage();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&layer] { return ! layer.isVisible(); }));
    // The first check tells a keyboard stuck on the closed page from one that went elsewhere; the
    // second accepts the window itself and none of its children.
    EXPECT_FALSE (layer.isParentOf (focused())) << describe (focused());
    EXPECT_EQ (focused(), window) << "the window has it again, not " << describe (focused());
}

TEST_F (PresetPageKeysTest, TheOutlineOnTheScreenFollowsTheKeyboard)
{
    // A snapshot paints the page afresh; the screen shows only what is repainted. The outline
    // lies outside its control, so a move of the keyboard must repaint the page round the
    // control that had it and the one that has it. A spy over the page sees what the window
    // paints again there.
    struct PaintSpy : juce::Component
    {
        PaintSpy() { setInterceptsMouseClicks (false, false); }
        // Draws nothing and only widens a rectangle to take in each clip area it is asked to
        // paint. The area is in the spy's own coordinates, so the rings are converted to those
        // too.
        void paint (juce::Graphics& g) override { painted = painted.getUnion (g.getClipBounds()); }
        juce::Rectangle<int> painted;
    };
    auto check = [this] (juce::Component& page, const std::vector<juce::Component*>& stops)
    {
        PaintSpy spy;
        files().addAndMakeVisible (spy);
        spy.setBounds (page.getBounds());
        // False keeps the spy from taking the keyboard, which has to stay on the first stop.
        spy.toFront (false);
        const auto ring = [&] (juce::Component* control)
        { return spy.getLocalArea (control, control->getLocalBounds()).expanded (4); };
        for (size_t at = 0; at < stops.size(); ++at)
        {
            SCOPED_TRACE (describe (stops[at]) + " had the keyboard");
            ASSERT_EQ (focused(), stops[at]);
            auto* next = stops[(at + 1) % stops.size()];
            // Forgets earlier paints, so both rings have to be painted from here on.
            spy.painted = {};
            input->keyPress (K (K::tabKey));
            ASSERT_EQ (focused(), next);
            // A repaint is only requested by the key and carried out later from the message loop,
            // hence the wait. Both rings must be covered: the old one to wipe its outline, the new
            // one to draw it.
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
                return spy.painted.contains (ring (stops[at])) && spy.painted.contains (ring (next));
            })) << "repainted: " << spy.painted.toString();
        }
        // The spy lives on the stack and must not stay a child of the layer. If an ASSERT returns
        // early, the JUCE component destructor takes it out of its parent.
        files().removeChildComponent (&spy);
    };

    {
        auto& page = openSavePage();
        check (page, { &page.getNameEditor(), &page.getSaveButton(), &page.getExportButton() });
        closeAnyPage();
    }
    ASSERT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).savePreset ("P1"));
    auto& page = openLoadPage();
    check (page, { &page.getPresetList(), &page.getLoadButton(), &page.getFileButton() });
    closeAnyPage();
}

TEST_F (PresetPageKeysTest, APageAskedForAgainWhileItShowsKeepsTheKeyboard)
{
    // Ctrl+S on the save page, or Ctrl+O on the load page, leaves the keyboard on the page,
    // never nowhere; a page asked for from the other one takes it too.
    struct Case
    {
        const char* what;
        char first, second;
    };
    const Case cases[] = { { "Ctrl+S twice", 's', 's' }, { "Ctrl+O twice", 'o', 'o' },
                           { "Ctrl+S, then Ctrl+O", 's', 'o' }, { "Ctrl+O, then Ctrl+S", 'o', 's' } };
    ASSERT_TRUE (SaveRestore (manager->getInterface(), nullptr, definition).savePreset ("P1"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = heardMix();
        // The two pages have different types, so the return type is spelled out as their common
        // base.
        const auto open = [this] (char key) -> juce::Component&
        {
            if (key == 's')
                return openSavePage();
            return openLoadPage();
        };
        // The returned reference is dropped on purpose: the second key may replace this page, and
        // only the one returned next is used.
        open (c.first);
        auto& page = open (c.second);
        auto& layer = files();
        // Each page has its own first stop: the name field on the save page, the list on the load
        // page. Both are cast to the base class because the two branches need one type.
        juce::Component* first = c.second == 's' ? static_cast<juce::Component*> (&layer.getSavePage()->getNameEditor())
                                                 : static_cast<juce::Component*> (&layer.getLoadPage()->getPresetList());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return focused() == first; }))
            << describe (focused()) << " has the keyboard";
        EXPECT_TRUE (page.isParentOf (focused()));
        // Having the focus is not enough for the save page: the letters must reach the field and
        // replace the name in it, even after a second Ctrl+S.
        if (c.second == 's')
        {
            const juce::String typed ("Again");
            for (auto p = typed.getCharPointer(); ! p.isEmpty();)
            {
                const auto ch = p.getAndAdvance();
                input->keyPress (K ((int) ch, juce::ModifierKeys(), ch));
            }
            EXPECT_EQ (layer.getSavePage()->getNameEditor().getText(), "Again");
        }
        // Closes the page with the typed name unsaved, then compares, so that anything closing
        // does to the mix is seen as well.
        closeAnyPage();
        expectSameMix (before);
    }
}
