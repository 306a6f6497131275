#include <mixer/app/UpdateManager.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/ZoLookAndFeel.h>
#include <gtest/gtest.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

using testsupport::WebReply;

namespace
{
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
        server.addRoute ("/feed", WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"" + notes + "\"}"));
    }

    testsupport::FakeWebServer server;
    testsupport::FakeXdgOpen browser;
    const juce::String notes = "https://www.marquen.com/lyrel/4.1.3?from=4.1.2&os=linux";
};
} // namespace

TEST_F (UpdateNoticeTest, BackgroundCheckNamesTheVersionAndOkOpensTheNotesPage)
{
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    StatusListener listener;
    manager.addListener (&listener);

    testsupport::ModalDriver driver;
    driver.answer().then ([] (testsupport::ModalView& view)
                          { EXPECT_TRUE (view.getMessage().contains ("4.1.3")) << view.getMessage(); })
        .click ("OK");
    manager.startBackgroundCheck();
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (listener.heard, std::vector<UpdateManager::Status> { UpdateManager::updateAvailable });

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
        testsupport::ModalDriver driver;
        driver.answer().click ("Later");
        manager.startBackgroundCheck();
        ASSERT_TRUE (driver.runUntilAnswered());
    }

    manager.startInformationCheck();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listener.heard.size() == 2; }));
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "an information check presents nothing";
    EXPECT_TRUE (browser.getCalls().empty());
}

TEST_F (UpdateNoticeTest, NotesThatAreNoWebPageAreNotOffered)
{
    server.addRoute ("/feed", WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"file:///home/user/run.sh\"}"));
    UpdateManager manager (juce::URL (server.urlFor ("/feed")), "4.1.2");
    testsupport::ModalDriver driver;
    driver.answer().then ([] (testsupport::ModalView& view) { EXPECT_EQ (view.findButton ("Later"), nullptr); }).click ("OK");
    manager.startBackgroundCheck();
    ASSERT_TRUE (driver.runUntilAnswered());
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (browser.getCalls().empty());
}

TEST_F (UpdateNoticeTest, TheNoticesRoundIconLiesInsideItsBoxWhateverTheLook)
{
    // JUCE's own look before any interface has given the program its style, then the styles.
    struct Look
    {
        const char* what;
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
                auto& box = view.getComponent();
                const testsupport::Snapshot shown (box);
                const auto background = box.findColour (juce::AlertWindow::backgroundColourId);
                const auto other = [background] (juce::Colour c) { return ! testsupport::Snapshot::coloursMatch (c, background, 8); };

                // Along the box's top and left edges, inside its outline, the box shows its own
                // colour: nothing runs over them.
                const auto w = box.getWidth(), h = box.getHeight();
                for (const auto band : { juce::Rectangle<int> (6, 3, w - 12, 3), juce::Rectangle<int> (3, 6, 3, h - 12) })
                    EXPECT_EQ (shown.countPixelsWhere (band, other), 0) << band.toString();

                // The icon is whole, in the column left of the text, clear of the edges (and
                // of the outline, which the column leaves out).
                const juce::Rectangle<int> column (3, 3, 77, h / 2);
                const auto icon = testsupport::Snapshot (box, column).boundsOfPixelsOtherThan (background, 8);
                EXPECT_GE (icon.getWidth(), 30) << icon.toString();
                EXPECT_GE (icon.getHeight(), 30) << icon.toString();
                EXPECT_TRUE (box.getLocalBounds().reduced (8).contains (icon)) << icon.toString();
            })
            .click ("Later");
        manager.startBackgroundCheck();
        EXPECT_TRUE (driver.runUntilAnswered());
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
