/*
 * Checks the life of the library's initialiser: repeated use registers one package and starts the
 * enumerator, and deleting the instance undoes both.
 */
#include "SimulatedUnitsFixture.h"

#include <VxUSB/VxUSBLibrary.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <algorithm>

using VxUSBLibraryTest = usbtest::SimulatedUnitsFixture;

TEST_F (VxUSBLibraryTest, InitialisesOnceAndStopsTheEnumeratorWhenDestroyed)
{
    const auto listed = [] {
        const auto& packages = common::RuntimeEnvironment::instance().getPackages();
        return std::count_if (packages.begin(), packages.end(), [] (const common::Package* p) { return p->getName() == "VxUSB"; });
    };

    // The fixture has already started the enumerator, so it is stopped here to show that use()
    // starts it.
    usb::HIDEnumerator::getInstance().stop();
    VxUSBLibrary::use();
    VxUSBLibrary::use();
    ASSERT_NE (VxUSBInitializer::instance_, nullptr);
    EXPECT_EQ (VxUSBInitializer::instance_->getName(), "VxUSB");
    EXPECT_EQ (listed(), 1);
    EXPECT_TRUE (usb::HIDEnumerator::getInstance().hasThread());

    bus->plugModel ("orvel");
    EXPECT_EQ (usb::HIDEnumerator::getInstance().requestScan (usb::HIDEnumerator::knownUnits).devices.size(), 1u);

    delete VxUSBInitializer::instance_;
    EXPECT_EQ (VxUSBInitializer::instance_, nullptr);
    EXPECT_EQ (listed(), 0);
    EXPECT_FALSE (usb::HIDEnumerator::getInstance().hasThread());
    // The unit is still plugged, so the empty result comes from the stopped enumerator.
    EXPECT_TRUE (usb::HIDEnumerator::getInstance().requestScan (usb::HIDEnumerator::knownUnits).devices.empty());

    // Leaves the shared enumerator running, as the fixture had set it up.
    usb::HIDEnumerator::getInstance().start();
}
