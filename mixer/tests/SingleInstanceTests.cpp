#include "ScopedEnvironment.h"

#include <mixer/app/CommandLine.h>
#include <mixer/app/SingleInstance.h>
#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>
#include <testsupport/UnixSocket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using marquen::SingleInstance;
using mixertest::ScopedEnvironment;

namespace
{
// Gives each test a temporary folder and a list of received lines. Both belong to the fixture, so
// a first instance held in a test's local variable ends before the list its callback writes to.
class SingleInstanceTest : public ::testing::Test
{
protected:
    // The tests leave making this folder to the first start; one puts a plain file at the path so
    // that making it fails.
    juce::File folder() const { return temp.getChildFile ("run/lyrel"); }

    /** A first instance collecting what later starts send. */
    std::unique_ptr<SingleInstance> startFirst()
    {
        auto first = std::make_unique<SingleInstance> (folder());
        // A function that returns a value can only use EXPECT here, so the instance is returned
        // even when it got another role.
        EXPECT_EQ (first->start ("", [this] (const juce::String& text) { received.add (text); }),
                   SingleInstance::Role::first);
        return first;
    }

    // The second instance ends as this returns, so its line has to be handed over within start.
    // Its own callback must not run, because a second start only sends.
    SingleInstance::Role startSecond (const juce::String& commandLine)
    {
        SingleInstance second (folder());
        return second.start (commandLine, [] (const juce::String&) { ADD_FAILURE() << "a second start listens"; });
    }

    /** A raw connection to the first instance's socket. */
    int connectRaw() const
    {
        // With false this connects to a socket that exists; the tests for stale sockets pass true
        // to make one.
        const int fd = testsupport::UnixSocket::open (folder().getChildFile ("instance.sock"), false);
        EXPECT_GE (fd, 0) << std::strerror (errno);
        return fd;
    }

    /** Whether the peer closed the connection without sending anything back (a close that
        leaves our bytes unread resets the connection). */
    static bool closedByPeer (int fd)
    {
        // Without the limit of 5 seconds, a first that keeps the connection open would hang the
        // test. When the time runs out, recv fails with another error than ECONNRESET and the
        // result is false.
        timeval wait { 5, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof (wait));
        char byte = 0;
        // An orderly end gives 0 and a reset gives -1, both counted as closed; a byte sent back
        // gives 1 and so false.
        const auto n = ::recv (fd, &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    testsupport::TempFolder temp;
    juce::StringArray received;
};
} // namespace

TEST_F (SingleInstanceTest, LaterStartsHandTheirCommandLineToTheFirst)
{
    auto first = startFirst();
    struct stat st {};
    ASSERT_EQ (::stat (folder().getFullPathName().toRawUTF8(), &st), 0);
    // The mask drops the file type and keeps the permission bits, of which only the owner's three
    // may be set.
    EXPECT_EQ (st.st_mode & 0777, 0700u) << "a folder of the user's own";
    ASSERT_EQ (::stat (first->getSocketFile().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISSOCK (st.st_mode));

    // The empty line has to arrive as a message of its own, and the last one holds quotes, a space
    // and text outside ASCII, whose length in bytes is greater than in characters.
    const juce::StringArray lines { "-exitall", "-exitall -hide", "", "--preset \"/tmp/my preset.xml\" \xc3\xa9" };
    for (const auto& line : lines)
        EXPECT_EQ (startSecond (juce::String::fromUTF8 (line.toRawUTF8())), SingleInstance::Role::second);
    // The comparison after this wait also covers the order: the starts ran one after the other,
    // and their lines have to arrive that way.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 4; }));
    EXPECT_EQ (received, lines);

    // "-exitall" alone asks the first to quit; with "-hide" beside it, or with an empty line, the
    // later start opens the window.
    EXPECT_EQ (marquen::readSecondStart (received[0]), marquen::SecondStart::quit);
    EXPECT_EQ (marquen::readSecondStart (received[1]), marquen::SecondStart::openWindow);
    EXPECT_EQ (marquen::readSecondStart (received[2]), marquen::SecondStart::openWindow);
}

TEST_F (SingleInstanceTest, AStaleSocketIsReplacedAndTheFirstRemovesItsOwn)
{
    {
        // The inner scope ends this instance, so that the check below sees the folder after its
        // destructor ran.
        auto first = startFirst();
    }
    EXPECT_FALSE (folder().getChildFile ("instance.sock").exists()) << "removed at the end";

    // A socket left behind by a process that ended without cleaning up.
    {
        // Closing a bound Unix socket leaves its name in the file system, so the next start finds
        // a path at which nobody listens.
        const int fd = testsupport::UnixSocket::open (folder().getChildFile ("instance.sock"), true);
        ASSERT_GE (fd, 0) << std::strerror (errno);
        ::close (fd);
    }
    auto first = startFirst();
    // A later start that gets through shows that the new first listens at this path, not merely
    // that it cleared the old entry away.
    EXPECT_EQ (startSecond ("-hide"), SingleInstance::Role::second);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "-hide");
}

TEST_F (SingleInstanceTest, TwoStartsAtOnceAgreeOnOneFirst)
{
    constexpr int starts = 6;
    std::vector<std::unique_ptr<SingleInstance>> instances;
    // Sized before the threads run: each one writes its own element, so no lock is needed.
    std::vector<SingleInstance::Role> roles (starts);
    std::vector<std::thread> threads;
    // The instances are all built beforehand, so that the threads compete in start alone and the
    // vector does not grow while they read it. They also outlive the race, which keeps the winner
    // listening.
    for (int i = 0; i < starts; ++i)
        instances.push_back (std::make_unique<SingleInstance> (folder()));
    for (int i = 0; i < starts; ++i)
        threads.emplace_back ([&, i] { roles[(size_t) i] = instances[(size_t) i]->start ("start " + juce::String (i), [this] (const juce::String& t) { received.add (t); }); });
    // The roles may be read only after the join, which puts the threads' writes before the counts
    // below.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::first), 1);
    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::second), starts - 1);
    // The winner sends nothing, so 6 starts give 5 lines. Their order depends on the race and is
    // not checked.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == starts - 1; }));
}

TEST_F (SingleInstanceTest, AnotherUsersConnectionIsClosedUnread)
{
    SingleInstance first (folder());
    // Reports each peer as a user other than the one running the test, so no second account is
    // needed. It is set before start, to be in force for the first connection.
    first.setPeerUidLookup ([] (int, uid_t& uid) { uid = ::geteuid() + 1; return true; });
    ASSERT_EQ (first.start ("", [this] (const juce::String& text) { received.add (text); }), SingleInstance::Role::first);

    const int fd = connectRaw();
    SingleInstance::sendMessage (fd, "-exitall"); // may already meet the closed end
    EXPECT_TRUE (closedByPeer (fd));
    ::close (fd);
    // Nothing should arrive, so there is no condition to wait for: the fixed 100 ms give a wrongly
    // accepted line time to show up.
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (received.isEmpty());
}

TEST_F (SingleInstanceTest, ASecondStartDoesNotTalkToAnotherUsersProcess)
{
    auto first = startFirst();
    SingleInstance second (folder());
    // Only the second's lookup is replaced: the first runs as the same user, but looks like a
    // stranger's process to the second. Both therefore end up with the role of first.
    second.setPeerUidLookup ([] (int, uid_t& uid) { uid = ::geteuid() + 1; return true; });
    // It takes the socket over instead: nothing of its command line reaches the impostor.
    EXPECT_EQ (second.start ("-exitall", [] (const juce::String&) {}), SingleInstance::Role::first);
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (received.isEmpty());
}

TEST_F (SingleInstanceTest, OversizedCutOrBrokenMessagesAreRefusedAndTheNextOneServed)
{
    auto first = startFirst();
    // Writes a message by hand, so that the announced length and the body can disagree. Each call
    // waits until the first has closed the connection before the next one begins.
    const auto sendRaw = [this] (uint32_t announced, const std::string& body)
    {
        const int fd = connectRaw();
        // The length goes out as four bytes, highest first: 10 becomes 0, 0, 0, 10. MSG_NOSIGNAL
        // in the sends below matters because the first may close early, and SIGPIPE would then end
        // the whole test program.
        const unsigned char header[4] { (unsigned char) (announced >> 24), (unsigned char) (announced >> 16),
                                        (unsigned char) (announced >> 8), (unsigned char) announced };
        ::send (fd, header, 4, MSG_NOSIGNAL);
        ::send (fd, body.data(), body.size(), MSG_NOSIGNAL);
        // This side is still open while it waits. For the cut message, with 10 bytes announced and
        // 5 sent, the first therefore has to give up by itself within the 5 seconds.
        EXPECT_TRUE (closedByPeer (fd));
        ::close (fd);
    };
    sendRaw (SingleInstance::maximumMessageBytes + 1, std::string (SingleInstance::maximumMessageBytes + 1, 'a'));
    sendRaw (10, "short");            // ends before its length
    // The length is right here and only the content is wrong: the bytes 0xff and 0xfe occur in no
    // UTF-8 text.
    sendRaw (2, std::string ("\xff\xfe"));  // no UTF-8
    // The sender refuses as well: 65537 letters of one byte each are one more than the 65536 that
    // the next start gets through.
    EXPECT_FALSE (SingleInstance::sendMessage (connectRaw(), juce::String::repeatedString ("a", 64 * 1024 + 1)));

    EXPECT_EQ (startSecond (juce::String::repeatedString ("b", 64 * 1024)), SingleInstance::Role::second);
    // A count of exactly 1 also shows that none of the refused messages reached the callback.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 1; }));
    EXPECT_EQ (received[0].length(), 64 * 1024) << "64 KiB itself is taken";
}

TEST_F (SingleInstanceTest, UnusableFolderLeavesTheProgramRunningAlone)
{
    // A plain file at this path cannot serve as the folder, so start reports a role that is
    // neither first nor second.
    temp.writeFile ("run/lyrel", "a file where the folder should be");
    SingleInstance instance (folder());
    EXPECT_EQ (instance.start ("", [] (const juce::String&) {}), SingleInstance::Role::unavailable);
}

// Compares the default folders under several environments with those worked out from the user's id
// and two fixed roots. If one variable had a say, two starts of the same user could look in
// different places and both become first.
TEST (SingleInstanceFolder, StartsOfOneUserMeetInOneFolderWhateverTheirEnvironment)
{
    testsupport::TempFolder temp;
    const auto usableRuntime = temp.getChildFile ("run");
    // Made and closed to others, so that the first case offers a folder with nothing wrong with
    // it; the variable naming it must still change nothing.
    ASSERT_TRUE (usableRuntime.createDirectory());
    ::chmod (usableRuntime.getFullPathName().toRawUTF8(), 0700);
    const auto path = [&temp] (const char* relative) { return temp.getChildFile (relative).getFullPathName().toStdString(); };

    // What a desktop session, a terminal without one, su, cron or a sandbox may set, or not.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, std::string>> variables; // an empty value removes it
    };
    const Case cases[] = {
        { "a usable runtime folder", { { "XDG_RUNTIME_DIR", usableRuntime.getFullPathName().toStdString() } } },
        { "a runtime folder that is not there", { { "XDG_RUNTIME_DIR", path ("gone") } } },
        { "no runtime folder", { { "XDG_RUNTIME_DIR", "" } } },
        { "a relative runtime folder", { { "XDG_RUNTIME_DIR", "run" } } },
        { "another cache, home and temporary folder",
          { { "XDG_RUNTIME_DIR", "" }, { "XDG_CACHE_HOME", path ("cache") }, { "HOME", path ("home") }, { "TMPDIR", path ("tmp") } } },
        { "a root for the tests that is no absolute path", { { SingleInstance::rootVariable, "lyrel" } } },
    };
    // Worked out rather than written down, because the list depends on whether the machine running
    // the test has a usable runtime folder for this user.
    const auto expected = SingleInstance::getFoldersForUser (::geteuid(), juce::File ("/run/user"), juce::File ("/tmp"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Takes away a root set for the whole test run before the case adds its own variables. The
        // object ends with each round, so no case sees the variables of the one before.
        ScopedEnvironment environment (SingleInstance::rootVariable, nullptr);
        for (const auto& [name, value] : c.variables)
            environment.set (name, value.empty() ? nullptr : value.c_str());
        EXPECT_EQ (SingleInstance::getDefaultFolders(), expected);
    }

    // The tests keep their programs apart from the user's own with a root of their own, which
    // only a program run from its build tree takes: a user's never does, so a variable left in
    // the environment cannot part the user's starts.
    const auto root = temp.getChildFile ("root");
    // From here on the root is an absolute path, so whether it counts depends on the program's
    // place alone.
    ScopedEnvironment environment (SingleInstance::rootVariable, root.getFullPathName().toRawUTF8());
    const auto build = temp.getChildFile ("build"), copied = temp.getChildFile ("copy");
    ASSERT_TRUE (build.createDirectory() && copied.createDirectory());
    // The marker holds the path of the folder it was made for. Its copy still names "build" while
    // lying in "copy", and so must not turn that folder into a build tree.
    ASSERT_TRUE (build.getChildFile (SingleInstance::buildTreeMarkerName).replaceWithText (build.getFullPathName() + "\n"));
    ASSERT_TRUE (build.getChildFile (SingleInstance::buildTreeMarkerName).copyFileTo (copied.getChildFile (SingleInstance::buildTreeMarkerName)));
    struct Program
    {
        const char* what;
        juce::File program;
        bool takesTheRoot;
    };
    // None of these program files is made: the answer has to come from their paths and the markers
    // above them. In the first case the marker lies three folders above the program's own.
    const Program programs[] = {
        { "run from its build tree", build.getChildFile ("mixer/Lyrel_artefacts/Release/Lyrel"), true },
        { "installed", temp.getChildFile ("prefix/bin/Lyrel"), false },
        { "beside a marker copied from a build tree", copied.getChildFile ("bin/Lyrel"), false },
    };
    for (const auto& p : programs)
    {
        SCOPED_TRACE (p.what);
        EXPECT_EQ (SingleInstance::isInBuildTree (p.program), p.takesTheRoot);
        // With the root taken, its "run/user" and "tmp" stand in for the system's folders and go
        // through the same function.
        EXPECT_EQ (SingleInstance::getDefaultFolders (p.program),
                   p.takesTheRoot ? SingleInstance::getFoldersForUser (::geteuid(), root.getChildFile ("run/user"), root.getChildFile ("tmp"))
                                  : expected);
    }
}

TEST (SingleInstanceFolder, TheUsersRuntimeFolderCountsOnlyWhenItIsARealFolderOfTheirsClosedToOthers)
{
    testsupport::TempFolder temp;
    const auto uid = ::geteuid();
    const auto runtimeRoot = temp.getChildFile ("run/user");
    // The cast to 64 bits selects one of juce::String's number constructors and keeps a user id
    // above 2147483647 from turning negative.
    const auto own = runtimeRoot.getChildFile (juce::String ((juce::int64) uid));
    // Every start has the temporary folder's, the last.
    const auto fallback = temp.getChildFile ("tmp").getChildFile ("lyrel-" + juce::String ((juce::int64) uid));
    struct Case
    {
        const char* what;
        // Builds the state to test, and runs just after the runtime root was deleted.
        std::function<void()> make;
        juce::Array<juce::File> expected;
    };
    const Case cases[] = {
        { "private", [&] { own.createDirectory(); ::chmod (own.getFullPathName().toRawUTF8(), 0700); }, { own.getChildFile ("lyrel"), fallback } },
        { "not there", [] {}, { fallback } },
        { "open to others", [&] { own.createDirectory(); ::chmod (own.getFullPathName().toRawUTF8(), 0755); }, { fallback } },
        { "a link to a private folder", [&] {
              // The target is private, so it is the link itself, not the permissions behind it,
              // that rules the folder out.
              const auto elsewhere = temp.getChildFile ("elsewhere");
              elsewhere.createDirectory();
              ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);
              // A link needs its parent folder to exist; in the other cases createDirectory and
              // create make the missing parents themselves.
              runtimeRoot.createDirectory();
              elsewhere.createSymbolicLink (own, true);
          }, { fallback } },
        { "a file", [&] { own.create(); }, { fallback } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without this the second case, "not there", would still find the private folder that the
        // first one made.
        runtimeRoot.deleteRecursively();
        c.make();
        EXPECT_EQ (SingleInstance::getFoldersForUser (uid, runtimeRoot, temp.getChildFile ("tmp")), c.expected);
        // The single folder is the first of the list: the runtime folder when it counts, otherwise
        // the temporary one.
        EXPECT_EQ (SingleInstance::getFolderForUser (uid, runtimeRoot, temp.getChildFile ("tmp")), c.expected.getFirst());
    }
}

/** The login manager makes "/run/user/<uid>" at a user's first login and removes it, with
    everything in it, at the last logout: a running Lyrel may have met its starts without it and
    later ones with it, or the reverse. Each later start finds its places as the program does,
    from the user's identity and what the file system holds now (stand-ins for "/run/user" and
    "/tmp"), and every one must reach the first, which keeps running throughout. */
TEST (SingleInstanceFolder, ALaterStartFindsTheRunningOneAfterTheRuntimeFolderCameOrWent)
{
    const auto uid = ::geteuid();
    struct Case
    {
        const char* what;
        std::vector<bool> runtimeFolder; // at the first start, then at each later one
    };
    const Case cases[] = {
        { "started before the login, met after it and after the logout", { false, true, false } },
        { "started in a session, met after the last logout and after the next login", { true, false, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::TempFolder temp;
        const auto runtimeRoot = temp.getChildFile ("run/user"), temporaryRoot = temp.getChildFile ("tmp");
        const auto runtime = runtimeRoot.getChildFile (juce::String ((juce::int64) uid));
        ASSERT_TRUE (runtimeRoot.createDirectory());
        ASSERT_TRUE (temporaryRoot.createDirectory());
        // The assertions leave only this lambda: a failure is recorded, but the test goes on.
        const auto setRuntimeFolder = [&] (bool present)
        {
            std::error_code error;
            if (! present)
            {
                // With the socket in it, which juce::File's own removal passes by.
                std::filesystem::remove_all (runtime.getFullPathName().toStdString(), error);
                // Removing a folder that is not there is no error for remove_all, so a case may
                // begin with false.
                ASSERT_FALSE (error || runtime.exists()) << error.message();
            }
            else if (! runtime.isDirectory())
            {
                // Reached only when the folder is missing; one that is there keeps its contents,
                // sockets included.
                ASSERT_TRUE (runtime.createDirectory());
                ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);
            }
        };

        // Declared before the first instance, so that it outlives the callback referring to it.
        juce::StringArray received;
        setRuntimeFolder (c.runtimeFolder.front());
        // The folders are worked out after the runtime folder was made or removed, because the
        // list depends on what exists at that moment.
        auto first = std::make_unique<SingleInstance> (SingleInstance::getFoldersForUser (uid, runtimeRoot, temporaryRoot));
        ASSERT_EQ (first->start ("", [&received] (const juce::String& text) { received.add (text); }), SingleInstance::Role::first);

        juce::StringArray sent;
        // In the case { true, false, true } the first's socket in the runtime folder is deleted
        // along with it, and the folder then comes back empty. Both later starts still have to
        // reach the first, for which the temporary folder remains.
        for (size_t i = 1; i < c.runtimeFolder.size(); ++i)
        {
            setRuntimeFolder (c.runtimeFolder[i]);
            const auto line = i == 1 ? juce::String ("-hide") : juce::String ("-exitall");
            SingleInstance later (SingleInstance::getFoldersForUser (uid, runtimeRoot, temporaryRoot));
            const auto role = later.start (line, [] (const juce::String&) {});
            EXPECT_EQ (role, SingleInstance::Role::second) << line << " did not find the first and runs beside it";
            // Counts only the lines that were handed over, so a start with a wrong role does not
            // also make the wait below run out.
            if (role == SingleInstance::Role::second)
                sent.add (line);
        }
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == sent.size(); }));
        EXPECT_EQ (received, sent);
    }
}

/** Starts at the same moment on either side of a login: some see the user's runtime folder,
    the others (started a moment before the login manager made it) the temporary folder alone.
    They still agree on one first, which all the others reach. */
TEST (SingleInstanceFolder, StartsAtOnceWithAndWithoutTheRuntimeFolderAgreeOnOneFirst)
{
    testsupport::TempFolder temp;
    const auto uid = ::geteuid();
    const auto runtimeRoot = temp.getChildFile ("run/user"), temporaryRoot = temp.getChildFile ("tmp");
    const auto runtime = runtimeRoot.getChildFile (juce::String ((juce::int64) uid));
    ASSERT_TRUE (runtime.createDirectory());
    ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);
    const auto inSession = SingleInstance::getFoldersForUser (uid, runtimeRoot, temporaryRoot);
    // With one folder in the list, both groups below would get the same places and the test would
    // show nothing.
    ASSERT_EQ (inSession.size(), 2);
    const juce::Array<juce::File> beforeLogin { inSession.getLast() };

    constexpr int starts = 8;
    juce::StringArray received;
    std::vector<std::unique_ptr<SingleInstance>> instances;
    std::vector<SingleInstance::Role> roles (starts);
    // Even numbers know both folders and odd ones the temporary folder alone, four starts of each.
    // The groups share only the last folder, so that is where they have to settle who is first.
    for (int i = 0; i < starts; ++i)
        instances.push_back (std::make_unique<SingleInstance> (i % 2 == 0 ? inSession : beforeLogin));
    std::vector<std::thread> threads;
    for (int i = 0; i < starts; ++i)
        threads.emplace_back ([&, i] { roles[(size_t) i] = instances[(size_t) i]->start ("start " + juce::String (i), [&received] (const juce::String& t) { received.add (t); }); });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::first), 1);
    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::second), starts - 1);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&received] { return received.size() == starts - 1; }));
}

/** A socket's path must fit in 107 bytes, and the folders of a user whose temporary folder lies
    deep below others (a test runner's, a sandbox's) make it longer: the starts meet all the
    same, in the runtime folder and in the temporary folder alike, a stale socket there is
    replaced, and "-exitall" reaches the first. */
TEST (SingleInstanceFolder, StartsMeetWhateverTheLengthOfTheirFoldersPaths)
{
    const auto uid = ::geteuid();
    for (const size_t length : { 150, 250 })
    {
        SCOPED_TRACE ("socket paths of " + std::to_string (length) + " bytes");
        testsupport::TempFolder temp;
        // The part of the path below the root. For user id 1000 it is
        // "/tmp/lyrel-1000/instance.sock" with 29 bytes, which leaves 121 for the root in a path
        // of 150.
        const auto tail = ("/tmp/lyrel-" + juce::String ((juce::int64) uid) + "/instance.sock").getNumBytesAsUTF8();
        const auto root = testsupport::folderForPathLength (temp.getFolder(), length, tail);
        const auto runtimeRoot = root.getChildFile ("run/user"), temporaryRoot = root.getChildFile ("tmp");
        const auto runtime = runtimeRoot.getChildFile (juce::String ((juce::int64) uid));
        ASSERT_TRUE (runtime.createDirectory());
        ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);
        const auto inSession = SingleInstance::getFoldersForUser (uid, runtimeRoot, temporaryRoot);
        ASSERT_EQ (inSession.size(), 2);
        juce::Array<juce::File> sockets;
        for (const auto& f : inSession)
            sockets.add (f.getChildFile ("instance.sock"));
        // Checks the test's own premise: a path that fitted into sun_path would not try the long
        // ones at all.
        EXPECT_GT (sockets.getLast().getFullPathName().getNumBytesAsUTF8(), sizeof (sockaddr_un::sun_path))
            << "no socket address holds it";
        // The runtime folder's path is the longer one, so the check above holds for both: below
        // the root, user id 1000 gives "/run/user/1000/lyrel/instance.sock" with 34 bytes against
        // 29.
        EXPECT_GT (sockets.getFirst().getFullPathName().getNumBytesAsUTF8(), sockets.getLast().getFullPathName().getNumBytesAsUTF8());

        // A socket left behind there by a process that ended without cleaning up.
        ASSERT_TRUE (inSession.getLast().createDirectory());
        // The same permissions that a start gives a folder it makes itself.
        ASSERT_EQ (::chmod (inSession.getLast().getFullPathName().toRawUTF8(), 0700), 0);
        const int stale = testsupport::UnixSocket::open (sockets.getLast(), true);
        ASSERT_GE (stale, 0) << std::strerror (errno);
        ::close (stale);

        juce::StringArray received;
        {
            // Ends with the inner scope, so that the removal of its sockets can be checked
            // afterwards.
            SingleInstance first (inSession);
            ASSERT_EQ (first.start ("", [&received] (const juce::String& text) { received.add (text); }), SingleInstance::Role::first);
            for (const auto& socket : sockets)
            {
                struct stat st {};
                // lstat does not follow links, so the entry at the long path has to be a socket
                // itself.
                EXPECT_TRUE (::lstat (socket.getFullPathName().toRawUTF8(), &st) == 0 && S_ISSOCK (st.st_mode))
                    << "listening at " << socket.getFullPathName();
            }

            // A later start in the session, then one after the last logout, which has the
            // temporary folder alone.
            SingleInstance later (inSession);
            EXPECT_EQ (later.start ("-hide", [] (const juce::String&) {}), SingleInstance::Role::second);
            SingleInstance afterLogout (juce::Array<juce::File> { inSession.getLast() });
            EXPECT_EQ (afterLogout.start ("-exitall", [] (const juce::String&) {}), SingleInstance::Role::second);
            // Waiting for at least two lets a surplus line show in the comparison below rather
            // than as a wait that ran out.
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&received] { return received.size() >= 2; }));
            EXPECT_EQ (received, juce::StringArray ({ "-hide", "-exitall" }));
            EXPECT_EQ (marquen::readSecondStart (received[1]), marquen::SecondStart::quit);
        }
        for (const auto& socket : sockets)
            EXPECT_FALSE (socket.exists()) << "the first removes its sockets";
    }
}
