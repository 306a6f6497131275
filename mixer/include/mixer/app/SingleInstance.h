#pragma once

#include <JuceHeader.h>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace marquen
{
/** One running Lyrel per user. The first start listens on a UNIX socket in folders of the
    user's own; a later start hands its command line to it and ends.

    The folders are the user's runtime folder, when the login manager made it, and always one
    of the uid's in the system's temporary folder. The runtime folder comes at the first login
    and goes, with the socket in it, at the last logout, while a Lyrel started before or after
    keeps running: so the first listens in every one of them, and a later start looks in every
    one before it listens itself.

    JUCE's own single-instance handling cannot serve here: its broadcast does nothing on Linux
    and its lock folder is shared by all users. Connecting or listening is decided under a lock
    file beside each socket (the temporary folder's first, which every start has), so two starts
    at the same moment agree on which is the first; a socket that nobody listens on any more is
    replaced.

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

    /** The folders where the starts of this user meet, whatever their environment:
        getFoldersForUser() for the user, under "/run/user" and "/tmp". A program run from its
        build tree (isInBuildTree) takes LYREL_INSTANCE_ROOT, an absolute path, as the folder
        standing for "/" in those two (for the tests, whose programs must not meet the user's);
        an installed one never does. */
    static juce::Array<juce::File> getDefaultFolders (const juce::File& program = juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    static constexpr const char* rootVariable = "LYREL_INSTANCE_ROOT";

    /** "lyrel" in the user's runtime folder, <runtimeRoot>/<uid>, when that is a real folder of
        the user's closed to everyone else; then, always, "lyrel-<uid>" in `temporaryRoot`. */
    static juce::Array<juce::File> getFoldersForUser (uid_t uid, const juce::File& runtimeRoot, const juce::File& temporaryRoot);
    /** The first of getFoldersForUser(): the one a start prefers. */
    static juce::File getFolderForUser (uid_t uid, const juce::File& runtimeRoot, const juce::File& temporaryRoot);

    /** Whether the program lies in a build folder: one of the folders above it holds the file
        "Lyrel.buildtree" (written by the build) that names that very folder. */
    static bool isInBuildTree (const juce::File& program);
    static constexpr const char* buildTreeMarkerName = "Lyrel.buildtree";

    /** Meets the other starts in the default folders. */
    SingleInstance();
    /** Meets them in this one folder alone. */
    explicit SingleInstance (juce::File folder);
    /** Meets them in these folders, the preferred first and the one every start has last. */
    explicit SingleInstance (juce::Array<juce::File> folders);
    /** Stops listening and removes the sockets this process made. */
    ~SingleInstance();

    /** Replaces the credentials lookup (SO_PEERCRED) used on both ends; call before start(). */
    void setPeerUidLookup (PeerUidLookup lookup);

    /** Connects to a running first instance and sends `commandLine` (Role::second), or becomes
        the first instance, calling `onMessage` for every later start (Role::first). */
    Role start (const juce::String& commandLine, MessageCallback onMessage);

    /** In the folder this start uses: where it listens as the first, else the first it could
        use, else the preferred one. */
    juce::File getSocketFile() const { return folder.getChildFile ("instance.sock"); }
    juce::File getLockFile() const { return folder.getChildFile ("instance.lock"); }

    /** Sends one message on a connected socket; false when it could not be sent whole. */
    static bool sendMessage (int socket, const juce::String& text);

    /** The uid of the peer through SO_PEERCRED. */
    static bool lookUpPeerUid (int socket, uid_t& uid);

private:
    /** A socket this process listens on, and what it made at its path. */
    struct Listener
    {
        int socket = -1;
        juce::File file;
        ino_t inode = 0;
        dev_t device = 0;
    };

    static bool prepareFolder (const juce::File& folder);
    bool listen (const juce::File& folder);
    void acceptLoop();
    void serve (int connection);

    juce::Array<juce::File> folders;
    juce::File folder;
    PeerUidLookup peerUid { &SingleInstance::lookUpPeerUid };
    std::vector<Listener> listeners;
    int wakePipe[2] { -1, -1 };
    std::thread listener;
    std::shared_ptr<MessageCallback> callback;
};
} // namespace marquen
