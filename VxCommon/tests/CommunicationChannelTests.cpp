/*
 * Drives a communication channel through a fake transport and checks that errors reach the
 * observers of its error subject and that reported transfers reach its probes. The second half
 * covers the probe that dumps traffic to a text file, which a channel attaches to itself according
 * to a feature flag. Order matters there: the flag and the log folder have to be in place before
 * the channel is constructed, because the constructor reads them. Both settings live outside the
 * fixture, in a service registry and a static provider, so they are withdrawn after each test.
 */
#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/DataLoggingProbe.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <stdexcept>

namespace
{
/** A channel whose transfers succeed until told to fail. */
class FakeChannel : public common::CommunicationChannel
{
public:
    FakeChannel() { setUpTrafficLogging(); }

    // Switch for the tests; it takes effect at the next transfer, not at once.
    bool failing = false;

    bool allowLargeTransfers() const override { return true; }
    bool hasHighLatency() const override { return false; }
    juce::String getLastError() const override { return failing ? "broken" : ""; }
    bool isOnError() const override { return onError_; }
    int getTimeoutMultiplier() const override { return 1; }
    void setNonBlocking (bool) override {}
    bool isNonBlocking() const override { return false; }
    juce::String getIdentifier() const override { return "fake"; }
    int waitDownUpConnection (int) override { return 2; }

    bool writeData (const uint8_t*, size_t) override
    {
        // The guard is created before onError_ can change, so that its lifetime spans the change.
        // A transfer that finds onError_ already true makes no transition and must not notify
        // again.
        ErrorNotifier guard (*this);
        if (failing)
            onError_ = true;
        return ! failing;
    }
    int readData (uint8_t* buffer, size_t size) override { return readData (buffer, size, 0); }
    // Returns the full size or -1, never a partial read. The timeout is ignored, so the
    // two-argument overload can pass 0.
    int readData (uint8_t* buffer, size_t size, int) override
    {
        ErrorNotifier guard (*this);
        if (failing)
        {
            onError_ = true;
            return -1;
        }
        std::fill (buffer, buffer + size, (uint8_t) 0x42);
        return (int) size;
    }

    /** Writes and reports as the protocol code does. */
    bool write (const std::vector<uint8_t>& bytes)
    {
        // Transferring and reporting are separate steps: writeData() alone reaches no probe. The
        // result is handed on because it decides between dataWritten() and failedToWriteData().
        const bool ok = writeData (bytes.data(), bytes.size());
        reportWrite (bytes.data(), bytes.size(), ok);
        return ok;
    }

private:
    // Set by the first failure and not reset afterwards, even if failing is switched off again.
    bool onError_ = false;
};

struct RecordingProbe : common::CommunicationChannelProbe
{
    // The log is held by reference so that several probes write into one sequence, which makes
    // their relative order visible.
    RecordingProbe (std::vector<juce::String>& log, juce::String name) : log_ (log), name_ (std::move (name)) {}
    void dataWritten (const uint8_t*, size_t size) override { log_.push_back (name_ + " written " + juce::String ((int) size)); }
    void dataRead (uint8_t*, size_t size) override { log_.push_back (name_ + " read " + juce::String ((int) size)); }
    void failedToWriteData (const uint8_t*, size_t size) override { log_.push_back (name_ + " write failed " + juce::String ((int) size)); }
    void failedToReadData() override { log_.push_back (name_ + " read failed"); }
    std::vector<juce::String>& log_;
    juce::String name_;
};

// Builds a 64-byte packet whose byte i is i * 5 cut to eight bits, with the first byte replaced by
// the caller's value. Byte 7 is 35, and byte 63 is 315 - 256 = 59.
std::vector<uint8_t> report (uint8_t first)
{
    std::vector<uint8_t> bytes (64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) (i * 5);
    bytes[0] = first;
    return bytes;
}

/** Traffic logging set up through the feature flag, with the log folder in a temporary
    folder. */
class TrafficLog : public ::testing::Test
{
protected:
    // The registered checker is a member of this fixture and the folder provider captures this, so
    // both must be withdrawn before the fixture is destroyed.
    void TearDown() override
    {
        common::ServiceLocator::instance().unregisterService ("common::FeatureFlagChecker");
        common::probe::DataLoggingProbe::setLogFolderProvider (nullptr);
    }

    // Attributes go into the tag as they stand, so the caller writes the quotes; the path becomes
    // the element's text. It may be called again within a test, which rewrites the flag file and
    // reloads the same checker. A failing ASSERT leaves only this function, not the calling test.
    void setFlag (const juce::String& attributes, const juce::String& path)
    {
        const auto file = temp.writeFile ("flags.features", "<features><feature name=\"CommunicationTrafficLog\" "
                                                                + attributes + ">" + path + "</feature></features>");
        ASSERT_TRUE (checker.load (file)) << checker.getLastError();
        common::ServiceLocator::instance().registerServiceInstance<common::FeatureFlagChecker> (
            "common::FeatureFlagChecker", &checker, false);
        common::probe::DataLoggingProbe::setLogFolderProvider ([this] { return logFolder(); });
    }

    juce::File logFolder() const { return temp.getChildFile ("data"); }
    juce::File logFile() const { return logFolder().getChildFile ("traffic.log"); }

    // A text that ends with a newline gives one empty entry at the end, which is dropped so that
    // the size equals the number of written lines. A missing file gives an empty array.
    juce::StringArray logLines() const
    {
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
            lines.remove (lines.size() - 1);
        return lines;
    }

    testsupport::TempFolder temp;
    common::FileBasedFeatureFlagChecker checker;

public:
    // The folder has to exist before a probe opens its file, since logging does not create missing
    // parent folders.
    TrafficLog() { logFolder().createDirectory(); }
};
} // namespace

TEST (CommunicationChannel, ErrorIsNotifiedOnceOnTheTransitionIntoError)
{
    FakeChannel channel;
    int notifications = 0;
    common::CommunicationChannel* notified = nullptr;
    // Declared after the channel and the captured variables, so it is destroyed before them.
    common::ObserverFunction<common::communication_channel::ChannelErrorEvent> observer (
        channel.getErrorSubject(), [&] (const common::communication_channel::ChannelErrorEvent& e)
        {
            ++notifications;
            notified = &e.channel;
        });

    uint8_t buffer[64];
    EXPECT_TRUE (channel.write (report (1)));
    EXPECT_EQ (channel.readData (buffer, sizeof (buffer), 10), 64);
    EXPECT_EQ (notifications, 0);

    channel.failing = true;
    // The failing write moves the channel into error and notifies; the failing read then finds it
    // in error already, so the count stays at 1.
    EXPECT_FALSE (channel.write (report (1)));
    EXPECT_LT (channel.readData (buffer, sizeof (buffer)), 0);
    EXPECT_EQ (notifications, 1);
    EXPECT_EQ (notified, &channel);
}

// After the state change, writeData() has nothing left to run but the guard's destructor, and an
// exception leaving a destructor terminates the process by default. The exception must therefore
// be stopped on the way, and the write must still return false.
TEST (CommunicationChannel, ObserverThrowingFromTheErrorNotificationDoesNotEndTheProcess)
{
    FakeChannel channel;
    common::ObserverFunction<common::communication_channel::ChannelErrorEvent> observer (
        channel.getErrorSubject(), [] (const auto&) { throw std::runtime_error ("observer failed"); });
    channel.failing = true;
    EXPECT_FALSE (channel.write (report (1)));
}

TEST (CommunicationChannel, TransfersAreReportedToEveryProbeInOrder)
{
    FakeChannel channel;
    EXPECT_TRUE (channel.getProbes().empty()); // no flag, no traffic log

    std::vector<juce::String> log;
    channel.addProbe (std::make_shared<RecordingProbe> (log, "A"));
    channel.addProbe (std::make_shared<RecordingProbe> (log, "B"));

    uint8_t buffer[64];
    channel.write (report (1));
    channel.reportRead (buffer, channel.readData (buffer, 16));
    // A count of zero and a negative one are both reported as a failed read, which accounts for
    // the two pairs of "read failed" entries. A failed write still carries the size that was
    // attempted.
    channel.reportRead (buffer, 0);
    channel.failing = true;
    channel.write (report (1));
    channel.reportRead (buffer, channel.readData (buffer, 16));

    const std::vector<juce::String> expected { "A written 64", "B written 64", "A read 16", "B read 16",
                                               "A read failed", "B read failed", "A write failed 64",
                                               "B write failed 64", "A read failed", "B read failed" };
    EXPECT_EQ (log, expected);
}

// The dump has 11 lines: a heading, the count, eight bytes and a closing line. Values are decimal,
// so the first byte 0x10 appears as 16 and the others follow as multiples of 5.
TEST_F (TrafficLog, WriteWithMaxLogCountEightDumpsEightBytes)
{
    setFlag ("max-log-count=\"8\"", "traffic.log");
    FakeChannel channel;
    ASSERT_EQ (channel.getProbes().size(), 1u);

    auto bytes = report (0x10);
    ASSERT_TRUE (channel.write (bytes));

    const juce::StringArray expected { " ================= BEGIN Write DUMP (Remote->Dravon)",
                                       "64 bytes (8 logged)",
                                       "buf[0]: 16",
                                       "buf[1]: 5",
                                       "buf[2]: 10",
                                       "buf[3]: 15",
                                       "buf[4]: 20",
                                       "buf[5]: 25",
                                       "buf[6]: 30",
                                       "buf[7]: 35",
                                       " ================= END Write DUMP (Remote->Dravon)" };
    EXPECT_EQ (logLines(), expected);
    // Lines end with a bare LF; the line comparison above would not notice a CR LF.
    EXPECT_FALSE (logFile().loadFileAsString().contains ("\r"));
}

TEST_F (TrafficLog, LimitsAndLabels)
{
    struct Case
    {
        const char* maxLogCount;
        int expectedLogged;
    };
    // Zero, negative and oversized limits all log the whole packet. The null case never calls the
    // setter and so checks the default.
    for (auto c : { Case { nullptr, 64 }, Case { "0", 64 }, Case { "-3", 64 }, Case { "64", 64 }, Case { "100", 64 }, Case { "1", 1 } })
    {
        SCOPED_TRACE (c.maxLogCount == nullptr ? "no limit" : c.maxLogCount);
        // Dumps are appended, so the previous case's text has to go first.
        logFile().deleteFile();
        common::probe::DataLoggingProbe probe (logFile());
        if (c.maxLogCount != nullptr)
            probe.setMaximumBytesPerDump (juce::String (c.maxLogCount).getLargeIntValue());

        auto bytes = report (200);
        probe.dataWritten (bytes.data(), bytes.size());
        const auto lines = logLines();
        // Three lines surround the bytes: 64 logged bytes give 67 lines and a single one gives 4.
        ASSERT_EQ (lines.size(), c.expectedLogged + 3);
        EXPECT_EQ (lines[1], "64 bytes (" + juce::String (c.expectedLogged) + " logged)");
        EXPECT_EQ (lines[2], "buf[0]: 200");
        // The line before the closing one holds the last logged byte, at index expectedLogged - 1:
        // "buf[63]: 59" for a full dump, "buf[0]: 200" for a limit of 1.
        EXPECT_EQ (lines[lines.size() - 2], "buf[" + juce::String (c.expectedLogged - 1) + "]: "
                                                + juce::String ((int) bytes[(size_t) c.expectedLogged - 1]));
    }

    logFile().deleteFile();
    common::probe::DataLoggingProbe probe (logFile());
    probe.setMaximumBytesPerDump (1);
    auto bytes = report (3);
    probe.dataRead (bytes.data(), bytes.size());
    // A failed write keeps the direction label of a write and obeys the same limit.
    probe.failedToWriteData (bytes.data(), bytes.size());
    const juce::StringArray expected { " ================= BEGIN Read DUMP (Dravon->Remote)", "64 bytes (1 logged)", "buf[0]: 3",
                                       " ================= END Read DUMP (Dravon->Remote)",
                                       " ================= BEGIN Write failure DUMP (Remote->Dravon)", "64 bytes (1 logged)",
                                       "buf[0]: 3", " ================= END Write failure DUMP (Remote->Dravon)" };
    EXPECT_EQ (logLines(), expected);
}

TEST_F (TrafficLog, PacketsToDropAreMatchedAsWholeNumbers)
{
    setFlag ("packets-to-drop=\"4 126\" max-log-count=\"1\"", "traffic.log");
    FakeChannel channel;

    // The first byte of a packet is compared with the list. The values are picked to catch text
    // matching: 14 contains the listed 4, while 1, 12 and 26 are pieces of the listed 126.
    for (uint8_t first : { 4, 126, 14, 1, 12, 26 })
        channel.write (report (first));

    const auto text = logFile().loadFileAsString();
    // The newline belongs to the search text; without it "buf[0]: 1" would also be found in
    // "buf[0]: 14".
    for (auto [first, logged] : { std::pair { 4, false }, { 126, false }, { 14, true }, { 1, true }, { 12, true }, { 26, true } })
        EXPECT_EQ (text.contains ("buf[0]: " + juce::String (first) + "\n"), logged) << first;
}

TEST_F (TrafficLog, ReadTimeoutIsLoggedOnlyWhenAsked)
{
    for (auto [option, expectedLines] : { std::pair { "", 0 }, { "log-timeout=\"0\"", 0 }, { "log-timeout=\"1\"", 1 } })
    {
        SCOPED_TRACE (option);
        logFile().deleteFile();
        setFlag (option, "traffic.log");
        FakeChannel channel;
        // A read of zero bytes stands for the timeout. The buffer is null, so it must not be read
        // on this path.
        channel.reportRead (nullptr, 0);
        EXPECT_EQ (logLines().size(), expectedLines);
        if (expectedLines == 1)
        {
            EXPECT_EQ (logLines()[0], "----------------- READ TIMEOUT");
        }
    }
}

TEST_F (TrafficLog, ClearOptionEmptiesTheLogFirst)
{
    logFile().replaceWithText ("old traffic\n");
    // Clearing is decided when the channel is constructed, so creating one is enough and no
    // transfer is needed.
    setFlag ("clear=\"0\"", "traffic.log");
    { FakeChannel channel; }
    EXPECT_TRUE (logFile().loadFileAsString().contains ("old traffic"));

    setFlag ("clear=\"1\"", "traffic.log");
    FakeChannel channel;
    EXPECT_FALSE (logFile().loadFileAsString().contains ("old traffic"));
    EXPECT_EQ (channel.getProbes().size(), 1u);
}

TEST_F (TrafficLog, LogFileMustStayInsideTheApplicationDataFolder)
{
    const auto outside = temp.writeFile ("outside.log", "keep me\n");

    // The log folder is "data" inside the temporary folder, so "../outside.log" names the outside
    // file. The third path reaches it by way of a subfolder, "." is the folder itself and the
    // empty path names no file. With clear set, an accepted path would empty the outside file, so
    // its unchanged text shows that refusal comes before clearing.
    for (auto path : { juce::String ("../outside.log"), outside.getFullPathName(), juce::String ("sub/../../outside.log"),
                       juce::String ("."), juce::String() })
    {
        SCOPED_TRACE (path);
        setFlag ("clear=\"1\"", path);
        FakeChannel channel;
        EXPECT_TRUE (channel.getProbes().empty());
        EXPECT_EQ (outside.loadFileAsString(), "keep me\n");
    }

    // A link inside the folder that leads out is refused as well.
    ASSERT_TRUE (outside.createSymbolicLink (logFolder().getChildFile ("link.log"), true));
    // Here a folder is the link: "up/outside.log" contains no ".." and still leads to the outside
    // file, so checking the path's text alone would let it through.
    ASSERT_TRUE (temp.getFolder().createSymbolicLink (logFolder().getChildFile ("up"), true));
    for (auto path : { "link.log", "up/outside.log" })
    {
        SCOPED_TRACE (path);
        setFlag ("clear=\"1\"", path);
        FakeChannel channel;
        EXPECT_TRUE (channel.getProbes().empty());
        EXPECT_EQ (outside.loadFileAsString(), "keep me\n");
    }

    // An absolute path inside the folder is accepted.
    setFlag ("", logFile().getFullPathName());
    FakeChannel channel;
    EXPECT_EQ (channel.getProbes().size(), 1u);
}

TEST_F (TrafficLog, UnopenableFileIsReportedAndSkipped)
{
    setFlag ("", "missing-folder/traffic.log");
    FakeChannel channel;
    ASSERT_EQ (channel.getProbes().size(), 1u); // kept: it retries at each dump
    // A log that cannot be opened must not make the transfer itself fail.
    EXPECT_TRUE (channel.write (report (1)));
    EXPECT_FALSE (logFolder().getChildFile ("missing-folder").exists());
}

TEST_F (TrafficLog, DefaultFolderIsTheApplicationDataFolder)
{
    auto& env = common::RuntimeEnvironment::instance();
    const auto oldDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // The string above is empty both for an unset and for an empty variable; getenv() tells them
    // apart, so that the end of the test can restore the right state.
    const bool hadDataHome = std::getenv ("XDG_DATA_HOME") != nullptr;
    const auto oldName = env.getApplicationName();
    ::setenv ("XDG_DATA_HOME", temp.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
    env.setApplicationName ("Orrinet");
    // The folders are worked out from the environment variable and the application name, so this
    // call has to follow both changes, here and when the old values are put back.
    env.locateCompanyFolders();

    setFlag ("", "traffic.log");
    // setFlag() installs the fixture's folder, so the provider must be removed after it and before
    // the channel is built.
    common::probe::DataLoggingProbe::setLogFolderProvider (nullptr);
    {
        FakeChannel channel;
        channel.write (report (1));
    }
    EXPECT_TRUE (temp.getChildFile ("xdg/Velarune/Orrinet/traffic.log").existsAsFile());

    if (hadDataHome)
        ::setenv ("XDG_DATA_HOME", oldDataHome.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
    env.setApplicationName (oldName);
    env.locateCompanyFolders();
}
