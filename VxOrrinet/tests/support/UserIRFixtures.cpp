/*
 * Writes small impulse-response files and drives a session over a simulated unit, so that tests
 * can see what the host sent. The constructor prepares the folder, the services and the unit's
 * stored slots before it opens the session, because the session and the bank loading read them;
 * the destructor takes this down in reverse. Tests then look up parameters or run commands, and
 * the counting methods decode the reports recorded by the environment. Those methods scan the
 * record afresh on each call and keep no mark between calls.
 */
#include "UserIRFixtures.h"

#include <VxEcosystem/DeviceIRBlocks.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orrinettest
{
namespace irfiles
{
namespace
{
// Returns false when the format refuses the rate or bit depth; the stream then still belongs to
// the local pointer and is closed here.
bool writeWith (juce::AudioFormat& format, const juce::File& file, double sampleRate, int samples, int bits)
{
    file.getParentDirectory().createDirectory();
    // A JUCE file stream opens an existing file at its end, so an old file would otherwise keep
    // its bytes in front of the new ones.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 1, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> buffer (1, samples);
    // Ten silent samples, then a cosine whose envelope starts at 1 and falls by a factor e every
    // 200 samples: sample 10 is cos (3.0), about -0.99, and sample 210 has an envelope of about
    // 0.37.
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, i < 10 ? 0.0f : (float) (std::exp (-(i - 10) / 200.0) * std::cos (i * 0.3)));
    return writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

// Low byte first, negative values in two's complement: -3000 is written as 48 f4 ff. The value
// must fit in 24 signed bits, as higher bits are dropped.
void put24 (juce::MemoryOutputStream& out, std::int32_t value)
{
    out.writeByte ((char) (value & 0xff));
    out.writeByte ((char) ((value >> 8) & 0xff));
    out.writeByte ((char) ((value >> 16) & 0xff));
}
} // namespace

bool writeWav (const juce::File& file, double sampleRate, int samples, int bits)
{
    juce::WavAudioFormat wav;
    return writeWith (wav, file, sampleRate, samples, bits);
}

bool writeAiff (const juce::File& file)
{
    juce::AiffAudioFormat aiff;
    return writeWith (aiff, file, 48000.0, 4800, 24);
}

bool writeKuv (const juce::File& file)
{
    // Header: version 1, data offset 14, kind byte 0 (an impulse response); then three
    // sections of 1024 magnitudes, 1024 phase numerators and a phase denominator, 24 bits each.
    juce::MemoryOutputStream out;
    out.writeByte (1);
    out.writeByte (14);
    for (int i = 2; i < 14; ++i)
        out.writeByte (0);
    for (int section = 0; section < 3; ++section)
    {
        for (int k = 0; k < 1024; ++k)
            put24 (out, k < 600 ? 0x200000 : 0x40000);
        for (int k = 0; k < 1024; ++k)
            put24 (out, -k * 3000);
        put24 (out, 1000000);
    }
    juce::MemoryBlock block (out.getData(), out.getDataSize());
    // The size follows from the layout: 14 header bytes plus 3 sections of 2049 values at 3 bytes
    // each, 14 + 18441 = 18455.
    block.setSize (18455, true);
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (block.getData(), block.getSize());
}

std::vector<std::int32_t> storedSamples (int n, int first)
{
    std::vector<std::int32_t> samples ((size_t) n);
    // Past the first, values are repeatable and stay within -10000 to 10000: sample 1 is 7919 -
    // 10000 = -2081, and sample 3 is 23757 % 20001 - 10000 = -6244.
    for (int i = 0; i < n; ++i)
        samples[(size_t) i] = i == 0 ? first : ((i * 7919) % 20001) - 10000;
    return samples;
}
} // namespace irfiles

UserIRSession::UserIRSession (const std::string& model, bool withLibrary, bool largeTransfers)
{
    // Has to come before openSession() below, since the setting applies to units opened from then
    // on.
    environment_.setLargeTransfersAllowed (largeTransfers);
    folder_ = irFolder_.getFolder().getChildFile ("Impulses");
    folder_.createDirectory();
    irfiles::writeWav (folder_.getChildFile ("Plate.wav"));
    irfiles::writeWav (folder_.getChildFile ("sub/Spring.wav"));
    common::RuntimeEnvironment::instance().setImpulsesDirectoryPath (folder_.getFullPathName());

    auto& locator = common::ServiceLocator::instance();
    using ecosystemgui::preference::CabinetSearchPreferences;
    locator.registerServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey, &preferences_, false);
    if (withLibrary)
    {
        library_ = std::make_unique<ecosystem::DefaultUserIRLibrary> (folder_.getFullPathName());
        locator.registerServiceInstance<ecosystem::UserIRLibrary> ("ecosystem::UserIRLibrary", library_.get(), false);
    }

    auto plugged = environment_.plug (model);
    // Leaves the session null, so isReady() answers false; a test has to ask before it uses
    // session() or unit().
    if (plugged.unit == nullptr)
        return;
    const struct
    {
        int bank, slot;
        const char* name;
    } slots[] = { { 1, 0, "CLUB" }, { 1, 1, "HALL" }, { 1, 2, "ROOM" }, { 2, 0, "WIDE" }, { 2, 5, "TIGHT" }, { 2, 7, "DARK" }, { 3, 12, "CAVE" } };
    // The first sample identifies the slot: bank 3, slot 12 starts with 312.
    for (const auto& s : slots)
        plugged.unit->setUserIR (s.bank, s.slot, s.name, irfiles::storedSamples (1792, s.bank * 100 + s.slot));

    session_ = environment_.openSession (plugged);
    if (session_ == nullptr || ! session_->initializeWithSession (environment_.getUserSession()))
    {
        ADD_FAILURE() << "no session";
        session_.reset();
        return;
    }
    reloadBanks();
}

UserIRSession::~UserIRSession()
{
    // The session goes first, and the queue is drained while the library and preferences are still
    // registered, so that messages left over from it can still find them. Both services are
    // members of this object and must be unregistered before they are destroyed.
    session_.reset();
    testsupport::drainMessageQueue();
    auto& locator = common::ServiceLocator::instance();
    if (library_ != nullptr)
        locator.unregisterService ("ecosystem::UserIRLibrary");
    locator.unregisterService (ecosystemgui::preference::CabinetSearchPreferences::serviceKey);
}

void UserIRSession::reloadBanks()
{
    // A bank that fails to load is reported by its number and the loop goes on to the next.
    for (auto bank : unit().getHardwareDescription().banks)
        EXPECT_TRUE (unit().getUserIRBankManager().loadBank (bank, 5000)) << bank;
}

model::NumericalParameter<int>& UserIRSession::unitInt (const juce::String& path) const
{
    auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (unitSet()->getParameter (path).get());
    // The cast gives null both for an unknown path and for a parameter of another type, so either
    // one throws.
    if (parameter == nullptr)
        throw std::runtime_error (("no unit parameter " + path).toStdString());
    return *parameter;
}

model::NumericalParameter<int>& UserIRSession::sessionInt (const juce::String& path) const
{
    auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (sessionSet()->getParameter (path).get());
    if (parameter == nullptr)
        throw std::runtime_error (("no session parameter " + path).toStdString());
    return *parameter;
}

int UserIRSession::hardwareIndex (dravon::symbolic::ParameterIndex index)
{
    const auto* dictionary = unit().getHardwareDescription().parameterDictionary;
    const auto found = dictionary != nullptr ? dictionary->hardwareIndexOf (index) : std::nullopt;
    // -1 stands for both a unit without a dictionary and an index its dictionary lacks.
    return found ? *found : -1;
}

std::vector<std::pair<int, int>> UserIRSession::parameterWrites()
{
    std::vector<std::pair<int, int>> writes;
    for (const auto& frame : environment_.framesWritten (simulated()))
        if (frame[0] == 1)
            writes.emplace_back (frame[1], frame[2]);
    return writes;
}

int UserIRSession::uploadRequests()
{
    int count = 0;
    for (const auto& frame : environment_.framesWritten (simulated()))
        if (frame[0] == 4 && frame[1] == 21)
            ++count;
    return count;
}

std::vector<UserIRSession::Transfer> UserIRSession::transfers()
{
    // A block's first header report follows anything but a header report.
    std::vector<Transfer> found;
    // No report starts with -1, so a header at the very start of the record counts as a new block.
    // Modes 110, 110, 4, 110 give two transfers.
    int previousMode = -1;
    for (const auto& frame : environment_.framesWritten (simulated()))
    {
        if (frame[0] == 110 && previousMode != 110)
        {
            // The length is sent high byte first: bytes 0, 0, 30, 0 mean 30 * 256 = 7680.
            const auto length = ((size_t) frame[3] << 24) | ((size_t) frame[4] << 16) | ((size_t) frame[5] << 8) | frame[6];
            found.push_back ({ frame[7], frame[8], frame[2], length });
        }
        previousMode = frame[0];
    }
    return found;
}

void UserIRSession::expectOnePreviewTransfer()
{
    const auto writes = parameterWrites();
    // The ASSERT lines guard the accesses after them: front(), sent[0] and at (0) need an element
    // to exist. They leave only this method, so the calling test runs on.
    ASSERT_FALSE (writes.empty());
    EXPECT_EQ (writes.front(), std::make_pair (hardwareIndex (dravon::symbolic::PARAM_SIMUHP_PREVIEW), 1));
    const auto sent = transfers();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bank, 5);
    EXPECT_EQ (sent[0].slot, 0);
    EXPECT_EQ (sent[0].type, 6);
    EXPECT_EQ (sent[0].length, sizeof (ecosystem::structWave48K_V3_40ms));
    EXPECT_EQ (simulated().getRejectedBlockCount(), 0);
    const auto stored = simulated().getBank (5);
    ASSERT_EQ (stored.count (0), 1u);
    EXPECT_TRUE (dravonsim::MemoryUnit::hasValidUserIRSums (stored.at (0)));
}

bool UserIRSession::waitForEnd (int timeoutMs)
{
    // False means the time ran out. run() clears the flag before it posts, so an end reported by
    // an earlier command doesn't count.
    return testsupport::runMessageLoopUntil ([this] { return ended_; }, timeoutMs);
}
} // namespace orrinettest
