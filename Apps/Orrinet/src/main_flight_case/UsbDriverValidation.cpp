/*
 * Walks the drivers of a USB event and logs one warning for each device that runs on the generic
 * driver, leaving out devices already reported.
 */
#include <OrrinetShell/main_flight_case/UsbDriverValidation.h>

#include <VxCommon/Logger.h>

namespace vx
{
const char* const UsbDriverValidation::genericDriverName_ = "libusb0";

void UsbDriverValidation::validateUsbDriver (const dravon::USBDravonScannerEvent& event)
{
    for (const auto& driver : event.drivers)
    {
        if (driver.driverName != genericDriverName_ || invalidDriverIds_.count (driver.device) != 0)
            continue;

        // The driver's detail may name the user's machine: it goes to the log scrambled.
        common::Logger::instance().cipherLog (common::Logger::Warning,
                                              "validateUsbDriver@" + juce::String (__LINE__) + ": Invalid USB driver found for " + driver.device,
                                              "Driver name:" + driver.driverName + " [" + driver.detail + "]");
        // Remembering the device keeps later events, or a second entry in this one, from logging
        // it again.
        invalidDriverIds_.insert (driver.device);
    }
}
} // namespace vx
