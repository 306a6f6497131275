/*
 * Exercises how starts of the program find one another: the first listens on a Unix socket in a
 * folder of the user, a later one hands over its command line there and ends. The early tests use
 * one given folder and cover hand-over, stale sockets, foreign peers, bad messages and length
 * limits. The SingleInstanceFolder tests then cover which folders are chosen and that starts meet
 * although a session's folder comes or goes. Lines arrive through the message loop, so the tests
 * run it before they look at them. Environment variables and developer mode belong to the whole
 * process and are put back.
 */
#include <OrrinetShell/SingleInstance.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>
#include <testsupport/UnixSocket.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vx::SingleInstance;

// Collects the lines handed to a first instance. The callback captures this object by pointer, so
// it can be run only while the object lives; tests that wait for lines declare their Received
// before the first instance, which is therefore destroyed earlier.
struct Received
{
    juce::StringArray lines;
    SingleInstance::MessageCallback callback()
    {
        return [this] (const juce::String& line)
        {
            // Delivery on the message thread is part of what is tested. It is also why the list
            // needs no lock: the tests read it on the thread that runs the loop.
            JUCE_ASSERT_MESSAGE_THREAD
            lines.add (line);
        };
    }
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
    // Neither "run" nor "orrinet" exists yet at this point. The member must stay behind temp, from
    // which it is initialised.
    juce::File folder { temp.getChildFile ("run/orrinet") };
};

TEST_F (SingleInstanceTest, TheSecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    Received received;
    SingleInstance first (folder);
    ASSERT_EQ (SingleInstance::Role::first, first.start ("--first", received.callback()));

    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link would not pass for the folder or for the
    // socket it points to.
    ASSERT_EQ (0, ::lstat (folder.getFullPathName().toRawUTF8(), &st));
    EXPECT_EQ (0700u, st.st_mode & 0777) << "the folder is this user's alone";
    ASSERT_EQ (0, ::lstat (first.getSocketFile().getFullPathName().toRawUTF8(), &st));
    EXPECT_TRUE (S_ISSOCK (st.st_mode));

    // The quotes and the two-byte character have to arrive unchanged, so the line is compared as a
    // whole further down.
    const juce::String commandLine (juce::CharPointer_UTF8 ("--open \"pr\xc3\xa9set 1.kop\""));
    {
        Received unused;
        SingleInstance second (folder);
        EXPECT_EQ (SingleInstance::Role::second, second.start (commandLine, unused.callback()));
    }
    {
        Received unused;
        SingleInstance third (folder);
        // An empty command line is still a message: the first must be told of this start too,
        // which is why two lines are awaited below and the second one is empty.
        EXPECT_EQ (SingleInstance::Role::second, third.start ({}, unused.callback()));
    }

    // The lines are delivered while the message loop runs, so it is run here until both have come
    // or the wait runs out.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == 2; }));
    EXPECT_EQ (commandLine, received.lines[0]);
    EXPECT_EQ (juce::String(), received.lines[1]);
    EXPECT_TRUE (first.getSocketFile().exists()) << "a second start leaves the first one's socket alone";
}

TEST_F (SingleInstanceTest, AStaleSocketIsReplacedAndTheEndedFirstRemovesItsOwn)
{
    // The socket is bound inside this folder before any instance has started, so the folder has to
    // be made by hand.
    ASSERT_TRUE (SingleInstance::prepareFolder (folder));
    {
        // A socket left by a process that ended without cleaning up: bound, never listened on.
        const int fd = testsupport::UnixSocket::open (folder.getChildFile ("instance.sock"), true);
        // Closing a bound Unix socket does not remove its file. What remains is a name at which
        // nobody answers, and the start below has to replace it.
        ASSERT_GE (fd, 0) << std::strerror (errno);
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
    // The block above has ended the first instance, which takes its socket file with it.
    EXPECT_FALSE (folder.getChildFile ("instance.sock").exists());

    SingleInstance next (folder);
    // The folder itself stays usable, so a new start can become the first at the same place.
    EXPECT_EQ (SingleInstance::Role::first, next.start ({}, received.callback()));
}

TEST_F (SingleInstanceTest, APeerOfAnotherUserIsRefused)
{
    Received received;
    SingleInstance first (folder);
    // Replaces the question for the uid behind a connection. True means the lookup worked, and the
    // uid reported is one above the real one, so the first takes every peer for another user.
    first.setPeerCredentialsLookup ([] (int, uid_t& uid)
                                    {
                                        uid = ::geteuid() + 1;
                                        return true;
                                    });
    ASSERT_EQ (SingleInstance::Role::first, first.start ({}, received.callback()));

    SingleInstance foreign (folder);
    // The sender keeps the usual lookup and finds a server of its own user, so it hands over and
    // counts as second. The refusal takes place on the receiving side.
    EXPECT_EQ (SingleInstance::Role::second, foreign.start ("--from-another-user", Received().callback()));

    // Nothing is expected to come, so there is no condition to wait for; the loop runs for a fixed
    // time in which a wrongly accepted line would show up.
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
    // False means that no credentials could be had. The second start then has no proof that the
    // server is its own user's and must not send its line.
    second.setPeerCredentialsLookup ([] (int, uid_t&) { return false; });
    EXPECT_EQ (SingleInstance::Role::first, second.start ("--secret", Received().callback()))
        << "a server it cannot vouch for is replaced, not talked to";

    // The first instance is still alive here, so a line sent to it in spite of that would be
    // collected during this time.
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
    // A message starts with four bytes of length, highest byte first, and the text follows. These
    // bytes announce 0x00010001 = 65537, one more than the limit of 65536.
    const unsigned char tooLong[] { 0x00, 0x01, 0x00, 0x01 };               // 64 KiB + 1
    // Announces eight bytes and sends two; the close in the loop below then ends the message
    // early.
    const unsigned char shortBody[] { 0x00, 0x00, 0x00, 0x08, 'a', 'b' };    // ends early
    // The length is right this time, but 0xc3 opens a two-byte character and 0x28 cannot continue
    // one.
    const unsigned char notUtf8[] { 0x00, 0x00, 0x00, 0x02, 0xc3, 0x28 };
    const Case cases[] { { "too long", { tooLong, sizeof (tooLong) } },
                         { "short body", { shortBody, sizeof (shortBody) } },
                         { "not UTF-8", { notUtf8, sizeof (notUtf8) } } };
    for (const auto& c : cases)
    {
        const int fd = testsupport::UnixSocket::open (first.getSocketFile(), false);
        ASSERT_GE (fd, 0) << c.name;
        // MSG_NOSIGNAL turns a connection already closed by the other side into an error of
        // send(). Without it SIGPIPE would end the whole test program.
        ASSERT_EQ ((ssize_t) c.bytes.getSize(), ::send (fd, c.bytes.getData(), c.bytes.getSize(), MSG_NOSIGNAL)) << c.name;
        ::close (fd);
    }

    // Connected and silent until the first gives up on it.
    const int silent = testsupport::UnixSocket::open (first.getSocketFile(), false);
    ASSERT_GE (silent, 0);

    SingleInstance second (folder);
    // The silent connection is still open during this start, so the first has to give it up or
    // serve others beside it for the hand-over to succeed.
    EXPECT_EQ (SingleInstance::Role::second, second.start ("--after", Received().callback()));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! received.lines.isEmpty(); }));
    ::close (silent);
    // The loop runs on after the first line so that a line made from one of the bad messages would
    // also turn up before the exact comparison.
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
    // 40000 characters of two bytes make 80000 bytes, above the 65536 a message may carry.
    for (int i = 0; i < 40000; ++i)
        longLine += accented;
    SingleInstance second (folder);
    EXPECT_EQ (SingleInstance::Role::second, second.start (longLine, Received().callback()));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! received.lines.isEmpty(); }));
    // 65536 bytes hold 32768 characters of two bytes. The limit counts bytes, not characters, and
    // the text kept is a plain beginning of the line.
    EXPECT_EQ (32768, received.lines[0].length());
    EXPECT_TRUE (longLine.startsWith (received.lines[0]));
}

TEST_F (SingleInstanceTest, AFolderThatIsNotTheUsersOwnIsNotUsed)
{
    const auto target = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (target.createDirectory().wasOk());
    // Only the parent is made, because the link below has to take the folder's own name.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (0, ::symlink (target.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()));

    SingleInstance instance (folder);
    // The link leads to a folder of the same user, so it is the link itself that is refused.
    // Nothing may be created behind it either.
    EXPECT_EQ (SingleInstance::Role::unavailable, instance.start ({}, Received().callback()));
    EXPECT_FALSE (target.getChildFile ("instance.sock").exists());

    const auto open = temp.getChildFile ("open");
    ASSERT_TRUE (open.createDirectory().wasOk());
    // The mode is set with chmod because the one given at creation is reduced by the process's
    // umask.
    ASSERT_EQ (0, ::chmod (open.getFullPathName().toRawUTF8(), 0777));
    // A folder of the user's own with too wide a mode is narrowed to 0700 and used, unlike the
    // link above, which is turned down.
    EXPECT_TRUE (SingleInstance::prepareFolder (open));
    struct stat st {};
    ASSERT_EQ (0, ::lstat (open.getFullPathName().toRawUTF8(), &st));
    EXPECT_EQ (0700u, st.st_mode & 0777) << "a folder others could enter is closed to them";
}

/** Gives an environment variable a value, or takes it away (null), for the scope. */
class ScopedVariable
{
public:
    ScopedVariable (const char* name, const char* value) : name_ (name)
    {
        // The old value is copied, since the pointer from getenv() may no longer hold once the
        // variable is changed. had_ keeps an unset variable apart from an empty one.
        if (const char* old = std::getenv (name))
            old_ = std::string (old), had_ = true;
        set (value);
    }
    ~ScopedVariable() { set (had_ ? old_.c_str() : nullptr); }

    // The 1 lets setenv() overwrite a value already there. A null removes the variable, which is
    // not the same as making it empty.
    void set (const char* value) { value != nullptr ? ::setenv (name_, value, 1) : ::unsetenv (name_); }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

/** A desktop start, a terminal that kept another user's runtime folder (`su` without "-"), a
    stale one, a start with a cache folder left to root by `sudo -E`, one without HOME: each
    would have met the others elsewhere when the place followed the environment. Now only the
    user counts. The place is only computed here, never used: other tests of this user may be
    using it. */
TEST (SingleInstanceFolder, EveryStartOfAUserMeetsAtThePlaceOfItsUidWhateverItsEnvironment)
{
    testsupport::TempFolder temp;
    const auto own = temp.getChildFile ("run");
    ASSERT_TRUE (own.createDirectory().wasOk());
    ASSERT_EQ (0, ::chmod (own.getFullPathName().toRawUTF8(), 0700));
    const auto closed = temp.getChildFile ("closed");
    ASSERT_TRUE (closed.createDirectory().wasOk());
    // 0500 lets the user enter and list the folder but not create anything in it.
    ASSERT_EQ (0, ::chmod (closed.getFullPathName().toRawUTF8(), 0500));

    // The four variables start out unset, so nothing from the environment of the test run itself
    // has a say. Their destructors restore them at the end.
    ScopedVariable runtime ("XDG_RUNTIME_DIR", nullptr), cache ("XDG_CACHE_HOME", nullptr), home ("HOME", nullptr),
        root (SingleInstance::rootVariable, nullptr);
    const auto developer = common::RuntimeEnvironment::instance().isDeveloperMode();
    common::RuntimeEnvironment::instance().setDeveloperMode (false);

    // Worked out from the real system folders. The machine may or may not have a session folder
    // for this user, so either of the two places is accepted, and the cases below are compared
    // with the one found.
    const auto expected = SingleInstance::findMeetingFolder (juce::File ("/run/user"), juce::File (P_tmpdir), ::geteuid());
    EXPECT_TRUE (expected == juce::File ("/run/user/" + juce::String ((int) ::geteuid()) + "/orrinet")
                 || expected == juce::File (juce::String (P_tmpdir) + "/orrinet-" + juce::String ((int) ::geteuid())))
        << expected.getFullPathName();

    struct Case
    {
        const char* label;
        const char* runtimeFolder;
        const char* cacheFolder;
        const char* homeFolder;
    };
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    // The cases hold bare character pointers, so these strings need names and have to live as long
    // as the table.
    const std::string ownPath = path (own), closedPath = path (closed), gonePath = path (temp.getChildFile ("gone")),
                      homePath = path (temp.getFolder());
    const Case cases[] = {
        { "a desktop start: its own runtime folder", ownPath.c_str(), nullptr, homePath.c_str() },
        { "another user's runtime folder", "/", nullptr, homePath.c_str() },
        { "a stale runtime folder", gonePath.c_str(), nullptr, homePath.c_str() },
        { "a relative runtime folder", "run", nullptr, homePath.c_str() },
        { "no runtime folder, a cache folder closed to writing", nullptr, closedPath.c_str(), homePath.c_str() },
        { "no runtime folder, no HOME", nullptr, nullptr, nullptr },
        { "no runtime folder, another user's HOME", nullptr, nullptr, "/root" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A null in the table takes the variable away, so no case inherits a value from the one
        // before it.
        runtime.set (c.runtimeFolder);
        cache.set (c.cacheFolder);
        home.set (c.homeFolder);
        EXPECT_EQ (SingleInstance::getDefaultFolder().getFullPathName(), expected.getFullPathName());
        // The lock lives in the same folder as the socket. Only its path is asked for and it is
        // never entered, so a running program is not disturbed.
        EXPECT_EQ (vx::ApplicationLock().getFile().getFullPathName(), expected.getChildFile ("application.lock").getFullPathName());
    }

    // A program run from its build tree may be given system folders of its own (tests); an
    // installed one never.
    root.set (path (temp.getFolder()).c_str());
    // The root variable is set but developer mode is off, so the place must not move.
    EXPECT_EQ (SingleInstance::getDefaultFolder().getFullPathName(), expected.getFullPathName());
    common::RuntimeEnvironment::instance().setDeveloperMode (true);
    // With developer mode on, the root takes the place of "/": run/user and tmp are looked for
    // below it.
    EXPECT_EQ (SingleInstance::getDefaultFolder().getFullPathName(),
               SingleInstance::findMeetingFolder (temp.getChildFile ("run/user"), temp.getChildFile ("tmp"), ::geteuid()).getFullPathName());
    common::RuntimeEnvironment::instance().setDeveloperMode (developer);
    ::chmod (closed.getFullPathName().toRawUTF8(), 0700);
}

/** The login manager makes "/run/user/<uid>" at a user's first login and removes it, with
    everything in it, at the last logout: a running Orrinet may have met its starts without it
    and later ones with it, or the reverse. Each later start is made as the program makes it,
    from the user's identity and what the file system holds now (under stand-ins for "/"), and
    every one must reach the first, which keeps running throughout. */
TEST (SingleInstanceFolder, ALaterStartFindsTheRunningOneAfterTheRuntimeFolderCameOrWent)
{
    const auto uid = juce::String ((int) ::geteuid());
    struct Case
    {
        const char* label;
        // { false, true, false } starts the first without the folder, sends "--later 1" with it
        // and "--later 2" after its removal.
        std::vector<bool> runtimeFolder; // at the first start, then at each later one
    };
    const Case cases[] = {
        { "started before the login, met after it and after the logout", { false, true, false } },
        { "started in a session, met after the last logout and after the next login", { true, false, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        testsupport::TempFolder temp;
        const auto runtime = temp.getChildFile ("run/user/" + uid);
        // Only "run/user" is made here. Whether the uid's folder below it exists is up to
        // setRuntimeFolder.
        ASSERT_TRUE (runtime.getParentDirectory().createDirectory().wasOk());
        // Brings the uid's folder into the wanted state and leaves it alone if it is there
        // already, since making it anew would drop the sockets in it. An ASSERT in here leaves
        // only the lambda, not the test.
        const auto setRuntimeFolder = [&] (bool present)
        {
            std::error_code error;
            if (! present)
            {
                // With the socket in it, which juce::File's own removal passes by.
                std::filesystem::remove_all (runtime.getFullPathName().toStdString(), error);
                ASSERT_FALSE (error || runtime.exists()) << error.message();
            }
            else if (! runtime.isDirectory())
            {
                ASSERT_TRUE (runtime.createDirectory().wasOk());
                // The folder must be closed to others, as one with a wider mode would not be
                // chosen as a meeting place.
                ASSERT_EQ (0, ::chmod (runtime.getFullPathName().toRawUTF8(), 0700));
            }
        };

        // Set before the first instance is made, because the instances below are constructed
        // without a folder and work out their places themselves.
        ScopedVariable root (SingleInstance::rootVariable, temp.getFolder().getFullPathName().toRawUTF8());
        const auto developer = common::RuntimeEnvironment::instance().isDeveloperMode();
        common::RuntimeEnvironment::instance().setDeveloperMode (true);

        Received received;
        setRuntimeFolder (c.runtimeFolder.front());
        // Held by pointer so that it can be ended by hand further down, ahead of the variables it
        // was started under.
        auto first = std::make_unique<SingleInstance>();
        ASSERT_EQ (SingleInstance::Role::first, first->start ("--first", received.callback())) << first->getProblem().reason;

        juce::StringArray sent;
        // Counting starts at 1 because entry 0 described the world at the first start.
        for (size_t i = 1; i < c.runtimeFolder.size(); ++i)
        {
            setRuntimeFolder (c.runtimeFolder[i]);
            const auto line = "--later " + juce::String ((int) i);
            SingleInstance later;
            EXPECT_EQ (SingleInstance::Role::second, later.start (line, Received().callback()))
                << line << " did not find the first and runs beside it in " << later.getFolder().getFullPathName();
            // Only lines that were really handed over are expected. A start that missed the first
            // is already reported above and does not also make the wait below run out.
            if (later.getRole() == SingleInstance::Role::second)
                sent.add (line);
        }
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == sent.size(); }));
        EXPECT_EQ (received.lines, sent);

        // The first ends while developer mode is still on and the temporary folder still exists.
        first.reset();
        common::RuntimeEnvironment::instance().setDeveloperMode (developer);
    }
}

/** Starts at the same moment on either side of a login: some see the user's runtime folder,
    the others (started a moment before the login manager made it) the temporary folder alone.
    They still agree on one first, which all the others reach. */
TEST (SingleInstanceFolder, StartsAtOnceWithAndWithoutTheRuntimeFolderAgreeOnOneFirst)
{
    testsupport::TempFolder temp;
    const auto runtimeRoot = temp.getChildFile ("run/user"), temporary = temp.getChildFile ("tmp");
    const auto runtime = runtimeRoot.getChildFile (juce::String ((int) ::geteuid()));
    ASSERT_TRUE (runtime.createDirectory().wasOk());
    ASSERT_EQ (0, ::chmod (runtime.getFullPathName().toRawUTF8(), 0700));
    const auto inSession = SingleInstance::findMeetingFolders (runtimeRoot, temporary, ::geteuid());
    // With a runtime folder in place there are two meeting folders, the runtime one first and the
    // temporary one last. A start before the login knows the last one alone.
    ASSERT_EQ (2, inSession.size());
    const juce::Array<juce::File> beforeLogin { inSession.getLast() };

    constexpr int starts = 8;
    Received received;
    std::vector<std::unique_ptr<SingleInstance>> instances;
    // Sized in advance, so that each thread writes to an element of its own and the vector never
    // grows under them.
    std::vector<SingleInstance::Role> roles (starts);
    // Even numbers get both folders and odd ones the temporary folder alone, four starts of each
    // kind.
    for (int i = 0; i < starts; ++i)
        instances.push_back (std::make_unique<SingleInstance> (i % 2 == 0 ? inSession : beforeLogin));
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on counting while the threads run. The rest is
    // shared by reference and outlives them, as they are joined below.
    for (int i = 0; i < starts; ++i)
        threads.emplace_back ([&, i] { roles[(size_t) i] = instances[(size_t) i]->start ("start " + juce::String (i), received.callback()); });
    for (auto& t : threads)
        t.join();

    // The roles are read after the join. Of eight starts one is the first and seven are seconds,
    // so seven lines have to arrive.
    EXPECT_EQ (1, std::count (roles.begin(), roles.end(), SingleInstance::Role::first));
    EXPECT_EQ (starts - 1, std::count (roles.begin(), roles.end(), SingleInstance::Role::second));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == starts - 1; }));
}

/** A socket's path must fit in 107 bytes, and the folders of a user whose temporary folder lies
    deep below others (a test runner's, a sandbox's) make it longer: the starts meet all the
    same, in the runtime folder and in the temporary folder alike, a stale socket there is
    replaced, and the first removes its sockets at its end. */
TEST (SingleInstanceFolder, StartsMeetWhateverTheLengthOfTheirFoldersPaths)
{
    const auto uid = juce::String ((int) ::geteuid());
    // On Linux sun_path has 108 bytes including the closing zero, so both lengths are beyond it.
    for (const size_t length : { 150, 250 })
    {
        SCOPED_TRACE ("socket paths of " + std::to_string (length) + " bytes");
        testsupport::TempFolder temp;
        // The part that the program's names add to the root. With uid 1000 it is 13 + 4 + 14 = 31
        // bytes.
        const auto tail = ("/tmp/orrinet-" + uid + "/instance.sock").getNumBytesAsUTF8();
        const auto root = testsupport::folderForPathLength (temp.getFolder(), length, tail);
        const auto runtimeRoot = root.getChildFile ("run/user"), temporary = root.getChildFile ("tmp");
        const auto runtime = runtimeRoot.getChildFile (uid);
        ASSERT_TRUE (runtime.createDirectory().wasOk());
        ASSERT_EQ (0, ::chmod (runtime.getFullPathName().toRawUTF8(), 0700));
        const auto inSession = SingleInstance::findMeetingFolders (runtimeRoot, temporary, ::geteuid());
        ASSERT_EQ (2, inSession.size());
        juce::Array<juce::File> sockets;
        for (const auto& f : inSession)
            sockets.add (f.getChildFile ("instance.sock"));
        EXPECT_GT (sockets.getLast().getFullPathName().getNumBytesAsUTF8(), sizeof (sockaddr_un::sun_path))
            << "no socket address holds it";
        // The runtime path is the longer of the two: for uid 1000,
        // "/run/user/1000/orrinet/instance.sock" has 36 bytes behind the root against 31. If the
        // shorter one does not fit, neither does the other.
        EXPECT_GT (sockets.getFirst().getFullPathName().getNumBytesAsUTF8(), sockets.getLast().getFullPathName().getNumBytesAsUTF8());

        // A socket left behind there by a process that ended without cleaning up.
        ASSERT_TRUE (SingleInstance::prepareFolder (inSession.getLast()));
        const int stale = testsupport::UnixSocket::open (sockets.getLast(), true);
        ASSERT_GE (stale, 0) << std::strerror (errno);
        ::close (stale);

        Received received;
        {
            SingleInstance first (inSession);
            ASSERT_EQ (SingleInstance::Role::first, first.start ("--first", received.callback())) << first.getProblem().reason;
            // The first listens in both folders at once. That is how a start that can see just one
            // of them still reaches it.
            for (const auto& socket : sockets)
            {
                struct stat st {};
                EXPECT_TRUE (::lstat (socket.getFullPathName().toRawUTF8(), &st) == 0 && S_ISSOCK (st.st_mode))
                    << "listening at " << socket.getFullPathName();
            }

            // A later start in the session, then one after the last logout, which has the
            // temporary folder alone.
            SingleInstance later (inSession);
            EXPECT_EQ (SingleInstance::Role::second, later.start ("--in-session", Received().callback())) << later.getProblem().reason;
            // Given the last folder alone, as the runtime folder would be gone after a logout.
            SingleInstance afterLogout (juce::Array<juce::File> { inSession.getLast() });
            EXPECT_EQ (SingleInstance::Role::second, afterLogout.start ("--after-logout", Received().callback()))
                << afterLogout.getProblem().reason;
            // The wait ends at two or more lines; the exact comparison after it also fixes their
            // order and would show one too many.
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() >= 2; }));
            EXPECT_EQ (received.lines, juce::StringArray ({ "--in-session", "--after-logout" }));
        }
        for (const auto& socket : sockets)
            EXPECT_FALSE (socket.exists()) << "the first removes its sockets";
    }
}

/** The meeting place over stand-ins for "/run/user" and the system's temporary folder: the
    user's runtime folder when the login manager made it (the user's own, closed to others),
    else a folder named after the uid in the temporary folder. Two starts meet wherever it is;
    where it cannot be had, the start runs alone and says which folder and why. Another user's
    folder is made only by root: an ordinary user meets "/", root's. */
TEST (SingleInstanceFolder, TwoStartsMeetAtTheUsersRuntimeFolderElseAtAFolderOfTheUidAndAPlaceThatCannotBeHadSaysWhy)
{
    // Root decides which cases can be tried: it is not held back by a mode of 0500, and it alone
    // may give a folder to another user.
    const bool root = ::geteuid() == 0;
    const auto uid = juce::String ((int) ::geteuid());

    struct Case
    {
        const char* label;
        // Receives the parent folders, "run/user" and "tmp", both already made and empty. Anything
        // for the uid itself has to be created by the case.
        std::function<void (const juce::File& runtime, const juce::File& temporary)> prepare;
        bool inRuntime;        // else in the temporary folder
        const char* problem;   // empty: the starts meet
        // False leaves the case out on this run, because the user running the tests cannot bring
        // about the situation.
        bool applies = true;
    };
    // The mode is set after creation so that the umask cannot change it.
    const auto folder = [] (const juce::File& f, mode_t mode)
    {
        ASSERT_TRUE (f.createDirectory().wasOk());
        ASSERT_EQ (0, ::chmod (f.getFullPathName().toRawUTF8(), mode));
    };
    const auto link = [] (const juce::File& target, const juce::File& at)
    {
        ASSERT_TRUE (at.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ (0, ::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()));
    };
    // A runtime folder that will not do moves the meeting place to the temporary folder without a
    // problem being reported. For the uid's folder there is no further place to turn to, so a
    // link, a file or a foreign owner there makes the start unavailable. Too wide a mode on that
    // folder is merely corrected.
    const Case cases[] = {
        { "the runtime folder of a session", [&] (auto r, auto) { folder (r.getChildFile (uid), 0700); }, true, "" },
        { "the runtime folder with the meeting folder of an earlier start",
          [&] (auto r, auto) { folder (r.getChildFile (uid), 0700); folder (r.getChildFile (uid + "/orrinet"), 0700); }, true, "" },
        { "no runtime folder (no session)", [] (auto, auto) {}, false, "" },
        { "a runtime folder others may enter", [&] (auto r, auto) { folder (r.getChildFile (uid), 0755); }, false, "" },
        { "a link in place of the runtime folder",
          [&] (auto r, auto t) { folder (t.getChildFile ("elsewhere"), 0700); link (t.getChildFile ("elsewhere"), r.getChildFile (uid)); }, false, "" },
        { "a file named orrinet in the runtime folder",
          [&] (auto r, auto) { folder (r.getChildFile (uid), 0700); r.getChildFile (uid + "/orrinet").replaceWithText ("x"); }, false, "" },
        { "the uid's folder in the temporary folder, left open to others",
          [&] (auto, auto t) { folder (t.getChildFile ("orrinet-" + uid), 0755); }, false, "" },
        { "a link in place of the uid's folder",
          [&] (auto, auto t) { folder (t.getChildFile ("elsewhere"), 0700); link (t.getChildFile ("elsewhere"), t.getChildFile ("orrinet-" + uid)); },
          false, "it is a symbolic link" },
        { "a file in place of the uid's folder", [&] (auto, auto t) { t.getChildFile ("orrinet-" + uid).replaceWithText ("x"); }, false,
          "it is not a folder" },
        { "a temporary folder closed to writing", [&] (auto, auto t) { folder (t, 0500); }, false, "Permission denied", ! root },
        { "the uid's folder made by another user",
          [&] (auto, auto t)
          {
              folder (t.getChildFile ("orrinet-" + uid), 0700);
              // The folder keeps mode 0700, so its owner is the one thing wrong with it.
              ASSERT_EQ (0, ::chown (t.getChildFile ("orrinet-" + uid).getFullPathName().toRawUTF8(), 65534, 65534));
          },
          false, "it belongs to another user", root },
    };
    for (const auto& c : cases)
    {
        if (! c.applies)
            continue;
        SCOPED_TRACE (c.label);
        testsupport::TempFolder temp;
        const auto runtime = temp.getChildFile ("run/user");
        const auto temporary = temp.getChildFile ("tmp");
        ASSERT_TRUE (runtime.createDirectory().wasOk());
        ASSERT_TRUE (temporary.createDirectory().wasOk());
        c.prepare (runtime, temporary);

        const auto place = SingleInstance::findMeetingFolder (runtime, temporary, ::geteuid());
        // The place is named even where it cannot be used: choosing it and preparing it are
        // separate steps, and the trouble shows up in start() below.
        EXPECT_EQ (place.getFullPathName(),
                   (c.inRuntime ? runtime.getChildFile (uid + "/orrinet") : temporary.getChildFile ("orrinet-" + uid)).getFullPathName());

        Received received, unused;
        SingleInstance first (place);
        const auto role = first.start ("--first", received.callback());
        if (juce::String (c.problem).isEmpty())
        {
            ASSERT_EQ (role, SingleInstance::Role::first) << first.getProblem().reason;
            // The place is worked out again, now with the first one's folder and socket in it.
            // What the first start created must not lead the second elsewhere.
            SingleInstance second (SingleInstance::findMeetingFolder (runtime, temporary, ::geteuid()));
            EXPECT_EQ (SingleInstance::Role::second, second.start ("--second", unused.callback()));
            EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.lines.size() == 1; }, 5000));
            EXPECT_EQ (received.lines, juce::StringArray ("--second"));
            struct stat st {};
            ASSERT_EQ (0, ::lstat (place.getFullPathName().toRawUTF8(), &st));
            // This also covers the case that began with the uid's folder at 0755, which start()
            // has to narrow.
            EXPECT_EQ (st.st_mode & 0777, 0700u) << "open to the user alone";
            EXPECT_TRUE (first.getProblem().reason.isEmpty());
        }
        else
        {
            EXPECT_EQ (role, SingleInstance::Role::unavailable);
            EXPECT_EQ (first.getProblem().place, place);
            EXPECT_TRUE (first.getProblem().reason.contains (c.problem)) << first.getProblem().reason;
            vx::ApplicationLock lock (place);
            // A folder that cannot be had must not keep the program from starting, so entering
            // succeeds here although there is no place for a lock file. The lock reports the same
            // place and reason as the instance.
            EXPECT_TRUE (lock.tryEnter()) << "the program runs, alone";
            EXPECT_EQ (lock.getProblem().place, place);
            EXPECT_TRUE (lock.getProblem().reason.contains (c.problem)) << lock.getProblem().reason;
        }
        ::chmod (temporary.getFullPathName().toRawUTF8(), 0700);
    }
}

TEST (ApplicationLock, OneHolderAtATimeAndReleasedWithItsHolder)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("orrinet");

    // Held by pointer so that the test can end the holder while the other lock is still alive. The
    // folder does not exist yet, and entering has to cope with that.
    auto holder = std::make_unique<vx::ApplicationLock> (folder);
    ASSERT_TRUE (holder->tryEnter());
    EXPECT_TRUE (holder->tryEnter()) << "entering again keeps it";
    EXPECT_EQ (folder.getChildFile ("application.lock"), holder->getFile());

    vx::ApplicationLock other (folder);
    // Both objects live in one process, so the lock has to keep two holders apart there as well. A
    // failed attempt leaves the object not held.
    EXPECT_FALSE (other.tryEnter());
    EXPECT_FALSE (other.isHeld());

    // The holder never calls exit(); its destruction alone has to free the lock for the other one.
    holder.reset();
    EXPECT_TRUE (other.tryEnter());
    EXPECT_TRUE (other.isHeld());
    other.exit();
    EXPECT_FALSE (other.isHeld());
    // After an explicit exit() the lock can be entered again, although the object that gave it up
    // still exists.
    EXPECT_TRUE (vx::ApplicationLock (folder).tryEnter());
}
} // namespace
