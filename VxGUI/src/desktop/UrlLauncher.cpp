#include <VxGUI/desktop/UrlLauncher.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>
#include <mutex>
#include <vector>

namespace gui
{
namespace
{
/** The host of an address: between "://" and the first "/", "?" or "#", without user
    information and port; lower case. */
juce::String hostOf (const juce::String& address)
{
    const auto start = address.indexOf ("://");
    if (start < 0)
        return {};
    auto authority = address.substring (start + 3);
    for (const auto* end : { "/", "?", "#" })
        authority = authority.upToFirstOccurrenceOf (end, false, false);
    authority = authority.fromLastOccurrenceOf ("@", false, false);
    if (authority.startsWithChar ('['))
        return authority.upToFirstOccurrenceOf ("]", true, false).toLowerCase();
    return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

bool isLoopbackHost (const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    juce::StringArray parts;
    parts.addTokens (host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}

/** The program that opens pages, as the system would find it on this process's PATH now;
    none when it is not there. */
juce::File findOpener()
{
    const char* path = std::getenv ("PATH");
    juce::StringArray folders;
    folders.addTokens (path != nullptr ? juce::String (path) : juce::String(), ":", {});
    for (const auto& folder : folders)
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

/** Tells the user, without waiting, that the page did not open, with its address so that it
    can be opened by hand. */
void tellPageNotOpened (const juce::String& address)
{
    const auto show = [address]
    {
        const common::UserMessageAccessor messages ("Dialogs/WebPage");
        DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, messages ("Title"), messages ("NotOpened", address), {},
                                           nullptr, {});
    };
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating(); manager != nullptr && manager->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

/** A page's address as the log may hold it: a page's parameters can say who the user is. */
juce::String loggedAddress (const juce::String& address)
{
    return common::LogRedaction::redact (common::LogRedaction::withoutQueries (address));
}

void pageNotOpened (const juce::String& address, const juce::String& reason)
{
    common::Logger::instance().log (common::Logger::Warning, "openUrl: " + reason + ": " + loggedAddress (address));
    tellPageNotOpened (address);
}

/** Started openers are kept until they have ended, so that each one is reaped and one that
    ends in failure is reported. xdg-open hands the page over and ends: its exit status says
    whether the page was opened. They are looked at from the message thread, more and more
    seldom while one keeps running. */
class Openers
{
public:
    bool start (const juce::File& opener, const juce::String& address)
    {
        auto process = std::make_unique<juce::ChildProcess>();
        if (! process->start (juce::StringArray { opener.getFullPathName(), address }, 0))
            return false;

        const std::lock_guard<std::mutex> guard (lock_);
        running_.push_back ({ std::move (process), address });
        if (! watching_)
        {
            watching_ = true;
            juce::MessageManager::callAsync ([this] { watch (firstLookMs); });
        }
        return true;
    }

private:
    static constexpr int firstLookMs = 50;
    static constexpr int lastLookMs = 1000;

    struct Running
    {
        std::unique_ptr<juce::ChildProcess> process;
        juce::String address;
    };

    void watch (int delayMs)
    {
        juce::Timer::callAfterDelay (delayMs, [this, delayMs]
        {
            std::vector<std::pair<juce::String, juce::uint32>> failed;
            bool more = false;
            {
                const std::lock_guard<std::mutex> guard (lock_);
                for (auto it = running_.begin(); it != running_.end();)
                {
                    if (it->process->isRunning())
                    {
                        ++it;
                        continue;
                    }
                    if (const auto status = it->process->getExitCode(); status != 0)
                        failed.emplace_back (it->address, status);
                    it = running_.erase (it);
                }
                more = ! running_.empty();
                watching_ = more;
            }
            for (const auto& [address, status] : failed)
                pageNotOpened (address, "xdg-open failed (exit status " + juce::String (status) + ")");
            if (more)
                watch (juce::jmin (lastLookMs, delayMs * 2));
        });
    }

    std::mutex lock_;
    std::vector<Running> running_;
    bool watching_ = false;
};
} // namespace

bool UrlLauncher::open (const juce::String& address)
{
    if (auto* launcher = common::ServiceLocator::instance().getServiceInstance<UrlLauncher> (serviceKey))
        return launcher->openUrl (address);
    static DefaultUrlLauncher fallback;
    return fallback.openUrl (address);
}

bool DefaultUrlLauncher::isOpenable (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = hostOf (address);
    if (host.isEmpty() || ! address.contains ("://"))
        return false;
    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost (host);
}

bool DefaultUrlLauncher::openUrl (const juce::String& address)
{
    if (! isOpenable (address))
    {
        common::Logger::instance().log (common::Logger::Warning,
                                        "openUrl@41: Refused to open an address that is not https: " + loggedAddress (address));
        return false;
    }

    const auto opener = findOpener();
    if (opener == juce::File())
    {
        pageNotOpened (address, "xdg-open was not found");
        return false;
    }

    static Openers openers;
    if (! openers.start (opener, address))
    {
        pageNotOpened (address, "Failed to start xdg-open");
        return false;
    }
    return true;
}
} // namespace gui
