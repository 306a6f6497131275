/*
 * Feeds scanner events with hand-written driver records to the USB driver validation and checks
 * which warnings reach the log. The fixture wraps the records in an event, hands it over and reads
 * the captured lines back as a list of warnings. The scans of the test share one validation
 * object, so what it remembers from one scan to the next shows in the result.
 */
#include "LogLines.h"

#include <OrrinetShell/main_flight_case/UsbDriverValidation.h>

#include <VxCommon/Logger.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Record = usb::HIDEnumerator::DriverRecord;

struct UsbDriverValidationTest : ::testing::Test
{
    /** Hands the validation one scanner event with these driver records. */
    void scan (std::vector<Record> drivers)
    {
        dravon::USBDravonScannerEvent event { none, none, std::move (drivers) };
        validation.validateUsbDriver (event);
    }

    juce::StringArray warnings() const
    {
        // The lines are copied under the log's own lock, so the caller can use the result without
        // it.
        const std::lock_guard<std::mutex> guard (log.lock);
        juce::StringArray found;
        for (const auto& [type, text] : log.lines)
            if (type == common::Logger::Warning)
                found.add (text);
        return found;
    }

    // Stands in for both device lists of the event, leaving the driver records as its only
    // content.
    const std::vector<usb::HIDDeviceInfo> none;
    vx::UsbDriverValidation validation;
    orrinettest::LogLines log;
    // No answer is scripted: any box shown would fail the test.
    testsupport::ModalDriver driver;
};
} // namespace

TEST_F (UsbDriverValidationTest, EachDeviceOnTheGenericDriverIsNotedOnceAndNothingElseHappens)
{
    // The repeated ...&1 counts once, and LIBUSB0 in capitals gives no warning: the name is
    // matched by case.
    scan ({ { "5&1A2B&0&1", "usb-bus 3", "libusb0" },
            { "5&1A2B&0&2", "usb-bus 3", "HidUsb" },
            { "5&1A2B&0&3", "usb-bus 4", "LIBUSB0" },
            { "5&1A2B&0&1", "usb-bus 3", "libusb0" } });
    // Another bus does not make ...&1 new; ...&4 is noted although its bus is empty.
    scan ({ { "5&1A2B&0&1", "usb-bus 5", "libusb0" }, { "5&1A2B&0&4", "", "libusb0" } });
    scan ({});
    testsupport::runMessageLoopFor (200);

    const auto lines = warnings();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("validateUsbDriver@")) << lines[0];
    EXPECT_TRUE (lines[0].contains (": Invalid USB driver found for 5&1A2B&0&1")) << lines[0];
    EXPECT_TRUE (lines[1].contains (": Invalid USB driver found for 5&1A2B&0&4")) << lines[1];
    EXPECT_TRUE (lines[0].endsWith (common::Logger::protectSecret ("Driver name:libusb0 [usb-bus 3]"))) << "the detail is logged scrambled";
    EXPECT_FALSE (lines[0].contains ("usb-bus"));
    EXPECT_EQ (log.lines.size(), 2u) << "no other line";

    EXPECT_EQ (validation.getInvalidDriverIds(), (std::unordered_set<juce::String> { "5&1A2B&0&1", "5&1A2B&0&4" }));
    EXPECT_EQ (driver.getRecords().size(), 0u);
}
