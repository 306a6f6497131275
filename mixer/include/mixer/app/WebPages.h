#pragma once

#include <JuceHeader.h>

#include <functional>

namespace marquen
{
/** Whether Lyrel reads from or opens this address: https, or plain http to this computer
    (127.0.0.1, localhost, ::1; for tests). */
bool isWebAddressAllowed (const juce::URL& address);

/** Told, on the message thread, that an address or file could not be opened. */
using WhenNotOpened = std::function<void()>;

/** Opens the page in the user's browser: starts "xdg-open" with the address as its only
    argument, never through a shell, and does not wait for it. Addresses that
    isWebAddressAllowed refuses are not opened (false, with a line on the standard error
    stream); false also when xdg-open could not be started. `whenNotOpened` is posted to the
    message thread in each of these cases, and when xdg-open ends with a failure. */
bool openWebPage (const juce::URL& address, WhenNotOpened whenNotOpened = {});

/** Opens an existing file (a document) in the user's viewer: xdg-open with the file's full
    path as its only argument, as for pages. False when there is no such file. */
bool openLocalFile (const juce::File& file, WhenNotOpened whenNotOpened = {});
} // namespace marquen
