/*
 * Runs a USB channel against simulated units and checks both of its ends: what the channel returns
 * and reports, and which reports the unit has received or still holds queued. A test plugs a unit
 * into the fixture's bus, looks up its record in the backend and builds the channel from it. The
 * constructor already opens the device, so whatever the opening should meet must be set up before
 * it. From there the tests follow the channel through plain transfers, the error state and the
 * wait for a unit that reboots.
 */
#include "SimulatedUnitsFixture.h"

#include <VxUSB/USBChannel.h>

#include <VxCommon/DataLoggingProbe.h>

#include <testsupport/TempFolder.h>

#include <thread>

using namespace usb;

namespace
{
struct ChannelTest : usbtest::SimulatedUnitsFixture
{
    // Finds the unit by its serial number among everything the backend lists, so the unit must be
    // on the bus at the time of the call.
    HIDDeviceInfo recordOf (const std::shared_ptr<dravonsim::Unit>& unit) const
    {
        for (const auto& d : backend->enumerate (0, 0))
            if (d.serialNumber == juce::String (unit->getSerialNumber()))
                return d;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty record is returned.
        ADD_FAILURE() << "unit not on the bus";
        return {};
    }

    /** Counts the channel-error notifications of a channel. */
    struct ErrorCounter
    {
        // The observer's lambda keeps this counter's address, so a counter has to stay where it
        // was built. It sees only errors notified after its own construction.
        explicit ErrorCounter (USBChannel& channel)
            : observer (channel.getErrorSubject(), [this] (const common::communication_channel::ChannelErrorEvent&) { ++count; })
        {
        }
        // Declared before the observer, so it is set to 0 before the first notification can
        // arrive.
        int count = 0;
        common::ObserverFunction<common::communication_channel::ChannelErrorEvent> observer;
    };
};
} // namespace

TEST_F (ChannelTest, WritesAreZeroPaddedSixtyFourByteReports)
{
    auto unit = bus->plugModel ("orvel");  // opened without a test write
    USBChannel channel (recordOf (unit));
    ASSERT_FALSE (channel.isOnError());
    EXPECT_EQ (channel.getIdentifier(), juce::String (unit->getSerialNumber()));
    EXPECT_TRUE (channel.allowLargeTransfers());
    EXPECT_FALSE (channel.hasHighLatency());
    EXPECT_EQ (channel.getTimeoutMultiplier(), 1);

    const juce::uint8 identify[] = { 4, 1 };
    const juce::uint8 three[] = { 4, 101, 7 };
    // Filled with 1 to 64, without a zero, so that a byte lost or replaced by padding would show
    // in the comparison.
    juce::uint8 full[64];
    for (int i = 0; i < 64; ++i)
        full[i] = (juce::uint8) (i + 1);

    EXPECT_TRUE (channel.writeData (identify, sizeof (identify)));
    EXPECT_TRUE (channel.writeData (three, sizeof (three)));
    EXPECT_TRUE (channel.writeData (full, sizeof (full)));

    const auto written = unit->getWrittenReports();
    ASSERT_EQ (written.size(), 3u);
    EXPECT_EQ (written[0], dravonsim::makeReport ({ 0x04, 0x01 })) << "04 01 and 62 zeros";
    EXPECT_EQ (written[1], dravonsim::makeReport ({ 4, 101, 7 }));
    EXPECT_EQ (written[2], dravonsim::makeReport (full, 64));
}

TEST_F (ChannelTest, AFailedWriteNotifiesTheErrorExactlyOnceAndStopsAllTransfers)
{
    auto unit = bus->plugModel ("lunet");
    USBChannel channel (recordOf (unit));
    ErrorCounter errors (channel);
    ASSERT_FALSE (channel.isOnError());
    // Opening this unit may write a report of its own, so later counts are compared with this
    // figure instead of 0.
    const auto writtenAtOpen = unit->getWrittenCount();

    unit->setWriteFailure (true);
    const juce::uint8 frame[] = { 4, 2 };
    EXPECT_FALSE (channel.writeData (frame, 2));
    EXPECT_TRUE (channel.isOnError());
    EXPECT_EQ (errors.count, 1);
    EXPECT_FALSE (channel.getLastError().isEmpty());

    // The unit works again and has a report waiting, so the refusals below can come only from the
    // channel's own error state. The unchanged write count and the report still queued show that
    // neither call reached the unit.
    unit->setWriteFailure (false);
    unit->queueReport ({ 8, 1 });
    EXPECT_FALSE (channel.writeData (frame, 2)) << "no I/O until a reopen";
    juce::uint8 buffer[64];
    EXPECT_EQ (channel.readData (buffer, 64, 10), 0);
    EXPECT_EQ (errors.count, 1) << "a channel already in error notifies nothing more";
    EXPECT_EQ (unit->getWrittenCount(), writtenAtOpen);
    EXPECT_EQ (unit->getQueuedCount(), 1u);
}

TEST_F (ChannelTest, ReadsWithAndWithoutTimeOutAndAFailedReadEntersError)
{
    auto unit = bus->plugModel ("orvel");
    USBChannel channel (recordOf (unit));
    ErrorCounter errors (channel);

    juce::uint8 buffer[64] = {};
    EXPECT_EQ (channel.readData (buffer, 64, 20), 0) << "nothing in time";
    unit->queueReport ({ 3, 9 });
    EXPECT_EQ (channel.readData (buffer, 64, 1000), 64);
    EXPECT_EQ (buffer[0], 3);
    EXPECT_EQ (buffer[1], 9);

    // Queued before the read, because a read without time-out on an empty queue would have nothing
    // to end it.
    unit->queueReport ({ 5, 1 });
    EXPECT_EQ (channel.readData (buffer, 64, 0), 64) << "time-out 0 reads without time-out";
    EXPECT_EQ (buffer[0], 5);

    // The queue is empty by now, so the switch has to come before the next read, which passes no
    // time-out.
    channel.setNonBlocking (true);
    EXPECT_TRUE (channel.isNonBlocking());
    EXPECT_EQ (channel.readData (buffer, 64), 0) << "non-blocking: returns at once";
    channel.setNonBlocking (false);
    EXPECT_FALSE (channel.isNonBlocking());

    // The read that meets the failure returns -1, and the next one returns 0, just like a read
    // that found nothing in time. A caller that sees 0 has to ask isOnError() to tell the two
    // apart.
    unit->setReadFailure (true);
    EXPECT_EQ (channel.readData (buffer, 64, 10), -1);
    EXPECT_TRUE (channel.isOnError());
    EXPECT_EQ (channel.readData (buffer, 64, 10), 0);
    EXPECT_EQ (errors.count, 1);
}

TEST_F (ChannelTest, AChannelWithoutADeviceFailsCleanly)
{
    HIDDeviceInfo absent;
    absent.serialNumber = "06ABSENT";
    absent.product = "Dravon Orvel";
    USBChannel channel (absent);
    // Attached once the constructor has already put the channel in error, so the count covers the
    // later calls alone.
    ErrorCounter errors (channel);

    EXPECT_TRUE (channel.isOnError());
    EXPECT_EQ (channel.getLastError(), "Device not connected");
    const juce::uint8 frame[] = { 4, 1 };
    EXPECT_FALSE (channel.writeData (frame, 2));
    juce::uint8 buffer[64];
    EXPECT_EQ (channel.readData (buffer, 64, 10), 0);
    EXPECT_EQ (channel.readData (buffer, 64), 0);
    channel.setNonBlocking (true);
    EXPECT_TRUE (channel.isNonBlocking()) << "only the flag is stored";
    EXPECT_EQ (errors.count, 0) << "it never left the error state";
}

TEST_F (ChannelTest, WaitDownUpOnAUnitThatStaysUp)
{
    // The time given decides how many probes are written: 50 gives none, 100 gives one and 200
    // gives three. An empty probe in a row stands for a report of 64 zeros.
    struct Case { const char* model; int ms; size_t probes; dravonsim::Report probe; };
    const Case cases[] = {
        { "lunet", 50, 0, {} },                                 // no time to look: 2 at once
        { "lunet", 100, 1, {} },                                // one zero probe, then 2
        { "orvel", 100, 1, dravonsim::makeReport ({ 4, 1 }) },  // "06" serials get the identification command
        { "pivar", 200, 3, {} },
    };
    for (const auto& c : cases)
    {
        auto unit = bus->plugModel (c.model);
        unit->queueReport ({ 11 });  // the identification answer, so the probe read returns at once
        USBChannel channel (recordOf (unit));
        // Drops whatever the opening wrote, so that the list holds probes alone.
        unit->clearWrittenReports();

        EXPECT_EQ (channel.waitDownUpConnection (c.ms), 2) << c.model << " " << c.ms;
        EXPECT_FALSE (channel.isReconnecting());
        EXPECT_FALSE (channel.isOnError());
        const auto written = unit->getWrittenReports();
        ASSERT_EQ (written.size(), c.probes) << c.model << " " << c.ms;
        for (const auto& report : written)
            EXPECT_EQ (report, c.probe);
        // Takes the unit away so that the next row starts with an empty bus.
        bus->unplug (unit->getSerialNumber());
    }
}

TEST_F (ChannelTest, AUnitThatRebootsAndComesBackUnderANewPathIsReopened)
{
    auto unit = bus->plugModel ("orvel");
    unit->queueReport ({ 11 });
    USBChannel channel (recordOf (unit));
    const auto oldPath = channel.getDevice().getInfo().path;

    // The unit goes down while it is being probed, and is back a little later.
    std::thread rebooter ([&] {
        // Opening an Orvel writes nothing, so the first report written is a probe. Waiting for it
        // makes the reboot fall inside waitDownUpConnection() and not before it.
        unit->waitForWrittenCount (1, 5000);
        unit->reboot (300);
    });
    const int result = channel.waitDownUpConnection (5000);
    // The thread uses the unit through a reference to a local variable, so it has to end before
    // the test does.
    rebooter.join();

    EXPECT_EQ (result, 1);
    EXPECT_FALSE (channel.isReconnecting());
    EXPECT_FALSE (channel.isOnError());
    EXPECT_NE (channel.getDevice().getInfo().path, oldPath);
    EXPECT_EQ (channel.getDevice().getInfo().path, juce::String (unit->getRecord().path));

    unit->clearWrittenReports();
    const juce::uint8 frame[] = { 4, 1 };
    EXPECT_TRUE (channel.writeData (frame, 2));
    EXPECT_EQ (unit->getWrittenCount(), 1u);
}

TEST_F (ChannelTest, AUnitThatStaysAwayKeepsTheChannelReconnectingUntilItIsBack)
{
    auto unit = bus->plugModel ("tessel");
    USBChannel channel (recordOf (unit));
    // Ten minutes, far longer than the test runs, so it is comeBack() that decides when the unit
    // returns.
    unit->reboot (600000);

    // The result 2 is also what a unit that stayed up gives; isReconnecting() tells the two cases
    // apart.
    EXPECT_EQ (channel.waitDownUpConnection (100), 2);
    EXPECT_TRUE (channel.isReconnecting());
    EXPECT_FALSE (channel.isOnError()) << "a pending reconnection is not an error";
    juce::uint8 buffer[64];
    EXPECT_EQ (channel.readData (buffer, 64, 10), 0);

    unit->comeBack();
    // Cleared before the reopen, so that the one report counted below belongs to it.
    unit->clearWrittenReports();
    EXPECT_EQ (channel.waitDownUpConnection (100), 1) << "the next call goes straight to the reopen";
    ASSERT_EQ (unit->getWrittenCount(), 1u) << "only the test write of the open";
    EXPECT_FALSE (channel.isReconnecting());
    EXPECT_FALSE (channel.isOnError());
}

TEST_F (ChannelTest, TheTrafficLogFlagGivesTheChannelALoggingProbe)
{
    auto unit = bus->plugModel ("orvel");
    {
        // Built before the flag is registered, and closed at the end of this block before the same
        // unit is opened again.
        USBChannel plain (recordOf (unit));
        EXPECT_TRUE (plain.getProbes().empty());
    }

    testsupport::TempFolder folder;
    const auto logFile = folder.getChildFile ("traffic.txt");
    common::probe::DataLoggingProbe::setLogFolderProvider ([&] { return folder.getFolder(); });
    usbtest::FlagsFake flags;
    flags.values["CommunicationTrafficLog"] = "traffic.txt";
    // The flag has to be in place before the channel is built, since the probe is expected right
    // after construction.
    usbtest::RegisteredFlags registered (flags);

    USBChannel logged (recordOf (unit));
    ASSERT_EQ (logged.getProbes().size(), 1u);
    const juce::uint8 frame[] = { 4, 1 };
    ASSERT_TRUE (logged.writeData (frame, 2));
    logged.reportWrite (frame, 2, true);
    // Read while the channel is still open, so the entry has to reach the file without waiting for
    // the channel to close.
    EXPECT_TRUE (logFile.loadFileAsString().contains ("Write DUMP"));
    common::probe::DataLoggingProbe::setLogFolderProvider (nullptr);
}
