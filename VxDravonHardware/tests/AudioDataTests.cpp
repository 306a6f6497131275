/*
 * Runs audio uploads and sends against an in-memory channel. A test queues the unit's reports in
 * toRead, or answers written reports through onWrite, then steps the message until it leaves
 * Pending. The upload tests seal a block, cut it into the reports a unit would send and compare
 * the decoded result or the error text. The send tests check how a block is cut into header and
 * data reports, and how go, pause, end and error replies steer the transfer. Tests that run a
 * message call describe first, because the unit type decides how a send is paced.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/AudioDataMessages.h>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::MemoryChannel;
using dravontest::reportOf;
using dravontest::TestDravon;
using audio_data::SendAudioDataStrategy;

namespace
{
struct AudioTransfer : ::testing::Test
{
    void describe (int type) { dravontest::describe (unit, type, 4, 30); }

    // The cap of 5000 steps hands back a message that never ends as Pending instead of hanging the
    // test.
    int run (OutgoingMessage& message, int timeoutMs = 20) { return dravontest::runToEnd (message, unit, timeoutMs, 5000); }

    std::vector<Report> frames() const { return channel.frames(); }

    // Declared before unit, which is built on it: members are destroyed in reverse order, so the
    // unit never outlives its channel.
    MemoryChannel channel;
    TestDravon unit { channel };
};

/** A sealed block of @p samples ramp samples (negative ones included) named "Room A". */
std::vector<juce::uint8> irBlock (int samples)
{
    // 96 header bytes, three bytes per sample and four closing bytes: 960 samples give 2980.
    std::vector<juce::uint8> block (100 + (size_t) samples * 3, 0);
    const std::string name = "Room A", studio = "ST-7";
    std::copy (name.begin(), name.end(), block.begin() + 2);
    std::copy (studio.begin(), studio.end(), block.begin() + 60);
    for (int i = 0; i < samples; ++i)
    {
        // Values climb from -0x800000 in steps of 7919 and wrap within 24 bits. Sample 5 is 39595
        // - 8388608 = -8349013, stored low byte first as AB 9A 80.
        const int value = (i * 7919) % 0x1000000 - 0x800000;
        block[96 + (size_t) i * 3] = (juce::uint8) value;
        block[97 + (size_t) i * 3] = (juce::uint8) (value >> 8);
        block[98 + (size_t) i * 3] = (juce::uint8) (value >> 16);
    }
    // Sealing comes last because the checks cover the name and the samples. A byte changed
    // afterwards makes the upload fail, which the damage cases rely on.
    audio_checksum::seal (block);
    return block;
}

/** The reports a unit sends for a block: two header reports, data reports of 60, the end. */
std::deque<Report> uploadReports (const std::vector<juce::uint8>& block, juce::uint32 announced)
{
    std::deque<Report> out;
    // The announced length goes most significant byte first and leaves out the 96 header bytes:
    // 2980 - 96 = 2884. It is passed separately from the block so that a test can announce a
    // length the data does not match.
    Report first = reportOf ({ 110, 0, 6, (juce::uint8) (announced >> 24), (juce::uint8) (announced >> 16), (juce::uint8) (announced >> 8),
                               (juce::uint8) announced, 2, 9 });
    std::copy (block.begin(), block.begin() + 55, first.begin() + 9);
    out.push_back (first);
    Report second = reportOf ({ 110 });
    std::copy (block.begin() + 55, block.begin() + 96, second.begin() + 3);
    out.push_back (second);
    for (size_t offset = 96; offset < block.size(); offset += 60)
    {
        Report r = reportOf ({ 111 });
        // The last report may be short: of 2884 bytes, 48 reports take 2880 and one more carries
        // 4. Only the announced length tells those bytes from the padding.
        std::copy (block.begin() + (long) offset, block.begin() + (long) std::min (block.size(), offset + 60), r.begin() + 1);
        out.push_back (r);
    }
    out.push_back (reportOf ({ 112 }));
    return out;
}
} // namespace

TEST_F (AudioTransfer, AnUploadOfNineHundredSixtySamplesReadsTwoThousandNineHundredEightyBytes)
{
    describe (3);
    const auto block = irBlock (960);
    ASSERT_EQ (block.size(), 2980u);
    channel.toRead = uploadReports (block, 2884);
    ASSERT_EQ (channel.toRead.size(), 2u + 48u + 1u + 1u);

    UploadAudioDataCommand upload (2, 9);
    ASSERT_EQ (run (upload), Done) << upload.getErrorMessage();
    EXPECT_EQ (frames().front()[0], 4);
    EXPECT_EQ (frames().front()[1], 21);
    EXPECT_EQ (frames().front()[2], 2);
    EXPECT_EQ (frames().front()[3], 9);
    const auto* r = upload.getResult();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->name, "Room A");
    EXPECT_EQ (r->studioId, "ST-7");
    EXPECT_EQ (r->bank, 2);
    EXPECT_EQ (r->slot, 9);
    ASSERT_EQ (r->samples.size(), 960u);
    EXPECT_EQ (r->samples[0], -0x800000);
    EXPECT_EQ (r->samples[5], 5 * 7919 - 0x800000);
}

TEST_F (AudioTransfer, DamagedUploadsFailWithTheirReason)
{
    describe (3);
    // A flip of 0 damages nothing. hasResult separates two kinds of failure: a checksum error
    // still leaves the decoded data available, a size error leaves none.
    struct Case { const char* what; size_t flip; juce::uint32 announced; int dropDataReports; const char* error; bool hasResult; };
    // Expected sizes are the announced length plus 96. With one data report gone, 48 reports of 60
    // and the 96 header bytes make 2976. 2885 less the four closing bytes is 2881, not a multiple
    // of three. 0xFFFFFFF0 plus 96 is 4294967376, which needs more than 32 bits.
    const Case cases[] = {
        { "sample byte", 500, 2884, 0, "Invalid data checksum", true },
        { "name byte", 3, 2884, 0, "Invalid header checksum", true },
        { "data check byte", 93, 2884, 0, "Invalid header checksum", true },
        { "one data report missing", 0, 2884, 1, "Invalid file size:2980 expected 2976 received", false },
        { "length below the samples' room", 0, 1, 0, "Invalid audio data size", false },
        { "length not whole samples", 0, 2885, 0, "Invalid audio data size", false },
        { "absurd length", 0, 0xFFFFFFF0u, 0, "Invalid file size:4294967376 expected 0 received", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto block = irBlock (960);
        if (c.flip != 0)
            block[c.flip] ^= 0x01;
        if (c.flip == 93)
        {
            // Only the data check byte is wrong: the header sum is made to match it.
            int sum = 0;
            for (size_t i = 0; i < 95; ++i)
                sum += block[i];
            block[95] = (juce::uint8) sum;
        }
        // 97 bytes agree with the announced 1 + 96, so the size comparison passes and the refusal
        // comes from the audio data being too short.
        if (c.announced == 1)
            block.resize (97);
        channel.toRead = uploadReports (block, c.announced);
        for (int i = 0; i < c.dropDataReports; ++i)
            channel.toRead.erase (channel.toRead.begin() + 2);

        UploadAudioDataCommand upload (0, 0);
        EXPECT_EQ (run (upload), Failed);
        EXPECT_EQ (upload.getErrorMessage(), juce::String (c.error));
        EXPECT_EQ (upload.getResult() != nullptr, c.hasResult);
        channel.toRead.clear();
    }
}

TEST_F (AudioTransfer, AnErrorStatusEndsAnUploadAtOnce)
{
    describe (3);
    // A plain status is no error; an error status (an empty slot) ends the read with its
    // numbers instead of leaving it to its time-out.
    for (const bool afterHeader : { false, true })
    {
        SCOPED_TRACE (afterHeader ? "after the header" : "before anything");
        channel.toRead.clear();
        if (afterHeader)
            channel.toRead = { uploadReports (irBlock (960), 2884).front() };
        // The second byte tells a plain status (1) from an error (3), and the two bytes after it
        // become the "1.0" of the message.
        channel.toRead.push_back (reportOf ({ 8, 1, 0, 0 }));
        channel.toRead.push_back (reportOf ({ 8, 3, 1, 0 }));
        UploadAudioDataCommand upload (2, 40);
        EXPECT_EQ (run (upload), Failed);
        EXPECT_EQ (upload.getErrorMessage(), "Fail to read audio data:1.0");
        EXPECT_EQ (upload.getResult(), nullptr);
    }
}

TEST_F (AudioTransfer, SendReportsSplitHeaderAndBodyByFileType)
{
    struct Case { FileType type; size_t size; std::vector<size_t> headerData; size_t dataReports; size_t lastData; };
    // The first report holds 55 bytes of the block, later header reports up to 61. A user IR has
    // 55 + 41 = 96 header bytes, so 904 of 1000 remain: fifteen reports of 60 and one of 4. A
    // cabinet has 216 and leaves 184: three of 60 and one of 4.
    const Case cases[] = {
        { userIRFile, 1000, { 55, 41 }, 16, 4 },
        { cabinetFile, 400, { 55, 61, 61, 39 }, 4, 4 },
        { orvelUserIRFile, 95, { 55, 40 }, 0, 0 },
    };
    juce::MemoryBlock block;
    for (const auto& c : cases)
    {
        block.setSize (c.size);
        // Each byte holds its own offset modulo 256, so a report's first block byte shows where in
        // the block it starts.
        for (size_t i = 0; i < c.size; ++i)
            block[i] = (char) (i & 0xFF);
        SendAudioDataStrategy::ResultAccessor<SendAudioDataStrategy::Result> result;
        audio_data::UnifiedSendStrategy send (result, block, 0, 1, 3, c.type, nullptr);
        const auto& header = send.getHeaderReports();
        ASSERT_EQ (header.size(), c.headerData.size());
        // Unlike an upload's announced length, this one is the full block size: 1000 is 0x03E8, so
        // bytes 5 and 6 are 3 and 232.
        const std::vector<juce::uint8> firstPrefix { 110, 0, (juce::uint8) (c.type == cabinetFile ? 5 : 6), 0, 0, (juce::uint8) (c.size >> 8),
                                                     (juce::uint8) c.size, 1, 3, 0, 1, 2 };
        EXPECT_TRUE (std::equal (firstPrefix.begin(), firstPrefix.end(), header[0].begin()));
        EXPECT_EQ (header[0].size(), 64u);
        for (size_t i = 1; i < header.size(); ++i)
            EXPECT_EQ (header[i].size(), 3 + c.headerData[i]);
        EXPECT_EQ (header[1][3], 55);  // the block goes on where the first report stopped
        ASSERT_EQ (send.getDataReports().size(), c.dataReports);
        if (c.dataReports > 0)
        {
            EXPECT_EQ (send.getDataReports().front()[1], (juce::uint8) SendAudioDataStrategy::headerLength (c.type));
            EXPECT_EQ (send.getDataReports().back().size(), 1 + c.lastData);
        }
    }
}

TEST_F (AudioTransfer, AUnifiedSendWritesOneDataReportPerGoAndEndsOnTheEndReply)
{
    describe (3);
    common::DefaultProgressBarProvider::NullProgressBar bar;
    int headers = 0, data = 0;
    // Replies are queued during the write, so they are waiting when the send next reads.
    channel.onWrite = [&] (const Report& r)
    {
        if (r[0] == 111 && ++data == 1)
            channel.queue ({ 8, 1, 0, 0 });  // a status that is no error changes nothing
        // The go is due after the second header report, not the first, and then after each data
        // report.
        if ((r[0] == 110 && ++headers == 2) || r[0] == 111)
            channel.queue ({ 4, 112 });
        if (r[0] == 112)
            channel.queue ({ 4, 13 });
    };
    juce::MemoryBlock block (1000, true);
    SendAudioDataCommand send (block, 0, 1, 3, userIRFile, &bar);
    ASSERT_EQ (run (send), Done) << send.getErrorMessage();
    const auto f = frames();
    ASSERT_EQ (f.size(), 2u + 16u + 1u);
    EXPECT_EQ (f.back()[0], 112);
    EXPECT_EQ (bar.getMaximum(), 18);
}

TEST_F (AudioTransfer, SendFailures)
{
    struct Case { int type; std::vector<juce::uint8> reply; const char* error; };
    // Pause (121) and end (13) have their place later in a transfer. Arriving instead of the first
    // go, they count as a refused header.
    const Case cases[] = {
        { 3, { 8, 3, 2, 5 }, "Fail to send audio data:2.5" },
        { 6, { 8, 3, 2, 5 }, "Fail to send audio data:2.5" },
        { 3, { 4, 121 }, "Fail to send audio data. (header is probably invalid)" },
        { 3, { 4, 13 }, "Fail to send audio data. (header is probably invalid)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        describe (c.type);
        channel.written.clear();
        channel.toRead.clear();
        bool answered = false;
        channel.onWrite = [&] (const Report& r)
        {
            // The trigger is the number of reports written, which is why written is cleared for
            // each case.
            if (r[0] == 110 && ! answered && channel.written.size() == 2)
            {
                answered = true;
                Report reply {};
                std::copy (c.reply.begin(), c.reply.end(), reply.begin());
                channel.toRead.push_back (reply);
            }
        };
        juce::MemoryBlock block (400, true);
        SendAudioDataCommand send (block, 0, 1, 3, userIRFile);
        EXPECT_EQ (run (send), Failed);
        EXPECT_EQ (send.getErrorMessage(), c.error);
    }
}

TEST_F (AudioTransfer, AnOrvelSendStreamsUntilPausedAndResumesOnGo)
{
    describe (6);
    int dataWritten = 0, headers = 0;
    // Data reports get no go here, unlike in the unified send: one go starts the stream and it
    // runs until a pause.
    channel.onWrite = [&] (const Report& r)
    {
        if (r[0] == 110 && ++headers == 2)
            channel.queue ({ 4, 112 });
        if (r[0] == 111 && ++dataWritten == 3)
            channel.queue ({ 4, 121 });
        if (r[0] == 112)
            channel.queue ({ 4, 13 });
    };
    juce::MemoryBlock block (95 + 60 * 6, true);
    SendAudioDataCommand send (block, 0, 1, 3, orvelUserIRFile);
    // The zero wait keeps the send from blocking between reports, and the cap of 50 steps returns
    // control while it is paused.
    const int result = dravontest::runToEnd (send, unit, 0, 50);
    // Paused after the third data report: nothing more goes out until the unit says go.
    EXPECT_EQ (result, Pending);
    EXPECT_EQ (dataWritten, 3);

    channel.queue ({ 4, 112 });
    ASSERT_EQ (run (send, 0), Done) << send.getErrorMessage();
    EXPECT_EQ (dataWritten, 6);
    EXPECT_EQ (frames().back()[0], 112);
}
