/*
 * Gathers problems with the user's files and tells the first one for each file to a callback, the
 * teller, or keeps it waiting until a teller is set. It also works out, as text for such reports,
 * why a path cannot be read or written. The set of files already told, the waiting list and the
 * teller share one mutex, while the logger and the teller are called outside it.
 */
#include <VxCommon/UserFileProblems.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common
{
namespace
{
juce::String logPrefix (UserFileProblems::Access access)
{
    switch (access)
    {
        case UserFileProblems::Access::read: return "Cannot read ";
        case UserFileProblems::Access::write: return "Cannot write ";
        case UserFileProblems::Access::damaged: return "Cannot use ";
        case UserFileProblems::Access::secret: return "Cannot read from the keyring what it keeps for ";
    }
    return "Cannot use ";
}
} // namespace

UserFileProblems& UserFileProblems::instance()
{
    // Never destroyed: the logger, which lives as long, reports through it.
    static UserFileProblems* const problems = new UserFileProblems();
    return *problems;
}

// True only for the first report of a file, whatever the kind of access: a file that first cannot
// be read and then cannot be written is logged twice but told once.
bool UserFileProblems::report (Access access, const juce::File& file, const juce::String& reason)
{
    // Every problem reaches the log, outside the lock: a log file that cannot be written
    // reports through here as well.
    Logger::instance().log (Logger::Warning, logPrefix (access) + file.getFullPathName() + ": " + reason);

    Teller teller;
    const Problem problem { access, file, reason };
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (told_.contains (file))
            return false;
        told_.add (file);
        if (teller_ == nullptr)
            waiting_.push_back (problem);
        else
            teller = teller_;
    }
    // The lock is released by now, so a teller may call back into this object; std::mutex cannot
    // be locked twice by one thread.
    if (teller != nullptr)
        teller ({ problem });
    return true;
}

void UserFileProblems::setTeller (Teller teller)
{
    std::vector<Problem> waiting;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        teller_ = teller;
        // Setting the teller and taking the list under one lock means a concurrent report is
        // either in this list or goes to the new teller. A null teller leaves the list waiting.
        if (teller_ != nullptr)
            waiting.swap (waiting_);
    }
    if (teller != nullptr && ! waiting.empty())
        teller (waiting);
}

std::vector<UserFileProblems::Problem> UserFileProblems::takeWaiting()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return std::exchange (waiting_, {});
}

bool UserFileProblems::wasReported (const juce::File& file) const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return told_.contains (file);
}

void UserFileProblems::reset()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    told_.clear();
    waiting_.clear();
    teller_ = nullptr;
}

// Uses lstat, so a symbolic link is judged by its own owner and not its target's. The text is
// empty if the lookup fails or the file belongs to the effective user.
juce::String UserFileProblems::describeOwner (const juce::File& file)
{
    struct stat st {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &st) != 0 || st.st_uid == ::geteuid())
        return {};
    const auto* owner = ::getpwuid (st.st_uid);
    return " (it belongs to " + (owner != nullptr ? juce::String (owner->pw_name) : "uid " + juce::String ((juce::int64) st.st_uid)) + ")";
}

// An empty result means that the file opened, or that stat found nothing to examine.
juce::String UserFileProblems::whyUnreadable (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat st {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0)
        return {};
    // Not opened at all: even an open that does not wait would count as a pipe's reader.
    if (const auto why = whyNotPlainFile (file); why.isNotEmpty())
        return why;
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        return juce::String (std::strerror (error)) + describeOwner (file);
    }
    ::close (fd);
    return {};
}

juce::String UserFileProblems::whyUnwritable (const juce::File& file)
{
    if (file == juce::File())
        return {};
    if (file.isDirectory())
        return "it is a folder";
    // A folder still to be made is made in the nearest one that exists.
    auto folder = file.getParentDirectory();
    // For a/b/c.txt where only a exists, this stops at a. The second condition ends the walk at
    // the root, which is its own parent.
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0)
        return {};
    const int error = errno;
    // Rewords the owner note to fit the folder, giving for example "Permission denied in the
    // folder /x (which belongs to root)".
    return juce::String (std::strerror (error)) + " in the folder " + folder.getFullPathName() + describeOwner (folder).replace (" (it ", " (which ");
}
} // namespace common
