/*
 * Tests the simulated USB bus that the other tests stand on. A unit plugged into a Bus is found
 * through enumerate and opened by its path; the connection then takes writes to the unit and reads
 * from the queue the unit fills. The tests work at both ends, switching faults or queueing reports
 * on the unit and watching what the connection returns. The serial number stays with a unit, while
 * its path holds only until the next reboot, so a host has to enumerate and open again after one.
 * On a paced bus transfers also take time, measured here in frames of one millisecond.
 */
#include <VxDravonSim/SimulatedBus.h>
#include <VxDravonSim/SimulatedUnit.h>

#include <JuceHeader.h>

#include <gtest/gtest.h>

#include <thread>

using namespace dravonsim;

namespace
{
// GoogleTest builds the fixture anew for each test, so every test starts with an empty, unpaced
// bus of its own.
struct BusFixture : ::testing::Test
{
    std::shared_ptr<Bus> bus = std::make_shared<Bus>();
};

// A unit that answers identification with a mode-11 report, to show how the protocol is taught.
struct AnsweringUnit : Unit
{
    using Unit::Unit;
    // Called with what the host writes. Only a report starting with 4, 1 is answered, and the
    // answer goes through the same queue as reports a test queues by hand.
    void handleReport (const Report& r) override
    {
        if (r[0] == 4 && r[1] == 1)
            queueReport ({ 11, 6 });
    }
};
} // namespace

TEST_F (BusFixture, EnumerationFiltersByIdsKeepsPluggingOrderAndHidesGoneUnits)
{
    auto orvel = bus->plugModel ("orvel");
    auto lunet = bus->plugModel ("lunet");
    auto lunet2 = bus->plugModel ("lunet");
    // The pointers are dereferenced below, so a model that could not be plugged has to end the
    // test here.
    ASSERT_TRUE (orvel && lunet && lunet2);
    EXPECT_EQ (bus->plugModel ("nosuchmodel"), nullptr);

    EXPECT_EQ (bus->enumerate (0, 0).size(), 3u);
    const auto lunets = bus->enumerate (0x0483, 0x5710);
    ASSERT_EQ (lunets.size(), 2u);
    EXPECT_EQ (lunets[0].serialNumber, lunet->getSerialNumber());
    EXPECT_EQ (lunets[1].serialNumber, lunet2->getSerialNumber());
    // Two units of one model must differ in both: unplug picks a unit by its serial number and
    // open by its path.
    EXPECT_NE (lunets[0].serialNumber, lunets[1].serialNumber);
    EXPECT_NE (lunets[0].path, lunets[1].path);

    const auto orvels = bus->enumerate (0x0483, 0xA334);
    ASSERT_EQ (orvels.size(), 1u);
    EXPECT_EQ (orvels[0].manufacturer, "Velarune");
    EXPECT_EQ (orvels[0].product, "Dravon Orvel");
    EXPECT_EQ (orvels[0].serialNumber.substr (0, 2), "06");

    EXPECT_TRUE (bus->unplug (lunet->getSerialNumber()));
    // The return value says whether a present unit was removed, so the second call with the same
    // serial number is false.
    EXPECT_FALSE (bus->unplug (lunet->getSerialNumber()));
    EXPECT_EQ (bus->enumerate (0x0483, 0x5710).size(), 1u);
}

TEST_F (BusFixture, ModelListFromTheEnvironmentFormPlugsEachModelAndReportsUnknownNames)
{
    std::vector<std::string> unknown;
    // Blanks around a name are trimmed, case is ignored and the empty entry between the two commas
    // is skipped without being reported. What is left is two units and one unknown name.
    auto listed = Bus::fromModelList (" orvel, Lunet ,,bogus", unknown);
    const auto records = listed->enumerate (0, 0);
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].product, "Dravon Orvel");
    EXPECT_EQ (records[1].product, "Dravon Lunet");
    EXPECT_EQ (unknown, std::vector<std::string> { "bogus" });
}

TEST_F (BusFixture, WritesAreRecordedZeroPaddedAndQueuedReportsAreReadInOrder)
{
    auto unit = bus->plugModel ("orvel");
    auto connection = bus->open (unit->getRecord().path);
    ASSERT_NE (connection, nullptr);

    const std::uint8_t frame[] = { 4, 1 };
    // Returns the number of bytes handed in, here 2, although the unit records a full report
    // padded with zeros.
    EXPECT_EQ (connection->write (frame, sizeof (frame)), 2);
    const std::uint8_t ack[] = { 0x7E };
    EXPECT_EQ (connection->write (ack, 1), 1);

    const auto written = unit->getWrittenReports();
    ASSERT_EQ (written.size(), 2u);
    EXPECT_EQ (written[0], makeReport ({ 4, 1 }));
    EXPECT_EQ (written[1], makeReport ({ 0x7E }));

    unit->queueReport ({ 3, 1 });
    unit->queueReport ({ 3, 2 });
    std::uint8_t buffer[64] = {};
    // A read delivers a whole report: 64 bytes, though only two were queued.
    EXPECT_EQ (connection->read (buffer, 64, 100), 64);
    EXPECT_EQ (buffer[1], 1);
    EXPECT_EQ (connection->read (buffer, 64, 100), 64);
    EXPECT_EQ (buffer[1], 2);
    EXPECT_EQ (connection->read (buffer, 64, 10), 0) << "nothing queued: the read times out";

    connection->setNonBlocking (true);
    // A timeout of -1 waits without limit on a blocking connection, so it is the mode alone that
    // makes this return.
    EXPECT_EQ (connection->read (buffer, 64, -1), 0) << "non-blocking reads return at once";
}

TEST_F (BusFixture, FaultSwitchesMakeTransfersFailOrGoQuiet)
{
    auto unit = bus->plugModel ("lunet");
    auto connection = bus->open (unit->getRecord().path);
    ASSERT_NE (connection, nullptr);
    std::uint8_t buffer[64] = { 4, 2 };

    unit->setWriteFailure (true);
    EXPECT_EQ (connection->write (buffer, 64), -1);
    EXPECT_EQ (unit->getWrittenCount(), 0u) << "a failed write never reaches the unit";
    EXPECT_NE (connection->getLastError(), "Success");
    unit->setWriteFailure (false);
    EXPECT_EQ (connection->write (buffer, 64), 64);

    unit->queueReport ({ 8, 1 });
    unit->setSilent (true);
    // A silent unit looks like a timeout, 0, and not like an error, -1. The report stays in the
    // queue.
    EXPECT_EQ (connection->read (buffer, 64, 10), 0);
    EXPECT_EQ (unit->getQueuedCount(), 1u);
    unit->setSilent (false);

    unit->setReadFailure (true);
    // A failed read does not consume the report either: the one queued before the silence is still
    // there for the last read.
    EXPECT_EQ (connection->read (buffer, 64, 10), -1);
    unit->setReadFailure (false);
    EXPECT_EQ (connection->read (buffer, 64, 10), 64);
}

TEST_F (BusFixture, UnpluggingKillsOpenConnectionsAndWakesABlockedRead)
{
    auto unit = bus->plugModel ("pivar");
    auto connection = bus->open (unit->getRecord().path);
    ASSERT_NE (connection, nullptr);

    // Starts at a value the read is not expected to give, so the check below cannot pass on the
    // initial value.
    int readResult = 1;
    std::thread reader ([&] {
        std::uint8_t buffer[64];
        readResult = connection->read (buffer, 64, -1);
    });
    // May run before or after the reader has entered its read. Both orders have to end in -1, so
    // the test needs no sleep.
    bus->unplug (unit->getSerialNumber());
    // Must come before readResult is looked at, since the reader writes it without a lock.
    reader.join();

    EXPECT_EQ (readResult, -1);
    std::uint8_t report[64] = {};
    EXPECT_EQ (connection->write (report, 64), -1);
    EXPECT_EQ (bus->open (unit->getRecord().path), nullptr);
}

TEST_F (BusFixture, RebootDropsTheUnitAndBringsItBackUnderANewPath)
{
    auto unit = bus->plugModel ("orvel");
    const auto oldPath = unit->getRecord().path;
    auto connection = bus->open (oldPath);
    ASSERT_NE (connection, nullptr);

    // A minute is far longer than the test runs, so the unit stays away until comeBack is called.
    unit->reboot (60000);
    EXPECT_FALSE (unit->isPresent());
    EXPECT_TRUE (bus->enumerate (0, 0).empty());
    std::uint8_t report[64] = {};
    EXPECT_EQ (connection->write (report, 64), -1);

    unit->comeBack();
    const auto records = bus->enumerate (0, 0);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_NE (records[0].path, oldPath);
    EXPECT_EQ (records[0].serialNumber, unit->getSerialNumber());
    EXPECT_EQ (bus->open (oldPath), nullptr);
    EXPECT_EQ (connection->write (report, 64), -1) << "the old handle stays dead";

    auto again = bus->open (records[0].path);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->write (report, 64), 64);

    unit->reboot (0);
    EXPECT_TRUE (unit->isPresent()) << "a zero-length reboot is back at once";
    // Only the two reboot calls count; comeBack adds nothing.
    EXPECT_EQ (unit->getRebootCount(), 2);
}

TEST_F (BusFixture, DerivedUnitsAnswerWhatTheHostWrites)
{
    EnumerationRecord record;
    record.vendorId = 0x0483;
    record.productId = 0xA334;
    record.serialNumber = "0612345";
    auto unit = std::make_shared<AnsweringUnit> (record);
    bus->plug (unit);

    // The record was built without a path, so it has to be read from the unit after plugging, when
    // the bus has given it one.
    auto connection = bus->open (unit->getRecord().path);
    ASSERT_NE (connection, nullptr);
    const std::uint8_t identify[] = { 4, 1 };
    connection->write (identify, 2);
    std::uint8_t reply[64] = {};
    ASSERT_EQ (connection->read (reply, 64, 1000), 64);
    EXPECT_EQ (reply[0], 11);
    EXPECT_EQ (reply[1], 6);
}

namespace
{
using Clock = std::chrono::steady_clock;

// Uses the steady clock, which setting the system time does not move, and keeps fractions because
// the limits below are as fine as half a millisecond.
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}
} // namespace

// Unpaced, an answer is there the moment the question is written; paced, the question takes
// its frame out (at least half of it) and the answer the next frame in.
TEST_F (BusFixture, AnAnswerTakesAFrameEachWayOnlyOnAPacedBus)
{
    for (const bool paced : { false, true })
    {
        EnumerationRecord record;
        record.vendorId = 0x2708;
        record.productId = 0x0001;
        record.serialNumber = paced ? "P1" : "U1";
        auto answering = std::make_shared<AnsweringUnit> (record);
        // Set before plugging; the unit must then report the mode of its bus.
        bus->setPaced (paced);
        bus->plug (answering);
        EXPECT_EQ (answering->isPaced(), paced);
        auto connection = bus->open (answering->getRecord().path);
        ASSERT_NE (connection, nullptr);

        const std::uint8_t identify[] = { 4, 1 };
        std::uint8_t buffer[64] = {};
        const auto start = Clock::now();
        ASSERT_EQ (connection->write (identify, sizeof (identify)), 2);
        EXPECT_EQ (answering->getWrittenCount(), 1u) << "the unit has the report once the write returns";
        if (paced)
        {
            ASSERT_EQ (connection->read (buffer, 64, 1000), 64);
            // Half a frame at least for the question and a full one for the answer make 1.5 ms.
            EXPECT_GE (millisecondsSince (start), 1.5);
        }
        else
        {
            // With a timeout of 0 the read has no time to wait, so it succeeds only if the answer
            // was queued before write returned.
            connection->setNonBlocking (true);
            ASSERT_EQ (connection->read (buffer, 64, 0), 64);
        }
        EXPECT_EQ (buffer[0], 11);
        EXPECT_EQ (answering->getReadCount(), 1u);
        // Leaves the bus empty for the round with the other mode.
        bus->unplugAll();
    }
}

TEST_F (BusFixture, PacedEveryReportTakesAFrameInItsDirection)
{
    bus->setPaced (true);
    auto unit = bus->plugModel ("lunet");
    auto connection = bus->open (unit->getRecord().path);
    ASSERT_NE (connection, nullptr);

    // Out: five reports, one frame each; a write that starts less than half a frame late
    // still has its frame, so five take at least four and a half.
    const std::uint8_t report[] = { 4, 2 };
    auto start = Clock::now();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ (connection->write (report, sizeof (report)), 2);
    // Only lower limits are checked, so a slow machine can lengthen the run without failing the
    // test.
    EXPECT_GE (millisecondsSince (start), 4.5);
    EXPECT_EQ (unit->getWrittenCount(), 5u);

    // In: three reports queued at once leave in three frames, the first beginning after they
    // were queued.
    start = Clock::now();
    unit->queueReport ({ 3, 1 });
    unit->queueReport ({ 3, 2 });
    unit->queueReport ({ 3, 3 });
    std::uint8_t buffer[64] = {};
    for (int i = 1; i <= 3; ++i)
    {
        // The long timeout only guards against a hang; a report is returned as soon as its frame
        // is through.
        ASSERT_EQ (connection->read (buffer, 64, 1000), 64);
        EXPECT_EQ (buffer[1], i) << "in order";
    }
    EXPECT_GE (millisecondsSince (start), 3.0);

    // Off again, queued reports are there at once.
    bus->setPaced (false);
    unit->queueReport ({ 3, 4 });
    connection->setNonBlocking (true);
    EXPECT_EQ (connection->read (buffer, 64, 0), 64);
}

TEST (SimulatedModels, EveryModelTheSimulatorKnowsIsListedInTheReadme)
{
    const auto readme = juce::File (VX_README).loadFileAsString();
    // loadFileAsString gives an empty string for a file it cannot read, so this also catches a
    // wrong path before the models are checked.
    ASSERT_TRUE (readme.contains ("VX_SIMULATED_UNITS"));
    // Cuts out the text between the two phrases. If the first is reworded in the readme, the list
    // is empty and every model fails below.
    const auto list = readme.fromFirstOccurrenceOf ("set `VX_SIMULATED_UNITS` to", false, false).upToFirstOccurrenceOf (", e.g.", false, false);
    // Searching with the backticks included matches whole names, so a name that is part of a
    // longer one does not count as listed.
    for (const auto& model : dravonsim::knownModels())
        EXPECT_TRUE (list.contains ("`" + juce::String (model) + "`")) << model;
}
