/*
 * Checks how cabinet data becomes an image for the unit and how the command sends such images into
 * its slots. The first tests call convert() alone and recompute the layout and sums byte by byte.
 * The others plug in a simulated unit, open a session on it, post the command and run the message
 * loop until the observer reports its end. They then read the unit's bank, the progress bar and
 * the command's message. The last test skips the command and sends images directly, to show that
 * the unit itself checks the sums.
 */
#include "CabinetFixtures.h"

#include <VxEcosystem/CabinetDataExtractor.h>
#include <VxEcosystem/DeviceIRBlocks.h>

#include <VxDravonHardware/AudioDataMessages.h>

#include <array>
#include <cstring>

namespace
{
using namespace cabinettest;
using remote::SendCabinetsToDravonCommand;

// Gives a view into the block without copying, so the block must outlive the pointer.
const std::uint8_t* bytesOf (const juce::MemoryBlock& block)
{
    return static_cast<const std::uint8_t*> (block.getData());
}

/** Chunk sums as the unit checks them: two running 16-bit sums, high byte first. */
std::array<std::uint8_t, 4> chunkSum (const std::uint8_t* samples, size_t length)
{
    // The second sum adds up the first after every byte, so it also depends on the order. Bytes 1,
    // 2 give sums 3 and 4, returned as 0, 3, 0, 4, while 2, 1 give 3 and 5.
    unsigned s1 = 0, s2 = 0;
    for (size_t i = 0; i < length; ++i)
    {
        s1 = (s1 + samples[i]) & 0xffff;
        s2 = (s2 + s1) & 0xffff;
    }
    return { (std::uint8_t) (s1 >> 8), (std::uint8_t) s1, (std::uint8_t) (s2 >> 8), (std::uint8_t) s2 };
}

TEST (CabinetImages, AnOrvelImageIsTheDataWithItsSumsMadeAgain)
{
    const auto data = patternImage ("Tarnbeck", { "m57" }, 3);
    const auto image = SendCabinetsToDravonCommand::convert (data, true);
    ASSERT_EQ (image.getSize(), SendCabinetsToDravonCommand::image96KSize);
    const auto* in = bytesOf (data);
    const auto* out = bytesOf (image);
    EXPECT_EQ (std::memcmp (in, out, 213), 0) << "the header stays, the name too";
    for (size_t b = 0; b < 8; ++b)
        for (size_t c = 0; c < 24; ++c)
        {
            // After a header of 216 bytes come 8 blocks of 24 chunks. A chunk is 5976 sample bytes
            // and 4 sum bytes, 5980 in all, and 24 x 5980 = 143520 is the step from block to
            // block.
            const size_t start = 216 + b * 143520 + c * 5980;
            ASSERT_EQ (std::memcmp (in + start, out + start, 5976), 0);
            const auto sum = chunkSum (out + start, 5976);
            ASSERT_EQ (std::memcmp (sum.data(), out + start + 5976, 4), 0) << b << "/" << c;
        }
    // The last header byte is the low byte of the sum of the 215 bytes before it, so a change
    // anywhere in the header means making it again.
    unsigned headerSum = 0;
    for (size_t i = 0; i < 215; ++i)
        headerSum += out[i];
    EXPECT_EQ (out[215], headerSum & 0xff);
}

TEST (CabinetImages, A48kHzImageTakesTheFirstOfEveryThreeChunksResampled)
{
    const auto data = patternImage ("Tarnbeck", { "m57" }, 2);
    const auto image = SendCabinetsToDravonCommand::convert (data, false);
    ASSERT_EQ (image.getSize(), SendCabinetsToDravonCommand::image48KSize);
    const auto* out = bytesOf (image);
    EXPECT_EQ (out[64], 1);
    // The name starts at byte 2 and is read up to its terminating zero. In the 48 kHz image its
    // second letter has become a capital.
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (out + 2)), "TArnbeck");

    const ecosystem::CabinetDataExtractor extractor { juce::MemoryBlock() };
    auto in96 = ecosystem::irblock::makeBlock<ecosystem::Int24TemporalTrs96>();
    auto out48 = ecosystem::irblock::makeBlock<ecosystem::Int24TemporalTrs48>();
    // Output chunk k comes from input chunk 3k: 5 reads chunk 15 and 7 reads chunk 21 of the 24.
    // That leaves 8 chunks per block of 2988 + 4 = 2992 bytes, and 8 x 2992 = 23936.
    for (const auto& [b, k] : { std::pair<size_t, size_t> { 0, 0 }, { 3, 5 }, { 7, 7 } })
    {
        std::memcpy (in96.get(), bytesOf (data) + 216 + b * 143520 + 3 * k * 5980, 5980);
        extractor.getResampleData (*in96, *out48);
        const auto* chunk = out + 216 + b * 23936 + k * 2992;
        EXPECT_EQ (std::memcmp (chunk, out48->samples, 2988), 0) << b << "/" << k;
        const auto sum = chunkSum (chunk, 2988);
        EXPECT_EQ (std::memcmp (sum.data(), chunk + 2988, 4), 0);
    }

    // In the Orvel's image the name stays as it is.
    const auto orvel = SendCabinetsToDravonCommand::convert (data, true);
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (bytesOf (orvel) + 2)), "Tarnbeck");
}

TEST (CabinetImages, DataThatIsNotOneWholeImageGivesNothing)
{
    // The size must match exactly. One byte too few or too many gives an empty result, as does no
    // data at all.
    for (const size_t size : { (size_t) 0, (size_t) 1000, SendCabinetsToDravonCommand::image96KSize - 1, SendCabinetsToDravonCommand::image96KSize + 1 })
    {
        EXPECT_TRUE (SendCabinetsToDravonCommand::convert (juce::MemoryBlock (size, true), false).isEmpty()) << size;
        EXPECT_TRUE (SendCabinetsToDravonCommand::convert (juce::MemoryBlock (size, true), true).isEmpty()) << size;
    }
}

/** Cabinets of the computer's library sent straight to the unit's model, the command's two
    bars recorded. */
struct SendCabinetsTest : ::testing::Test, CabinetSession
{
    // The session must be initialized before its model is fetched, and the model needs the
    // progress provider before a command is posted. A false return means there is no usable unit
    // and the test has to stop.
    bool openUnit (const std::string& modelName)
    {
        plugged = environment.plug (modelName);
        session = environment.openSession (plugged);
        if (session == nullptr || ! session->initializeWithSession (environment.getUserSession()))
            return false;
        unitModel = session->getDravonModel();
        unitModel->setProgressBarProvider (&provider);
        return true;
    }

    const Cabinet* computerCabinet (const juce::String& name, bool withData = true, int seed = 1)
    {
        // Without data the cabinet is still listed in the library, but no file is written for it.
        // That is how a test gets a cabinet whose extraction fails.
        auto* added = addCabinet (name, Cabinet::Location::Computer, { "m57" }, 0);
        if (withData)
            writeZel (name, patternImage (name, { "m57" }, seed));
        return added;
    }

    bool run (std::list<const Cabinet*> cabinets, int firstSlot, bool skip)
    {
        // Cleared before posting, as a test may run several commands and the wait would otherwise
        // end on the previous one. A false return means that a minute passed without the command
        // ending. How it ended is in endStatus and reason.
        ended = false;
        observer.setFunction ([this] (const model::CommandExecutionEvent& event)
        {
            ended = true;
            endStatus = event.command.getStatus();
            reason = event.command.getMessage();
        });
        {
            model::Editor editor (*unitModel);
            editor.post<SendCabinetsToDravonCommand> (&observer, common::UserMessageAccessor ("AudioComponents/Upload"), cabinets,
                                                      firstSlot, 30000, skip);
        }
        return testsupport::runMessageLoopUntil ([this] { return ended; }, 60000);
    }

    /** Whether the host closed a batch ([4, 14]). */
    bool endOfBatchSent() const
    {
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 14)
                return true;
        return false;
    }

    orrinettest::RecordingProvider provider { SendCabinetsToDravonCommand::overallProgressContextName_ };
    common::ObserverFunction<model::CommandExecutionEvent> observer;
    bool ended = false;
    int endStatus = 0;
    juce::String reason;
};

TEST_F (SendCabinetsTest, CabinetsLandInConsecutiveSlotsAsImagesTheUnitAccepts)
{
    ASSERT_TRUE (openUnit ("tessel"));
    std::list<const Cabinet*> cabinets { computerCabinet ("G", true, 1), computerCabinet ("Tarnbeck", true, 2), computerCabinet ("H", true, 3) };
    ASSERT_TRUE (run (cabinets, 5, false));
    ASSERT_EQ (endStatus, model::Command::statusFinished) << reason;

    const auto bank = plugged.unit->getBank (0);
    for (int slot : { 5, 6, 7 })
    {
        ASSERT_EQ (bank.count (slot), 1u) << slot;
        EXPECT_EQ (bank.at (slot).size(), SendCabinetsToDravonCommand::image48KSize);
        EXPECT_EQ (bank.at (slot)[64], 1);
    }
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bank.at (6).data() + 2)), "TArnbeck");

    // The listing read back names the new cabinets.
    juce::StringArray listed;
    for (const auto& entry : session->getDravon()->getCabinetBankManager().getSlots())
        listed.add (juce::String (entry.slot) + ":" + entry.name);
    EXPECT_EQ (listed, juce::StringArray ({ "5:G", "6:TArnbeck", "7:H" }));

    EXPECT_EQ (provider.bar->getMinimum(), 0);
    // Three cabinets take two steps each, plus two for the whole: 2 x 3 + 2 = 8.
    EXPECT_EQ (provider.bar->getMaximum(), 8) << "2N + 2";
    EXPECT_EQ (provider.bar->getCurrentStep(), 8);
    EXPECT_TRUE (provider.bar->messages.contains ("Sending the cabinet..."));
}

TEST_F (SendCabinetsTest, AnOrvelTakesTheWhole96kHzImage)
{
    ASSERT_TRUE (openUnit ("orvel"));
    ASSERT_TRUE (run ({ computerCabinet ("G") }, 0, false));
    ASSERT_EQ (endStatus, model::Command::statusFinished) << reason;
    const auto bank = plugged.unit->getBank (0);
    ASSERT_EQ (bank.count (0), 1u);
    EXPECT_EQ (bank.at (0).size(), SendCabinetsToDravonCommand::image96KSize);
}

TEST_F (SendCabinetsTest, ACabinetWithoutDataIsSkippedWithTheFlagAndFailsTheCommandWithout)
{
    ASSERT_TRUE (openUnit ("tessel"));
    const auto* first = computerCabinet ("G", true, 1);
    const auto* empty = computerCabinet ("Hollow", false);
    const auto* third = computerCabinet ("H", true, 3);

    // The cabinet without data stands in the middle, so that a slot kept free for it would show:
    // the third would then land in 7 instead of 6.
    ASSERT_TRUE (run ({ first, empty, third }, 5, true));
    ASSERT_EQ (endStatus, model::Command::statusFinished) << reason;
    auto bank = plugged.unit->getBank (0);
    EXPECT_EQ (bank.count (5), 1u);
    EXPECT_EQ (bank.count (6), 1u) << "a skipped cabinet takes no slot";
    EXPECT_EQ (bank.count (7), 0u);
    // The maximum is still 8 for three cabinets, but the skipped one takes only one of its two
    // steps.
    EXPECT_EQ (provider.bar->getCurrentStep(), 7) << "the skipped cabinet leaves one step untaken";

    // Slots 10 and 11 were not touched by the first run, so a count of 0 there really speaks for
    // this one.
    ASSERT_TRUE (run ({ empty, third }, 10, false));
    EXPECT_EQ (endStatus, model::Command::statusFailed);
    EXPECT_EQ (reason, "Failed to extract Hollow");
    bank = plugged.unit->getBank (0);
    EXPECT_EQ (bank.count (10), 0u);
    EXPECT_EQ (bank.count (11), 0u) << "nothing after the failed cabinet is sent";
}

TEST_F (SendCabinetsTest, AnEmptyListFinishesAtOnceAndNullCabinetsAreLeftOut)
{
    ASSERT_TRUE (openUnit ("tessel"));
    ASSERT_TRUE (run ({}, 0, false));
    EXPECT_EQ (endStatus, model::Command::statusFinished);
    EXPECT_FALSE (endOfBatchSent());

    // The null entry comes first and uses up no slot: the real cabinet still lands in the first
    // slot asked for, 3.
    ASSERT_TRUE (run ({ nullptr, computerCabinet ("G") }, 3, false));
    EXPECT_EQ (endStatus, model::Command::statusFinished) << reason;
    EXPECT_EQ (plugged.unit->getBank (0).count (3), 1u);
}

TEST_F (SendCabinetsTest, TheUnitRefusesAnImageWhoseSumsAreWrong)
{
    ASSERT_TRUE (openUnit ("tessel"));
    auto image = SendCabinetsToDravonCommand::convert (patternImage ("G", { "m57" }), false);
    // Byte 5000 lies among the samples of the second chunk, which starts at 216 + 2992 = 3208.
    // Flipping one bit there keeps the size and the header right, so only that chunk's sum no
    // longer fits.
    static_cast<std::uint8_t*> (image.getData())[5000] ^= 0x40;
    dravon::protocol::SendAudioDataCommand send (image, 0, 0, 2, dravon::cabinetFile);
    session->getDravon()->send (&send, 20000);
    EXPECT_TRUE (send.isFailed());
    EXPECT_EQ (plugged.unit->getBank (0).count (2), 0u);

    // The same image unchanged, sent to the same slot, must be accepted. This shows that the
    // refusal above came from the flipped bit alone.
    dravon::protocol::SendAudioDataCommand whole (SendCabinetsToDravonCommand::convert (patternImage ("G", { "m57" }), false), 0, 0, 2,
                                                  dravon::cabinetFile);
    session->getDravon()->send (&whole, 20000);
    EXPECT_FALSE (whole.isFailed()) << whole.getErrorMessage();
    EXPECT_EQ (plugged.unit->getBank (0).count (2), 1u);
}
} // namespace
