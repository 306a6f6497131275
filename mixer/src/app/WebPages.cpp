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
/** Starts xdg-open with one argument, never through a shell, and does not wait for it. */
bool launchXdgOpen (std::string argument)
{
    char program[] = "xdg-open";
    char* argv[] = { program, argument.data(), nullptr };
    pid_t pid = 0;
    if (::posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        std::cerr << "Lyrel: cannot start xdg-open" << std::endl;
        return false;
    }
    // Collected when it ends, so no finished child is left behind.
    std::thread ([pid] { int status = 0; ::waitpid (pid, &status, 0); }).detach();
    return true;
}
} // namespace

bool openWebPage (const juce::URL& address)
{
    if (! isWebAddressAllowed (address))
    {
        std::cerr << "Lyrel: not opening " << address.toString (false) << ": only https pages are opened" << std::endl;
        return false;
    }
    return launchXdgOpen (address.toString (true).toStdString());
}

bool openLocalFile (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        std::cerr << "Lyrel: not opening " << file.getFullPathName() << ": there is no such file" << std::endl;
        return false;
    }
    return launchXdgOpen (file.getFullPathName().toStdString());
}
} // namespace marquen
