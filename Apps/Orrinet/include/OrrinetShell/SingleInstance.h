#pragma once

#include <JuceHeader.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vx
{
/** Keeps Orrinet to one running process per user.

    JUCE's own rule cannot serve on Linux: its broadcast to the running instance does nothing
    there and its lock folder is shared by every user. Instead the first start listens on a
    UNIX socket "instance.sock" in folders that only this user may enter, found from the
    user's identity alone (getDefaultFolders()): the user's runtime folder, when the login
    manager made it, and always a folder of the uid's in the system's temporary folder. The
    runtime folder comes at the first login and goes, with the socket in it, at the last
    logout, while a program started before or after keeps running: so the first listens in
    every one of them, and a later start looks in every one before it listens itself. It
    connects, checks that the listening process is this user's, hands over its command line
    and ends. Whether a start connects or listens is decided under the lock file
    "instance.lock" of each folder (the temporary folder's first, which every start has), so
    two starts at the same moment agree on which one is first; a socket nobody listens on any
    more (left by a crash) is replaced.

    The first process accepts on a thread of its own, only peers of its own uid (SO_PEERCRED),
    gives each one a short time to deliver its message and posts the command line to the
    message thread.

    Message: a four-byte big-endian length, then that many bytes of UTF-8 text, at most
    maximumMessageBytes. */
class SingleInstance
{
public:
    enum class Role
    {
        notStarted,
        first,      // listening: later starts reach this process
        second,     // the command line went to the running process; this one should end
        unavailable // the folder or the socket could not be used: this process runs alone
    };

    /** Receives a later start's command line, on the message thread. */
    using MessageCallback = std::function<void (const juce::String&)>;

    /** The uid of the process at the other end of a connected socket; false when unknown. */
    using PeerCredentialsLookup = std::function<bool (int socket, uid_t& uid)>;

    static constexpr juce::uint32 maximumMessageBytes = 64 * 1024;
    /** How long a connected peer has to deliver its whole message. */
    static constexpr int readTimeoutMs = 2000;

    /** What a problem was about and why; both empty when there was none. */
    struct Problem
    {
        juce::File place;
        juce::String reason;
    };

    /** Where the login manager keeps each user's runtime folder, named by uid. */
    static constexpr const char* runtimeFoldersRoot = "/run/user";
    /** A folder standing for "/" in the two system folders of a program run from its build
        tree (tests: "<it>/run/user" and "<it>/tmp"); an installed program ignores it. */
    static constexpr const char* rootVariable = "VX_INSTANCE_ROOT";

    /** Where every start of this user meets, whatever its environment (XDG_RUNTIME_DIR, HOME
        and the like are not read): findMeetingFolders over "/run/user" and the system's
        temporary folder (P_tmpdir) for the effective uid. Not created here. */
    static juce::Array<juce::File> getDefaultFolders();
    /** The first of getDefaultFolders(): the one a start prefers. */
    static juce::File getDefaultFolder();

    /** "orrinet" in "<runtimeRoot>/<uid>" when that is a folder of this user's that only the
        user may enter and an "orrinet" there, if any, is a folder of this user's; then, always,
        "orrinet-<uid>" in systemTemporary. Not created here. */
    static juce::Array<juce::File> findMeetingFolders (const juce::File& runtimeRoot, const juce::File& systemTemporary, uid_t user);
    /** The first of findMeetingFolders(). */
    static juce::File findMeetingFolder (const juce::File& runtimeRoot, const juce::File& systemTemporary, uid_t user);

    /** Meets the other starts in the default folders. */
    SingleInstance();
    /** Meets them in this one folder alone. */
    explicit SingleInstance (juce::File folder);
    /** Meets them in these folders, the preferred first and the one every start has last. */
    explicit SingleInstance (juce::Array<juce::File> folders);

    /** Stops listening and removes the socket when it is still the one this process made. */
    ~SingleInstance();

    SingleInstance (const SingleInstance&) = delete;
    SingleInstance& operator= (const SingleInstance&) = delete;

    /** Replaces SO_PEERCRED on both ends (the test of a foreign peer); call before start(). */
    void setPeerCredentialsLookup (PeerCredentialsLookup lookup);

    /** Hands the command line to a running first instance (Role::second), or becomes the first
        instance, calling onMessage for every later start (Role::first). A command line longer
        than the limit is cut at a character boundary. Called once. */
    Role start (const juce::String& commandLine, MessageCallback onMessage);

    Role getRole() const noexcept { return role_; }

    /** Why the role is `unavailable`: the folder or socket and the reason. */
    const Problem& getProblem() const noexcept { return problem_; }

    /** The folder this start uses: where it listens as the first, else the first it could use,
        else the preferred one. */
    const juce::File& getFolder() const noexcept { return folder_; }
    /** Every folder this start meets others in. */
    const juce::Array<juce::File>& getFolders() const noexcept { return folders_; }
    juce::File getSocketFile() const { return folder_.getChildFile ("instance.sock"); }
    juce::File getLockFile() const { return folder_.getChildFile ("instance.lock"); }

    /** Makes the folder (mode 0700) when missing. False when it is not a real folder of this
        user or others could enter it and it cannot be closed to them; the reason then goes to
        `problem` when given. */
    static bool prepareFolder (const juce::File& folder, juce::String* problem = nullptr);

    /** The peer's uid through SO_PEERCRED. */
    static bool lookUpPeerCredentials (int socket, uid_t& uid);

    /** Writes one message on a connected socket; false when it could not be written whole or
        the text is longer than the limit. */
    static bool sendMessage (int socket, const juce::String& text);

private:
    /** A socket this process listens on, and what it made at its path. */
    struct Listener
    {
        int socket = -1;
        juce::File file;
        ino_t inode = 0;
        dev_t device = 0;
    };

    bool listen (const juce::File& folder);
    void acceptLoop();
    void serve (int connection);

    juce::Array<juce::File> folders_;
    juce::File folder_;
    PeerCredentialsLookup peerCredentials_ { &SingleInstance::lookUpPeerCredentials };
    Role role_ = Role::notStarted;
    Problem problem_;
    std::vector<Listener> listeners_;
    int wakePipe_[2] { -1, -1 };
    std::shared_ptr<MessageCallback> callback_;
    std::thread listener_;
};

/** The application's own cross-process lock: a per-user lock file "application.lock" in the
    single-instance folder, held (flock) while this object holds it. It catches another process
    of the program that runs past the instance socket, for example an older version that does
    not know it. Message thread only. */
class ApplicationLock
{
public:
    explicit ApplicationLock (juce::File folder = SingleInstance::getDefaultFolder());
    ~ApplicationLock();

    ApplicationLock (const ApplicationLock&) = delete;
    ApplicationLock& operator= (const ApplicationLock&) = delete;

    /** Takes the lock without waiting. True when this object holds it (also when it already
        did); false when another holder has it. A folder or file that cannot be used counts as
        free: the lock then holds nothing and the program runs. */
    bool tryEnter();

    /** Releases the lock when held. */
    void exit();

    /** Whether tryEnter() let this process go on and exit() has not been called since. */
    bool isHeld() const noexcept { return entered_; }
    juce::File getFile() const { return folder_.getChildFile ("application.lock"); }

    /** Why tryEnter() let the process go on holding nothing; empty when it did not. */
    const SingleInstance::Problem& getProblem() const noexcept { return problem_; }

private:
    juce::File folder_;
    SingleInstance::Problem problem_;
    int fd_ = -1;
    bool entered_ = false;
};
} // namespace vx
