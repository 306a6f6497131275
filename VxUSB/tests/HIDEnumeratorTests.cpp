/*
 * Tests how units are found, watched and opened over USB, with a simulated bus in the place of
 * hardware. A scan goes from the HIDEnumerator through the installed HIDBackend to the bus, and
 * the tests check both the records that come back and how often, and with which id pairs, the
 * backend was asked. Enumerator and backend are process-wide instances, so a test that swaps or
 * stops one changes state outside its own locals. HIDDevice builds on the same scans to find its
 * unit by serial number, which is why the device tests count scans too. DeviceNodeWatch is tested
 * by itself on a temporary folder.
 */
#include "SimulatedUnitsFixture.h"

#include <VxUSB/DeviceNodeWatch.h>
#include <VxUSB/HIDDevice.h>

#include <testsupport/TempFolder.h>

#include <set>
#include <thread>

using namespace usb;
using usbtest::SimulatedUnitsFixture;

namespace
{
// The ids are fixed to the first pair a known-unit scan asks for, so only the manufacturer and the
// serial number can decide whether the unit is listed.
std::shared_ptr<dravonsim::Unit> unitWith (const std::string& manufacturer, const std::string& serial)
{
    dravonsim::EnumerationRecord record;
    record.vendorId = 0x0483;
    record.productId = 0x5710;
    record.manufacturer = manufacturer;
    record.product = "Dravon Lunet";
    record.serialNumber = serial;
    return std::make_shared<dravonsim::Unit> (record);
}

// Keeps the order of the scan, so comparing the result with a StringArray checks order and count
// as well as content.
juce::StringArray serialsOf (const std::vector<HIDDeviceInfo>& devices)
{
    juce::StringArray serials;
    for (const auto& d : devices)
        serials.add (d.serialNumber);
    return serials;
}
} // namespace

using HIDEnumeratorTest = SimulatedUnitsFixture;

TEST_F (HIDEnumeratorTest, KnownUnitScanWalksTheFourIdPairsInOrder)
{
    // Plugged in another order than the scan reports: the lunet goes in fourth and comes out
    // first. The result order therefore follows the id pairs, not the plugging.
    auto orvel = bus->plugModel ("orvel");
    auto lyrel = bus->plugModel ("lyrel");
    auto pivar = bus->plugModel ("pivar");
    auto lunet = bus->plugModel ("lunet");
    bus->plugModel ("zp110");  // listed: telling units apart is the scanner's job

    const auto result = HIDEnumerator::getInstance().requestScan (HIDEnumerator::knownUnits);

    const std::vector<std::pair<juce::uint16, juce::uint16>> expectedPairs {
        { 0x0483, 0x5710 }, { 0x2708, 0x0004 }, { 0x0483, 0x5718 }, { 0x0483, 0xA334 }
    };
    // Compares the whole log of the backend, so a pair asked twice or an extra pair fails as much
    // as a wrong order.
    EXPECT_EQ (backend->getEnumerations(), expectedPairs);
    ASSERT_EQ (result.devices.size(), 5u);
    // Index 1 is not compared; with the other four accounted for, it is the place of the zp110.
    EXPECT_EQ (result.devices[0].serialNumber, juce::String (lunet->getSerialNumber()));
    EXPECT_EQ (result.devices[2].serialNumber, juce::String (lyrel->getSerialNumber()));
    EXPECT_EQ (result.devices[3].serialNumber, juce::String (pivar->getSerialNumber()));
    EXPECT_EQ (result.devices[4].serialNumber, juce::String (orvel->getSerialNumber()));
    EXPECT_TRUE (result.drivers.empty());

    const auto record = result.devices[4];
    EXPECT_EQ (record.vendorId, 0x0483);
    EXPECT_EQ (record.productId, 0xA334);
    EXPECT_EQ (record.manufacturer, "Velarune");
    EXPECT_EQ (record.product, "Dravon Orvel");
    EXPECT_EQ (record.path, juce::String (orvel->getRecord().path));
}

TEST_F (HIDEnumeratorTest, EntriesWithoutManufacturerOrSerialNeverAppear)
{
    bus->plug (unitWith ("", "03A"));
    bus->plug (unitWith ("Velarune", ""));
    bus->plug (unitWith ("Velarune", "03B"));

    // Both kinds of scan must apply the same filter, though they ask the backend for different
    // ids.
    for (auto kind : { HIDEnumerator::knownUnits, HIDEnumerator::allDevices })
        EXPECT_EQ (serialsOf (HIDEnumerator::getInstance().requestScan (kind).devices), juce::StringArray ("03B"));
}

TEST_F (HIDEnumeratorTest, AllDevicesScanEnumeratesOnceWithoutIds)
{
    bus->plugModel ("orvel");
    const auto result = HIDEnumerator::getInstance().requestScan (HIDEnumerator::allDevices);
    EXPECT_EQ (result.devices.size(), 1u);
    // The pair 0, 0 is the wildcard: the bus answers it with every unit present.
    EXPECT_EQ (backend->getEnumerations(), (std::vector<std::pair<juce::uint16, juce::uint16>> { { 0, 0 } }));
}

TEST_F (HIDEnumeratorTest, ConcurrentRequestersEachGetTheirOwnResult)
{
    // Each enumeration sees a different set of units, so every result is distinct.
    struct GrowingBackend : usbtest::CountingBackend
    {
        using CountingBackend::CountingBackend;
        // Grows the bus by one unit per scan. A known-unit scan calls this once for each of its
        // four pairs, so plugging on the first pair alone gives one new unit per walk: the first
        // scan finds 1 device, the second 2, the thirtieth 30.
        std::vector<HIDDeviceInfo> enumerate (juce::uint16 v, juce::uint16 p) override
        {
            if (v == 0x0483 && p == 0x5710)
                getBus()->plugModel ("lunet");
            // Must follow the plugging, so that the new unit is already part of the scan that
            // brought it.
            return CountingBackend::enumerate (v, p);
        }
    };
    auto growing = std::make_shared<GrowingBackend> (bus);
    HIDBackend::setInstance (growing);

    constexpr int threads = 6, requestsPerThread = 5;
    // Sized before the threads start: each worker appends only to its own inner vector and the
    // outer one never reallocates, so no lock is needed.
    std::vector<std::vector<size_t>> sizes (threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int r = 0; r < requestsPerThread; ++r)
                sizes[(size_t) t].push_back (HIDEnumerator::getInstance().requestScan (HIDEnumerator::knownUnits).devices.size());
        });
    // The sizes may only be read once every worker has finished writing them.
    for (auto& w : workers)
        w.join();

    std::set<size_t> seen;
    for (const auto& perThread : sizes)
    {
        ASSERT_EQ (perThread.size(), (size_t) requestsPerThread);
        for (size_t i = 1; i < perThread.size(); ++i)
            EXPECT_LT (perThread[i - 1], perThread[i]) << "a requester never gets an older result than its last one";
        seen.insert (perThread.begin(), perThread.end());
    }
    // The set drops duplicates, so 6 threads with 5 requests each must leave 30 different sizes;
    // two requesters sharing one scan would leave fewer.
    EXPECT_EQ (seen.size(), (size_t) (threads * requestsPerThread)) << "no result is handed out twice";
    EXPECT_EQ (growing->knownUnitScans(), (size_t) (threads * requestsPerThread));
}

TEST_F (HIDEnumeratorTest, AStoppedEnumeratorAnswersEmptyUntilStartedAgain)
{
    bus->plugModel ("orvel");
    auto& enumerator = HIDEnumerator::getInstance();
    enumerator.stop();
    EXPECT_FALSE (enumerator.hasThread());
    // A request to a stopped enumerator returns instead of waiting for a thread that is not there,
    // and the count below shows that the backend was not asked.
    EXPECT_TRUE (enumerator.requestScan (HIDEnumerator::knownUnits).devices.empty());
    EXPECT_EQ (backend->knownUnitScans(), 0u);

    enumerator.start();
    EXPECT_TRUE (enumerator.hasThread());
    EXPECT_EQ (enumerator.requestScan (HIDEnumerator::knownUnits).devices.size(), 1u);
}

// Uses no fixture: the test installs its own backend and starts the enumerator itself. The walk
// count tells a reused result from a fresh one, which the returned serials alone could not do.
TEST (HIDEnumeratorReuse, AKnownUnitScanWalksTheDevicesOnlyAfterTheBackendSawAChange)
{
    // A backend that knows when its devices change, as hidapi does from the kernel's reports.
    struct Watching : usbtest::CountingBackend
    {
        using CountingBackend::CountingBackend;
        // Reads and clears the flag in one step, so a change is reported once and one set at the
        // same moment is not lost.
        bool devicesMayHaveChanged() override { return changed.exchange (false); }
        std::atomic<bool> changed { false };
    };
    auto bus = std::make_shared<dravonsim::Bus>();
    auto watching = std::make_shared<Watching> (bus);
    HIDBackend::setInstance (watching);
    auto& enumerator = HIDEnumerator::getInstance();
    enumerator.start();

    const auto scan = [&enumerator] { return serialsOf (enumerator.requestScan (HIDEnumerator::knownUnits).devices); };
    const auto first = bus->plugModel ("orvel");
    // The flag is still false here, so the first scan has to walk because there is no earlier
    // result to reuse, not because a change was reported.
    EXPECT_EQ (scan(), juce::StringArray (juce::String (first->getSerialNumber()))) << "the first scan walks";
    EXPECT_EQ (watching->knownUnitScans(), 1u);

    // Unannounced, a new unit stays unseen: nothing was walked.
    const auto second = bus->plugModel ("lunet");
    EXPECT_EQ (scan(), juce::StringArray (juce::String (first->getSerialNumber())));
    EXPECT_EQ (watching->knownUnitScans(), 1u);

    // One announcement pays for one walk: the count goes from 1 to 2, and the lunet plugged
    // earlier shows up now.
    watching->changed = true;
    EXPECT_EQ (scan().size(), 2);
    EXPECT_EQ (watching->knownUnitScans(), 2u);
    EXPECT_EQ (enumerator.requestScan (HIDEnumerator::allDevices).devices.size(), 2u) << "a scan of all devices always walks";

    // Another backend is walked at once, whatever the last one said.
    auto other = std::make_shared<Watching> (std::make_shared<dravonsim::Bus>());
    // The new backend reports no change either and its bus is empty. A result kept from the old
    // backend would still list two units.
    HIDBackend::setInstance (other);
    EXPECT_TRUE (scan().isEmpty());
    EXPECT_EQ (other->knownUnitScans(), 1u);
    // Empties the process-wide slot, so that a later test does not find this test's backend in it.
    HIDBackend::setInstance (nullptr);
}

TEST (DeviceNodeWatch, ReportsNodesOfItsKindThatComeGoOrChangeTheirAccessOnce)
{
    testsupport::TempFolder temp;
    DeviceNodeWatch watch (temp.getFolder(), "hidraw");
    ASSERT_TRUE (watch.isWatching());
    // Starting a watch is not itself a change; only what happens in the folder afterwards counts.
    EXPECT_FALSE (watch.hasChanged());

    temp.writeFile ("tty7", "x");
    EXPECT_FALSE (watch.hasChanged()) << "another kind of node";

    const auto node = temp.writeFile ("hidraw3", "x");
    // Creating and writing a file can raise several events, and the next call must already be
    // false, so one call has to take in everything pending.
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_FALSE (watch.hasChanged()) << "told once";

    // A node can become usable through its permissions alone, with no node coming or going, so a
    // change of access has to count.
    ASSERT_TRUE (node.setReadOnly (true));
    EXPECT_TRUE (watch.hasChanged()) << "its access changed";
    ASSERT_TRUE (node.deleteFile());
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_FALSE (watch.hasChanged());

    // A folder that goes ends the watch: every later question rescans.
    ASSERT_TRUE (temp.getFolder().deleteRecursively());
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_FALSE (watch.isWatching());

    // A folder that cannot be watched answers like one that has gone: always changed, so the
    // caller falls back to walking rather than missing a unit.
    DeviceNodeWatch missing (temp.getChildFile ("none"), "hidraw");
    EXPECT_FALSE (missing.isWatching());
    EXPECT_TRUE (missing.hasChanged());
}

//======================================================================================
using HIDDeviceTest = SimulatedUnitsFixture;

TEST_F (HIDDeviceTest, OpenScansOncePerTwoHundredMillisecondsAtLeastOnce)
{
    HIDDeviceInfo absent;
    absent.serialNumber = "03NOTHERE";

    struct Case { int ms; size_t maxScans; size_t minScans; };
    // The number of tries is the time divided by 200, rounded down, but at least one: 10 and 199
    // give 0 and so 1, 1000 gives 5. Lower and upper limits are equal, so the count must be exact.
    for (const auto& c : { Case { 10, 1, 1 }, Case { 199, 1, 1 }, Case { 1000, 5, 5 } })
    {
        // The backend's counter runs on across the cases, so each one is measured from its own
        // start.
        const auto before = backend->knownUnitScans();
        HIDDevice device (absent);
        EXPECT_EQ (device.open (c.ms), HIDDevice::notFound);
        EXPECT_FALSE (device.isOpen());
        const auto scans = backend->knownUnitScans() - before;
        EXPECT_GE (scans, c.minScans) << c.ms;
        EXPECT_LE (scans, c.maxScans) << c.ms;
    }
}

TEST_F (HIDDeviceTest, OpenWritesAZeroTestReportExceptToTheOrvel)
{
    struct Case { const char* model; size_t testWrites; };
    for (const auto& c : { Case { "orvel", 0 }, Case { "lunet", 1 }, Case { "lyrel", 1 } })
    {
        // Units of earlier rounds stay plugged, so open has to pick the right one by its serial
        // number.
        auto unit = bus->plugModel (c.model);
        HIDDeviceInfo info;
        info.serialNumber = unit->getSerialNumber();
        info.product = unit->getRecord().product;

        HIDDevice device (info);
        ASSERT_EQ (device.open (10), HIDDevice::opened) << c.model;
        EXPECT_TRUE (device.isOpen());
        // Has to be an ASSERT, since the first written report is accessed next.
        ASSERT_EQ (unit->getWrittenCount(), c.testWrites) << c.model;
        if (c.testWrites > 0)
        {
            EXPECT_EQ (unit->getWrittenReports()[0], dravonsim::Report {});
        }
        // Only serial number and product were given, so path and manufacturer can only have come
        // from the scan made by open.
        EXPECT_EQ (device.getInfo().path, juce::String (unit->getRecord().path)) << "the record is refreshed";
        EXPECT_EQ (device.getInfo().manufacturer, juce::String (unit->getRecord().manufacturer));
    }
}

TEST_F (HIDDeviceTest, AFailingTestWriteGivesTwoAndNoHandle)
{
    auto unit = bus->plugModel ("pivar");
    unit->setWriteFailure (true);
    HIDDeviceInfo info;
    info.serialNumber = unit->getSerialNumber();

    HIDDevice device (info);
    EXPECT_EQ (device.open (400), HIDDevice::testWriteFailed);
    EXPECT_FALSE (device.isOpen());
    EXPECT_FALSE (device.hasError());
    // 400 ms allow two tries, and each one opened the unit again before its test write failed.
    // Unlike a failed open, a failed test write does not end the tries.
    EXPECT_EQ (backend->opens.load(), 2);

    unit->setWriteFailure (false);
    EXPECT_EQ (device.open (10), HIDDevice::opened);
}

TEST_F (HIDDeviceTest, AFoundUnitThatCannotBeOpenedSetsTheErrorAtOnce)
{
    auto unit = bus->plugModel ("orvel");
    backend->failOpens = true;
    HIDDeviceInfo info;
    info.serialNumber = unit->getSerialNumber();

    HIDDevice device (info);
    // The result is the same as for an absent unit; only hasError tells the two apart. The 1000 ms
    // would allow five scans, but the first failed open ends the search.
    EXPECT_EQ (device.open (1000), HIDDevice::notFound);
    EXPECT_TRUE (device.hasError());
    EXPECT_EQ (backend->knownUnitScans(), 1u) << "no further tries after a failed open";

    backend->failOpens = false;
    EXPECT_EQ (device.open (10), HIDDevice::opened);
    EXPECT_FALSE (device.hasError()) << "a successful open clears the error";
}

TEST_F (HIDDeviceTest, TheNonBlockingModeIsKeptAcrossReopens)
{
    auto unit = bus->plugModel ("orvel");
    HIDDeviceInfo info;
    info.serialNumber = unit->getSerialNumber();
    HIDDevice device (info);
    device.setNonBlocking (true);  // stored while closed
    ASSERT_EQ (device.open (10), HIDDevice::opened);

    juce::uint8 buffer[64];
    // Nothing is queued, so 0 means no report. If the stored mode were not applied on opening,
    // this read could block the test.
    EXPECT_EQ (device.getHandle()->read (buffer, 64), 0) << "returns at once instead of blocking";
}
