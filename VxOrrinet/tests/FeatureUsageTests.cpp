/*
 * Runs the usage service through start() and stop() with a test session, network checker and web
 * server, and judges it by the file on disk, the requests and the warnings. At start() the service
 * deals with the record an earlier run left: it sends and deletes it, or leaves alone what it may
 * not touch. At stop() it writes the record of the present run. The upload ends in the background,
 * so a test that needs its result runs the message loop until isUploadFinished(). Files are
 * planted before start(), and records are read only after stop().
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/FeatureUsageService.h>

#include <VxCommon/CipheredFile.h>
#include <VxCommon/Converter.h>
#include <VxCommon/UserFileProblems.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/NamedPipe.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{
using remote::feature::FeatureUsageService;

struct FeatureUsageTest : ::testing::Test
{
    FeatureUsageService& service() { return environment.getFeatureUsage(); }

    /** The deciphered document of the usage file; null when it cannot be read. */
    std::unique_ptr<juce::XmlElement> readUsageFile()
    {
        // Same ciphering and shift as in writeUsageFile(). Both helpers have to agree with the
        // service here, or a planted record would be taken for garbage and a good one would come
        // back as null.
        const auto data = common::CipheredFile::read<common::BitShiftingCiphering> (environment.getFeatureUsage().getUsageFile(),
                                                                                    common::BitShiftingCiphering::shiftWithLeadByte);
        // The stored text ends with a zero byte, which the scrambler's shortest form drops.
        if (data.isEmpty())
            return {};
        // Text that is not well-formed XML gives null as well, so one null check in a test covers
        // both kinds of failure.
        return juce::parseXML (data.toString());
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper only; the
    // calling test runs on.
    void writeUsageFile (const juce::String& text)
    {
        juce::MemoryBlock bytes;
        vx::Converter::stringToBytes (text, bytes);
        ASSERT_TRUE (common::CipheredFile::write<common::BitShiftingCiphering> (service().getUsageFile(), bytes,
                                                                                common::BitShiftingCiphering::shiftWithLeadByte));
    }

    // GoogleTest makes a new fixture object for each test, so the requests one test causes are not
    // counted in the next.
    orrinettest::SessionTestEnvironment environment;
};

TEST_F (FeatureUsageTest, PlayModesAreCountedPerProductAndSavedEnciphered)
{
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    auto& playMode = dynamic_cast<model::NumericalParameter<int>&> (*session->getDravonModel()->getParameterSet()->getParameter ("/play-mode"));
    service().start();
    // Three settings visit three modes, and the record must then hold an entry for each of the
    // three names checked below, however short the time spent in a mode was.
    playMode.setValue (0);
    playMode.setValue (2);
    playMode.setValue (1);
    // The session is still open here, so the mode being timed at this moment has to be in the
    // record too.
    service().stop();

    const auto root = readUsageFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "features-usage");
    const auto* product = root->getChildByAttribute ("name", "Dravon Tessel");
    ASSERT_NE (product, nullptr) << root->toString();
    for (const auto* feature : { "Simulation", "IRLoader", "Arcade" })
        EXPECT_NE (product->getChildByAttribute ("name", feature), nullptr) << feature;

    struct stat status {};
    // st_mode also carries the file type, hence the mask with 0777. What remains must be 0600:
    // reading and writing for the owner alone.
    ASSERT_EQ (::stat (service().getUsageFile().getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0600u);
}

TEST_F (FeatureUsageTest, ARebuiltModelKeepsTheUnitsPlayModeTimed)
{
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    const auto serial = session->getDravon()->getHardwareDescription().serialNumber;
    // Looks the unit up afresh at each call. A serial without an entry and an entry that times
    // nothing both give an empty string.
    const auto timed = [this, &serial]
    {
        const auto& devices = service().getUsage().getDevices();
        const auto found = devices.find (serial);
        return found != devices.end() ? found->second.currentFeature : juce::String();
    };

    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    EXPECT_EQ (timed(), "Simulation");
    // Both models belong to one serial number. The going of the first must not close the interval
    // that the second has under the same key.
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    EXPECT_EQ (timed(), "Simulation") << "the second model's interval stays open";
    session.reset();
    EXPECT_EQ (timed(), "") << "a session that ends stops the timing";
}

TEST_F (FeatureUsageTest, AnUnknownModeAndAnUnknownProductHaveTheirNames)
{
    EXPECT_EQ (FeatureUsageService::getFeatureName (3), "Unknown");
    EXPECT_EQ (FeatureUsageService::getFeatureName (2), "IRLoader");
    auto session = environment.openSession ("vostrel");
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (FeatureUsageService::getProductName (*session->getDravon()), "Dravon Vostrel");
}

TEST_F (FeatureUsageTest, AShutDownRightAfterStartWritesAnEmptyRecord)
{
    service().start();
    // No product was in use, yet a record is written: a root element without children, not a
    // missing file.
    service().stop();
    const auto root = readUsageFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "features-usage");
    EXPECT_EQ (root->getNumChildElements(), 0);
}

TEST_F (FeatureUsageTest, TheNextStartPostsTheRecordAndDeletesIt)
{
    writeUsageFile ("<features-usage><product name=\"Dravon Tessel\"/></features-usage>");
    service().start();
    ASSERT_TRUE (environment.getServer().waitForRequests (1));
    // The request reaches the server before its reply is handled, so the result and the deletion
    // can be checked only after this second wait.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return service().isUploadFinished(); }, 15000));
    EXPECT_TRUE (service().getUploadResult());
    EXPECT_FALSE (service().getUsageFile().exists());

    const auto posts = environment.requestsFor ("fsts");
    ASSERT_EQ (posts.size(), 1u);
    // Joins the raw body and the "data" parameter, so the text is found whichever of the two the
    // server record keeps it in.
    const auto posted = posts[0].body.toString() + posts[0].params["data"];
    EXPECT_TRUE (posted.contains ("features-usage")) << posted;
    EXPECT_TRUE (posted.contains ("Dravon Tessel")) << posted;
}

TEST_F (FeatureUsageTest, OnlyTheExactReplyOKCounts)
{
    // One reply differs in case, the other by a line end. Neither counts as success, yet the file
    // goes both times, so a refused record is not sent again.
    for (const auto* reply : { "ok", "OK\n" })
    {
        environment.getServer().setDefaultReply (testsupport::WebReply::text (reply));
        writeUsageFile ("<features-usage/>");
        service().start();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return service().isUploadFinished(); }, 15000));
        EXPECT_FALSE (service().getUploadResult()) << reply;
        EXPECT_FALSE (service().getUsageFile().exists()) << reply;
    }
}

TEST_F (FeatureUsageTest, UnreadableDirectoryAndOfficeNetworkCases)
{
    // Not a container: a warning, nothing sent, the file deleted.
    service().getUsageFile().replaceWithText ("garbage");
    service().start();
    // Checked without running the message loop: start() itself has to remove such a file before it
    // returns.
    EXPECT_FALSE (service().getUsageFile().exists());
    EXPECT_FALSE (environment.getGui().getLoggedWarnings().empty());

    // A folder of that name is left alone.
    service().getUsageFile().createDirectory();
    service().start();
    EXPECT_TRUE (service().getUsageFile().isDirectory());
    // Frees the path, because the pipe of the next case is made under the same name.
    service().getUsageFile().deleteRecursively();

    // So is a named pipe, never opened (the start would wait on it for ever): neither sent and
    // deleted nor replaced at the quit.
    {
        const testsupport::NamedPipe pipe (service().getUsageFile());
        service().start();
        service().stop();
        EXPECT_EQ (pipe.getReadersLetGo(), 0);
        EXPECT_TRUE (pipe.isStillThere());
        ASSERT_TRUE (pipe.getFile().deleteFile());
    }

    // On the office network nothing goes out, and the file still goes.
    environment.getNetworkChecker().onLocalNetwork = true;
    writeUsageFile ("<features-usage/>");
    service().start();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return service().isUploadFinished(); }, 15000));
    // An upload left out because of the network counts as a success, not as a failure.
    EXPECT_TRUE (service().getUploadResult());
    EXPECT_FALSE (service().getUsageFile().exists());
    EXPECT_TRUE (environment.requestsFor ("fsts").empty());
}

/** A usage file left to root by a start through sudo (one closed to this user stands for it:
    root reads any file) holds the totals of earlier runs, still to be sent: it is neither
    deleted nor replaced at shut-down, and the user is told once, naming it and why. A folder the
    file cannot be written in is told at start, while the user can still mend it. */
TEST_F (FeatureUsageTest, AUsageFileThatCannotBeReadIsKeptAndToldAndAFolderClosedToWritingIsToldAtStart)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and writes any file";
    // One object serves the whole process, so it is reset before the test and again at its end to
    // keep problems from passing between tests.
    auto& problems = common::UserFileProblems::instance();
    problems.reset();
    std::vector<common::UserFileProblems::Problem> told;
    problems.setTeller ([&told] (const auto& some) { told.insert (told.end(), some.begin(), some.end()); });

    const auto file = service().getUsageFile();
    writeUsageFile ("<features-usage><product name=\"Dravon Tessel\"/></features-usage>");
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // Mode 0 forbids reading, but deleting or replacing a file depends on its folder, which stays
    // open. The file survives only if the service itself holds back.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    service().start();
    service().stop();
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock after;
    EXPECT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the earlier totals stay";
    EXPECT_TRUE (environment.requestsFor ("fsts").empty());
    // start() and stop() both meet the closed file, yet the user hears of it once.
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].file, file);
    EXPECT_EQ (told[0].access, common::UserFileProblems::Access::read);
    EXPECT_EQ (told[0].reason, "Permission denied");

    // Once readable again, the next start sends and deletes it as ever.
    service().start();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return service().isUploadFinished(); }, 15000));
    EXPECT_FALSE (file.exists());

    const auto closed = environment.getTemp().getChildFile ("closed");
    ASSERT_TRUE (closed.createDirectory().wasOk());
    service().setUsageFile (closed.getChildFile ("features.dat"));
    // 0500 lets the owner list and enter the folder but create nothing in it.
    ASSERT_EQ (::chmod (closed.getFullPathName().toRawUTF8(), 0500), 0);
    service().start();
    // One problem from the unreadable file and one from this folder. It is checked before stop(),
    // whose own attempt to write must not add a third.
    ASSERT_EQ (told.size(), 2u) << "told at start";
    service().stop();
    ::chmod (closed.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (told.size(), 2u) << "once";
    EXPECT_EQ (told[1].file, closed.getChildFile ("features.dat"));
    EXPECT_EQ (told[1].access, common::UserFileProblems::Access::write);
    EXPECT_EQ (told[1].reason, "Permission denied in the folder " + closed.getFullPathName());
    problems.reset();
}

TEST_F (FeatureUsageTest, DestructionDoesNotWaitForAHangingUpload)
{
    // The server's handler can still run after the test body has left, so it shares ownership of
    // both flags instead of referring to locals.
    auto released = std::make_shared<std::atomic<bool>> (false);
    auto answered = std::make_shared<std::atomic<bool>> (false);
    environment.getServer().addRoute ("", "/ws/api.php", {}, [released, answered] (const testsupport::WebRequestRecord&)
    {
        // At most 3000 waits of 10 ms, about 30 s, so a test that fails early does not hold the
        // server's thread for ever.
        for (int i = 0; i < 3000 && ! released->load(); ++i)
            juce::Thread::sleep (10);
        answered->store (true);
        return testsupport::WebReply::text ("OK");
    });

    {
        // A service of its own, so that the end of this block destroys it while the fixture's
        // server goes on.
        FeatureUsageService hanging;
        hanging.setUsageFile (service().getUsageFile());
        writeUsageFile ("<features-usage/>");
        hanging.start();
        // Without this wait the service could be destroyed before its request is out, and nothing
        // would be pending.
        ASSERT_TRUE (environment.getServer().waitForRequests (1));
    }
    // A destructor that waited for the reply would return only after the handler had set this
    // flag.
    EXPECT_FALSE (answered->load()) << "the service went while its request was pending";
    released->store (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([answered] { return answered->load(); }, 10000));
}
} // namespace
