#include <VxGUI/desktop/UrlLauncher.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <memory>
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

/** Started openers are kept until they have ended, so that each one is reaped. */
class Openers
{
public:
    bool start (const juce::String& address)
    {
        const std::lock_guard<std::mutex> guard (lock_);
        running_.erase (std::remove_if (running_.begin(), running_.end(),
                                        [] (const auto& process) { return ! process->isRunning(); }),
                        running_.end());
        auto process = std::make_unique<juce::ChildProcess>();
        if (! process->start (juce::StringArray { "xdg-open", address }, 0))
            return false;
        running_.push_back (std::move (process));
        return true;
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<juce::ChildProcess>> running_;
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
                                        "openUrl@41: Refused to open an address that is not https: "
                                            + common::LogRedaction::redact (address));
        return false;
    }

    static Openers openers;
    if (! openers.start (address))
    {
        common::Logger::instance().log (common::Logger::Warning,
                                        "openUrl@49: Failed to start xdg-open for " + common::LogRedaction::redact (address));
        return false;
    }
    return true;
}
} // namespace gui
