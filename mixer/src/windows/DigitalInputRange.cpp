/*
 * Tells whether an index lies in the channels the optical inputs fill at the current sample rate
 * and port modes.
 */
#include <mixer/windows/DigitalInputRange.h>

namespace digitalinputs
{
bool isInActiveRange (const SystemModel& system, int ports, unsigned index)
{
    const unsigned portWidth = system.getHostSampleRate() <= 48000 ? 8u : 4u;
    unsigned start = 0;
    for (int port = 0; port < ports; ++port)
    {
        const auto mode = system.getOpticalInputMode (port);
        // At 96 kHz, S/PDIF on port 1 covers 8 and 9, not 4 to 7.
        if (mode == SystemModel::Spdif)
            start = 8u * (unsigned) port;
        const auto end = start + (mode == SystemModel::Spdif ? 2u : portWidth);
        if (start <= index && index < end)
            return true;
        start += portWidth;
    }
    return false;
}
} // namespace digitalinputs
