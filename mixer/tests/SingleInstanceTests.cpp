#include "ScopedEnvironment.h"

#include <mixer/app/CommandLine.h>
#include <mixer/app/SingleInstance.h>
#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using marquen::SingleInstance;
using mixertest::ScopedEnvironment;

namespace
{
class SingleInstanceTest : public ::testing::Test
{
protected:
    juce::File folder() const { return temp.getChildFile ("run/lyrel"); }

    /** A first instance collecting what later starts send. */
    std::unique_ptr<SingleInstance> startFirst()
    {
        auto first = std::make_unique<SingleInstance> (folder());
        EXPECT_EQ (first->start ("", [this] (const juce::String& text) { received.add (text); }),
                   SingleInstance::Role::first);
        return first;
    }

    SingleInstance::Role startSecond (const juce::String& commandLine)
    {
        SingleInstance second (folder());
        return second.start (commandLine, [] (const juce::String&) { ADD_FAILURE() << "a second start listens"; });
    }

    /** A raw connection to the first instance's socket. */
    int connectRaw() const
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = folder().getChildFile ("instance.sock").getFullPathName();
        std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
        EXPECT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        return fd;
    }

    /** Whether the peer closed the connection without sending anything back (a close that
        leaves our bytes unread resets the connection). */
    static bool closedByPeer (int fd)
    {
        timeval wait { 5, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof (wait));
        char byte = 0;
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
    EXPECT_EQ (st.st_mode & 0777, 0700u) << "a folder of the user's own";
    ASSERT_EQ (::stat (first->getSocketFile().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISSOCK (st.st_mode));

    const juce::StringArray lines { "-exitall", "-exitall -hide", "", "--preset \"/tmp/my preset.xml\" \xc3\xa9" };
    for (const auto& line : lines)
        EXPECT_EQ (startSecond (juce::String::fromUTF8 (line.toRawUTF8())), SingleInstance::Role::second);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 4; }));
    EXPECT_EQ (received, lines);

    EXPECT_EQ (marquen::readSecondStart (received[0]), marquen::SecondStart::quit);
    EXPECT_EQ (marquen::readSecondStart (received[1]), marquen::SecondStart::openWindow);
    EXPECT_EQ (marquen::readSecondStart (received[2]), marquen::SecondStart::openWindow);
}

TEST_F (SingleInstanceTest, AStaleSocketIsReplacedAndTheFirstRemovesItsOwn)
{
    {
        auto first = startFirst();
    }
    EXPECT_FALSE (folder().getChildFile ("instance.sock").exists()) << "removed at the end";

    // A socket left behind by a process that ended without cleaning up.
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, folder().getChildFile ("instance.sock").getFullPathName().toRawUTF8(),
                      sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    auto first = startFirst();
    EXPECT_EQ (startSecond ("-hide"), SingleInstance::Role::second);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "-hide");
}

TEST_F (SingleInstanceTest, TwoStartsAtOnceAgreeOnOneFirst)
{
    constexpr int starts = 6;
    std::vector<std::unique_ptr<SingleInstance>> instances;
    std::vector<SingleInstance::Role> roles (starts);
    std::vector<std::thread> threads;
    for (int i = 0; i < starts; ++i)
        instances.push_back (std::make_unique<SingleInstance> (folder()));
    for (int i = 0; i < starts; ++i)
        threads.emplace_back ([&, i] { roles[(size_t) i] = instances[(size_t) i]->start ("start " + juce::String (i), [this] (const juce::String& t) { received.add (t); }); });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::first), 1);
    EXPECT_EQ (std::count (roles.begin(), roles.end(), SingleInstance::Role::second), starts - 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == starts - 1; }));
}

TEST_F (SingleInstanceTest, AnotherUsersConnectionIsClosedUnread)
{
    SingleInstance first (folder());
    first.setPeerUidLookup ([] (int, uid_t& uid) { uid = ::geteuid() + 1; return true; });
    ASSERT_EQ (first.start ("", [this] (const juce::String& text) { received.add (text); }), SingleInstance::Role::first);

    const int fd = connectRaw();
    SingleInstance::sendMessage (fd, "-exitall"); // may already meet the closed end
    EXPECT_TRUE (closedByPeer (fd));
    ::close (fd);
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (received.isEmpty());
}

TEST_F (SingleInstanceTest, ASecondStartDoesNotTalkToAnotherUsersProcess)
{
    auto first = startFirst();
    SingleInstance second (folder());
    second.setPeerUidLookup ([] (int, uid_t& uid) { uid = ::geteuid() + 1; return true; });
    // It takes the socket over instead: nothing of its command line reaches the impostor.
    EXPECT_EQ (second.start ("-exitall", [] (const juce::String&) {}), SingleInstance::Role::first);
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (received.isEmpty());
}

TEST_F (SingleInstanceTest, OversizedCutOrBrokenMessagesAreRefusedAndTheNextOneServed)
{
    auto first = startFirst();
    const auto sendRaw = [this] (uint32_t announced, const std::string& body)
    {
        const int fd = connectRaw();
        const unsigned char header[4] { (unsigned char) (announced >> 24), (unsigned char) (announced >> 16),
                                        (unsigned char) (announced >> 8), (unsigned char) announced };
        ::send (fd, header, 4, MSG_NOSIGNAL);
        ::send (fd, body.data(), body.size(), MSG_NOSIGNAL);
        EXPECT_TRUE (closedByPeer (fd));
        ::close (fd);
    };
    sendRaw (SingleInstance::maximumMessageBytes + 1, std::string (SingleInstance::maximumMessageBytes + 1, 'a'));
    sendRaw (10, "short");            // ends before its length
    sendRaw (2, std::string ("\xff\xfe"));  // no UTF-8
    EXPECT_FALSE (SingleInstance::sendMessage (connectRaw(), juce::String::repeatedString ("a", 64 * 1024 + 1)));

    EXPECT_EQ (startSecond (juce::String::repeatedString ("b", 64 * 1024)), SingleInstance::Role::second);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return received.size() == 1; }));
    EXPECT_EQ (received[0].length(), 64 * 1024) << "64 KiB itself is taken";
}

TEST_F (SingleInstanceTest, UnusableFolderLeavesTheProgramRunningAlone)
{
    temp.writeFile ("run/lyrel", "a file where the folder should be");
    SingleInstance instance (folder());
    EXPECT_EQ (instance.start ("", [] (const juce::String&) {}), SingleInstance::Role::unavailable);
}

TEST (SingleInstanceFolder, RuntimeFolderFirstThenTheCache)
{
    testsupport::TempFolder temp;
    ScopedEnvironment environment ("XDG_RUNTIME_DIR", temp.getFolder().getFullPathName().toRawUTF8());
    environment.set ("XDG_CACHE_HOME", temp.getChildFile ("cache").getFullPathName().toRawUTF8());
    EXPECT_EQ (SingleInstance::getDefaultFolder(), temp.getChildFile ("lyrel"));
    environment.set ("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ (SingleInstance::getDefaultFolder(), temp.getChildFile ("cache/lyrel"));
}

TEST (SingleInstanceFolder, ARuntimeFolderTheUserCannotUseGivesWayToTheCacheWhereStartsStillMeet)
{
    testsupport::TempFolder temp;
    const auto runtime = temp.getChildFile ("run");
    ASSERT_TRUE (runtime.createDirectory());
    ScopedEnvironment environment ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8());
    environment.set ("XDG_CACHE_HOME", temp.getChildFile ("cache").getFullPathName().toRawUTF8());
    // Not the user's to write in: read-only, and (as modes do not stop root) another user's.
    const auto path = runtime.getFullPathName().toStdString();
    ASSERT_EQ (::chmod (path.c_str(), 0500), 0);
    const bool root = ::geteuid() == 0;
    if (root)
    {
        ASSERT_EQ (::chown (path.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ (SingleInstance::getDefaultFolder(), temp.getChildFile ("cache/lyrel"));
    juce::StringArray received;
    SingleInstance first;
    EXPECT_EQ (first.start ("", [&] (const juce::String& text) { received.add (text); }), SingleInstance::Role::first);
    {
        SingleInstance second;
        EXPECT_EQ (second.start ("-exitall", [] (const juce::String&) { ADD_FAILURE() << "a second start listens"; }),
                   SingleInstance::Role::second);
    }
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received, juce::StringArray { "-exitall" }) << "the later start reached the first";

    if (root)
        ::chown (path.c_str(), 0, 0);
    ::chmod (path.c_str(), 0700);
}
