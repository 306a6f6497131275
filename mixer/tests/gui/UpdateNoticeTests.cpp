#include <mixer/app/UpdateManager.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/ZoLookAndFeel.h>
#include <testsupport/DesktopSession.h>
#include <gtest/gtest.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>
#include <testsupport/TempFolder.h>
#include <testsupport/XWindows.h>

using testsupport::WebReply;

namespace
{
/** The notice is one of the program's boxes, in its style of the moment: the classic one
    while no interface has given it another. */
const char* const okButton = "Ok Button";
const char* const laterButton = "Later Button";

// Joins all the texts of a box, so a test can look for a word without knowing which label holds
// it.
juce::String textsOf (testsupport::ModalView& view)
{
    return view.getTexts().joinIntoString (" | ");
}

/** The first descendant with this name, depth first; null when none. */
juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    // A child's own name is tested before its descendants are searched, and the parent's name is
    // never tested.
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* inner = findNamed (*child, name))
            return inner;
    }
    return nullptr;
}

// Keeps the statuses in the order they arrive, so a test can check both their values and how many
// checks have finished.
struct StatusListener : UpdateManager::Listener
{
    void updateAvailabilityComplete (UpdateManager::Status s) override { heard.push_back (s); }
    std::vector<UpdateManager::Status> heard;
};

class UpdateNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The notes address goes into the JSON unescaped, which works as long as it has no quote
        // or backslash.
        server.addRoute ("/feed", WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"" + notes + "\"}"));
    }

    testsupport::FakeWebServer server;
    testsupport::FakeXdgOpen browser;
    // The ampersand would end a command in a shell, so comparing the opened address with this one
    // also shows that it arrives whole.
    const juce::String notes = "https://www.marquen.com/lyrel/4.1.3?from=4.1.2&os=linux";
};
} // namespace

TEST_F (UpdateNoticeTest, BackgroundCheckNamesTheVersionAndOkOpensTheNotesPage)
{
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    StatusListener listener;
    manager.addListener (&listener);

    testsupport::ModalDriver driver;
    // The answer is queued before the check starts, because the box appears and is answered while
    // runUntilAnswered runs the loop.
    driver.answer().then ([] (testsupport::ModalView& view) { EXPECT_TRUE (textsOf (view).contains ("4.1.3")) << textsOf (view); })
        .click (okButton);
    manager.startBackgroundCheck();
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (listener.heard, std::vector<UpdateManager::Status> { UpdateManager::updateAvailable });

    // Waits for the call to be recorded before reading the list; the size check then guards
    // calls[0].
    ASSERT_TRUE (browser.waitForCalls (1));
    const auto calls = browser.getCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], juce::StringArray { notes }) << "the address is xdg-open's only argument";
}

TEST_F (UpdateNoticeTest, LaterOpensNothingAndAnInformationCheckShowsNothing)
{
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    StatusListener listener;
    manager.addListener (&listener);
    {
        // The driver lives in this block only, so nothing is left to answer a box that the
        // information check might show, and it would still be on top when looked for.
        testsupport::ModalDriver driver;
        driver.answer().click (laterButton);
        manager.startBackgroundCheck();
        ASSERT_TRUE (driver.runUntilAnswered());
    }

    manager.startInformationCheck();
    // The first status came from the background check, so the second one marks the end of the
    // information check. The 200 ms after it give a late box time to appear.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listener.heard.size() == 2; }));
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "an information check presents nothing";
    EXPECT_TRUE (browser.getCalls().empty());
}

TEST_F (UpdateNoticeTest, NotesThatAreNoWebPageAreNotOffered)
{
    // Registered again under the same path, so the manager gets this reply in place of the
    // fixture's. The version is still newer and a notice still appears, but without a Later
    // button, and Ok just closes it.
    server.addRoute ("/feed", WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"file:///home/user/run.sh\"}"));
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    testsupport::ModalDriver driver;
    driver.answer().then ([] (testsupport::ModalView& view) { EXPECT_EQ (view.findButton (laterButton), nullptr); }).click (okButton);
    manager.startBackgroundCheck();
    ASSERT_TRUE (driver.runUntilAnswered());
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (browser.getCalls().empty());
}

TEST_F (UpdateNoticeTest, TheNoticesRoundSignLiesInsideItsBoxBesideTheMessageWhateverTheLook)
{
    // JUCE's own look before any interface has given the program its style, then the styles'
    // looks: the box is drawn alike under each.
    struct Look
    {
        const char* what;
        // A factory rather than an object, so each look is made in its own round. The first
        // returns null, which leaves JUCE's built-in look as the default.
        std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    };
    const Look looks[] = { { "before any style", [] { return std::unique_ptr<juce::LookAndFeel>(); } },
                           { "modern", [] { return std::make_unique<ZoModernLookAndFeel>(); } },
                           { "classic", [] { return std::make_unique<ZoLookAndFeel>(); } } };
    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.what);
        const auto lookAndFeel = look.make();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");

        testsupport::ModalDriver driver;
        driver.answer()
            .then ([] (testsupport::ModalView& view) {
                auto* dialog = dynamic_cast<juce::DialogWindow*> (&view.getComponent());
                // An ASSERT in here leaves just this lambda, not the test, so the clean-up at the
                // end of the round still runs.
                ASSERT_NE (dialog, nullptr) << "a box of the program's, not the framework's stock alert";
                auto* content = dialog->getContentComponent();
                ASSERT_NE (content, nullptr);
                const auto* sign = findNamed (*content, "Information Sign");
                ASSERT_NE (sign, nullptr);
                const auto* message = dynamic_cast<const juce::Label*> (findNamed (*content, "Body Label"));
                ASSERT_NE (message, nullptr);
                EXPECT_TRUE (message->getText().contains ("4.1.3"));

                // Whole and round, clear of the box's edges and beside the message.
                const auto area = sign->getBounds();
                EXPECT_GE (area.getWidth(), 30) << area.toString();
                EXPECT_EQ (area.getWidth(), area.getHeight()) << area.toString();
                EXPECT_TRUE (content->getLocalBounds().reduced (8).contains (area)) << area.toString();
                EXPECT_FALSE (area.intersects (message->getBounds())) << area.toString() << " over " << message->getBounds().toString();
                const testsupport::Snapshot shown (*content);
                // Takes fractions of the sign's square: in a sign 40 pixels wide, 0.15 is 6 pixels
                // from its left edge.
                const auto at = [&] (float x, float y) {
                    return shown.pixelAt (area.getX() + juce::roundToInt ((float) area.getWidth() * x),
                                          area.getY() + juce::roundToInt ((float) area.getHeight() * y));
                };
                // Points of the disc away from its character, which is cut out of it.
                const auto signColour = at (0.15f, 0.5f);
                for (const auto& inSign : { at (0.85f, 0.5f), at (0.27f, 0.27f), at (0.73f, 0.73f) })
                    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (inSign, signColour, 8)) << testsupport::Snapshot::describe (inSign);
                for (const auto& ground : { at (0.03f, 0.03f), at (0.97f, 0.97f) })
                    EXPECT_FALSE (testsupport::Snapshot::coloursMatch (ground, signColour, 24))
                        << "the corners of its square show the box: " << testsupport::Snapshot::describe (ground);
            })
            .click (laterButton);
        manager.startBackgroundCheck();
        // EXPECT, not ASSERT: returning here would skip the next line and leave the default look
        // pointing at an object that is destroyed with this round.
        EXPECT_TRUE (driver.runUntilAnswered());
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST_F (UpdateNoticeTest, UnderAWindowManagerTheNoticeIsFramedAndListedAsTheProgramsOtherBoxes)
{
    const juce::File windowManager ("/usr/bin/openbox");
    if (! windowManager.existsAsFile())
        GTEST_SKIP() << "openbox (package openbox) is not installed";
    // Declared before the desktop session that uses the folder, so it is destroyed after it.
    testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), testsupport::DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

    // One of the program's boxes, for what the notice is to match.
    GenericDialogueWindow other ("Could not open page", "A box of the program.", ZoTypes::GUI_STYLE::Classic, 1);
    other.showDialogue();
    ASSERT_NE (other.getDialogWindow(), nullptr);
    // The flags and the band's colour are copied out while the box is open, since its window is
    // not to be used after closeDialogue. It is closed before the check starts, so the driver
    // meets the notice alone.
    const auto otherFlags = other.getDialogWindow()->getPeer()->getStyleFlags();
    auto* otherContent = other.getDialogWindow()->getContentComponent();
    const auto otherBand = testsupport::Snapshot (*otherContent).averageColour ({ 0, 0, otherContent->getWidth(), 6 });
    other.closeDialogue();

    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    testsupport::ModalDriver driver;
    driver.answer()
        .then ([&] (testsupport::ModalView& view) {
            auto* peer = view.getComponent().getPeer();
            ASSERT_NE (peer, nullptr);
            const auto flags = peer->getStyleFlags();
            EXPECT_NE (flags & juce::ComponentPeer::windowHasTitleBar, 0) << "a title bar the window manager draws";
            EXPECT_EQ (flags & juce::ComponentPeer::windowIsTemporary, 0) << "no override-redirect window";
            EXPECT_EQ (flags, otherFlags) << "the program's boxes' own";

            // The window manager takes it in: it frames it with a title bar and says so.
            const auto window = (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle();
            std::vector<int> extents;
            // The property lists left, right, top and bottom, so extents[2] is the height of the
            // title bar. The window manager sets it in its own time, so the loop runs until it is
            // there.
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
                extents = testsupport::xwindows::cardinalsOf (window, "_NET_FRAME_EXTENTS");
                return extents.size() == 4 && extents[2] > 0;
            }, 30000)) << "no frame with a title bar";

            // Drawn as the program's boxes are: the band along the top of its content.
            auto* dialog = dynamic_cast<juce::DialogWindow*> (&view.getComponent());
            ASSERT_NE (dialog, nullptr);
            auto* content = dialog->getContentComponent();
            ASSERT_NE (content, nullptr);
            // An average over the top six rows can be compared between boxes of different widths;
            // a difference of 3 is tolerated.
            const auto band = testsupport::Snapshot (*content).averageColour ({ 0, 0, content->getWidth(), 6 });
            EXPECT_TRUE (testsupport::Snapshot::coloursMatch (band, otherBand, 3))
                << testsupport::Snapshot::describe (band) << " where the program's boxes show " << testsupport::Snapshot::describe (otherBand);
        })
        .click (laterButton);
    manager.startBackgroundCheck();
    // Longer than the 30 seconds the frame may take inside the answer, so a missing frame is
    // reported there before this wait gives up.
    EXPECT_TRUE (driver.runUntilAnswered (40000));
}
