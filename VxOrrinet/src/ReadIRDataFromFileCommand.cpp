#include <VxOrrinet/ReadIRDataFromFileCommand.h>

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/KuvFileReader.h>

#include <VxEcosystem/UserIRLibrary.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <climits>
#include <cstdlib>

namespace remote
{
namespace irfile
{
juce::MemoryBlock loadReferenceKernel()
{
    return common::ResourceManager::instance().getResource (referenceKernelPath);
}

bool isKuvFile (const juce::File& file)
{
    return file.getFileExtension().toLowerCase() == ".kuv";
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    // A named pipe picked or dropped as one would hold the read for ever.
    if (! common::isPlainFile (file))
        return {};
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};
    juce::WavAudioFormat wav;
    // The reader owns the stream from here on; without a reader the format deletes it.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

std::vector<int> blockSamples (const juce::MemoryBlock& block, size_t maxSamples)
{
    constexpr size_t header = 96;
    std::vector<int> samples;
    if (block.getSize() < header)
        return samples;
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    const size_t count = std::min (maxSamples, (block.getSize() - header) / 3);
    samples.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto* p = bytes + header + 3 * i;
        auto value = (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16));
        if ((value & 0x800000) != 0)
            value -= 0x1000000;
        samples.push_back (value);
    }
    return samples;
}

namespace
{
/** The path with every link and "." or ".." resolved; empty when it does not exist. */
juce::String realPath (const juce::File& file)
{
    char buffer[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8 (buffer);
}
} // namespace

bool isTrustedIRFile (const juce::File& file)
{
    if (! common::isPlainFile (file))
        return false;

    const auto real = realPath (file);
    if (real.isEmpty())
        return false;

    const auto folder = realPath (common::RuntimeEnvironment::instance().getImpulsesDirectory());
    if (folder.isNotEmpty() && real.startsWith (folder + "/"))
        return true;

    auto* library = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserIRLibrary> ("ecosystem::UserIRLibrary");
    if (library == nullptr)
        return false;
    const auto irs = library->getIRs();
    if (irs == nullptr)
        return false;
    for (const auto* ir : *irs)
        if (ir != nullptr && (ir->getFile() == file || realPath (ir->getFile()) == real))
            return true;
    return false;
}
} // namespace irfile

int SendIROptions::samplesOf (int definition) noexcept
{
    int samples = 0;
    irfile::withLayout (definition, [&samples] (auto layout) { samples = decltype (layout)::numSamples; });
    return samples;
}

int SendIROptions::slotsOf (int definition) noexcept
{
    switch (definition)
    {
        case ms20: return 1;
        case ms40: return 2;
        case ms100: return 6;
        case ms200: return 11;
        default: return 0;
    }
}

bool ReadIRDataFromFileCommand::convert (const juce::File& file, const juce::String& irName, SendIROptions options,
                                         const juce::MemoryBlock& reference, juce::MemoryBlock& block)
{
    using ecosystem::UserIRDataExtractor;
    UserIRDataExtractor extractor (irName);
    bool converted = false;

    if (irfile::isKuvFile (file))
    {
        if (! common::isPlainFile (file))
            return false;
        ecosystem::KuvFileReader reader (file);
        if (reader.getKind() != 1)
            return false;
        const bool known = irfile::withLayout (options.definition, [&] (auto layout)
                                               { converted = extractor.extract48KDravonIRV2<decltype (layout)> (reader, reference, block, options.latency); });
        return known && converted;
    }

    auto reader = irfile::openWav (file);
    if (reader == nullptr)
        return false;
    const bool known = irfile::withLayout (options.definition, [&] (auto layout)
                                           { converted = extractor.extract48KDravonIRV2<decltype (layout)> (*reader, reference, block, options.latency); });
    return known && converted;
}

bool ReadIRDataFromFileCommand::convert (const juce::File& file, SendIROptions options, const juce::MemoryBlock& reference,
                                         std::vector<int>& samples)
{
    samples.clear();
    const bool kuv = irfile::isKuvFile (file);

    if (SendIROptions::samplesOf (options.definition) == 0)
    {
        // Nothing to draw, yet a file that cannot be read still fails.
        if (kuv)
            return common::isPlainFile (file) && ecosystem::KuvFileReader (file).getKind() == 1;
        return irfile::openWav (file) != nullptr;
    }

    // A KUV file holds no more than the 100 ms block carries.
    if (kuv && options.definition == SendIROptions::ms200)
        options.definition = SendIROptions::ms100;

    juce::MemoryBlock block;
    // A failed conversion leaves nothing to read: its block is never looked at.
    if (! convert (file, ecosystem::UserIRDataExtractor::getUserIRShortName (file), options, reference, block) || block.getSize() < 96)
        return false;
    samples = irfile::blockSamples (block, (size_t) SendIROptions::samplesOf (options.definition));
    return true;
}

ReadIRDataFromFileCommand::ReadIRDataFromFileCommand (juce::File file, SendIROptions options)
    : file_ (std::move (file)), options_ (options)
{
}

ReadIRDataFromFileCommand::~ReadIRDataFromFileCommand() = default; // the future waits for its worker

model::Command::Status ReadIRDataFromFileCommand::start()
{
    // The resources are read here, on the message thread; the worker touches only the file,
    // its own reader and extractor, and the samples it hands back.
    auto reference = irfile::loadReferenceKernel();
    auto samples = std::make_shared<std::vector<int>>();
    workerSamples_ = samples;
    extractor_ = vx::future<bool> ([file = file_, options = options_, reference = std::move (reference), samples]
    {
        return convert (file, options, reference, *samples);
    });
    setContinuation ([this] { return waitForExtractor(); });
    return status_ = statusRunning;
}

model::Command::Status ReadIRDataFromFileCommand::waitForExtractor()
{
    auto* thread = extractor_.getThread();
    if (thread != nullptr && ! thread->waitForThreadToExit (pollMs))
    {
        setContinuation ([this] { return waitForExtractor(); });
        return status_ = statusRunning;
    }

    bool read = false;
    try
    {
        read = extractor_.isPending() && extractor_.get();
    }
    catch (const std::exception& e)
    {
        return failed (e.what());
    }
    catch (...)
    {
        return failed ("Unexpected exception while reading " + common::LogRedaction::escapeOutsideText (file_.getFileNameWithoutExtension()));
    }

    if (! read)
        // The reason is logged: the name from outside cannot break the line.
        return failed ("Failed to read " + common::LogRedaction::escapeOutsideText (file_.getFileNameWithoutExtension()));
    samples_ = std::move (*workerSamples_);
    workerSamples_.reset();
    return status_ = statusFinished;
}
} // namespace remote
