/*
 * Builds small KUV files byte by byte in a temporary folder and checks what KuvFileReader and
 * UserIRDataExtractor make of them. Integers go through put24 into kuvBytes, which lays down a
 * 14-byte header and three sections; the fixture writes the bytes out and a reader is opened on
 * that file. Expected samples come from directSamples, a slow cosine sum over the same integers
 * that does not use the reader. Log captures tell a silent refusal from a reported one, so a
 * capture has to exist before the reader whose messages it counts.
 */
#include <VxEcosystem/KuvFileReader.h>
#include <VxEcosystem/UserIRDataExtractor.h>

#include "IRTestHelpers.h"

#include <testsupport/NamedPipe.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using ecosystem::KuvFileReader;

namespace
{
/** One section as stored: 1024 magnitudes, 1024 phase numerators, the phase denominator,
    each a 24-bit integer (the stored value is read back shifted up by 8 bits). */
struct Section
{
    std::array<std::int32_t, 1024> magnitude {};
    std::array<std::int32_t, 1024> phase {};
    // Phases are fractions of this value: a stored phase of 3000000 over 1000000 is 3 radians.
    // Being non-zero by default, it lets an untouched section have phase 0 without a division by
    // zero.
    std::int32_t denominator = 1000000;
};

// Stores the low 24 bits, lowest byte first, and drops the top byte. Negative values survive as
// long as they fit 24-bit two's complement: −3000000 is 0xFFD23940 and is written as 40 39 D2.
void put24 (juce::MemoryOutputStream& out, std::int32_t value)
{
    const auto bits = (std::uint32_t) value;
    out.writeByte ((char) (bits & 0xFF));
    out.writeByte ((char) ((bits >> 8) & 0xFF));
    out.writeByte ((char) ((bits >> 16) & 0xFF));
}

// The default size is the 14 header bytes plus three sections of 2 × 1024 × 3 + 3 = 6147 bytes,
// which makes 18455. The data offset is just a header byte here: the sections are written at byte
// 14 whatever it says, so a test can make the header disagree with the layout.
juce::MemoryBlock kuvBytes (const std::array<Section, 3>& sections, int kindByte = 0, int version = 1, int dataOffset = 14,
                            size_t totalSize = 18455)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) version);
    out.writeByte ((char) dataOffset);
    for (int i = 2; i < 12; ++i)
        out.writeByte (0);
    out.writeByte ((char) kindByte);
    out.writeByte (0);
    for (const auto& s : sections)
    {
        for (auto v : s.magnitude)
            put24 (out, v);
        for (auto v : s.phase)
            put24 (out, v);
        put24 (out, s.denominator);
    }
    juce::MemoryBlock block (out.getData(), out.getDataSize());
    // Cuts the block short or pads it with zeros, so a wrong file size can be tested while the
    // header and the remaining section bytes stay as written.
    block.setSize (totalSize, true);
    return block;
}

/** The time-domain samples of a section by the direct inverse transform, in double. */
std::vector<double> directSamples (const Section& s)
{
    const float scale = (float) (1.2 / 2147483648.0);
    std::array<double, 1024> m {}, phi {};
    for (int k = 0; k < 1024; ++k)
    {
        // Multiplying by 256 repeats the 8-bit shift of the stored value and still fits 32 bits,
        // as 8388607 × 256 is just below 2^31. A magnitude of 1000000 becomes 256000000 × 1.2 /
        // 2^31, about 0.143. In the phase the two factors of 256 cancel out.
        m[(size_t) k] = (float) (s.magnitude[(size_t) k] * 256) * scale;
        phi[(size_t) k] = (float) (s.phase[(size_t) k] * 256) / (float) (s.denominator * 256);
    }
    std::vector<double> x (1792);
    for (int n = 0; n < 1792; ++n)
    {
        // Bin 0 has no mirror image in a real signal's spectrum and counts once; bins 1 to 1023
        // count twice, for themselves and their conjugates. Bin 1024 is not stored and so adds
        // nothing. The transform length is 2048, but just the first 1792 samples are kept.
        double sum = m[0] * std::cos (phi[0]);
        for (int k = 1; k < 1024; ++k)
            sum += 2.0 * m[(size_t) k] * std::cos (2.0 * M_PI * k * n / 2048.0 + phi[(size_t) k]);
        x[(size_t) n] = sum / 2048.0;
    }
    return x;
}

// Gives a repeatable spectrum that falls off with frequency and has scattered phases, so swapped
// bins or sections would show. The generator relies on unsigned wrap-around, which is well
// defined, and the same seed gives the same section on every run.
Section richSection (unsigned seed)
{
    Section s;
    for (int k = 0; k < 1024; ++k)
    {
        seed = seed * 1103515245u + 12345u;
        s.magnitude[(size_t) k] = (std::int32_t) (3000000.0 * std::exp (-k / 200.0)) + (std::int32_t) ((seed >> 16) % 1000);
        s.phase[(size_t) k] = (std::int32_t) ((seed >> 8) % 6000000) - 3000000; // −3 to 3 radians
    }
    return s;
}

class KuvFile : public ::testing::Test
{
protected:
    juce::File write (const juce::MemoryBlock& bytes, const juce::String& name = "ir.kuv")
    {
        return folder.writeFile (name, bytes);
    }

    testsupport::TempFolder folder;
};
} // namespace

TEST_F (KuvFile, SectionsAreTheInverseTransformOfTheirSpectrum)
{
    const std::array<Section, 3> sections { richSection (1), richSection (2), richSection (3) };
    irtest::LogCapture log;
    KuvFileReader reader (write (kuvBytes (sections)));
    EXPECT_EQ (reader.getKind(), 1);

    // Read out of order and twice: each read positions the stream itself.
    for (int order : { 2, 0, 1, 2 })
    {
        const auto samples = reader.extract ((KuvFileReader::Order) order);
        const auto expected = directSamples (sections[(size_t) order]);
        ASSERT_EQ (samples.size(), 1792u);
        double largest = 0.0;
        for (double v : expected)
            largest = std::max (largest, std::abs (v));
        // The tolerance is 0.01 percent of the section's peak and not of the single sample, since
        // samples near zero would otherwise demand an accuracy that float arithmetic cannot give.
        for (size_t n = 0; n < samples.size(); ++n)
            ASSERT_NEAR (samples[n], expected[n], largest * 1e-4) << "section " << order << " sample " << n;
    }
    EXPECT_TRUE (log.events.empty());
}

// With a single non-zero bin and zero phase the result can be written down by hand, which checks
// the scale independently of directSamples: bin 0 counts once and gives m / 2048 everywhere, bin 1
// counts twice and gives a cosine of height 2m / 2048.
TEST_F (KuvFile, SingleBinSpectraGiveAConstantAndACosine)
{
    std::array<Section, 3> sections {};
    sections[0].magnitude[0] = 1000000;   // DC only
    sections[1].magnitude[1] = 1000000;   // one period over 2048 samples
    KuvFileReader reader (write (kuvBytes (sections)));

    const double m = (float) (1000000 * 256) * (float) (1.2 / 2147483648.0);
    const auto constant = reader.extract (KuvFileReader::First);
    ASSERT_EQ (constant.size(), 1792u);
    for (float v : constant)
        ASSERT_NEAR (v, m / 2048.0, 1e-9);

    const auto cosine = reader.extract (KuvFileReader::Second);
    ASSERT_EQ (cosine.size(), 1792u);
    EXPECT_NEAR (cosine[0], 2.0 * m / 2048.0, 1e-9);
    for (int n = 0; n < 1792; n += 64)
        ASSERT_NEAR (cosine[(size_t) n], 2.0 * m / 2048.0 * std::cos (2.0 * M_PI * n / 2048.0), 1e-9) << n;
}

TEST_F (KuvFile, SizeAndVersionAreCheckedOnce)
{
    const std::array<Section, 3> sections { richSection (4), richSection (5), richSection (6) };
    struct Case { size_t size; int version; bool readable; int errors; int warnings; };
    // Against the nominal 18455 bytes, 8 extra bytes pass quietly and 9 extra bytes are read with
    // a warning, while 5 extra bytes, one byte too few or version 2 make the file unreadable.
    for (const auto& c : { Case { 18455, 1, true, 0, 0 }, Case { 18463, 1, true, 0, 0 }, Case { 18464, 1, true, 0, 1 },
                           Case { 18460, 1, false, 1, 0 }, Case { 18454, 1, false, 1, 0 }, Case { 18455, 2, false, 1, 0 } })
    {
        irtest::LogCapture log;
        KuvFileReader reader (write (kuvBytes (sections, 0, c.version, 14, c.size), "size" + juce::String (c.size) + ".kuv"));
        EXPECT_EQ (reader.extract (KuvFileReader::First).size(), c.readable ? 1792u : 0u) << c.size;
        // This second read comes before the messages are counted, so a count of one shows that the
        // outcome of the header check is kept and not reported again.
        EXPECT_EQ (reader.extract (KuvFileReader::Third).size(), c.readable ? 1792u : 0u) << c.size;
        EXPECT_EQ (log.count (common::Logger::Error), c.errors) << c.size;
        EXPECT_EQ (log.count (common::Logger::Warning), c.warnings) << c.size;
        if (c.errors > 0)
        {
            EXPECT_TRUE (log.contains ("readHeader@")) << c.size;
        }
    }
}

/** A named pipe picked or dropped as a KUV file is no file to read: it is never opened (the
    read would wait on it for ever) and gives nothing, as a file that cannot be read does. */
TEST_F (KuvFile, ANamedPipeIsNeverOpenedAndGivesNothing)
{
    const testsupport::NamedPipe pipe (folder.getChildFile ("piped.kuv"));
    KuvFileReader reader (pipe.getFile());
    EXPECT_NE (reader.getKind(), 1);
    EXPECT_TRUE (reader.extract (KuvFileReader::First).empty());
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
}

TEST_F (KuvFile, ConvertedWavAndUnknownKindsGiveNothing)
{
    const std::array<Section, 3> sections { richSection (7), richSection (8), richSection (9) };
    {
        irtest::LogCapture log;
        KuvFileReader reader (write (kuvBytes (sections, 1), "converted.kuv"));
        // Opening a file of this kind is not an error in itself. The complaint comes from extract,
        // once for each call, hence the two errors after two calls.
        EXPECT_EQ (log.count (common::Logger::Error), 0);
        EXPECT_TRUE (reader.extract (KuvFileReader::First).empty());
        EXPECT_TRUE (reader.extract (KuvFileReader::Second).empty());
        EXPECT_EQ (log.count (common::Logger::Error), 2);
        EXPECT_TRUE (log.contains ("Converted WAV KUV type are not supported"));
    }
    {
        irtest::LogCapture log;
        KuvFileReader reader (write (kuvBytes (sections, 7), "unknown.kuv"));
        EXPECT_TRUE (reader.extract (KuvFileReader::First).empty());
        // An unknown kind yields nothing without a log line, unlike the converted kind above, and
        // so do a missing file and an empty path below.
        EXPECT_TRUE (log.events.empty());
    }
    {
        irtest::LogCapture log;
        KuvFileReader missing (folder.getChildFile ("missing.kuv"));
        KuvFileReader none { juce::File() };
        EXPECT_TRUE (missing.extract (KuvFileReader::First).empty());
        EXPECT_TRUE (none.extract (KuvFileReader::First).empty());
        EXPECT_TRUE (log.events.empty());
    }
}

TEST_F (KuvFile, BadSectionsGiveAnEmptyResultAndALogLine)
{
    std::array<Section, 3> sections { richSection (10), richSection (11), richSection (12) };
    sections[1].denominator = 0;

    irtest::LogCapture log;
    KuvFileReader zeroPhase (write (kuvBytes (sections), "zero.kuv"));
    // The zero denominator sits in the second section alone, and the first still reads in full: a
    // bad section does not spoil the others.
    EXPECT_EQ (zeroPhase.extract (KuvFileReader::First).size(), 1792u);
    EXPECT_TRUE (zeroPhase.extract (KuvFileReader::Second).empty());
    EXPECT_EQ (log.count (common::Logger::Error), 1);

    // A negative data offset, and one that pushes the last section past the end of the file.
    KuvFileReader negative (write (kuvBytes (sections, 0, 1, -3), "negative.kuv"));
    // The offset −3 is stored as byte 253. Taken as unsigned, the first section would end at 253 +
    // 6147 = 6400, well inside the file, so the file's length alone would not explain an empty
    // result.
    EXPECT_TRUE (negative.extract (KuvFileReader::First).empty());
    KuvFileReader late (write (kuvBytes (sections, 0, 1, 100, 18463), "late.kuv"));
    // With offset 100 the third section would run from 100 + 2 × 6147 = 12394 to 18541, past the
    // 18463 bytes of the file. The count below includes the zero denominator and both bad offsets,
    // one error apiece.
    EXPECT_TRUE (late.extract (KuvFileReader::Third).empty());
    EXPECT_EQ (log.count (common::Logger::Error), 3);
}

TEST_F (KuvFile, ConvertsToA96kBlockOfItsThreeSectionsAndA48kBlockOfTheFirst)
{
    std::array<Section, 3> sections { richSection (21), richSection (22), richSection (23) };
    for (auto& v : sections[2].magnitude)
        v /= 4; // a quieter section is still normalised to full scale on its own
    const auto file = write (kuvBytes (sections), "three.kuv");

    KuvFileReader reader (file);
    ecosystem::UserIRDataExtractor extractor ("three");
    juce::MemoryBlock out;
    ASSERT_TRUE (extractor.extract96KDravonIR (reader, out));
    // That is 95 header bytes plus three chunks of 5380, each made of 1792 samples of 3 bytes and
    // a 4-byte checksum.
    ASSERT_EQ (out.getSize(), 16235u);
    EXPECT_EQ (irtest::bytesAt (out, 60, 32), irtest::textField ("Unknown", 32));
    for (int k = 0; k < 3; ++k)
    {
        // A fresh reader supplies the expected samples, so they do not depend on the state the
        // extractor left in the shared one.
        const auto samples = KuvFileReader (file).extract ((KuvFileReader::Order) k);
        float peak = 0.0f;
        for (float v : samples)
            peak = std::max (peak, std::abs (v));
        const size_t start = 95 + 5380 * (size_t) k;
        for (int i = 0; i < 1792; i += 11)
            ASSERT_EQ (irtest::bytesAt (out, start + 3 * (size_t) i, 3), irtest::encoded (samples[(size_t) i], peak)) << k << "/" << i;
        EXPECT_EQ (irtest::bytesAt (out, start + 5376, 4), irtest::chunkChecksum (irtest::bytesOf (out) + start, 5376));
    }
    // The 3-byte checksum at 92 ends where the data begins, at 95, and covers the data up to the
    // end of the block but not the header.
    EXPECT_EQ (irtest::bytesAt (out, 92, 3), irtest::blockChecksum (irtest::bytesOf (out), 95, out.getSize()));

    juce::MemoryBlock block48;
    ASSERT_TRUE (extractor.extract48KDravonIRV2<ecosystem::structWave48K_V3_20ms> (reader, {}, block48,
                                                                                    ecosystem::UserIRDataExtractor::Original));
    EXPECT_EQ (block48.getSize(), 2788u);
    EXPECT_EQ (irtest::bytesAt (block48, 60, 32), irtest::textField ("Unknown", 32));
    EXPECT_EQ (extractor.getSampleCount(), 1792); // 2688 asked for at 96 kHz, the section holds 1792

    // A file that cannot be read gives an empty 96 kHz block and no 48 kHz block.
    KuvFileReader bad (write (kuvBytes (sections, 1), "bad.kuv"));
    // The old content makes the difference visible: size 0 afterwards means the block was cleared,
    // whereas the 48 kHz block below must keep its 3 bytes.
    juce::MemoryBlock failed ("old", 3);
    EXPECT_FALSE (extractor.extract96KDravonIR (bad, failed));
    EXPECT_EQ (failed.getSize(), 0u);
    juce::MemoryBlock untouched ("old", 3);
    EXPECT_FALSE (extractor.extract48KDravonIRV2<ecosystem::structWave48K_V3_20ms> (bad, {}, untouched,
                                                                                     ecosystem::UserIRDataExtractor::Original));
    EXPECT_EQ (untouched.getSize(), 3u);
}
