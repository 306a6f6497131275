/*
 * Checks what the unit scanner tells its observers: which units came, which went and when it stays
 * silent. A test plugs units with chosen ids, names and serials, then scans by hand or lets the
 * timer do it, and the fixture's observer stores each event as lists of serials to compare. The
 * scanner remembers its units from one scan to the next, so the order of plugging, scanning and
 * unplugging decides what the next event holds.
 */
#include "SimulatedUnitsFixture.h"

#include <VxUSB/USBDravonScanner.h>

#include <testsupport/MessageLoop.h>

#include <map>

using namespace usb;

namespace
{
// The serials of one event, in the order in which the event listed them.
struct Reported
{
    juce::StringArray arrived, removed;
};

struct ScannerTest : usbtest::SimulatedUnitsFixture
{
    // Plugs a unit with free choice of names, which plugModel() does not offer here. The vendor
    // follows from the product id: 0x2708 for 0x0004, and 0x0483 for the others.
    std::shared_ptr<dravonsim::Unit> plug (juce::uint16 productId, const std::string& manufacturer,
                                           const std::string& product, const std::string& serial)
    {
        dravonsim::EnumerationRecord record;
        record.vendorId = productId == 0x0004 ? 0x2708 : 0x0483;
        record.productId = productId;
        record.manufacturer = manufacturer;
        record.product = product;
        record.serialNumber = serial;
        auto unit = std::make_shared<dravonsim::Unit> (record);
        bus->plug (unit);
        return unit;
    }

    // The order of these members matters: the flags are registered before the scanner exists and
    // until it is gone, and the observer, declared last, is destroyed first, while the scanner and
    // the lists it fills are still there.
    usbtest::FlagsFake flags;
    usbtest::RegisteredFlags registered { flags };
    dravon::USBDravonScanner scanner;
    std::vector<Reported> events;
    std::vector<std::vector<HIDDeviceInfo>> removedRecords;
    common::ObserverFunction<dravon::USBDravonScannerEvent> observer { scanner, [this] (const dravon::USBDravonScannerEvent& e) {
        Reported r;
        for (const auto& d : e.arrived)
            r.arrived.add (d.serialNumber);
        for (const auto& d : e.removed)
            r.removed.add (d.serialNumber);
        events.push_back (r);
        // Gets one entry for each event, empty or not, so an index into events fits here too.
        removedRecords.push_back (e.removed);
    } };
};
} // namespace

TEST_F (ScannerTest, ReportsArrivalsOnceThenStaysSilentThenReportsTheRemovedUnit)
{
    auto orvel = bus->plugModel ("orvel", "06ORV");
    plug (0x5710, "Velarune", "Dravon Lunet", "03LUN");

    scanner.scan();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].arrived, juce::StringArray ("03LUN", "06ORV")) << "scan order: 0x5710 before 0xA334";
    EXPECT_TRUE (events[0].removed.isEmpty());

    scanner.scan();
    EXPECT_EQ (events.size(), 1u) << "a scan that changes nothing is silent";

    // Index 1 is the Orvel, since the Lunet was listed first.
    const auto pathWhenArrived = scanner.getCurrentUnits()[1].path;
    // Units are told apart by serial and not by path, so the new path causes no event. The stored
    // record is not refreshed either, as the path in the removal shows.
    orvel->reboot (0);  // back under a new path: still the same unit
    scanner.scan();
    EXPECT_EQ (events.size(), 1u);

    bus->unplug ("06ORV");
    scanner.scan();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[1].arrived.isEmpty());
    EXPECT_EQ (events[1].removed, juce::StringArray ("06ORV"));
    EXPECT_EQ (removedRecords[1][0].path, pathWhenArrived) << "the record as it was when it arrived";
    ASSERT_EQ (scanner.getCurrentUnits().size(), 1u);
}

TEST_F (ScannerTest, RecognisesUnitsByIdsManufacturerAndProductName)
{
    // With 0x5710 and 0x5718 the names count too: "Velarune" and "velarune" pass, "VELARUNE" does
    // not, and the two ZP products are turned down. With 0x0004 and 0xA334 the same ZP110 passes
    // under another manufacturer.
    struct Case { juce::uint16 productId; const char* manufacturer; const char* product; bool known; };
    const Case cases[] = {
        { 0x5710, "Velarune", "Dravon Lunet", true },
        { 0x5718, "velarune", "Dravon Pivar", true },
        { 0x5710, "Velarune", "Dravon ZP110", false },
        { 0x5718, "Velarune", "Dravon ZP220", false },
        { 0x5710, "Acme", "Dravon Lunet", false },
        { 0x5710, "VELARUNE", "Dravon Lunet", false },
        { 0x0004, "Anyone", "Dravon ZP110", true },
        { 0xA334, "Anyone", "Dravon ZP110", true },
    };
    juce::StringArray expected;
    int n = 0;
    for (const auto& c : cases)
    {
        // Each row needs a serial of its own, because units that share one are reported as a
        // single unit.
        const auto serial = "S" + std::to_string (n++);
        plug (c.productId, c.manufacturer, c.product, serial);
        if (c.known)
            expected.add (serial);

        HIDDeviceInfo info;
        info.vendorId = c.productId == 0x0004 ? 0x2708 : 0x0483;
        info.productId = c.productId;
        info.manufacturer = c.manufacturer;
        info.product = c.product;
        EXPECT_EQ (dravon::USBDravonScanner::isKnownDravon (info), c.known) << c.manufacturer << " " << c.product;
    }

    scanner.scan();
    ASSERT_EQ (events.size(), 1u);
    // Arrivals come in scan order and not in row order, so both lists are sorted first. The known
    // rows are 0, 1, 6 and 7, which gives S0, S1, S6 and S7.
    expected.sort (false);
    events[0].arrived.sort (false);
    EXPECT_EQ (events[0].arrived, expected);
}

TEST_F (ScannerTest, IgnoredSerialsAreNeverReportedBeforeOrAfterStart)
{
    // The spaces and empty entries are deliberate: the list has to come out as exactly two
    // serials.
    flags.values["IgnoredDravonUsbSerials"] = " 06IGN1 ,03IGN2,, ";
    bus->plugModel ("orvel", "06IGN1");
    bus->plugModel ("orvel", "06KEEP");
    scanner.scan();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].arrived, juce::StringArray ("06KEEP"));

    plug (0x5710, "Velarune", "Dravon Lunet", "03IGN2");
    scanner.scan();
    EXPECT_EQ (events.size(), 1u);

    EXPECT_EQ (dravon::USBDravonScanner::getIgnoredSerials(), juce::StringArray ("06IGN1", "03IGN2"));
    // The change shows in the very next call, so the flag is read anew and not kept from before.
    flags.values.clear();
    EXPECT_TRUE (dravon::USBDravonScanner::getIgnoredSerials().isEmpty());
}

TEST_F (ScannerTest, SeveralInterfacesWithOneSerialAreOneUnit)
{
    plug (0x0004, "Marquen", "Marquen Lyrel", "14LYR");
    plug (0x0004, "Marquen", "Marquen Lyrel", "14LYR");
    scanner.scan();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].arrived, juce::StringArray ("14LYR"));
    EXPECT_EQ (scanner.getCurrentUnits().size(), 1u);

    bus->unplug ("14LYR");
    scanner.scan();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].removed, juce::StringArray ("14LYR"));
}

TEST_F (ScannerTest, AStoppedEnumeratorReportsEveryUnitRemovedOnce)
{
    bus->plugModel ("orvel", "06A");
    scanner.scan();
    // A stopped enumerator lists no units, which the scanner takes as all of them gone. The second
    // scan finds nothing left to remove and is silent.
    HIDEnumerator::getInstance().stop();
    scanner.scan();
    scanner.scan();
    // Restarted before the assertions, since a fatal one would leave the test with the shared
    // enumerator stopped.
    HIDEnumerator::getInstance().start();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].removed, juce::StringArray ("06A"));
    EXPECT_TRUE (scanner.getCurrentUnits().empty());
}

TEST_F (ScannerTest, TheTimerScansOnTheMessageThreadOnceStarted)
{
    bus->plugModel ("orvel", "06T");
    EXPECT_FALSE (scanner.isRunning());
    scanner.start();
    EXPECT_TRUE (scanner.isRunning());
    EXPECT_EQ (scanner.getPeriod(), 200);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return events.size() == 1; }));
    bus->unplug ("06T");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return events.size() == 2; }));
    EXPECT_EQ (events[1].removed, juce::StringArray ("06T"));
}

TEST_F (ScannerTest, AnObserverMayScanAgainOrDestroyTheScanner)
{
    bus->plugModel ("orvel", "06R");
    auto owned = std::make_unique<dravon::USBDravonScanner>();
    int calls = 0;
    // The scanner is destroyed in the middle of its own notification and before this observer, so
    // both have to cope with the other's end.
    common::ObserverFunction<dravon::USBDravonScannerEvent> reentering (*owned, [&] (const auto&) {
        ++calls;
        owned->scan();  // a nested tick while scanning does nothing
        owned.reset();  // the rack going away from its own observer
    });
    // Starting makes no scan of its own before it returns; otherwise the callback would already
    // have emptied the pointer used on the next line.
    owned->start();
    owned->scan();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (owned, nullptr);
}
