// orrinet-fakewebservice: the maker's web service as Orrinet uses it, on 127.0.0.1, for trying
// the program without the real service.
//   orrinet-fakewebservice [--resources <folder>] [--address-file <file>] [--failing-downloads]
// Prints the address to give the program (VX_WEB_SERVICE_URL) and runs until SIGINT or SIGTERM.
// With --failing-downloads the store lists its cabinets but serves none of their documents.
#include "FakeWebService.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <pthread.h>

#ifndef VX_ORRINET_RESOURCE_FOLDER
 #define VX_ORRINET_RESOURCE_FOLDER ""
#endif

int main (int argc, char** argv)
{
    juce::File resources (juce::String (VX_ORRINET_RESOURCE_FOLDER));
    juce::File addressFile;
    bool failingDownloads = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument == "--failing-downloads")
            failingDownloads = true;
        else if ((argument == "--resources" || argument == "--address-file") && i + 1 < argc && juce::File::isAbsolutePath (argv[i + 1]))
            (argument == "--resources" ? resources : addressFile) = juce::File (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: orrinet-fakewebservice [--resources <absolute folder>] [--address-file <absolute file>] "
                                  "[--failing-downloads]\n");
            return 2;
        }
    }

    // Every thread started from here on leaves the two signals to the wait below.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    fakewebservice::FakeWebService service (resources, failingDownloads);
    const auto address = service.getServiceAddress();
    if (addressFile != juce::File())
    {
        // Written whole, then renamed: a reader never sees half an address.
        const auto temporary = addressFile.getSiblingFile (addressFile.getFileName() + ".part");
        if (! temporary.replaceWithText (address + "\n", false, false, "\n") || ! temporary.moveFileTo (addressFile))
        {
            std::fprintf (stderr, "orrinet-fakewebservice: cannot write %s\n", addressFile.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    std::printf ("%s\n", address.toRawUTF8());
    std::printf ("helpdesk: %s\n", service.getHelpdeskAddress().toRawUTF8());
    std::fflush (stdout);

    // The server records every request; the record is dropped now and then so that a long run
    // does not grow.
    const timespec interval { 30, 0 };
    for (;;)
    {
        const int signal = sigtimedwait (&stopSignals, nullptr, &interval);
        if (signal == SIGINT || signal == SIGTERM)
            break;
        service.getServer().clearRequests();
    }

    service.getServer().stop();
    if (addressFile != juce::File())
        addressFile.deleteFile();
    std::printf ("stopped\n");
    return 0;
}
