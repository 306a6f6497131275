#include <mixer/app/WebPages.h>

#include <mixer/MarquenUpdate.h>

#include <iostream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace marquen
{
bool isWebAddressAllowed (const juce::URL& address)
{
    // The firmware feed's rule for a feed address, without its local files.
    return address.getScheme().equalsIgnoreCase ("https")
           || (address.getScheme().equalsIgnoreCase ("http") && MarquenUpdate::isAddressAllowed (address, address, false));
}

namespace
{
void tell (const WhenNotOpened& whenNotOpened)
{
    if (whenNotOpened != nullptr)
        juce::MessageManager::callAsync (whenNotOpened);
}

/** Starts xdg-open with one argument, never through a shell, and does not wait for it. When
    it cannot be started, or ends with a failure (no browser, no viewer, nothing that opens
    such an address), `whenNotOpened` is posted to the message thread. */
bool launchXdgOpen (std::string argument, WhenNotOpened whenNotOpened)
{
    char program[] = "xdg-open";
    char* argv[] = { program, argument.data(), nullptr };
    pid_t pid = 0;
    if (::posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        std::cerr << "Lyrel: cannot start xdg-open" << std::endl;
        tell (whenNotOpened);
        return false;
    }
    // Collected when it ends, so no finished child is left behind.
    std::thread ([pid, whenNotOpened = std::move (whenNotOpened), argument] {
        int status = 0;
        const bool collected = ::waitpid (pid, &status, 0) == pid;
        if (collected && ! (WIFEXITED (status) && WEXITSTATUS (status) == 0))
        {
            std::cerr << "Lyrel: xdg-open could not open " << argument << std::endl;
            tell (whenNotOpened);
        }
    }).detach();
    return true;
}
} // namespace

bool openWebPage (const juce::URL& address, WhenNotOpened whenNotOpened)
{
    if (! isWebAddressAllowed (address))
    {
        std::cerr << "Lyrel: not opening " << address.toString (false) << ": only https pages are opened" << std::endl;
        tell (whenNotOpened);
        return false;
    }
    return launchXdgOpen (address.toString (true).toStdString(), std::move (whenNotOpened));
}

bool openLocalFile (const juce::File& file, WhenNotOpened whenNotOpened)
{
    if (! file.existsAsFile())
    {
        std::cerr << "Lyrel: not opening " << file.getFullPathName() << ": there is no such file" << std::endl;
        tell (whenNotOpened);
        return false;
    }
    return launchXdgOpen (file.getFullPathName().toStdString(), std::move (whenNotOpened));
}
} // namespace marquen
