/*
 * These tests run firmware downloads and factory reverts against a simulated interface and check
 * the wire traffic, the announcements and the error text. A handler made for a plugged device
 * starts a worker thread, which switches the device to DFU mode, waits for it to come back on the
 * bus, sends the blocks or the revert, and reboots it. The worker hands each announcement to the
 * message thread and waits for it, so a test has to keep the message loop running until the worker
 * ends. The fixture shortens the process-wide delays and restores them afterwards, and some tests
 * call its teardown and setup themselves to start each case with a new bus and device. The last
 * group calls the DFU operations directly, without a worker.
 */
#include "SimFixture.h"

#include <uaclib/UsbDfuOperations.h>
#include <uaclib/UsbDfuProcess.h>

using namespace uaclibtest;
using UacLib::UsbDfu;
using UacLib::UsbDfuOperations;

namespace
{
// Request types from the USB standard: class request to an interface, with data going out (0x21)
// or coming in (0xA1).
constexpr uint8_t classOut = 0x21, classIn = 0xA1;
// The first two codes belong to the DFU standard. The other three lie outside its range of 0 to 6
// and are the device's own.
constexpr uint8_t dnload = 0x01, getStatus = 0x03, enterDfu = 0xF2, reboot = 0xF3, revert = 0xF1;

// Collects what a handler announces. It needs no lock as long as the calls come on the message
// thread, and it checks that they do.
struct Recorder : UsbDfu::Listener
{
    void usbDfuProgressUpdate (UsbDfu*, unsigned int done, unsigned int total) override
    {
        // The flag is combined with |= so that one call on a wrong thread stays visible whatever
        // follows.
        offMessageThread |= ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        progress.push_back ({ done, total });
    }

    void usbDfuStatusUpdate (UsbDfu*, UsbDfu::Status s) override
    {
        offMessageThread |= ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        statuses.push_back ((int) s);
    }

    std::vector<std::pair<unsigned int, unsigned int>> progress;
    // Stored as numbers to keep the expectations short: 2 is entering DFU mode, 3 the download or
    // revert itself, 4 leaving DFU mode, 5 complete and 6 failed.
    std::vector<int> statuses;
    bool offMessageThread = false;
};

// The bytes follow i * 7 + 3 modulo 256, a pattern that repeats after 256 bytes and not after 64.
// Blocks 0, 1 and 2 start with 3, 195 and 131, so a block taken from the wrong offset is noticed.
juce::MemoryBlock imageOf (size_t size)
{
    juce::MemoryBlock image (size);
    for (size_t i = 0; i < size; ++i)
        static_cast<uint8_t*> (image.getData())[i] = (uint8_t) (i * 7 + 3);
    return image;
}

// Cuts the expected content of one block out of an image. The range is not checked, so from +
// count must not pass the image's size; for 130 bytes the last block is (128, 2).
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& image, size_t from, size_t count)
{
    auto* p = static_cast<const uint8_t*> (image.getData()) + from;
    return { p, p + count };
}

/** The class requests of a log, as (bmRequestType, bRequest, wValue, wLength). */
std::vector<std::tuple<int, int, int, int>> classRequests (const std::vector<RecordedRequest>& log)
{
    std::vector<std::tuple<int, int, int, int>> out;
    // Bits 5 and 6 of bmRequestType give the kind of request. 0x21 and 0xA1 both leave 0x20,
    // class, while a standard read with 0x80 leaves 0 and is dropped.
    for (auto& r : log)
        if ((r.bmRequestType & 0x60) == 0x20)
            out.emplace_back (r.bmRequestType, r.bRequest, r.wValue, r.wLength);
    return out;
}

// Gives each test an interface that is configured but not yet plugged in, so its behaviour can
// still be changed before makeHandler puts it on the bus.
class DfuTest : public SimBusTest
{
protected:
    void SetUp() override
    {
        SimBusTest::SetUp();
        // Both delays are static and so shared by all tests in the process; TearDown has to put
        // the longer values back.
        UsbDfuOperations::reenumerationTimeoutMs = 5000;
        UsbDfuOperations::revertSettleMs = 1;
        lyrel = SimulatedInterface::createLyrel();
        auto behaviour = lyrel->getDfuBehaviour();
        behaviour.returnDelayMs = 5;
        lyrel->setDfuBehaviour (behaviour);
    }

    void TearDown() override
    {
        // The handler goes first: its destructor waits for the worker, which may still be using
        // the bus and list that the base class takes down.
        dfu.reset();
        UsbDfuOperations::reenumerationTimeoutMs = 10000;
        UsbDfuOperations::revertSettleMs = 2000;
        SimBusTest::TearDown();
    }

    void changeBehaviour (const std::function<void (SimulatedInterface::DfuBehaviour&)>& change)
    {
        // This is a copy, so a change has no effect on the interface until it is set back.
        auto b = lyrel->getDfuBehaviour();
        change (b);
        lyrel->setDfuBehaviour (b);
    }

    /** Plugs the interface in and makes the handler for it, with the recorder listening. */
    void makeHandler()
    {
        auto* handle = plugAndFind (lyrel);
        ASSERT_NE (handle, nullptr);
        dfu = std::make_unique<UsbDfu> (handle);
        dfu->addListener (&recorder);
    }

    /** Runs the message loop until the transfer's thread has ended; every announcement has
        been delivered by then, as the worker waits for each. */
    bool runToEnd()
    {
        // Blocking here instead of pumping messages would hang both threads, as the worker waits
        // for this one to deliver its announcements. The limit of 20 seconds turns such a hang
        // into a failure.
        return testsupport::runMessageLoopUntil ([this] { return ! dfu->isProcessRunning(); }, 20000);
    }

    /** Downloads an image of this size to the handler made before; gives what went to stderr. */
    std::string downloadCapturingErrors (size_t size)
    {
        dfu->getFirmwareImage() = imageOf (size);
        // Capturing begins before the start because the worker may write at once. GoogleTest
        // allows one stderr capture at a time, so callers must not have one open.
        testing::internal::CaptureStderr();
        EXPECT_EQ (dfu->startDownload(), 0u);
        EXPECT_TRUE (runToEnd());
        return testing::internal::GetCapturedStderr();
    }

    UsbDfu::Status finalStatus()
    {
        // Starting from idle means that a result of complete or failed can come from nowhere but
        // the handler.
        UsbDfu::Status s = UsbDfu::idle;
        dfu->getStatus (s);
        return s;
    }

    std::shared_ptr<SimulatedInterface> lyrel;
    std::unique_ptr<UsbDfu> dfu;
    // Declared last and so destroyed before dfu; it is the reset in TearDown that ends the
    // handler's use of it.
    Recorder recorder;
};
} // namespace

// 130 bytes split into 64 + 64 + 2. An empty block follows, which in DFU tells the device that the
// image is finished.
TEST_F (DfuTest, ImageOf130BytesGoesAsTwoFullBlocksAPartialOneAndTheClosingBlock)
{
    makeHandler();
    dfu->getFirmwareImage() = imageOf (130);

    ASSERT_EQ (dfu->startDownload(), 0u);
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 4, 5 }));
    // Progress is the running total after each data block: 64, 128, 130. The closing block carries
    // no data and adds no report.
    EXPECT_EQ (recorder.progress, (std::vector<std::pair<unsigned, unsigned>> { { 64, 130 }, { 128, 130 }, { 130, 130 } }));
    EXPECT_FALSE (recorder.offMessageThread);
    EXPECT_EQ (finalStatus(), UsbDfu::complete);

    const auto image = imageOf (130);
    const auto blocks = lyrel->getDownloadedBlocks();
    ASSERT_EQ (blocks.size(), 4u);
    EXPECT_EQ (blocks[0], std::make_pair ((uint16_t) 0, bytesOf (image, 0, 64)));
    EXPECT_EQ (blocks[1], std::make_pair ((uint16_t) 1, bytesOf (image, 64, 64)));
    EXPECT_EQ (blocks[2], std::make_pair ((uint16_t) 2, bytesOf (image, 128, 2)));
    // The closing block is numbered 0 again and not 3.
    EXPECT_EQ (blocks[3], std::make_pair ((uint16_t) 0, std::vector<uint8_t>()));

    // Entering on the run-time DFU interface (3), every block followed by GETSTATUS, then the reboot.
    using R = std::tuple<int, int, int, int>;
    // The first GETSTATUS, right after entering, checks that the device is idle before any block
    // is sent. The reboot has none after it, since the device leaves the bus.
    const std::vector<R> expected { R (classOut, enterDfu, 0, 0), R (classIn, getStatus, 0, 6),
                                    R (classOut, dnload, 0, 64),  R (classIn, getStatus, 0, 6),
                                    R (classOut, dnload, 1, 64),  R (classIn, getStatus, 0, 6),
                                    R (classOut, dnload, 2, 2),   R (classIn, getStatus, 0, 6),
                                    R (classOut, dnload, 0, 0),   R (classIn, getStatus, 0, 6),
                                    R (classOut, reboot, 0, 0) };
    const auto log = lyrel->getRequestLog();
    EXPECT_EQ (classRequests (log), expected);
    const auto entry = std::find_if (log.begin(), log.end(), [] (auto& r) { return r.bRequest == enterDfu; });
    ASSERT_NE (entry, log.end());
    EXPECT_EQ (entry->wIndex, 3);

    // The rebooted interface comes back on the bus in application mode.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! list().getDevice (0x2708, 0x0004).isEmpty(); }));
    EXPECT_FALSE (lyrel->isInDfuMode());
}

// With 128 bytes nothing remains after two full blocks. An empty "partial" block would read as the
// end of the image, so it must be left out, and 128 of 128 must be reported once.
TEST_F (DfuTest, ImageOfWholeBlocksSendsNoPartialBlockAndReportsEachProgressOnce)
{
    makeHandler();
    dfu->getFirmwareImage() = imageOf (128);

    ASSERT_EQ (dfu->startDownload(), 0u);
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (recorder.progress, (std::vector<std::pair<unsigned, unsigned>> { { 64, 128 }, { 128, 128 } }));
    const auto blocks = lyrel->getDownloadedBlocks();
    // Two data blocks and the closing one, which is again number 0.
    ASSERT_EQ (blocks.size(), 3u);
    EXPECT_EQ (blocks[2].first, 0);
    EXPECT_TRUE (blocks[2].second.empty());
    EXPECT_EQ (finalStatus(), UsbDfu::complete);
}

TEST_F (DfuTest, DeviceNotIdleInDfuModeEndsTheDownloadAsFailed)
{
    // The device enters DFU mode but reports a state other than idle, as if a download were under
    // way. The worker must stop before the first block, hence no progress and no blocks.
    changeBehaviour ([] (auto& b) { b.stateOnEntry = UsbDfu::dfuDNLOAD_IDLE; });
    makeHandler();
    const auto err = downloadCapturingErrors (130);

    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 6 }));
    EXPECT_TRUE (recorder.progress.empty());
    const auto notValid = err.find ("DFU State not valid...\n");
    ASSERT_NE (notValid, std::string::npos);
    // Searching from the first message onward checks the order too: the cause comes before the
    // general failure.
    EXPECT_NE (err.find ("Failed to download image\n", notValid), std::string::npos);
    EXPECT_TRUE (lyrel->getDownloadedBlocks().empty());
}

// Whatever the fault, the sequence ends at status 6 without the reboot step 4, and the device
// stays in DFU mode, where another attempt can begin.
TEST_F (DfuTest, DeviceFaultsDuringTheTransferEndItAsFailedWithoutReboot)
{
    struct Case
    {
        const char* name;
        std::function<void (SimulatedInterface::DfuBehaviour&)> fault;
        size_t blocksTaken;
    };
    // In the first case block 1 itself is refused, so one block was taken. In the second it is
    // taken and the following status reports the error, so there are two. Progress stops at 64 in
    // both, because a block counts once its status has been read as good.
    const Case cases[] = {
        { "stall at block 1", [] (auto& b) { b.stallAtBlock = 1; }, 1 },
        { "dfuERROR after block 1", [] (auto& b) { b.errorAfterBlock = 1; }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Gives each case its own bus, interface and handler. The fault is set after SetUp, which
        // creates the interface anew.
        TearDown();
        SetUp();
        changeBehaviour (c.fault);
        makeHandler();
        const auto err = downloadCapturingErrors (130);

        EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 6 }));
        EXPECT_EQ (recorder.progress, (std::vector<std::pair<unsigned, unsigned>> { { 64, 130 } }));
        EXPECT_EQ (finalStatus(), UsbDfu::failed);
        EXPECT_EQ (lyrel->getDownloadedBlocks().size(), c.blocksTaken);
        EXPECT_NE (err.find ("Failed to download image"), std::string::npos);
        const auto requests = classRequests (lyrel->getRequestLog());
        EXPECT_TRUE (std::none_of (requests.begin(), requests.end(), [] (auto& r) { return std::get<1> (r) == reboot; }));
        EXPECT_TRUE (lyrel->isInDfuMode()) << "a failed transfer leaves the device in DFU mode";
        // The recorder is not renewed by SetUp, so without this the next case would also hold the
        // statuses of this one.
        recorder = {};
    }
}

TEST_F (DfuTest, DeviceThatNeverComesBackFailsEnteringDfuMode)
{
    changeBehaviour ([] (auto& b) { b.comesBack = false; });
    // Set before the download starts, so the worker waits a tenth of a second for a device that
    // stays away and not the fixture's five.
    UsbDfuOperations::reenumerationTimeoutMs = 100;
    makeHandler();
    const auto err = downloadCapturingErrors (130);

    // The sequence jumps from 2 to 6: with no device back on the bus, the transfer step is not
    // announced.
    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 6 }));
    const auto openFailed = err.find ("Failed to open device\n");
    ASSERT_NE (openFailed, std::string::npos);
    EXPECT_NE (err.find ("Failed to enter DFU mode\n", openFailed), std::string::npos);
}

TEST_F (DfuTest, EmptyAndOversizedImagesAreRefusedWithoutTouchingTheDevice)
{
    makeHandler();
    // The sizes just outside the accepted range: nothing at all, and one byte more than the
    // largest number of full blocks.
    for (const size_t size : { (size_t) 0, (size_t) UsbDfu::blockSize * UsbDfu::maxBlocks + 1 })
    {
        SCOPED_TRACE (size);
        dfu->getFirmwareImage() = imageOf (size);
        testing::internal::CaptureStderr();
        // The refusal is immediate, from the calling thread. No worker is started and the status
        // stays idle, so the message loop need not run.
        EXPECT_EQ (dfu->startDownload(), 2u);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE (dfu->isProcessRunning());
        EXPECT_EQ (finalStatus(), UsbDfu::idle);
    }
    EXPECT_TRUE (classRequests (lyrel->getRequestLog()).empty());
}

// The largest image is used for two reasons: it sits exactly on the size limit, and it takes long
// enough for the handler to be deleted while blocks are still going out.
TEST_F (DfuTest, LargestImageIsTakenAndDeletingTheHandlerStopsTheWorkerBetweenBlocks)
{
    makeHandler();
    dfu->getFirmwareImage() = imageOf ((size_t) UsbDfu::blockSize * UsbDfu::maxBlocks);
    ASSERT_EQ (dfu->startDownload(), 0u);
    // Three reports mean that at least 192 bytes went out, so the worker is well inside its block
    // loop when the handler is deleted.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return recorder.progress.size() >= 3; }));

    testing::internal::CaptureStderr();
    dfu.reset(); // waits for the worker
    testing::internal::GetCapturedStderr();

    const auto log = lyrel->getRequestLog();
    const auto requests = classRequests (log);
    ASSERT_FALSE (requests.empty());
    // Fewer blocks than the image needs shows that deletion stopped the transfer and did not wait
    // for its end.
    EXPECT_LT (lyrel->getDownloadedBlocks().size(), (size_t) UsbDfu::maxBlocks);
    // The worker stopped after a whole step: the last block it sent had its status read.
    EXPECT_EQ (std::get<1> (requests.back()), getStatus);
    const auto last = std::find_if (requests.rbegin(), requests.rend(), [] (auto& r) { return std::get<1> (r) == dnload; });
    ASSERT_NE (last, requests.rend());
    // The last download request was a full data block. A length of 0 would mean that the closing
    // block had been sent for an incomplete image.
    EXPECT_EQ (std::get<3> (*last), 64);
}

TEST_F (DfuTest, SecondDownloadReplacesTheFirstAndReportsItsOwnStatusesFromTheStart)
{
    makeHandler();
    dfu->getFirmwareImage() = imageOf (130);

    // The first worker waits for its first announcement, which the message thread never
    // runs before the second start replaces it.
    ASSERT_EQ (dfu->startDownload(), 0u);
    // Starting again has to end the first worker while that one waits for this very thread, so the
    // wait for an announcement must be one that a stop can break.
    ASSERT_EQ (dfu->startDownload(), 0u);
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 4, 5 }));
    const auto requests = classRequests (lyrel->getRequestLog());
    // One entry request and four blocks in all: the first worker was stopped before it reached the
    // device, and the second did the whole job.
    EXPECT_EQ (std::count_if (requests.begin(), requests.end(), [] (auto& r) { return std::get<1> (r) == enterDfu; }), 1);
    EXPECT_EQ (lyrel->getDownloadedBlocks().size(), 4u);
}

TEST_F (DfuTest, HandlerDeletedWhenTheDeviceLeavesTheBusDoesNotWaitForeverOnTheWorker)
{
    // The worker is looking for the re-enumerated device while the message thread, in the
    // rescan that reports the removal, deletes the handler and so waits for the worker.
    changeBehaviour ([] (auto& b) { b.returnDelayMs = 60000; });
    makeHandler();
    dfu->getFirmwareImage() = imageOf (130);

    // Holds a reference to the fixture's pointer and not a copy, so the loop below can see when
    // the handler is gone.
    struct DeleteOnRemoval : UacLib::UsbDevices::Listener
    {
        explicit DeleteOnRemoval (std::unique_ptr<UsbDfu>& d) : dfu (d) {}
        void deviceAdded (UacLib::UsbDevice*) override {}
        // Runs inside the list's own notification. The destructor waits here for a worker that
        // also uses the list, so the worker must not need anything this thread holds during the
        // rescan.
        void deviceRemoved (UacLib::UsbDevice*) override { dfu.reset(); }
        std::unique_ptr<UsbDfu>& dfu;
    } deleter (dfu);
    UacLib::UsbDevices::getInstance()->addListener (&deleter);

    testing::internal::CaptureStderr();
    ASSERT_EQ (dfu->startDownload(), 0u);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return dfu == nullptr; }));
    testing::internal::GetCapturedStderr();
    UacLib::UsbDevices::getInstance()->removeListener (&deleter);
    // The entering step was announced before the device left. After the deletion nothing more may
    // reach the recorder, not even a failure.
    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2 }));
}

TEST_F (DfuTest, RevertEntersDfuModeWhenNeededOrUsesTheDfuModeDeviceDirectly)
{
    // From application mode: enter, revert, reboot.
    makeHandler();
    const DebugOutputOn debugLines; // the states passed are debug lines
    testing::internal::CaptureStderr();
    ASSERT_EQ (dfu->startRevertToFactoryImage(), 0u);
    ASSERT_TRUE (runToEnd());
    auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 4, 5 }));
    EXPECT_EQ (lyrel->getRevertCount(), 1);
    EXPECT_NE (err.find ("DFU Idle\n"), std::string::npos);

    // A device already in DFU mode skips entering it.
    TearDown();
    SetUp();
    recorder = {};
    // The switch is made before plugging in, so the device first appears on the bus in DFU mode.
    lyrel->completeModeSwitch (SimulatedInterface::ModeSwitch::toDfu);
    makeHandler();
    testing::internal::CaptureStderr();
    ASSERT_EQ (dfu->startRevertToFactoryImage(), 0u);
    ASSERT_TRUE (runToEnd());
    testing::internal::GetCapturedStderr();
    // Status 2 is missing, as there is no mode to enter; the other steps are the same as from
    // application mode.
    EXPECT_EQ (recorder.statuses, (std::vector<int> { 3, 4, 5 }));
    // Still 1 after two reverts, because SetUp made a new interface with its own count.
    EXPECT_EQ (lyrel->getRevertCount(), 1);
    const auto requests = classRequests (lyrel->getRequestLog());
    EXPECT_TRUE (std::none_of (requests.begin(), requests.end(), [] (auto& r) { return std::get<1> (r) == enterDfu; }));
    EXPECT_TRUE (std::any_of (requests.begin(), requests.end(), [] (auto& r) { return std::get<1> (r) == revert; }));
}

// The image is already in the device when the reboot fails. So 6 reports the failed step 4, and 5
// still follows as the end of the whole process; listeners must not take 6 for the last status.
TEST_F (DfuTest, FailedRebootIsReportedAsFailedThenComplete)
{
    changeBehaviour ([] (auto& b) { b.stallReboot = true; });
    makeHandler();
    const auto err = downloadCapturingErrors (64);

    EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 4, 6, 5 }));
    EXPECT_NE (err.find ("Failed to reboot device\n"), std::string::npos);
    EXPECT_NE (err.find ("Failed to exit DFU mode\n"), std::string::npos);
}

TEST_F (DfuTest, AFlashOrARevertThatEndsWellSaysNoFailureToCloseOnTheErrorStream)
{
    // Both send the device off the bus twice (into its firmware mode, then rebooted out of it)
    // and give its interface back after each. A revert from application mode first asks for
    // the DFU state, which a running interface does not give there, and says so.
    for (const bool revert : { false, true })
    {
        SCOPED_TRACE (revert ? "revert" : "download");
        // Compared for equality and not searched for, so a single stray line about closing an
        // interface would fail the test.
        const std::string expected = revert ? "Failed to get state\n" : "";
        TearDown();
        SetUp();
        recorder = {};
        makeHandler();
        std::string err;
        if (revert)
        {
            testing::internal::CaptureStderr();
            ASSERT_EQ (dfu->startRevertToFactoryImage(), 0u);
            EXPECT_TRUE (runToEnd());
            err = testing::internal::GetCapturedStderr();
        }
        else
        {
            err = downloadCapturingErrors (130);
        }
        EXPECT_EQ (recorder.statuses, (std::vector<int> { 2, 3, 4, 5 }));
        EXPECT_EQ (err, expected);
    }
}

TEST_F (DfuTest, GivingBackTheInterfaceFailsAloudOnlyForAReasonAndOnce)
{
    struct Case
    {
        const char* what;
        bool claimed, deviceGone;
        std::string said;
    };
    // The error is for an interface that was not claimed to begin with. One whose device has since
    // left the bus is silent, since leaving is a normal part of a mode switch.
    for (const auto& c : { Case { "claimed", true, false, "" },
                           Case { "claimed, its device gone from the bus since", true, true, "" },
                           Case { "never claimed", false, false, "Failed to close interface: Entity not found\n" } })
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        auto* handle = plugAndFind (lyrel);
        ASSERT_NE (handle, nullptr);
        // Keeps the handle valid in the case where its device is unplugged before the interface is
        // given back.
        const auto lease = UacLib::UsbDeviceLease::retain (handle);
        ASSERT_EQ (handle->open(), 0u);
        if (c.claimed)
        {
            ASSERT_EQ (handle->claimInterface (0), 0u);
        }
        if (c.deviceGone)
            bus->unplug (lyrel);

        auto dfuInterface = std::make_unique<UacLib::UsbInterface>();
        dfuInterface->device = handle;
        dfuInterface->number = 0;
        testing::internal::CaptureStderr();
        UsbDfuOperations::closeInterface (dfuInterface);
        // The first call leaves the pointer null and the second finds nothing to do; the expected
        // text holds the message once at most.
        UsbDfuOperations::closeInterface (dfuInterface); // given back already: nothing more
        EXPECT_EQ (testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ (dfuInterface, nullptr);
        handle->close();
    }
}

TEST_F (DfuTest, UnsupportedOperationsRefuseAndListenersAreCalledLastAddedFirst)
{
    makeHandler();
    // Nonzero starting values for a call that refuses with 2. What it does to them is not checked.
    unsigned int done = 1, total = 1;
    EXPECT_EQ (dfu->startUpload(), 2u);
    EXPECT_EQ (dfu->abortTransfer(), 2u);
    EXPECT_EQ (dfu->getTransferProgress (done, total), 2u);
    EXPECT_EQ (dfu->loadFirmwareImageFromDevice(), 2u);
    EXPECT_FALSE (dfu->isProcessRunning());

    std::vector<int> order;
    struct Tagged : UsbDfu::Listener
    {
        Tagged (std::vector<int>& o, int t) : order (o), tag (t) {}
        void usbDfuProgressUpdate (UsbDfu*, unsigned int, unsigned int) override {}
        void usbDfuStatusUpdate (UsbDfu*, UsbDfu::Status s) override
        {
            // Entering DFU mode is announced once in a download from application mode, so each
            // listener adds one tag.
            if (s == UsbDfu::enteringDfuMode)
                order.push_back (tag);
        }
        std::vector<int>& order;
        int tag;
    };
    Tagged first (order, 1), second (order, 2);
    dfu->addListener (&first);
    dfu->addListener (&second);
    // The repeated listener is neither called twice nor moved to the end. Either would show in the
    // expected order of 2, 1.
    dfu->addListener (&first);
    dfu->addListener (nullptr);
    dfu->getFirmwareImage() = imageOf (10);
    ASSERT_EQ (dfu->startDownload(), 0u);
    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
}

//==============================================================================
TEST_F (DfuTest, OperationsSpeakTheDfuWireFormat)
{
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);

    // A failed GETSTATUS gives 2 and appIDLE.
    lyrel->setStallClassRequests (true);
    // Starts with a value other than the expected one, so appIDLE must have been written by the
    // failing call.
    UsbDfu::State state = UsbDfu::dfuERROR;
    testing::internal::CaptureStderr();
    EXPECT_EQ (UsbDfuOperations::getStatusFromDevice (handle, state), 2u);
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Failed to get state\n"), std::string::npos);
    EXPECT_EQ (state, UsbDfu::appIDLE);

    // A zero-length download has no data stage; a refused block names its number.
    lyrel->clearRequestLog();
    testing::internal::CaptureStderr();
    // A null pointer is accepted together with a length of 0. The block number goes into wValue,
    // and the message prints it in decimal: 0x1234 is 4660.
    EXPECT_EQ (UsbDfuOperations::downloadBlock (handle, 0x1234, nullptr, 0), 2u);
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Failed to download block\n4660\n"), std::string::npos);
    const auto log = lyrel->getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].bmRequestType, classOut);
    EXPECT_EQ (log[0].bRequest, dnload);
    EXPECT_EQ (log[0].wValue, 0x1234);
    EXPECT_EQ (log[0].wLength, 0);
}

TEST_F (DfuTest, RunningInterfaceAnswersDfuStatusOnlyOnItsDfuInterface)
{
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);
    ASSERT_EQ (handle->open(), 0u);
    std::unique_ptr<UacLib::UsbConfigurationDescriptor> configuration (handle->getConfigurationDescriptorAtIndex (0));
    // Read from the configuration and not assumed. It must be above 0, as interface 0 belongs to
    // audio control and the checks below need the two to differ.
    const auto dfuInterface = UsbDfuOperations::findDfuInterfaceNumber (*configuration);
    ASSERT_GT (dfuInterface, 0);

    // Interface 0 is the audio-control interface, and it has no entity 0 (its header carries
    // no id): the status request addressed there stalls, so the revert enters DFU mode first.
    UsbDfu::State state = UsbDfu::dfuERROR;
    testing::internal::CaptureStderr();
    EXPECT_EQ (UsbDfuOperations::getStatusFromDevice (handle, state), 2u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (state, UsbDfu::appIDLE);

    // Sends one class request and gives its result with the bytes transferred. The buffer is
    // filled with 0xEE first, so a byte the device left alone would stand out, and the cut at
    // lengthDone keeps unused room from being compared.
    const auto classRequest = [handle] (uint8_t type, uint8_t request, uint16_t index, int length)
    {
        UacLib::UsbRequest r;
        r.bmRequestType = type;
        r.bRequest = request;
        r.wIndex = index;
        r.data.resize (length);
        for (auto& b : r.data)
            b = 0xEE;
        const auto result = handle->sendRequest (r);
        return std::make_pair (result, std::vector<uint8_t> (r.data.begin(), r.data.begin() + (int) r.lengthDone));
    };

    // The run-time DFU interface reports appIDLE with status OK, and refuses to detach or to
    // take blocks: the maker's own request switches modes.
    const auto status = classRequest (classIn, getStatus, (uint16_t) dfuInterface, 6);
    EXPECT_EQ (status.first, 0u);
    // A DFU status is six bytes: the status code, three bytes of poll delay, the state at offset 4
    // and a string index.
    EXPECT_EQ (status.second, (std::vector<uint8_t> { 0, 0, 0, 0, UsbDfu::appIDLE, 0 }));
    // Request 0x05 is the DFU standard's GETSTATE, which returns the state byte alone.
    const auto dfuState = classRequest (classIn, 0x05, (uint16_t) dfuInterface, 1);
    EXPECT_EQ (dfuState.first, 0u);
    EXPECT_EQ (dfuState.second, (std::vector<uint8_t> { UsbDfu::appIDLE }));
    EXPECT_EQ (classRequest (classOut, 0x00, (uint16_t) dfuInterface, 0).first, 2u) << "DFU_DETACH";
    EXPECT_EQ (classRequest (classOut, dnload, (uint16_t) dfuInterface, 4).first, 2u);
    EXPECT_FALSE (lyrel->isInDfuMode());

    // A memory read of a real entity on interface 0 is still answered.
    EXPECT_EQ (classRequest (classIn, 0x03, (uint16_t) (SimulatedInterface::mixerUnitId << 8), 4).first, 0u);
}

TEST_F (DfuTest, DfuInterfaceIsFoundByClassAndSubclassWhereverItSits)
{
    // Builds a configuration descriptor: a 9-byte header followed by the interfaces. The total
    // length is filled in last and in its low byte alone, which is enough up to 255 bytes; three
    // interfaces make 9 + 27 = 36.
    auto withInterfaces = [] (std::vector<std::vector<uint8_t>> interfaces)
    {
        std::vector<uint8_t> c { 9, 0x02, 0, 0, (uint8_t) interfaces.size(), 1, 0, 0x80, 50 };
        for (auto& i : interfaces)
            c.insert (c.end(), i.begin(), i.end());
        c[2] = (uint8_t) c.size();
        return c;
    };
    // One 9-byte interface descriptor, with its class at offset 5 and its subclass at offset 6.
    auto iface = [] (uint8_t number, uint8_t cls, uint8_t sub) { return std::vector<uint8_t> { 9, 4, number, 0, 0, cls, sub, 1, 0 }; };

    // DFU is class 0xFE with subclass 1. Interface 1 shares the class but has subclass 2, so the
    // search must check both and go on to interface 2.
    const auto threeInterfaces = withInterfaces ({ iface (0, 1, 1), iface (1, 0xFE, 2), iface (2, 0xFE, 1) });
    const UacLib::UsbConfigurationDescriptor atTwo (threeInterfaces.data(), (unsigned int) threeInterfaces.size(), nullptr);
    EXPECT_EQ (UsbDfuOperations::findDfuInterfaceNumber (atTwo), 2);

    const auto onlyOther = withInterfaces ({ iface (0, 1, 1), iface (1, 0xFE, 2) });
    const UacLib::UsbConfigurationDescriptor none (onlyOther.data(), (unsigned int) onlyOther.size(), nullptr);
    EXPECT_EQ (UsbDfuOperations::findDfuInterfaceNumber (none), -1);

    // A device without a DFU interface refuses to enter DFU mode.
    TearDown();
    SetUp();
    auto plain = deviceWithConfiguration (onlyOther);
    auto* handle = plugAndFind (plain);
    ASSERT_NE (handle, nullptr);
    auto lease = UacLib::UsbDeviceLease::retain (handle);
    std::unique_ptr<UacLib::UsbInterface> dfuInterface;
    testing::internal::CaptureStderr();
    // The missing interface is found out before anything is claimed, so the output pointer stays
    // null and the caller has nothing to give back.
    EXPECT_EQ (UsbDfuOperations::enterDfuMode (lease, dfuInterface), 2u);
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Failed to find DFU interface\n"), std::string::npos);
    EXPECT_EQ (dfuInterface, nullptr);
}

TEST_F (DfuTest, RetainedDeviceOutlivesItsRemovalFromTheList)
{
    auto* handle = plugAndFind (lyrel);
    ASSERT_NE (handle, nullptr);
    // Taken while the device is still listed. From here on the lease, and not the list, decides
    // how long the object lives.
    auto lease = UacLib::UsbDeviceLease::retain (handle);
    ASSERT_TRUE ((bool) lease);

    struct Removal : UacLib::UsbDevices::Listener
    {
        void deviceAdded (UacLib::UsbDevice*) override {}
        void deviceRemoved (UacLib::UsbDevice* d) override { removed = d; }
        UacLib::UsbDevice* removed = nullptr;
    } removal;
    UacLib::UsbDevices::getInstance()->addListener (&removal);
    testing::internal::CaptureStderr();
    bus->unplug (lyrel);
    // Waiting for the announcement makes sure that the list has let go of the device and that the
    // lease alone keeps it.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return removal.removed == handle; }));
    testing::internal::GetCapturedStderr();
    UacLib::UsbDevices::getInstance()->removeListener (&removal);

    // Still a valid object: its transfers just fail.
    EXPECT_EQ (lease.get()->getVid(), 0);
    UacLib::UsbRequest request;
    request.bmRequestType = 0x80;
    request.bRequest = 6;
    request.wValue = 0x0100;
    request.data.insertMultiple (0, 0, 18);
    EXPECT_EQ (lease.get()->sendRequest (request), 2u);
    // This drops the test's one lease on the removed device. From here on handle is just an
    // address to ask about and must not be dereferenced.
    lease.reset();

    EXPECT_FALSE ((bool) UacLib::UsbDeviceLease::retain (handle)) << "a released, removed device is gone";
}
