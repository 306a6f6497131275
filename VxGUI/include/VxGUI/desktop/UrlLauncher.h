#pragma once

#include <JuceHeader.h>

namespace gui
{
/** Opens web pages in the user's browser. Every link of the program goes through the service
    registered under serviceKey, or the default launcher when none is registered. */
class UrlLauncher
{
public:
    static constexpr const char* serviceKey = "gui::UrlLauncher";

    virtual ~UrlLauncher() = default;

    /** Starts opening the page and returns at once; false when the address was refused or
        nothing could be started. */
    virtual bool openUrl (const juce::String& address) = 0;

    /** Through the registered launcher, else the default one. */
    static bool open (const juce::String& address);
};

/** Runs "xdg-open" with the address as its only argument, without a shell and without
    waiting for it. Only https addresses are opened, and plain http to this computer; any other
    address is refused with a warning in the log. When xdg-open is missing, cannot be started
    or ends with a failure, the log gets a warning and the user a message box with the address
    (from the message loop: the box comes after openUrl() returned). */
class DefaultUrlLauncher : public UrlLauncher
{
public:
    bool openUrl (const juce::String& address) override;

    /** https with a host, or http to a loopback host; no blanks or control characters. */
    static bool isOpenable (const juce::String& address);
};
} // namespace gui
