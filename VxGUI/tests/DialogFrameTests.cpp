/*
 * Checks the dialog frame, its buttons, the modal dialog window and the helper that opens dialogs,
 * menus and message boxes, by comparing bounds, pixels and reported results. A test environment
 * supplies a fake display, images of known size and colour and a launcher that records addresses,
 * so that the expected numbers can be exact. For dialogs, a test queues its answers in a driver
 * before opening them, then runs the message loop until the callbacks have come. The environment
 * is created first in each test, so it outlives the components that depend on it.
 */
#include "DialogTestSupport.h"

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;
using testsupport::Snapshot;

namespace
{
constexpr int separatorWidth = DialogTestEnvironment::separatorWidth;

/** A display area whose dialog area is exactly this wide. */
juce::Rectangle<int> displayForDialogWidth (int width)
{
    // Reverses the nine tenths that the dialog area takes, by dividing and rounding up. A width of
    // 899 gives (8990 + 8) / 9 = 999, and nine tenths of 999, rounded down, are 899 again. Without
    // the + 8 the display would be 998 and the dialog area 898.
    return { 0, 0, (width * 10 + 8) / 9, 700 };
}

// Creates nothing and just notes the parent of each request. The pointers are not owned and serve
// for comparison.
struct TicketRecorder : gui::helpdesk::TicketCreationService
{
    void createTicket (juce::Component* parent) override { parents.push_back (parent); }
    std::vector<juce::Component*> parents;
};

/** A fixed-size content that ends its window's modal state with a code of its own. */
struct Content : juce::Component
{
    explicit Content (int w = 300, int h = 200) { setSize (w, h); }
    void finish (int code)
    {
        // The window is looked up from the content at the time of the call, so the content needs
        // no pointer to it. Outside a window the call does nothing.
        if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
            window->exitModalState (code);
    }
};
} // namespace

TEST (DialogFrame, ADialogAreaAsWideAsTheSeparatorGivesTheWideLayout)
{
    DialogTestEnvironment env (displayForDialogWidth (separatorWidth));
    // Secures the premise of the test: were the area one pixel narrower, the frame would choose
    // the other layout and the checks below would fail for a misleading reason.
    ASSERT_EQ (gui::DialogHelper::getDialogArea (nullptr).getWidth(), separatorWidth);
    gui::VelaruneDialogWindowComponent frame ("dialogs/common", 255);

    EXPECT_FALSE (frame.isNarrowLayout());
    // From top to bottom: the logo takes 0 to 60, the first separator 60 to 64, the content its
    // 255 pixels up to 319 and the second separator 319 to 323. The help row begins 10 below that,
    // at 333.
    EXPECT_EQ (frame.getLogo().getBounds(), juce::Rectangle<int> (0, 0, 200, 60));
    EXPECT_EQ (frame.getTopSeparator().getBounds(), juce::Rectangle<int> (0, 60, separatorWidth, 4));
    EXPECT_EQ (frame.getBottomSeparator().getBounds(), juce::Rectangle<int> (0, 60 + 4 + 255, separatorWidth, 4));
    EXPECT_EQ (frame.getContentArea(), juce::Rectangle<int> (0, 64, separatorWidth, 255));
    // The help row lies under the bottom separator, the links side by side.
    EXPECT_EQ (frame.getKnowledgeBaseLink().getY(), frame.getSupportLink().getY());
    EXPECT_EQ (frame.getKnowledgeBaseLink().getY(), 323 + 10);
    EXPECT_GT (frame.getSupportLink().getX(), frame.getKnowledgeBaseLink().getRight());
    // Social buttons beside the logo, centred in the space right of it.
    ASSERT_EQ (frame.getSocialButtons().size(), 2u);
    for (auto* button : frame.getSocialButtons())
        EXPECT_GE (button->getX(), 200);
    EXPECT_EQ (frame.getWidth(), separatorWidth);
    // The frame sets its own height: it ends 10 below the links, the same gap as above them.
    EXPECT_EQ (frame.getHeight(), frame.getKnowledgeBaseLink().getBottom() + 10);
}

TEST (DialogFrame, OnePixelNarrowerCutsBothSeparatorsAndStacksTheHelpRow)
{
    DialogTestEnvironment env (displayForDialogWidth (separatorWidth - 1));
    ASSERT_EQ (gui::DialogHelper::getDialogArea (nullptr).getWidth(), separatorWidth - 1);
    gui::VelaruneDialogWindowComponent frame ("dialogs/common", 255);

    // A single missing pixel switches the layout. The separators shrink to the area's width
    // instead of reaching past it, and the logo moves from the left edge to the middle.
    EXPECT_TRUE (frame.isNarrowLayout());
    EXPECT_EQ (frame.getTopSeparator().getWidth(), separatorWidth - 1);
    EXPECT_EQ (frame.getBottomSeparator().getWidth(), separatorWidth - 1);
    EXPECT_EQ (frame.getLogo().getBounds().getCentreX(), (separatorWidth - 1) / 2);
    // One item per row.
    EXPECT_GT (frame.getKnowledgeBaseLink().getY(), frame.getBottomSeparator().getBottom());
    EXPECT_GT (frame.getSupportLink().getY(), frame.getKnowledgeBaseLink().getY());
}

TEST (DialogFrame, ContentHeightZeroPutsTheSeparatorsTogether)
{
    DialogTestEnvironment env;
    gui::VelaruneDialogWindowComponent frame ("dialogs/common", 0);
    EXPECT_EQ (frame.getBottomSeparator().getY(), frame.getTopSeparator().getBottom());
    // With no content the area still has a place, directly under the top separator and over the
    // full width, so that code positioning something in it gets valid bounds.
    EXPECT_EQ (frame.getContentArea(), juce::Rectangle<int> (0, frame.getTopSeparator().getBottom(), frame.getWidth(), 0));
}

TEST (DialogFrame, LinksAndSocialButtonsReachTheirPages)
{
    DialogTestEnvironment env;
    common::RuntimeEnvironment::instance().setKnowledgeBasePage ("https://support.example/kb");
    TicketRecorder tickets;

    {
        gui::VelaruneDialogWindowComponent frame ("dialogs/common", 255);
        testsupport::InputInjector input (frame);
        // Without a ticket service the support link does nothing.
        input.click (frame.getSupportLink());
        ASSERT_EQ (frame.getSocialButtons().size(), 2u);
        for (auto* button : frame.getSocialButtons())
            input.click (*button);
        input.click (frame.getKnowledgeBaseLink());
        // The entries follow the order of the clicks. The click on the support link came first and
        // left none, which shows that it did nothing while no service was registered.
        EXPECT_EQ (env.getLauncher().opened, (std::vector<juce::String> { "https://facebook.example/maker",
                                                                          "https://youtube.example/maker",
                                                                          "https://support.example/kb" }));

        // The frame already exists at this point, so its link has to look the service up when it
        // is clicked and not when it is built.
        common::ServiceLocator::instance().registerServiceInstance<gui::helpdesk::TicketCreationService> (
            gui::helpdesk::TicketCreationService::serviceKey, &tickets, false);
        input.click (frame.getSupportLink());
        EXPECT_EQ (tickets.parents, std::vector<juce::Component*> { &frame });
    }
    // The locator was given the address of a local object. It has to forget it before this
    // function ends, and the inner block makes sure the frame is gone by then.
    common::ServiceLocator::instance().unregisterService (gui::helpdesk::TicketCreationService::serviceKey);
}

TEST (DialogFrame, NoSocialNetworkGivesNoButton)
{
    DialogTestEnvironment env;
    common::DefaultSocialNetworkService none;
    // Takes the place of the environment's service, with which the other tests get two buttons.
    // The rest of the frame must keep its size without them.
    common::ServiceLocator::instance().registerServiceInstance<common::SocialNetworkService> (
        common::SocialNetworkService::serviceKey, &none, false);
    gui::VelaruneDialogWindowComponent frame ("dialogs/common", 255);
    EXPECT_TRUE (frame.getSocialButtons().empty());
    EXPECT_EQ (frame.getWidth(), separatorWidth);
    EXPECT_EQ (frame.getContentArea().getHeight(), 255);
}

//==============================================================================
TEST (DialogButton, IsAsWideAsItsTextPlusTheSlices)
{
    DialogTestEnvironment env;
    gui::DialogButton empty ({});
    // The height passed in has no influence: 31 and 100 give the same width. Without a text, what
    // remains is the 31 pixels that are added to every text.
    EXPECT_EQ (empty.getBestWidthForHeight (31), 31);
    EXPECT_EQ (empty.getBestWidthForHeight (100), 31);
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (0, 0, 31, 31));

    gui::DialogButton ok ("Continue");
    // Rounded up, so that a text 62.2 wide counts as 63 and gives a button of 94. Rounding down
    // could leave too little room for the last letter.
    const auto textWidth = (int) std::ceil (gui::UITheme::getInstance().getMediumFont().getStringWidthFloat ("Continue"));
    EXPECT_GT (textWidth, 0);
    EXPECT_EQ (ok.getWidth(), textWidth + 31);
}

TEST (DialogButton, DrawsItsSlicesUpDownAndConnected)
{
    DialogTestEnvironment env;
    gui::DialogButton button ({});
    // The end slices keep their widths of 10 and 12, and the middle one is stretched over the
    // rest: 100 - 10 - 12 = 78, from x = 10 to x = 88.
    button.setSize (100, 31);
    const juce::Colour leftUp (DialogTestEnvironment::leftUp), middleUp (DialogTestEnvironment::middleUp),
        rightUp (DialogTestEnvironment::rightUp), leftDown (DialogTestEnvironment::leftDown),
        middleDown (DialogTestEnvironment::middleDown), rightDown (DialogTestEnvironment::rightDown);

    {
        const Snapshot shot (button);
        EXPECT_TRUE (shot.regionIs ({ 0, 0, 10, 31 }, leftUp));
        EXPECT_TRUE (shot.regionIs ({ 10, 0, 78, 31 }, middleUp));
        EXPECT_TRUE (shot.regionIs ({ 88, 0, 12, 31 }, rightUp));
    }

    // Being switched on looks the same as being pressed: the three areas stay where they are and
    // take the colours of the down images.
    button.setToggleState (true, juce::dontSendNotification);
    {
        const Snapshot shot (button);
        EXPECT_TRUE (shot.regionIs ({ 0, 0, 10, 31 }, leftDown));
        EXPECT_TRUE (shot.regionIs ({ 10, 0, 78, 31 }, middleDown));
        EXPECT_TRUE (shot.regionIs ({ 88, 0, 12, 31 }, rightDown));
    }
    button.setToggleState (false, juce::dontSendNotification);

    // A connected edge gives up its end slice, so with both edges connected the middle one covers
    // the full 100 pixels. The toggle state was reset above, so the up colour is expected.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    {
        const Snapshot shot (button);
        // The stretched slice's far edge may lose a trace of its cover in rasterising.
        EXPECT_TRUE (shot.regionIs ({ 0, 0, 100, 31 }, middleUp, 3));
    }
}

TEST (DialogButton, PressingSwitchesToTheDownSlicesAndHoveringChangesNothing)
{
    DialogTestEnvironment env;
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    gui::DialogButton button ({});
    button.setBounds (10, 10, 100, 31);
    window.addAndMakeVisible (button);
    testsupport::InputInjector input (window);

    input.mouseMove (button, { 50, 15 });
    // Makes sure the mouse really is over the button. Had it missed, the unchanged picture below
    // would prove nothing.
    ASSERT_TRUE (button.isOver());
    EXPECT_TRUE (Snapshot (button).regionIs ({ 0, 0, 10, 31 }, juce::Colour (DialogTestEnvironment::leftUp)));
    EXPECT_TRUE (Snapshot (button).regionIs ({ 10, 0, 78, 31 }, juce::Colour (DialogTestEnvironment::middleUp)));

    input.mouseDown (button, { 50, 15 });
    ASSERT_TRUE (button.isDown());
    EXPECT_TRUE (Snapshot (button).regionIs ({ 0, 0, 10, 31 }, juce::Colour (DialogTestEnvironment::leftDown)));
    EXPECT_TRUE (Snapshot (button).regionIs ({ 10, 0, 78, 31 }, juce::Colour (DialogTestEnvironment::middleDown)));
    EXPECT_TRUE (Snapshot (button).regionIs ({ 88, 0, 12, 31 }, juce::Colour (DialogTestEnvironment::rightDown)));
    // Lets go of the button before it is destroyed, so that no press is left open.
    input.mouseUp (button, { 50, 15 });
}

TEST (DialogButton, RadioButtonsDimTheirTextWhenOff)
{
    DialogTestEnvironment env;
    gui::DialogButton button ("WWWW");
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff00ff));
    const auto textRegion = juce::Rectangle<int> (0, 0, button.getWidth(), 31);
    // Takes a fresh snapshot on each call and so sees the button's current state. One matching
    // pixel is enough, but it has to be fully covered by the text, as the blended edges of letters
    // have other colours.
    auto hasColour = [&] (juce::Colour colour) { return Snapshot (button).countPixels (textRegion, colour, 2) > 0; };

    EXPECT_TRUE (hasColour (juce::Colour (0xff00ff00)));
    // The button is still off; belonging to a group is what dims the text. darker (0.4f) divides
    // each channel by 1.4, so the green of 255 becomes 182, well outside the tolerance of the
    // first colour.
    button.setRadioGroupId (7);
    EXPECT_FALSE (hasColour (juce::Colour (0xff00ff00)));
    EXPECT_TRUE (hasColour (juce::Colour (0xff00ff00).darker (0.4f)));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (hasColour (juce::Colour (0xffff00ff)));
}

//==============================================================================
TEST (DialogWindow, EscapeAndAClickOutsideEndItWithZero)
{
    DialogTestEnvironment env;
    juce::Component parent;
    parent.setBounds (0, 0, 300, 200);
    testsupport::InputInjector input (parent);

    std::vector<int> results;
    testsupport::ModalDriver driver;
    // Queued before the dialog is opened, so that the answer is ready when the window comes up.
    driver.answer().pressEscape();
    gui::DialogHelper::showModalDialogAsync ("First", std::make_unique<Content>(), [&] (int r) { results.push_back (r); }, &parent);
    ASSERT_TRUE (driver.runUntilAnswered());
    // The callback is waited for separately, as it may run later than the key press that ended the
    // dialog.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return results.size() == 1; }));

    // The next call hands the content over to the window. The safe pointer only watches it and
    // turns null when the content is deleted.
    juce::Component::SafePointer<Content> content (new Content());
    gui::DialogHelper::showModalDialogAsync ("Second", std::unique_ptr<juce::Component> (content.getComponent()),
                                             [&] (int r) { results.push_back (r); }, &parent);
    // No answer is queued for this dialog, since the click is to end it. The driver is told to
    // leave it alone instead of taking it for an unexpected one.
    driver.ignore (*testsupport::ModalDriver::getTopModal());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::ModalDriver::getTopModal()->isShowing(); }));
    input.click (parent, { 5, 5 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return results.size() == 2; }));
    EXPECT_EQ (results, (std::vector<int> { 0, 0 }));
    // The window owned its content and took it with it.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return content == nullptr; }));
}

TEST (DialogWindow, ContentsEndItWithTheirOwnCodesAlsoInAModalLoop)
{
    DialogTestEnvironment env;
    testsupport::ModalDriver driver;
    // Declared before the window, which does not own it, so that it is still alive while the
    // window is taken down.
    Content content;
    juce::TextButton done ("Done");
    done.setBounds (10, 10, 80, 30);
    content.addAndMakeVisible (done);
    done.onClick = [&] { content.finish (42); };
    // Has to be queued ahead, because runModalLoop returns only when the dialog has ended. Inside
    // the loop the driver clicks the button, onClick calls finish, and the code given to
    // exitModalState becomes the loop's result.
    driver.answer().click ("Done");

    gui::DialogWindow window ("dialogs/common", "Loop", &content, nullptr, false);
    EXPECT_EQ (window.runModalLoop(), 42);
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_TRUE (driver.getRecords()[0].texts.contains ("Loop"));
}

TEST (DialogWindow, ALargerWindowIsCutToTheDialogAreaAndASmallerOneKept)
{
    DialogTestEnvironment env; // dialog area (50, 35, 900, 630)
    std::vector<juce::Rectangle<int>> shown;
    testsupport::ModalDriver driver;
    // Queues one answer for each of the two dialogs. The bounds are noted before Escape is
    // pressed, while the window is still up.
    for (int i = 0; i < 2; ++i)
        driver.answer().then ([&] (testsupport::ModalView& view) { shown.push_back (view.getComponent().getBounds()); })
                       .pressEscape();

    // The height alone would come to 50 + 900 + 30 + 40 = 1020 where 630 are available, and the
    // content is wider than the area's 900 as well.
    gui::DialogHelper::showModalDialogAsync ("Big", std::make_unique<Content> (1200, 900), {}, nullptr);
    // The second dialog waits until the first has been noted, so the bounds are in a known order.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return shown.size() == 1; }));
    gui::DialogHelper::showModalDialogAsync ("Small", std::make_unique<Content> (300, 200), {}, nullptr);
    ASSERT_TRUE (driver.runUntilAnswered());

    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0], juce::Rectangle<int> (50, 35, 900, 630));
    // 400 wide (the top image), 50 + 200 + 30 + 40 high, centred on the dialog area.
    EXPECT_EQ (shown[1], juce::Rectangle<int> (50 + 450 - 200, 35 + 315 - 160, 400, 320));
}

TEST (DialogWindow, LaysOutItsBandsAndOwnsWhatItIsGiven)
{
    DialogTestEnvironment env;
    // Content can be given in two ways: kept stays with the caller, while owned is passed to the
    // window further down and lives no longer than it does.
    Content kept (300, 200);
    juce::Component::SafePointer<Content> owned (new Content (100, 100));
    {
        gui::DialogWindow window ("dialogs/common", "Title", &kept, nullptr, false);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (50 + 450 - 200, 35 + 315 - 160, 400, 320));
        EXPECT_EQ (window.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 50, 400, 40));
        // The content sits in the middle of the width, (400 - 300) / 2 = 50 from the left. Below
        // 50 pixels of image and 40 of title it starts at y = 90 and ends at 290, where the bottom
        // band of 30 begins.
        EXPECT_EQ (kept.getBounds(), juce::Rectangle<int> (50, 90, 300, 200));
        EXPECT_EQ (window.getResource ("x.png"), "dialogs/common/x.png");

        // The regions start at x = 1 and are 398 wide, which leaves out an outline of one pixel.
        // Its grey follows from brighter (0.4f): 0x27 is 39, and 255 - (255 - 39) / 1.4 is about
        // 100.
        const Snapshot shot (window);
        EXPECT_TRUE (shot.regionIs ({ 1, 1, 398, 48 }, juce::Colour (0xff602060)));
        EXPECT_TRUE (shot.regionIs ({ 1, 290, 398, 29 }, juce::Colour (0xff206060)));
        // The outline, in the background brightened.
        EXPECT_EQ (shot.pixelAt (0, 100), juce::Colour (0xff272727).brighter (0.4f));

        // Handing the content over must not delete it; that happens when the window goes, at the
        // end of this block.
        window.setOwnedContent (std::unique_ptr<juce::Component> (owned.getComponent()));
        EXPECT_NE (owned, nullptr);
    }
    EXPECT_EQ (owned, nullptr);
    // The window has to detach content it does not own, which would otherwise keep a pointer to a
    // parent that no longer exists.
    EXPECT_EQ (kept.getParentComponent(), nullptr);
}

TEST (DialogWindow, ContentThatGoesFirstIsLeftOutOfTheLayout)
{
    DialogTestEnvironment env;
    auto content = std::make_unique<Content> (300, 200);
    auto* given = content.get();
    gui::DialogWindow window ("dialogs/common", "Title", given, nullptr, false);
    EXPECT_EQ (&window.getContent(), given);

    // Deleted while the window still refers to it. Both getContent and the layout have to notice
    // this and must not touch the old object.
    content.reset();
    window.setSize (window.getWidth() - 20, window.getHeight() - 20);
    // Runs the layout once more directly, besides the run that the change of size brings about.
    window.resized();
    // Compares addresses and nothing more: given points to a deleted object and must not be
    // dereferenced.
    EXPECT_NE (&window.getContent(), given);
    EXPECT_EQ (window.getContent().getParentComponent(), nullptr) << "an empty stand-in, outside the window";
    EXPECT_EQ (window.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 50, 380, 40));
}

TEST (DialogWindow, OnTabletsItCannotBeDraggedByItsBackground)
{
    DialogTestEnvironment env;
    Content content;
    {
        gui::DialogWindow window ("dialogs/common", "Desk", &content, nullptr, false);
        // Starts with the opposite of the expected value, so that the check cannot pass unless the
        // call has written it.
        bool self = false, children = false;
        window.getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self);
    }
    // Set before the second window is built, as the host type has to be known by the time the
    // flags are checked. Clicks still reach the content, since just the window's own background
    // gives them up.
    env.getFeatureFlags().set ("FakeHostType", "tablet");
    gui::DialogWindow window ("dialogs/common", "Tablet", &content, nullptr, false);
    bool self = true, children = false;
    window.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

//==============================================================================
TEST (DialogHelper, MenusReportAChoiceOrADismissalAndGiveTheClicksBack)
{
    DialogTestEnvironment env;
    guitest::ScriptedMenuPresenter presenter;
    juce::Component target;
    target.setInterceptsMouseClicks (false, true); // clicks only on its children
    juce::PopupMenu menu;
    menu.addItem (3, "Three");
    menu.addSeparator();
    menu.addItem (4, "Four");

    std::vector<juce::String> calls;
    auto onItem = [&] (int id) { calls.push_back ("item " + juce::String (id)); };
    auto onDismiss = [&] { calls.push_back ("dismissed"); };

    // One answer for two menus: the first gets item 4, and the second finds none left and counts
    // as dismissed.
    presenter.answerWith (4);
    gui::DialogHelper::showMenu (menu, { 100, 200, 150, 20 }, onItem, onDismiss, &target);
    // Read before the message loop runs, while the menu is still open: the target takes no clicks,
    // and neither do its children. Afterwards the setting from before, (false, true), has to be
    // back, and not the framework's default of (true, true).
    bool self = true, children = true;
    target.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls.size() == 1; }));
    target.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_EQ (presenter.getLastOptions().getTargetScreenArea(), juce::Rectangle<int> (100, 200, 150, 20));
    EXPECT_EQ (presenter.getLastOptions().getMinimumWidth(), 150);
    EXPECT_EQ (presenter.getLastOptions().getMaximumNumColumns(), 1);

    gui::DialogHelper::showMenu (menu, { 0, 0, 10, 10 }, onItem, onDismiss, nullptr);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls.size() == 2; }));
    EXPECT_EQ (calls, (std::vector<juce::String> { "item 4", "dismissed" }));

    // Separators only: nothing is shown and nothing is called.
    juce::PopupMenu separators;
    separators.addSeparator();
    gui::DialogHelper::showMenu (separators, { 0, 0, 10, 10 }, onItem, onDismiss, &target);
    testsupport::runMessageLoopFor (20);
    // Still the two menus from before, so the one with separators never reached the presenter.
    EXPECT_EQ (presenter.getNumShown(), 2);
    EXPECT_EQ (calls.size(), 2u);
}

TEST (DialogHelper, AComponentGoneWhileItsMenuWasOpenIsNotTouchedNorAnswered)
{
    DialogTestEnvironment env;
    guitest::ScriptedMenuPresenter presenter;
    presenter.answerWith (1);
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    int calls = 0;
    auto target = std::make_unique<juce::Component>();
    gui::DialogHelper::showMenu (menu, { 0, 0, 10, 10 }, [&] (int) { ++calls; }, [&] { ++calls; }, target.get());
    // Deleted before the message loop has run, so the answer is still on its way when the
    // component goes.
    target.reset();
    // The choice comes after its component went: whatever the functions reach went with it.
    testsupport::drainMessageQueue();
    // Shows that the menu did open, so that the missing calls are due to the deletion and not to a
    // menu that never came up.
    EXPECT_EQ (presenter.getNumShown(), 1);
    EXPECT_EQ (calls, 0);
}

namespace
{
/** A window owning the component a menu is opened from. */
struct MenuHost : juce::Component
{
    MenuHost()
    {
        setBounds (100, 100, 300, 200);
        opener = std::make_unique<juce::Component>();
        opener->setBounds (20, 20, 120, 24);
        addAndMakeVisible (*opener);
    }

    // Held by pointer, so that a case can delete the opener while its window stays.
    std::unique_ptr<juce::Component> opener;
};
} // namespace

/** The framework's own menu, driven by the keyboard as a user does: it belongs to the
    component it was opened from and goes with it or with its window; an answer that comes
    after the component went reaches nothing. */
TEST (DialogHelper, AMenuGoesWithItsOpenerOrItsWindowAndAnswersNoOpenerThatWent)
{
    DialogTestEnvironment env;
    using Keys = std::vector<int>;
    // The first key moves to the top item and the second picks it, which reports the id 1.
    const Keys pick { juce::KeyPress::downKey, juce::KeyPress::returnKey };
    struct Case
    {
        const char* what;
        Keys keysFirst; // pressed in the menu before the change
        // Receives the owning pointer and not just the host, so that a case can delete the whole
        // window.
        std::function<void (std::unique_ptr<MenuHost>&)> change;
        // What the two functions given to showMenu are expected to report. An empty list means
        // that neither may be called.
        std::vector<juce::String> calls;
    };
    const Case cases[] = {
        { "nothing goes: the pick answers", pick, [] (auto&) {}, { "item 1" } },
        { "the opener is deleted", {}, [] (auto& host) { host->opener.reset(); }, {} },
        { "its window is deleted", {}, [] (auto& host) { host.reset(); }, {} },
        { "its window is hidden: a dismissal", {}, [] (auto& host) { host->setVisible (false); }, { "dismissed" } },
        { "an item is picked, the opener deleted before the answer came", pick, [] (auto& host) { host->opener.reset(); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto host = std::make_unique<MenuHost>();
        testsupport::InputInjector input (*host);
        // The program's window in front: a menu of a program in the background closes by itself.
        host->setWantsKeyboardFocus (true);
        ASSERT_TRUE (input.focus (*host));
        // Differs from the default setting, so the check at the end can tell a restored value from
        // one that was merely reset.
        host->opener->setInterceptsMouseClicks (false, true);
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        std::vector<juce::String> calls;
        gui::DialogHelper::showMenu (menu, host->opener->getScreenBounds(), [&] (int id) { calls.push_back ("item " + juce::String (id)); },
                                     [&] { calls.push_back ("dismissed"); }, host->opener.get());
        // The menu has to be up before the change is made, otherwise the later wait for it to
        // close would succeed at once.
        ASSERT_EQ (testsupport::countShownMenus(), 1);

        // The message loop is not run between the keys and the change, so that the answer to a
        // pick is still pending when the last case deletes the opener.
        for (const auto key : c.keysFirst)
            input.keyPress (juce::KeyPress (key));
        c.change (host);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 0; }, 5000)) << "the menu stayed";
        // A menu can be off the screen while its modal state has not ended yet. Waiting for both
        // and then draining the queue gives a late call the chance to show up before the lists are
        // compared.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000));
        testsupport::drainMessageQueue();
        EXPECT_EQ (calls, c.calls);
        // Some cases delete the opener or the host, and then there is no component whose click
        // setting could be checked.
        if (host != nullptr && host->opener != nullptr)
        {
            bool self = true, children = false;
            host->opener->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_TRUE (children) << "the opener takes clicks as before";
        }

        // A menu left over by a failure must not answer into the next case.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::drainMessageQueue();
    }
}

TEST (DialogHelper, BoxesCallTheirFunctionsAfterReturning)
{
    DialogTestEnvironment env;
    testsupport::ModalDriver driver;
    // Used up in this order: Fine closes the message box, then Go, Escape and Stop answer the
    // three rounds of the question.
    driver.answer().click ("Fine");
    driver.answer().click ("Go");
    driver.answer().pressEscape();
    driver.answer().click ("Stop");

    std::vector<juce::String> calls;
    gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Note", "Done.", "Fine", nullptr,
                                            [&] { calls.push_back ("closed"); });
    // The answer is already queued, yet nothing may have been called so far: the function runs
    // from the message loop and not inside the call that shows the box.
    EXPECT_TRUE (calls.empty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls.size() == 1; }));
    for (int i = 0; i < 3; ++i)
    {
        gui::DialogHelper::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Ask", "Go on?", "Go", "Stop", nullptr,
                                            [&] { calls.push_back ("ok"); }, [&] { calls.push_back ("cancel"); });
        // One call from the message box plus one for each question so far, which makes 2 in the
        // round with i = 0. Waiting here keeps two questions from being open at once.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls.size() == (size_t) i + 2; }));
    }
    EXPECT_TRUE (driver.runUntilAnswered());
    // Escape counts as a refusal, the same as the Stop button, so cancel appears twice.
    EXPECT_EQ (calls, (std::vector<juce::String> { "closed", "ok", "cancel", "cancel" }));
    // Made by the application's alert factory.
    EXPECT_EQ (driver.getRecords()[1].title, "Ask");
    // Index 1 is the first question, as index 0 belongs to the message box.
    EXPECT_TRUE (driver.getRecords()[1].texts.contains ("Go on?"));
}
