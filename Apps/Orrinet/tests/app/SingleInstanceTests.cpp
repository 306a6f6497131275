#include <OrrinetShell/SingleInstance.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using vx::SingleInstance;

struct Received
{
    juce::StringArray lines;
    SingleInstance::MessageCallback callback()
    {
        return [this] (const juce::String& line)
        {
            JUCE_ASSERT_MESSAGE_THREAD
            lines.add (line);
        };
    }
};

int connectTo (const juce::File& socketFile)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
    juce::File folder { temp.getChildFile ("run/orrinet") };
};

TEST_F (SingleInstanceTest, TheSecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    Received received;
    SingleInstance first (folder);
    ASSERT_EQ (SingleInstance::Role::first, first.start ("--first", received.callback()));

    struct stat st {};
    ASSERT_EQ (0, ::lstat (folder.getFullPathName().toRawUTF8(), &st));
    EXPECT_EQ (0700u, st.st_mode & 0777) << "the folder is this user's alone";
    ASSERT_EQ (0, ::lstat (first.getSocketFile().getFullPathName().toRawUTF8(), &st));
    EXPECT_TRUE (S_ISSOCK (st.st_mode));

    const juce::String commandLine (juce::CharPointer_UTF8 ("--open \"pr\xc3\xa9set 1.kop\""));
    {
        Received unused;
        SingleInstance second (folder);
        EXPECT_EQ (SingleInstance::Role::second, second.start (commandLine, unused.callback()));
    }
    {
        Received unused;
        SingleInstance third (folder);
        EXPECT_EQ (SingleInstance::Role::second, third.start ({}, unused.callback()));
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == 2; }));
    EXPECT_EQ (commandLine, received.lines[0]);
    EXPECT_EQ (juce::String(), received.lines[1]);
    EXPECT_TRUE (first.getSocketFile().exists()) << "a second start leaves the first one's socket alone";
}

TEST_F (SingleInstanceTest, AStaleSocketIsReplacedAndTheEndedFirstRemovesItsOwn)
{
    ASSERT_TRUE (SingleInstance::prepareFolder (folder));
    {
        // A socket left by a process that ended without cleaning up: bound, never listened on.
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, folder.getChildFile ("instance.sock").getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (0, ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)));
        ::close (fd);
    }

    Received received;
    {
        SingleInstance first (folder);
        ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));
        SingleInstance second (folder);
        EXPECT_EQ (SingleInstance::Role::second, second.start ("again", Received().callback()));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == 1; }));
    }
    EXPECT_FALSE (folder.getChildFile ("instance.sock").exists());

    SingleInstance next (folder);
    EXPECT_EQ (SingleInstance::Role::first, next.start ({}, received.callback()));
}

TEST_F (SingleInstanceTest, APeerOfAnotherUserIsRefused)
{
    Received received;
    SingleInstance first (folder);
    first.setPeerCredentialsLookup ([] (int, uid_t& uid)
                                    {
                                        uid = ::geteuid() + 1;
                                        return true;
                                    });
    ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));

    SingleInstance foreign (folder);
    EXPECT_EQ (SingleInstance::Role::second, foreign.start ("--from-another-user", Received().callback()));

    testsupport::runMessageLoopFor (300);
    EXPECT_TRUE (received.lines.isEmpty());
    EXPECT_TRUE (first.getSocketFile().exists());
}

TEST_F (SingleInstanceTest, AServerOfAnotherUserIsNotGivenTheCommandLine)
{
    Received received;
    SingleInstance first (folder);
    ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));

    SingleInstance second (folder);
    second.setPeerCredentialsLookup ([] (int, uid_t&) { return false; });
    EXPECT_EQ (SingleInstance::Role::first, second.start ("--secret", Received().callback()))
        << "a server it cannot vouch for is replaced, not talked to";

    testsupport::runMessageLoopFor (300);
    EXPECT_TRUE (received.lines.isEmpty());
}

TEST_F (SingleInstanceTest, BadMessagesAreDroppedAndASilentPeerDoesNotBlockTheNextStart)
{
    Received received;
    SingleInstance first (folder);
    ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const unsigned char tooLong[] { 0x00, 0x01, 0x00, 0x01 };               // 64 KiB + 1
    const unsigned char shortBody[] { 0x00, 0x00, 0x00, 0x08, 'a', 'b' };    // ends early
    const unsigned char notUtf8[] { 0x00, 0x00, 0x00, 0x02, 0xc3, 0x28 };
    const Case cases[] { { "too long", { tooLong, sizeof (tooLong) } },
                         { "short body", { shortBody, sizeof (shortBody) } },
                         { "not UTF-8", { notUtf8, sizeof (notUtf8) } } };
    for (const auto& c : cases)
    {
        const int fd = connectTo (first.getSocketFile());
        ASSERT_GE (fd, 0) << c.name;
        ASSERT_EQ ((ssize_t) c.bytes.getSize(), ::send (fd, c.bytes.getData(), c.bytes.getSize(), MSG_NOSIGNAL)) << c.name;
        ::close (fd);
    }

    // Connected and silent until the first gives up on it.
    const int silent = connectTo (first.getSocketFile());
    ASSERT_GE (silent, 0);

    SingleInstance second (folder);
    EXPECT_EQ (SingleInstance::Role::second, second.start ("--after", Received().callback()));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! received.lines.isEmpty(); }));
    ::close (silent);
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (juce::StringArray ("--after"), received.lines);
}

TEST_F (SingleInstanceTest, AnOverlongCommandLineIsCutToTheLimit)
{
    Received received;
    SingleInstance first (folder);
    ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));

    juce::String longLine;
    longLine.preallocateBytes (80000);
    const juce::String accented (juce::CharPointer_UTF8 ("\xc3\xa9")); // two bytes in UTF-8
    for (int i = 0; i < 40000; ++i)
        longLine += accented;
    SingleInstance second (folder);
    EXPECT_EQ (SingleInstance::Role::second, second.start (longLine, Received().callback()));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! received.lines.isEmpty(); }));
    EXPECT_EQ (32768, received.lines[0].length());
    EXPECT_TRUE (longLine.startsWith (received.lines[0]));
}

TEST_F (SingleInstanceTest, AFolderThatIsNotTheUsersOwnIsNotUsed)
{
    const auto target = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (target.createDirectory().wasOk());
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (0, ::symlink (target.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()));

    SingleInstance instance (folder);
    EXPECT_EQ (SingleInstance::Role::unavailable, instance.start ({}, Received().callback()));
    EXPECT_FALSE (target.getChildFile ("instance.sock").exists());

    const auto open = temp.getChildFile ("open");
    ASSERT_TRUE (open.createDirectory().wasOk());
    ASSERT_EQ (0, ::chmod (open.getFullPathName().toRawUTF8(), 0777));
    EXPECT_TRUE (SingleInstance::prepareFolder (open));
    struct stat st {};
    ASSERT_EQ (0, ::lstat (open.getFullPathName().toRawUTF8(), &st));
    EXPECT_EQ (0700u, st.st_mode & 0777) << "a folder others could enter is closed to them";
}

TEST (SingleInstanceFolder, TheRuntimeFolderIsPreferredThenTheCacheFolder)
{
    testsupport::TempFolder temp;
    const auto oldRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const auto oldCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const bool hadRuntime = ::getenv ("XDG_RUNTIME_DIR") != nullptr;
    const bool hadCache = ::getenv ("XDG_CACHE_HOME") != nullptr;

    ::setenv ("XDG_RUNTIME_DIR", temp.getFolder().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", temp.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (temp.getChildFile ("orrinet"), SingleInstance::getDefaultFolder());

    ::setenv ("XDG_RUNTIME_DIR", temp.getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (temp.getChildFile ("cache/orrinet"), SingleInstance::getDefaultFolder());

    ::setenv ("XDG_RUNTIME_DIR", "relative", 1);
    ::unsetenv ("XDG_CACHE_HOME");
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache/orrinet"),
               SingleInstance::getDefaultFolder());

    hadRuntime ? (void) ::setenv ("XDG_RUNTIME_DIR", oldRuntime.toRawUTF8(), 1) : (void) ::unsetenv ("XDG_RUNTIME_DIR");
    hadCache ? (void) ::setenv ("XDG_CACHE_HOME", oldCache.toRawUTF8(), 1) : (void) ::unsetenv ("XDG_CACHE_HOME");
}

/** Gives an environment variable a value, or takes it away (null), for the scope. */
class ScopedVariable
{
public:
    ScopedVariable (const char* name, const char* value) : name_ (name)
    {
        if (const char* old = std::getenv (name))
            old_ = std::string (old), had_ = true;
        set (value);
    }
    ~ScopedVariable() { set (had_ ? old_.c_str() : nullptr); }

    void set (const char* value) { value != nullptr ? ::setenv (name_, value, 1) : ::unsetenv (name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

/** An XDG_RUNTIME_DIR this user cannot use, as `su` without "-" leaves it (another user's
    folder) or as it goes stale, gives way to the folder used without it, so that a second
    start still finds the first. Root may write in any folder: a folder closed to writing
    counts as unusable only for an ordinary user, and another user's is made only by root
    (an ordinary user meets "/", root's). */
TEST (SingleInstanceFolder, AnUnusableRuntimeFolderGivesWayToTheCacheFolderAndTheSecondStartStillFindsTheFirst)
{
    testsupport::TempFolder temp;
    const bool root = ::geteuid() == 0;
    ScopedVariable cache ("XDG_CACHE_HOME", temp.getChildFile ("cache").getFullPathName().toRawUTF8());
    ScopedVariable runtime ("XDG_RUNTIME_DIR", nullptr);
    const auto fallback = SingleInstance::getDefaultFolder();
    ASSERT_EQ (temp.getChildFile ("cache/orrinet"), fallback);

    const auto closed = temp.getChildFile ("closed");
    ASSERT_TRUE (closed.createDirectory().wasOk());
    ASSERT_EQ (0, ::chmod (closed.getFullPathName().toRawUTF8(), 0500));
    auto others = juce::File ("/");
    const auto othersOrrinet = temp.getChildFile ("others-orrinet");
    if (root)
    {
        others = temp.getChildFile ("others");
        ASSERT_TRUE (others.createDirectory().wasOk());
        ASSERT_EQ (0, ::chmod (others.getFullPathName().toRawUTF8(), 0700));
        ASSERT_EQ (0, ::chown (others.getFullPathName().toRawUTF8(), 65534, 65534));
        // Left by another user's start, under a runtime folder that is this user's.
        ASSERT_TRUE (othersOrrinet.getChildFile ("orrinet").createDirectory().wasOk());
        ASSERT_EQ (0, ::chown (othersOrrinet.getChildFile ("orrinet").getFullPathName().toRawUTF8(), 65534, 65534));
    }
    const auto file = temp.getChildFile ("file");
    ASSERT_TRUE (file.replaceWithText ("not a folder"));

    struct Case
    {
        const char* label;
        juce::File runtimeFolder;
        bool applies;
    };
    const Case cases[] = {
        { "another user's folder", others, true },
        { "closed to writing", closed, ! root },
        { "an orrinet of another user in it", othersOrrinet, root },
        { "stale: no such folder", temp.getChildFile ("gone"), true },
        { "a file", file, true },
    };
    for (const auto& c : cases)
    {
        if (! c.applies)
            continue;
        SCOPED_TRACE (c.label);
        runtime.set (c.runtimeFolder.getFullPathName().toRawUTF8());
        EXPECT_EQ (fallback.getFullPathName(), SingleInstance::getDefaultFolder().getFullPathName());

        Received received, unused;
        SingleInstance first;
        if (first.start ("--first", received.callback()) != SingleInstance::Role::first)
        {
            ADD_FAILURE() << "the first start does not listen";
            continue;
        }
        SingleInstance second;
        EXPECT_EQ (SingleInstance::Role::second, second.start ("--second", unused.callback()));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == 1; }, 5000));
        EXPECT_EQ (received.lines, juce::StringArray ("--second"));
        EXPECT_EQ (first.getFolder().getFullPathName(), fallback.getFullPathName());
    }
    runtime.set (nullptr);
    ::chmod (closed.getFullPathName().toRawUTF8(), 0700);
}

TEST (ApplicationLock, OneHolderAtATimeAndReleasedWithItsHolder)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("orrinet");

    auto holder = std::make_unique<vx::ApplicationLock> (folder);
    ASSERT_TRUE (holder->tryEnter());
    EXPECT_TRUE (holder->tryEnter()) << "entering again keeps it";
    EXPECT_EQ (folder.getChildFile ("application.lock"), holder->getFile());

    vx::ApplicationLock other (folder);
    EXPECT_FALSE (other.tryEnter());
    EXPECT_FALSE (other.isHeld());

    holder.reset();
    EXPECT_TRUE (other.tryEnter());
    EXPECT_TRUE (other.isHeld());
    other.exit();
    EXPECT_FALSE (other.isHeld());
    EXPECT_TRUE (vx::ApplicationLock (folder).tryEnter());
}
} // namespace
