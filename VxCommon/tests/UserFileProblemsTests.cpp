#include <VxCommon/Configuration.h>
#include <VxCommon/Logger.h>
#include <VxCommon/UserFileProblems.h>

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include "LogRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace common
{
namespace
{
/** The process-wide record, empty for the test and again after it, with a teller that keeps
    what it was told. */
struct TellerScope
{
    TellerScope() { UserFileProblems::instance().reset(); }
    ~TellerScope() { UserFileProblems::instance().reset(); }

    void listen()
    {
        UserFileProblems::instance().setTeller ([this] (const std::vector<UserFileProblems::Problem>& problems)
        {
            calls.push_back (problems.size());
            told.insert (told.end(), problems.begin(), problems.end());
        });
    }

    juce::StringArray files() const
    {
        juce::StringArray names;
        for (const auto& problem : told)
            names.add (problem.file.getFileName());
        return names;
    }

    std::vector<UserFileProblems::Problem> told;
    std::vector<size_t> calls;
};

/** A file or folder closed to this user, opened again when the scope ends. */
struct Closed
{
    Closed (const juce::File& f, mode_t closedMode, mode_t openMode) : file (f), open (openMode)
    {
        EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), closedMode), 0);
    }
    ~Closed() { ::chmod (file.getFullPathName().toRawUTF8(), open); }
    juce::File file;
    mode_t open;
};

bool isRoot() { return ::geteuid() == 0; }
} // namespace

TEST (UserFileProblems, EachFileIsToldOnceAndWhatCameBeforeTheTellerReachesItInOneGo)
{
    TellerScope scope;
    LogRecorder log;
    auto& problems = UserFileProblems::instance();
    const juce::File a ("/home/ada/.local/share/a.dat"), b ("/home/ada/.local/share/b.dat");

    EXPECT_TRUE (problems.report (UserFileProblems::Access::read, a, "Permission denied"));
    EXPECT_FALSE (problems.report (UserFileProblems::Access::write, a, "Permission denied")) << "one file, told once";
    EXPECT_TRUE (problems.report (UserFileProblems::Access::write, b, "No space left on device"));
    EXPECT_TRUE (problems.wasReported (a));
    ASSERT_EQ (log.warnings.size(), 3u) << "every problem is logged";
    EXPECT_EQ (log.warnings[0], "Cannot read /home/ada/.local/share/a.dat: Permission denied");
    EXPECT_EQ (log.warnings[2], "Cannot write /home/ada/.local/share/b.dat: No space left on device");

    scope.listen();
    EXPECT_EQ (scope.calls, std::vector<size_t> { 2 }) << "what waited comes in one go";
    EXPECT_EQ (scope.files(), juce::StringArray ({ "a.dat", "b.dat" }));
    EXPECT_EQ (scope.told[0].access, UserFileProblems::Access::read);
    EXPECT_EQ (scope.told[1].reason, "No space left on device");

    const juce::File c ("/home/ada/c.dat");
    problems.report (UserFileProblems::Access::write, c, "Permission denied");
    problems.report (UserFileProblems::Access::write, c, "Permission denied");
    EXPECT_EQ (scope.calls, (std::vector<size_t> { 2, 1 })) << "later ones as they come, once";

    // Taken by the program before its window, the waiting ones are not given again.
    problems.setTeller (nullptr);
    problems.report (UserFileProblems::Access::read, juce::File ("/home/ada/d.dat"), "Permission denied");
    EXPECT_EQ (problems.takeWaiting().size(), 1u);
    scope.listen();
    EXPECT_EQ (scope.calls, (std::vector<size_t> { 2, 1 }));
}

/** Each reason names what stands in the way; nothing is reported for a file that can be used
    or is not there yet in a folder that can hold it. A file or folder closed to the user only
    closes it to an ordinary user. */
TEST (UserFileProblems, TheReasonsNameWhatStandsInTheWay)
{
    testsupport::TempFolder temp;
    const auto readable = temp.getChildFile ("readable.dat");
    ASSERT_TRUE (readable.replaceWithText ("x"));
    const auto unreadable = temp.getChildFile ("unreadable.dat");
    ASSERT_TRUE (unreadable.replaceWithText ("x"));
    const auto folder = temp.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto closedFolder = temp.getChildFile ("closed");
    ASSERT_TRUE (closedFolder.createDirectory().wasOk());
    ASSERT_TRUE (closedFolder.getChildFile ("inside.dat").replaceWithText ("x"));
    const Closed closedFile (unreadable, 0, 0600);
    const Closed closed (closedFolder, 0500, 0700);

    struct Case
    {
        const char* label;
        juce::String reason;
        juce::String expected;
        bool applies = true;
    };
    const auto closedPath = closedFolder.getFullPathName();
    const Case cases[] = {
        { "a readable file", UserFileProblems::whyUnreadable (readable), "" },
        { "a file not there", UserFileProblems::whyUnreadable (temp.getChildFile ("missing.dat")), "" },
        { "a file closed to the user", UserFileProblems::whyUnreadable (unreadable), "Permission denied", ! isRoot() },
        { "a folder in the file's place", UserFileProblems::whyUnreadable (folder), "it is a folder" },
        { "writing in a writable folder", UserFileProblems::whyUnwritable (readable), "" },
        { "writing a file not there yet", UserFileProblems::whyUnwritable (temp.getChildFile ("new/deeper/file.dat")), "" },
        { "writing in a folder closed to writing", UserFileProblems::whyUnwritable (closedFolder.getChildFile ("inside.dat")),
          "Permission denied in the folder " + closedPath, ! isRoot() },
        { "writing under it, in folders still to make", UserFileProblems::whyUnwritable (closedFolder.getChildFile ("new/file.dat")),
          "Permission denied in the folder " + closedPath, ! isRoot() },
        { "writing in a folder's place", UserFileProblems::whyUnwritable (folder), "it is a folder" },
        { "the owner of one's own file", UserFileProblems::describeOwner (readable), "" },
        { "the owner of root's folder", UserFileProblems::describeOwner (juce::File ("/")), " (it belongs to root)", ! isRoot() },
    };
    for (const auto& c : cases)
    {
        if (c.applies)
        {
            EXPECT_EQ (c.reason, c.expected) << c.label;
        }
    }
}

/** A configuration that cannot be read is told at load and not replaced by the defaults at
    save; one that can be read but not written is told at load, while the user can still mend
    it, and its failed save returns false. */
TEST (UserFileProblems, AConfigurationThatCannotBeReadIsToldAndNotReplacedAndOneThatCannotBeWrittenIsToldAtLoad)
{
    if (isRoot())
        GTEST_SKIP() << "root reads and writes any file";
    TellerScope scope;
    scope.listen();
    testsupport::TempFolder temp;
    const juce::String text ("<remote><section name=\"Mine\"><value name=\"kept\">1</value></section></remote>");

    const auto unreadable = temp.getChildFile ("unreadable/app.config");
    ASSERT_TRUE (unreadable.create().wasOk());
    ASSERT_TRUE (unreadable.replaceWithText (text));
    {
        const Closed closed (unreadable, 0, 0600);
        ConfigurationFile configuration ("remote");
        configuration.load (unreadable);
        EXPECT_TRUE (configuration.isFileUnread());
        EXPECT_FALSE (configuration.save());
    }
    EXPECT_EQ (unreadable.loadFileAsString(), text) << "left as it was";

    const auto unwritable = temp.getChildFile ("unwritable/app.config");
    ASSERT_TRUE (unwritable.create().wasOk());
    ASSERT_TRUE (unwritable.replaceWithText (text));
    {
        const Closed closed (unwritable.getParentDirectory(), 0500, 0700);
        ConfigurationFile configuration ("remote");
        configuration.load (unwritable);
        EXPECT_TRUE (configuration.hasSection ("Mine"));
        EXPECT_FALSE (configuration.save());
    }

    ASSERT_EQ (scope.told.size(), 2u) << "each file once, the failed save after the load's warning adds nothing";
    EXPECT_EQ (scope.told[0].file, unreadable);
    EXPECT_EQ (scope.told[0].access, UserFileProblems::Access::read);
    EXPECT_EQ (scope.told[0].reason, "Permission denied");
    EXPECT_EQ (scope.told[1].file, unwritable);
    EXPECT_EQ (scope.told[1].access, UserFileProblems::Access::write);
    EXPECT_EQ (scope.told[1].reason, "Permission denied in the folder " + unwritable.getParentDirectory().getFullPathName());

    // A file the user may read and write raises nothing.
    const auto fine = temp.getChildFile ("fine/app.config");
    ASSERT_TRUE (fine.getParentDirectory().createDirectory().wasOk());
    ConfigurationFile configuration ("remote");
    configuration.load (fine);
    EXPECT_TRUE (configuration.save());
    EXPECT_EQ (scope.told.size(), 2u);
}

/** A log file left to another user drops every line; the first one tells of it, once. */
TEST (UserFileProblems, ALogFileThatCannotBeWrittenIsToldOnce)
{
    if (isRoot())
        GTEST_SKIP() << "root writes any file";
    TellerScope scope;
    scope.listen();
    testsupport::TempFolder temp;
    auto& logger = Logger::instance();
    const auto previousPath = logger.getFilePath();
    const auto previousWriting = logger.isWritingToFile();

    // A log folder the file cannot be made in.
    const auto closedFolder = temp.getChildFile ("closed");
    ASSERT_TRUE (closedFolder.createDirectory().wasOk());
    {
        const Closed closed (closedFolder, 0500, 0700);
        EXPECT_FALSE (logger.openLogFile (closedFolder.getChildFile ("LogFile.txt")));
    }
    // A log file left to another user: every line fails, one tells.
    const auto file = temp.getChildFile ("LogFile.txt");
    ASSERT_TRUE (file.replaceWithText ("earlier lines\n"));
    const auto before = file.loadFileAsString();
    {
        const Closed closed (file, 0400, 0600);
        EXPECT_TRUE (logger.openLogFile (file));
        logger.log (Logger::Information, "one");
        logger.log (Logger::Information, "two");
        logger.setFilePath (previousPath);
        logger.setWriteToFile (previousWriting);
    }
    EXPECT_EQ (file.loadFileAsString(), before) << "nothing was added";

    ASSERT_EQ (scope.told.size(), 2u);
    EXPECT_EQ (scope.told[0].file, closedFolder.getChildFile ("LogFile.txt"));
    EXPECT_EQ (scope.told[0].reason, "Permission denied in the folder " + closedFolder.getFullPathName());
    EXPECT_EQ (scope.told[1].file, file);
    EXPECT_EQ (scope.told[1].reason, "Permission denied");
}

/** A named pipe at the place of the configuration or of the log, where the user may have left
    one: the configuration's is told at load as one that cannot be read, never opened (an open
    would wait for a writer for ever) and never replaced by a save; the log's is told as one
    that cannot be written, and no line goes to it. */
TEST (UserFileProblems, ANamedPipeAtTheConfigurationsOrTheLogsPlaceIsToldAndLeftAsItIs)
{
    TellerScope scope;
    scope.listen();
    testsupport::TempFolder temp;
    const testsupport::NamedPipe configurationPipe (temp.getChildFile ("app.config"));
    const testsupport::NamedPipe logPipe (temp.getChildFile ("LogFile.txt"));
    auto& logger = Logger::instance();
    const auto previousPath = logger.getFilePath();
    const auto previousWriting = logger.isWritingToFile();

    {
        ConfigurationFile configuration ("remote");
        configuration.load (configurationPipe.getFile());
        EXPECT_TRUE (configuration.isFileUnread());
        configuration.getSection ("Mine");
        EXPECT_FALSE (configuration.save());
    }
    EXPECT_FALSE (logger.openLogFile (logPipe.getFile()));
    logger.log (Logger::Information, "a line for no file");
    logger.setFilePath (previousPath);
    logger.setWriteToFile (previousWriting);

    for (const auto* pipe : { &configurationPipe, &logPipe })
    {
        EXPECT_EQ (pipe->getReadersLetGo(), 0) << pipe->getFile().getFileName() << " was opened";
        EXPECT_TRUE (pipe->isStillThere()) << pipe->getFile().getFileName();
    }
    ASSERT_EQ (scope.told.size(), 2u);
    EXPECT_EQ (scope.told[0].file, configurationPipe.getFile());
    EXPECT_EQ (scope.told[0].access, UserFileProblems::Access::read);
    EXPECT_EQ (scope.told[0].reason, "it is a named pipe, not a file");
    EXPECT_EQ (scope.told[1].file, logPipe.getFile());
    EXPECT_EQ (scope.told[1].access, UserFileProblems::Access::write);
    EXPECT_EQ (scope.told[1].reason, "it is a named pipe, not a file");
}
} // namespace common
