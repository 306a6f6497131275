#pragma once

#include <JuceHeader.h>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace marquen
{
/** One running Lyrel per user. The first start listens on a UNIX socket in a folder of the
    user's own; a later start hands its command line to it and ends.

    JUCE's own single-instance handling cannot serve here: its broadcast does nothing on Linux
    and its lock folder is shared by all users. Connecting or listening is decided under a lock
    file beside the socket, so two starts at the same moment agree on which is the first; a
    socket that nobody listens on any more is replaced.

    Message: a four-byte big-endian length, then that many bytes of UTF-8 text. */
class SingleInstance
{
public:
    enum class Role
    {
        first,       // listening: later starts reach this process
        second,      // the command line went to the running process; this one should end
        unavailable  // neither: the folder or socket could not be used; run alone
    };

    /** Receives the command line of a later start, on the message thread. */
    using MessageCallback = std::function<void (const juce::String&)>;
    /** The user id of the process at the other end of a connected socket; false when unknown. */
    using PeerUidLookup = std::function<bool (int socket, uid_t& uid)>;

    static constexpr uint32_t maximumMessageBytes = 64 * 1024;
    /** How long a connected peer has to deliver its message. */
    static constexpr int readTimeoutMs = 2000;

    /** The one folder where the starts of this user meet, whatever their environment:
        getFolderForUser() for the user, under "/run/user" and "/tmp"; LYREL_INSTANCE_FOLDER, an
        absolute path, replaces it (for the tests, whose programs must not meet the user's). */
    static juce::File getDefaultFolder();
    static constexpr const char* folderOverrideVariable = "LYREL_INSTANCE_FOLDER";

    /** "lyrel" in the user's runtime folder, <runtimeRoot>/<uid>, when that is a real folder of
        the user's closed to everyone else; else "lyrel-<uid>" in `temporaryRoot`. */
    static juce::File getFolderForUser (uid_t uid, const juce::File& runtimeRoot, const juce::File& temporaryRoot);

    explicit SingleInstance (juce::File folder = getDefaultFolder());
    /** Stops listening and removes the socket this process made. */
    ~SingleInstance();

    /** Replaces the credentials lookup (SO_PEERCRED) used on both ends; call before start(). */
    void setPeerUidLookup (PeerUidLookup lookup);

    /** Connects to a running first instance and sends `commandLine` (Role::second), or becomes
        the first instance, calling `onMessage` for every later start (Role::first). */
    Role start (const juce::String& commandLine, MessageCallback onMessage);

    juce::File getSocketFile() const { return folder.getChildFile ("instance.sock"); }
    juce::File getLockFile() const { return folder.getChildFile ("instance.lock"); }

    /** Sends one message on a connected socket; false when it could not be sent whole. */
    static bool sendMessage (int socket, const juce::String& text);

    /** The uid of the peer through SO_PEERCRED. */
    static bool lookUpPeerUid (int socket, uid_t& uid);

private:
    bool prepareFolder() const;
    bool listen();
    void acceptLoop();
    void serve (int connection);

    juce::File folder;
    PeerUidLookup peerUid { &SingleInstance::lookUpPeerUid };
    int listenSocket = -1;
    int wakePipe[2] { -1, -1 };
    ino_t socketInode = 0;
    dev_t socketDevice = 0;
    std::thread listener;
    std::shared_ptr<MessageCallback> callback;
};
} // namespace marquen
