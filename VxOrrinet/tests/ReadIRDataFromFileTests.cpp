/*
 * Turns impulse-response files into vectors of integer samples and checks the counts, the values
 * and the failures. Most tests call the static convert function directly, handing it the file, a
 * latency mode with a block definition, the reference kernel and a vector to fill. The kernel and
 * the raw block reader are also tested alone. The last test takes the longer path: the fixture
 * runs the command in a session, and a callback copies the result out when the command ends.
 */
#include "UserIRFixtures.h"

#include <VxOrrinet/ReadIRDataFromFileCommand.h>

#include <VxCommon/ResourceManager.h>

#include <testsupport/NamedPipe.h>

#include <gtest/gtest.h>

namespace
{
using remote::ReadIRDataFromFileCommand;
using remote::SendIROptions;
namespace irfiles = orrinettest::irfiles;

// Gives each test a session of its own with a folder of impulse responses. The fatal assertion in
// SetUp keeps a test body from running when the session is not ready.
struct ReadIRDataTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (fixture.isReady()); }

    juce::File file (const juce::String& name) const { return fixture.folder().getChildFile (name); }

    orrinettest::UserIRSession fixture;
};

TEST_F (ReadIRDataTest, TheReferenceKernelIsAShortRunOfFloatsInTheResources)
{
    const auto kernel = remote::irfile::loadReferenceKernel();
    ASSERT_GT (kernel.getSize(), 0u);
    EXPECT_EQ (kernel.getSize() % sizeof (float), 0u);
    float peak = 0.0f;
    // The stream reads the kernel's memory in place, without a copy, so the kernel has to outlive
    // it. The size check above ensures that the loop ends on a whole float.
    juce::MemoryInputStream in (kernel, false);
    while (! in.isExhausted())
        peak = std::max (peak, std::abs (in.readFloat())); // little-endian
    EXPECT_FLOAT_EQ (peak, 1.0f);
}

// The four blocks hold 1, 2, 6 and 11 times 896 samples: 896, 1792, 5376 and 9856.
TEST_F (ReadIRDataTest, EachDefinitionGivesTheSamplesOfItsBlock)
{
    ASSERT_TRUE (irfiles::writeKuv (file ("Room.KUV")));
    const auto reference = remote::irfile::loadReferenceKernel();
    struct Case
    {
        const char* name;
        int definition;
        size_t samples;
    } cases[] = {
        { "Plate.wav", 0, 896 }, { "Plate.wav", 1, 1792 }, { "Plate.wav", 2, 5376 }, { "Plate.wav", 3, 9856 },
        // A KUV file holds no more than the 100 ms block, and its extension is read in any case.
        { "Room.KUV", 0, 896 }, { "Room.KUV", 1, 1792 }, { "Room.KUV", 2, 5376 }, { "Room.KUV", 3, 5376 },
        // A definition outside the four reads nothing and still succeeds.
        { "Plate.wav", 7, 0 },
    };
    for (const auto& c : cases)
    {
        // The vector starts with three values so that definition 7, which expects a size of 0,
        // proves that convert empties what it was given.
        std::vector<int> samples { 1, 2, 3 };
        const SendIROptions options { ecosystem::UserIRDataExtractor::MinLatency, (SendIROptions::Definition) c.definition };
        EXPECT_TRUE (ReadIRDataFromFileCommand::convert (file (c.name), options, reference, samples)) << c.name << " " << c.definition;
        EXPECT_EQ (samples.size(), c.samples) << c.name << " " << c.definition;
    }

    // Each latency mode converts (the minimum-phase one aligns on the reference).
    for (auto mode : { ecosystem::UserIRDataExtractor::MinLatency, ecosystem::UserIRDataExtractor::MinPhase, ecosystem::UserIRDataExtractor::Original })
    {
        std::vector<int> samples;
        SendIROptions options { mode, SendIROptions::ms40 };
        EXPECT_TRUE (ReadIRDataFromFileCommand::convert (file ("Plate.wav"), options, reference, samples));
        EXPECT_EQ (samples.size(), 1792u);
    }
}

TEST_F (ReadIRDataTest, SamplesAreSignedLittleEndian24BitValuesFromByte96NeverPastTheBlock)
{
    juce::MemoryBlock block (96, true);
    // Thirteen bytes make four values and one byte over. The lowest byte comes first and bit 23 is
    // the sign: 00 00 80 is 0x800000, so -8388608, and FF FF 7F is 0x7FFFFF, so 8388607.
    const unsigned char bytes[] = { 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x12 };
    block.append (bytes, sizeof (bytes));
    EXPECT_EQ (remote::irfile::blockSamples (block, 100), (std::vector<int> { -1, -8388608, 1, 8388607 })) << "a trailing partial value is not read";
    EXPECT_EQ (remote::irfile::blockSamples (block, 2), (std::vector<int> { -1, -8388608 }));
    // One byte short of the 96 that are skipped: the result is empty, not a read past the end.
    EXPECT_TRUE (remote::irfile::blockSamples (juce::MemoryBlock (95, true), 10).empty());
}

TEST_F (ReadIRDataTest, UnreadableFilesFailWithTheirNameAndNoSamples)
{
    ASSERT_TRUE (irfiles::writeAiff (file ("room.aif")));
    file ("Broken.kuv").replaceWithText ("not a kuv file");
    file ("Noise.wav").replaceWithText ("RIFF but not really");
    const auto reference = remote::irfile::loadReferenceKernel();
    // Covers an AIFF file, two files whose text does not match their extension, a path that does
    // not exist and an empty path.
    for (const auto& f : { file ("room.aif"), file ("Broken.kuv"), file ("Noise.wav"), file ("Missing.wav"), juce::File() })
    {
        std::vector<int> samples;
        EXPECT_FALSE (ReadIRDataFromFileCommand::convert (f, { ecosystem::UserIRDataExtractor::MinPhase, SendIROptions::ms40 }, reference, samples))
            << f.getFullPathName();
        EXPECT_TRUE (samples.empty());
    }
}

/** A named pipe picked as an impulse response, of any extension, is never opened (its read
    would wait for ever) and fails as a file that cannot be read does. */
TEST_F (ReadIRDataTest, ANamedPipeIsNeverOpenedAndFails)
{
    const auto reference = remote::irfile::loadReferenceKernel();
    for (const auto* name : { "piped.wav", "piped.kuv", "piped.aif" })
    {
        const testsupport::NamedPipe pipe (file (name));
        // Definition -1 lies outside the four, as 7 does above, where convert succeeds without
        // samples. A pipe has to fail even then.
        for (const auto definition : { SendIROptions::ms40, (SendIROptions::Definition) -1 })
        {
            std::vector<int> samples;
            EXPECT_FALSE (ReadIRDataFromFileCommand::convert (pipe.getFile(), { ecosystem::UserIRDataExtractor::MinPhase, definition },
                                                              reference, samples))
                << name;
        }
        EXPECT_EQ (pipe.getReadersLetGo(), 0) << name;
    }
}

TEST_F (ReadIRDataTest, TheCommandReadsOnAWorkerAndReportsOnTheMessageThread)
{
    std::vector<int> samples;
    // The callback stays set for both runs below, so the failed run overwrites the 1792 samples of
    // the first with an empty vector. The cast to a reference throws if another kind of command
    // ends.
    fixture.onEnded = [&samples] (const model::Command& command)
    {
        samples = dynamic_cast<const ReadIRDataFromFileCommand&> (command).getData();
    };
    // What the user-IR handler asks for.
    const SendIROptions options { ecosystem::UserIRDataExtractor::MinPhase, SendIROptions::ms40 };
    ASSERT_TRUE (fixture.run<ReadIRDataFromFileCommand> (file ("sub/Spring.wav"), options));
    EXPECT_EQ (fixture.status, model::Command::statusFinished) << fixture.reason;
    EXPECT_EQ (samples.size(), 1792u);
    EXPECT_TRUE (std::any_of (samples.begin(), samples.end(), [] (int v) { return v != 0; }));

    ASSERT_TRUE (irfiles::writeAiff (file ("room.aif")));
    ASSERT_TRUE (fixture.run<ReadIRDataFromFileCommand> (file ("room.aif"), options));
    EXPECT_EQ (fixture.status, model::Command::statusFailed);
    // The reason names the file without its extension.
    EXPECT_EQ (fixture.reason, "Failed to read room");
    EXPECT_TRUE (samples.empty());

    // A read never replaces commands already queued.
    ReadIRDataFromFileCommand a (file ("Plate.wav"), options), b (file ("Plate.wav"), options);
    EXPECT_FALSE (a.canReplace (b));
}
} // namespace
