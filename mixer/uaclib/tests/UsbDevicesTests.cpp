/*
 * These tests drive the process-wide device list through a simulated USB bus and compare what
 * lookups, listeners and device handles report. Plugging or unplugging changes the bus at once,
 * but listeners hear of it while the message loop runs, so the tests pump the loop until an
 * expected count or state is reached. Handles returned by the list then serve for descriptor,
 * string and open or close checks, with the simulated device's request log showing what went over
 * the wire. The list and its backend factory are shared state, so tests that switch bus delete the
 * instance first and let the next access build it again. Two tests use the libusb backend instead
 * and accept a machine with no USB bus.
 */
#include "SimFixture.h"

#include <atomic>
#include <thread>

using namespace uaclibtest;
using UacLib::UsbDevice;
using UacLib::UsbDevices;

namespace
{
// Keeps arrivals (true) and removals (false) in one sequence, so their relative order can be
// checked. The pointers are stored for comparison by address; after a removal the device behind
// one may no longer exist.
struct RecordingListener : UsbDevices::Listener
{
    void deviceAdded (UsbDevice* d) override { events.push_back ({ true, d }); }
    void deviceRemoved (UsbDevice* d) override { events.push_back ({ false, d }); }
    std::vector<std::pair<bool, UsbDevice*>> events;
};
} // namespace

using UsbDevicesTest = SimBusTest;

// The device is already listed when the listener is added. A listener hears of changes from its
// registration on and gets no replay of what is present.
TEST_F (UsbDevicesTest, DevicePresentAtStartIsListedButNotReportedToLaterListener)
{
    auto lyrel = SimulatedInterface::createLyrel();
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (handle->getProductName(), "Lyrel");
    EXPECT_EQ (handle->getVid(), 0x2708);
    EXPECT_EQ (handle->getPid(), 0x0004);
    EXPECT_EQ (handle->getStatus(), 1u) << "a new device is closed";

    RecordingListener listener;
    UsbDevices::getInstance()->addListener (&listener);
    // Lets an announcement that is still queued arrive, so that an empty event list means none was
    // sent and not just that none was delivered yet.
    testsupport::drainMessageQueue();
    EXPECT_TRUE (listener.events.empty());
    UsbDevices::getInstance()->removeListener (&listener);
}

TEST_F (UsbDevicesTest, ArrivalUnplugAndReplugGiveOldHandleThenNewHandle)
{
    RecordingListener first, second;
    UsbDevices::getInstance()->addListener (&first);
    UsbDevices::getInstance()->addListener (&second);
    UsbDevices::getInstance()->addListener (&first); // duplicates are ignored
    UsbDevices::getInstance()->addListener (nullptr);

    auto lyrel = SimulatedInterface::createLyrel();
    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.events.size() == 1; }));
    // Kept past the unplug as a plain address to compare with the removal event. It is not
    // dereferenced after that.
    auto* arrived = first.events[0].second;
    EXPECT_TRUE (first.events[0].first);
    EXPECT_EQ (list().getDevice (0x2708, 0x0004), juce::Array<UsbDevice*> ({ arrived }));

    const DebugOutputOn debugLines; // a removal is a debug line
    // Capturing starts before the unplug and ends after the loop has delivered the removal,
    // because the line is written somewhere between the two.
    testing::internal::CaptureStderr();
    bus->unplug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.events.size() == 2; }));
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE (first.events[1].first);
    EXPECT_EQ (first.events[1].second, arrived);
    EXPECT_NE (err.find ("Removed: Lyrel"), std::string::npos);
    EXPECT_TRUE (list().getDevice (0x2708, 0x0004).isEmpty());

    // The same simulated interface is plugged in again, but the list makes a handle for it anew.
    // The test does not compare that pointer with the old one, since an allocator may give the
    // same address twice.
    bus->plug (lyrel);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first.events.size() == 3; }));
    EXPECT_TRUE (first.events[2].first);
    EXPECT_EQ (list().getDevice (0x2708, 0x0004).size(), 1);
    EXPECT_EQ (list().getDevice (0x2708, 0x0004)[0], first.events[2].second);

    // The second recorder was registered once and the first twice, so equal histories also show
    // that the repeated registration caused no double calls.
    EXPECT_EQ (second.events, first.events);

    // Both recorders live in this stack frame and were registered by pointer, so they are taken
    // off before the frame ends.
    UsbDevices::getInstance()->removeListener (&first);
    UsbDevices::getInstance()->removeListener (&second);
}

// Registration in the order 1, 2, 3 must give calls in the order 3, 2, 1, each listener once for
// the single arrival.
TEST_F (UsbDevicesTest, ListenersAreCalledLastRegisteredFirst)
{
    std::vector<int> order;
    // The three instances write their tags to one shared vector, which makes the order between
    // listeners visible. The vector is declared before them because they hold a reference to it.
    struct Tagged : UsbDevices::Listener
    {
        Tagged (std::vector<int>& o, int t) : order (o), tag (t) {}
        void deviceAdded (UsbDevice*) override { order.push_back (tag); }
        void deviceRemoved (UsbDevice*) override {}
        std::vector<int>& order;
        int tag;
    } a (order, 1), b (order, 2), c (order, 3);

    for (auto* l : { &a, &b, &c })
        UsbDevices::getInstance()->addListener (l);
    bus->plug (SimulatedInterface::createLyrel());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() == 3; }));
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));
    for (auto* l : { &a, &b, &c })
        UsbDevices::getInstance()->removeListener (l);
}

// Vendor and product id do not identify one device: a lookup returns every match, and callers tell
// units apart by other means such as the product name.
TEST_F (UsbDevicesTest, TwoDevicesWithSameIdsAreBothReturnedInDiscoveryOrder)
{
    SimulatedInterface::Options second;
    second.productName = "Lyrel B";
    bus->plug (SimulatedInterface::createLyrel());
    bus->plug (SimulatedInterface::createLyrel (second));

    auto found = list().getDevice (0x2708, 0x0004);
    ASSERT_EQ (found.size(), 2);
    EXPECT_EQ (found[0]->getProductName(), "Lyrel");
    EXPECT_EQ (found[1]->getProductName(), "Lyrel B");
    // The vendor matches but the product id does not, so both must agree for a device to be
    // returned.
    EXPECT_TRUE (list().getDevice (0x2708, 0x0005).isEmpty());
}

// A device with a foreign vendor id still gets a handle, but its descriptors are not fetched. The
// getters must then cope with nothing cached: null descriptor, zero count, zero release and a
// placeholder name.
TEST_F (UsbDevicesTest, DeviceOfAnotherVendorIsListedWithoutDescriptors)
{
    SimulatedInterface::Options other;
    other.vendorId = 0x1234;
    other.productId = 0x0001;
    other.productName = "";
    auto device = SimulatedInterface::createLyrel (other);
    auto* handle = plugAndFind (device);
    ASSERT_NE (handle, nullptr);

    EXPECT_EQ (handle->getProductName(), "Unknown Device");
    EXPECT_EQ (handle->getNumConfigurationDescriptors(), 0u);
    EXPECT_EQ (handle->getDeviceDescriptor(), nullptr);
    // Without a descriptor the text is empty. A descriptor that is present but too short gives
    // "0.0.0" instead, as the short reply test shows.
    EXPECT_EQ (handle->getDeviceReleaseNumberString(), "");
    EXPECT_EQ (handle->getDeviceReleaseNumber(), 0);
    EXPECT_TRUE (device->getRequestLog().empty()) << "nothing is read from other vendors' devices";
}

TEST_F (UsbDevicesTest, ReleaseNumberAndItsText)
{
    // The high byte is printed as one decimal number and each low nibble as another. For 0x1042
    // that is 0x10 = 16, then 4, then 2, giving "16.4.2"; 0xFFFF gives 255, 15 and 15.
    const struct { uint16_t bcd; const char* text; } cases[] = {
        { 0x0103, "1.0.3" }, { 0x0123, "1.2.3" }, { 0x1042, "16.4.2" }, { 0xFFFF, "255.15.15" }, { 0x0000, "0.0.0" }
    };
    for (const auto& c : cases)
    {
        // Each case needs a list that holds just its own device, as all cases share the same ids.
        // The old list goes before the new bus is installed, so the next access builds on the new
        // one.
        UsbDevices::deleteInstance();
        bus = std::make_shared<SimulatedUsbBus>();
        bus->install();
        SimulatedInterface::Options o;
        o.bcdDevice = c.bcd;
        auto* handle = plugAndFind (SimulatedInterface::createLyrel (o));
        ASSERT_NE (handle, nullptr);
        EXPECT_EQ (handle->getDeviceReleaseNumber(), c.bcd);
        EXPECT_EQ (handle->getDeviceReleaseNumberString(), c.text) << std::hex << c.bcd;
    }
}

TEST_F (UsbDevicesTest, ShortDeviceDescriptorGivesZeroRelease)
{
    auto lyrel = SimulatedInterface::createLyrel();
    // In a USB device descriptor the release number sits at offsets 12 and 13, so a 12-byte reply
    // holds the vendor and product ids but ends right before it. The release must then read as
    // zero and not as bytes past the end.
    lyrel->setShortReply (12);
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);
    ASSERT_NE (handle->getDeviceDescriptor(), nullptr);
    EXPECT_EQ (handle->getDeviceDescriptor()->size, 12u);
    EXPECT_EQ (handle->getDeviceReleaseNumber(), 0);
    EXPECT_EQ (handle->getDeviceReleaseNumberString(), "0.0.0");
    EXPECT_EQ (handle->getNumConfigurationDescriptors(), 1u);
    // The caller owns the returned descriptor, hence the unique_ptr.
    std::unique_ptr<UacLib::UsbConfigurationDescriptor> config (handle->getConfigurationDescriptorAtIndex (0));
    EXPECT_EQ (config->size, 12u) << "the cached configuration never exceeds the bytes transferred";
}

TEST_F (UsbDevicesTest, ConfigurationDescriptorsAreCopiedForTheCaller)
{
    auto lyrel = SimulatedInterface::createLyrel();
    auto* handle = plugAndFind (lyrel);
    ASSERT_EQ (handle->getNumConfigurationDescriptors(), 1u);

    std::unique_ptr<UacLib::UsbConfigurationDescriptor> config (handle->getConfigurationDescriptorAtIndex (0));
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (config->data, lyrel->getConfigurationDescriptor());
    EXPECT_EQ (config->type, 0x02u);
    EXPECT_EQ (config->device, handle);
    // With one configuration the valid index is 0; one past the end gives null and not a failure.
    EXPECT_EQ (handle->getConfigurationDescriptorAtIndex (1), nullptr);

    std::unique_ptr<UacLib::UsbConfigurationDescriptor> current (handle->getCurrentConfigurationDescriptor());
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->data, config->data);
    // Equal bytes in different objects: each call makes its own copy, so both owners can delete
    // theirs.
    EXPECT_NE (current.get(), config.get());
}

TEST_F (UsbDevicesTest, StringDescriptors)
{
    SimulatedInterface::Options o;
    o.productName = juce::String::fromUTF8 ("Lyrel \xf0\x9d\x84\x9e \xc3\xa9"); // a surrogate pair and a Latin-1 letter
    auto lyrel = SimulatedInterface::createLyrel (o);
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);

    // Plugging in already caused descriptor reads. Clearing them makes log[0] the first request of
    // the calls below.
    lyrel->clearRequestLog();
    // Index 0 means "no string" in USB descriptors, so it is answered with an empty text and
    // without a transfer.
    EXPECT_EQ (handle->getStringDescriptorString (0, 0), "");
    EXPECT_TRUE (lyrel->getRequestLog().empty());

    // Language 0 asks the handle to pick one. It first reads string 0, the language table, and
    // then string 2 in the first language found there.
    EXPECT_EQ (handle->getStringDescriptorString (0, 2), o.productName);
    EXPECT_EQ (handle->getStringDescriptorString (0x0409, 4), "Internal");
    const auto log = lyrel->getRequestLog();
    ASSERT_GE (log.size(), 2u);
    // The high byte of wValue is the descriptor type, 3 for strings, and the low byte is the
    // index: 0x0300 is the table and 0x0302 is string 2.
    EXPECT_EQ (log[0].wValue, 0x0300);
    EXPECT_EQ (log[0].wIndex, 0);
    EXPECT_EQ (log[0].wLength, 255);
    EXPECT_EQ (log[1].wValue, 0x0302);
    EXPECT_EQ (log[1].wIndex, 0x0409) << "the language id comes from the device's table";

    testing::internal::CaptureStderr();
    EXPECT_EQ (handle->getStringDescriptorString (0, 99), "");
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Failed to get string descriptor"), std::string::npos);

    // Two bytes hold just the length and type of a descriptor, with no language id after them, so
    // the lookup must give up before it asks for the string.
    lyrel->setShortReply (2);
    testing::internal::CaptureStderr();
    EXPECT_EQ (handle->getStringDescriptorString (0, 2), "");
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Could not get langId - lenDone: 2"), std::string::npos);

    // A value of -1 lifts the length limit again; the full text read below depends on that.
    lyrel->setShortReply (-1);
    lyrel->setStallClassRequests (true); // standard requests are unaffected
    EXPECT_EQ (handle->getStringDescriptorString (0, 5), "Optical 1");
}

TEST_F (UsbDevicesTest, OpenAndCloseFollowTheResultCodes)
{
    auto lyrel = SimulatedInterface::createLyrel();
    auto* handle = plugAndFind (lyrel);

    // The backend's result code is passed through unchanged, and after any nonzero code the status
    // stays 1, closed.
    lyrel->setOpenResult (1);
    EXPECT_EQ (handle->open(), 1u);
    EXPECT_EQ (handle->getStatus(), 1u);
    lyrel->setOpenResult (2);
    EXPECT_EQ (handle->open(), 2u);
    EXPECT_EQ (handle->getStatus(), 1u);
    // Refused for lack of permission: told apart, and no request reaches the closed device.
    lyrel->setOpenResult (UacLib::usbNoPermission);
    EXPECT_EQ (handle->open(), (unsigned int) UacLib::usbNoPermission);
    EXPECT_EQ (handle->getStatus(), 1u);
    // A standard read of the device descriptor with room for its 18 bytes. On a closed device it
    // returns 2.
    UacLib::UsbRequest request;
    request.bmRequestType = 0x80;
    request.bRequest = 6;
    request.wValue = 0x0100;
    request.data.insertMultiple (0, 0, 18);
    EXPECT_EQ (handle->sendRequest (request), 2u);

    lyrel->setOpenResult (0);
    EXPECT_EQ (handle->open(), 0u);
    EXPECT_EQ (handle->getStatus(), 0u);
    // The port's own count must follow the handle: one open after success, with the three refused
    // attempts not counted, and zero after the close.
    EXPECT_EQ (lyrel->getOpenCount(), 1);
    EXPECT_EQ (handle->close(), 0u);
    EXPECT_EQ (handle->getStatus(), 1u);
    EXPECT_EQ (lyrel->getOpenCount(), 0);
}

TEST_F (UsbDevicesTest, WorkerThreadLooksDevicesUpWhileDevicesComeAndGo)
{
    auto lyrel = SimulatedInterface::createLyrel();
    // The list and its device exist before the worker starts, so the two threads compete over
    // changes and not over the first creation.
    plugAndFind (lyrel);

    // Both values are shared between the worker and this thread, so they are atomic.
    std::atomic<bool> stop { false };
    std::atomic<int> lookups { 0 };
    std::thread worker ([&]
                        {
                            while (! stop)
                            {
                                // Each lookup reads every listed device's ids; it must never
                                // see a device half taken away.
                                if (list().getDevice (0x2708, 0x0004).size() > 1)
                                    ADD_FAILURE() << "one device listed twice";
                                ++lookups;
                            }
                        });

    for (int i = 0; i < 20; ++i)
    {
        // Each change is awaited before the next, so all 20 rounds carry out a real removal and a
        // real arrival instead of cancelling out unseen.
        bus->unplug (lyrel);
        testsupport::runMessageLoopUntil ([&] { return list().getDevice (0x2708, 0x0004).isEmpty(); });
        bus->plug (lyrel);
        testsupport::runMessageLoopUntil ([&] { return list().getDevice (0x2708, 0x0004).size() == 1; });
    }
    // Without this wait the worker might be stopped before its first lookup and the test would
    // pass without having tested anything.
    testsupport::runMessageLoopUntil ([&] { return lookups > 0; });
    // The flag is set before the join, as the worker's loop has no other way to end.
    stop = true;
    worker.join();
    EXPECT_EQ (list().getDevice (0x2708, 0x0004).size(), 1);
}

TEST (LibUsbBackend, InitialisesAndEnumeratesOrReportsNoBus)
{
    auto backend = UacLib::createLibUsbBackend();
    // Whether a bus can be opened depends on the machine, so the result picks the branch and is
    // not asserted.
    const bool started = backend->start ([] {});
    std::vector<UacLib::UsbLocation> present;
    if (started)
    {
        EXPECT_TRUE (backend->listPresent (present));
        for (auto& where : present)
            EXPECT_NE (backend->createPort (where), nullptr);
    }
    else
    {
        // No USB file system in this environment: the list stays empty, nothing fails.
        EXPECT_FALSE (backend->listPresent (present));
        EXPECT_TRUE (present.empty());
    }
}

TEST (LibUsbBackend, DeviceListOnTheRealBusBuildsAndFindsNoSimulatedDevice)
{
    UsbDevices::deleteInstance();
    // The factory is emptied while no list exists, so the one created next is built without a
    // simulated bus.
    UsbDevices::setBackendFactory ({});
    auto* devices = UsbDevices::getInstance();
    ASSERT_NE (devices, nullptr);
    // This product id differs from the 0x0004 of the simulated interface, so a real unit with that
    // id attached to the machine does not disturb the result.
    EXPECT_TRUE (devices->getImpl()->getDevice (0x2708, 0x7FFF).isEmpty());
    UsbDevices::deleteInstance();
}

TEST (SimulatedInterfaceSelection, EnvironmentVariableNamesTheProduct)
{
    UsbDevices::deleteInstance();
    // The value is compared without regard to case; another name or an empty value installs no
    // simulation and gives a null bus.
    const struct { const char* value; bool simulated; } cases[] = { { "lyrel", true }, { "LYREL", true }, { "zo17", false }, { "", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ::setenv ("LYREL_SIMULATED_INTERFACE", c.value, 1);
        auto bus = UacSim::installFromEnvironment();
        EXPECT_EQ (bus != nullptr, c.simulated);
        if (bus != nullptr)
        {
            auto found = UsbDevices::getInstance()->getImpl()->getDevice (0x2708, 0x0004);
            ASSERT_EQ (found.size(), 1);
            EXPECT_EQ (found[0]->getProductName(), "Lyrel");
            ASSERT_EQ (bus->getDevices().size(), 1u);
            EXPECT_TRUE (bus->getDevices()[0]->hasMeterSignal()) << "the program's interface has moving meters";
            // The list still uses this case's bus, so it is deleted before the factory is emptied
            // and the next case begins.
            UsbDevices::deleteInstance();
        }
        UsbDevices::setBackendFactory ({});
    }
    ::unsetenv ("LYREL_SIMULATED_INTERFACE");
    // An unset variable is a case apart from the empty one above, with the same result. Unsetting
    // it also keeps it from later tests, as the environment belongs to the whole process.
    EXPECT_EQ (UacSim::installFromEnvironment(), nullptr);
}

TEST (SimulatedInterfaceSelection, TheInterfaceCanRefuseThisUserAsWithoutTheUdevRule)
{
    UsbDevices::deleteInstance();
    ::setenv ("LYREL_SIMULATED_INTERFACE", "lyrel", 1);
    // Just "1" among these values makes the simulated interface refuse to open, with result 3; "0"
    // and an empty value leave it willing, with result 0.
    for (const auto& [deny, result] : { std::pair { "1", 3 }, std::pair { "0", 0 }, std::pair { "", 0 } })
    {
        SCOPED_TRACE (deny);
        ::setenv ("LYREL_SIMULATED_INTERFACE_DENY", deny, 1);
        auto bus = UacSim::installFromEnvironment();
        ASSERT_NE (bus, nullptr);
        ASSERT_EQ (bus->getDevices().size(), 1u);
        EXPECT_EQ (bus->getDevices()[0]->getOpenResult(), result);
        UsbDevices::deleteInstance();
        UsbDevices::setBackendFactory ({});
    }
    ::unsetenv ("LYREL_SIMULATED_INTERFACE_DENY");
    ::unsetenv ("LYREL_SIMULATED_INTERFACE");
}

TEST_F (UsbDevicesTest, SimulatedClockSelectorAcceptsOnlyItsPins)
{
    auto lyrel = SimulatedInterface::createLyrel();
    auto* handle = plugAndFind (lyrel);
    UacLib::UsbAudioDevice audio (handle);
    ASSERT_EQ (handle->open(), 0u);
    auto* selector = audio.clockSelectors[0];

    // The cases build on each other. Pin 2 is accepted, then 0 and 3 are refused with 2 and must
    // leave pin 2 selected, then 1 is accepted and replaces it. Pins count from 1, so 0 lies just
    // below the range and 3 just above.
    const struct { uint8_t pin; unsigned int result; uint8_t selected; } cases[] = { { 2, 0, 2 }, { 0, 2, 2 }, { 3, 2, 2 }, { 1, 0, 1 } };
    for (const auto& c : cases)
    {
        unsigned char pin = c.pin;
        EXPECT_EQ (selector->sendSetRequest (1, 0, &pin, 1), c.result) << (int) c.pin;
        EXPECT_EQ (lyrel->getSelectedClockPin(), c.selected) << (int) c.pin;
    }
}
