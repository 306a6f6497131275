#include <mixer/app/UpdateManager.h>
#include <gtest/gtest.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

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
