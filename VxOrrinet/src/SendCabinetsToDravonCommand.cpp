/*
 * Sends a list of cabinets to the connected unit one after another, as a command that runs in
 * short steps. A step sets a continuation or hangs a handler on a message and then returns, so
 * what must survive between steps lives in members such as cabinets_, currentCabinet_,
 * cabinetData_ and nextSlot_. For each cabinet the IR data is fetched and converted on a worker,
 * the result is polled for, and the finished image is uploaded to the next slot. Once the list is
 * empty the unit is told that the batch has ended, and its cabinet bank is queried again.
 */
#include <VxOrrinet/SendCabinetsToDravonCommand.h>

#include <VxOrrinet/CabinetIRData.h>
#include <VxOrrinet/CabinetListing.h>

#include <VxEcosystem/CabinetDataExtractor.h>
#include <VxEcosystem/DeviceIRBlocks.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/IncomingMessages.h>

#include <VxCommon/Logger.h>

#include <cstring>

namespace remote
{
namespace
{
namespace ib = ecosystem::irblock;

constexpr size_t headerSize = sizeof (ecosystem::structCabHeader);
constexpr int numBlocks = 8;
// A block is a whole number of chunks, 24 x 5980 = 143520 bytes, and a chunk is its samples plus
// four bytes for the checksum, 5976 + 4 = 5980. The loops below compute their offsets from these
// values, so they must change together.
constexpr size_t block96Size = 143520, chunk96Size = 5980, chunk96Samples = 5976;
constexpr int chunks96PerBlock = 24;
// The same layout at 48 kHz: 8 x 2992 = 23936 and 2988 + 4 = 2992. A chunk carries half the sample
// bytes of a 96 kHz one, and a block a third of the chunks.
constexpr size_t block48Size = 23936, chunk48Size = 2992, chunk48Samples = 2988;
constexpr int chunks48PerBlock = 8;
// The name field covers header bytes 2 to 63, so the flag at byte 64 follows directly after it.
constexpr size_t nameOffset = 2, nameLength = 62, conversionFlagOffset = 64;

void logLine (common::Logger::LogType type, const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (type, juce::String (function) + "@" + juce::String (line) + ": " + text);
}

/** The body sums into bytes 213 and 214 and the header sum into byte 215. */
void sealImage (std::uint8_t* image, size_t size)
{
    // The body sum also covers the chunk checksums, so sealing must be the last write to an image.
    // A later change to header or body would leave these sums stale.
    ib::writeBlockChecksum (image, headerSize, image + headerSize, size - headerSize);
}

// Leaves the samples alone and rewrites the sums: 8 x 24 = 192 chunk checksums in place, then
// those of the whole image. The caller's buffer is modified, and the returned block is a copy of
// it.
juce::MemoryBlock convert96K (std::vector<std::uint8_t>& image)
{
    for (int b = 0; b < numBlocks; ++b)
        for (int c = 0; c < chunks96PerBlock; ++c)
        {
            auto* chunk = image.data() + headerSize + (size_t) b * block96Size + (size_t) c * chunk96Size;
            ib::computeChunkChecksum (chunk, chunk96Samples, chunk + chunk96Samples);
        }
    sealImage (image.data(), image.size());
    return juce::MemoryBlock (image.data(), image.size());
}

// Output chunk k of a block is resampled from input chunk 3k, so chunks 0, 3, 6 and so on up to 21
// are read out of 24. The source must be a whole 96 kHz image, which convert() has checked.
juce::MemoryBlock convert48K (const std::vector<std::uint8_t>& source)
{
    std::vector<std::uint8_t> image (SendCabinetsToDravonCommand::image48KSize, 0);
    std::memcpy (image.data(), source.data(), headerSize);

    // One early cabinet carries its maker's name in the wrong case; 48 kHz units list it so.
    static const char wrong[] = "Tarnbeck";
    static const char right[] = "TArnbeck";
    // The comparison includes the terminator, so a longer name that merely starts this way is left
    // alone. The copy writes the 8 letters without a terminator, as the one already in the image
    // stays valid.
    if (std::strncmp (reinterpret_cast<const char*> (image.data() + nameOffset), wrong, nameLength) == 0)
        std::memcpy (image.data() + nameOffset, right, sizeof (right) - 1);
    image[conversionFlagOffset] = 1;

    // The extractor's data is not needed for resampling: one empty extractor serves.
    const ecosystem::CabinetDataExtractor extractor { juce::MemoryBlock() };
    auto in = ib::makeBlock<ecosystem::Int24TemporalTrs96>();
    auto out = ib::makeBlock<ecosystem::Int24TemporalTrs48>();
    for (int b = 0; b < numBlocks; ++b)
        for (int k = 0; k < chunks48PerBlock; ++k)
        {
            // For b = 1 and k = 2 this is chunk 6 of the second block, 143520 + 35880 = 179400
            // bytes past the header. Its result lands 23936 + 5984 = 29920 bytes past the header
            // of the new image.
            const auto* from = source.data() + headerSize + (size_t) b * block96Size + (size_t) (3 * k) * chunk96Size;
            std::memcpy (in.get(), from, chunk96Size);
            extractor.getResampleData (*in, *out);
            auto* to = image.data() + headerSize + (size_t) b * block48Size + (size_t) k * chunk48Size;
            std::memcpy (to, out->samples, chunk48Samples);
            ib::computeChunkChecksum (to, chunk48Samples, to + chunk48Samples);
        }
    sealImage (image.data(), image.size());
    return juce::MemoryBlock (image.data(), image.size());
}
} // namespace

const common::ProgressBarContext SendCabinetsToDravonCommand::overallProgressContextName_ { "overall" };
const common::ProgressBarContext SendCabinetsToDravonCommand::cabinetProgressContextName_ { "detail" };
// Copies the two contexts defined above and so must stay below them: statics of one source file
// are initialised in the order of their definitions.
const std::vector<common::ProgressBarContext> SendCabinetsToDravonCommand::progressContexts_ { overallProgressContextName_,
                                                                                               cabinetProgressContextName_ };

SendCabinetsToDravonCommand::SendCabinetsToDravonCommand (common::UserMessageAccessor accessor,
                                                          const std::list<const ecosystem::Cabinet*>& cabinets, int firstSlot,
                                                          int timeoutMs, bool skipFailedCabinets)
    : accessor_ (std::move (accessor)), timeout_ (timeoutMs), nextSlot_ (firstSlot), skipFailedCabinets_ (skipFailedCabinets)
{
    // Later steps dereference the entries without a test, so nulls are dropped here. Only pointers
    // are kept, which means the cabinets themselves must outlive the command.
    for (const auto* cabinet : cabinets)
        if (cabinet != nullptr)
            cabinets_.push_back (cabinet);
}

SendCabinetsToDravonCommand::~SendCabinetsToDravonCommand()
{
    // A command destroyed in the middle of an extraction blocks here until the worker has
    // finished.
    waitForExtractor();
}

// Waits in slices of 2 ms with no upper limit, then drops the future. Without an extractor it
// returns at once, so it can be called whether or not one is running.
void SendCabinetsToDravonCommand::waitForExtractor()
{
    if (extractor_ != nullptr && extractor_->getThread() != nullptr)
        while (! extractor_->getThread()->waitForThreadToExit (2))
        {
        }
    extractor_.reset();
}

// Runs on the worker and uses no member state. An empty result stands for failure, and
// cabDataReady() treats it that way.
juce::MemoryBlock SendCabinetsToDravonCommand::convert (const juce::MemoryBlock& irData, bool orvel)
{
    // Anything but one whole 96 kHz image would be read past its end or sent half made.
    if (irData.getSize() != image96KSize)
        return {};
    std::vector<std::uint8_t> image (image96KSize, 0);
    image[83] = image[179] = '0';
    std::memcpy (image.data(), irData.getData(), image96KSize);
    return orvel ? convert96K (image) : convert48K (image);
}

// Returns null when the command has no progress bar provider, so callers test the result before
// using it.
common::ProgressBar* SendCabinetsToDravonCommand::bar (const common::ProgressBarContext& context) const
{
    auto* provider = getProgressBarProvider();
    return provider != nullptr ? &provider->getProgressBar (context) : nullptr;
}

model::Command::Status SendCabinetsToDravonCommand::start()
{
    if (cabinets_.empty())
        return status_ = statusFinished;
    if (auto* overall = bar (overallProgressContextName_))
    {
        overall->putMessage (accessor_ ("OverallProgress/Sending"));
        // Two ticks for each cabinet sent, one after extraction and one after upload, plus one for
        // the end of the batch and one for the listing. Three cabinets give 2 x 3 + 2 = 8.
        overall->reset (0, 2 * (int) cabinets_.size() + 2);
    }
    return processCurrentCabinet();
}

model::Command::Status SendCabinetsToDravonCommand::processCurrentCabinet()
{
    if (auto* detail = bar (cabinetProgressContextName_))
        detail->putMessage (accessor_ ("CabinetProgress/Extract", cabinets_.front()->name.get()));
    setContinuation ([this] { return extractNextCabinetData(); });
    return status_ = statusRunning;
}

model::Command::Status SendCabinetsToDravonCommand::extractNextCabinetData()
{
    cabinetData_.reset();
    currentCabinet_ = cabinets_.front();
    cabinets_.pop_front();

    const auto* dravon = getDravon();
    // Decides the image format: type 6 keeps 96 kHz, while any other type, or no unit at all, gets
    // the 48 kHz image.
    const bool orvel = dravon != nullptr && dravon->getHardwareDescription().type == 6;
    const auto name = currentCabinet_->name.get();
    const auto source = cabinet_ir_data::locate (*currentCabinet_);
    waitForExtractor();
    // The worker reads only what it was given, so a command that goes first waits for it
    // but nothing it holds is touched from there.
    extractor_ = std::make_unique<vx::future<juce::MemoryBlock>> ([source, name, orvel]
    {
        const auto data = cabinet_ir_data::get (source);
        if (data.isEmpty())
        {
            logLine (common::Logger::Error, "extractNextCabinetData", __LINE__, "No IR data for the cabinet " + name);
            return juce::MemoryBlock();
        }
        return convert (data, orvel);
    });
    extracting_ = true;
    setContinuation ([this] { return waitingForCabData(); });
    return status_ = statusRunning;
}

model::Command::Status SendCabinetsToDravonCommand::waitingForCabData()
{
    if (extracting_)
    {
        // Waits 10 ms at most and then queues itself again, so a long conversion does not hold up
        // the command in a single step.
        if (! extractor_->getThread()->waitForThreadToExit (10))
        {
            setContinuation ([this] { return waitingForCabData(); });
            return status_ = statusRunning;
        }
        extracting_ = false;
        // An exception from get() fails the command even when skipFailedCabinets_ is set; that
        // option applies to empty data only.
        try
        {
            cabinetData_ = extractor_->get();
        }
        catch (const std::exception& e)
        {
            extractor_.reset();
            return failed ("Failed to extract " + currentCabinet_->name.get() + ": " + e.what());
        }
        catch (...)
        {
            extractor_.reset();
            return failed ("Failed to extract " + currentCabinet_->name.get());
        }
        extractor_.reset();
    }
    return cabDataReady();
}

model::Command::Status SendCabinetsToDravonCommand::cabDataReady()
{
    const auto name = currentCabinet_->name.get();
    if (! cabinetData_.isEmpty())
    {
        if (auto* overall = bar (overallProgressContextName_))
            overall->tick();
        setContinuation ([this] { return sendCurrentCabinet(); });
        return status_ = statusRunning;
    }
    if (! skipFailedCabinets_)
        return failed ("Failed to extract " + name);

    if (auto* overall = bar (overallProgressContextName_))
        overall->tick();
    logLine (common::Logger::Warning, "cabDataReady", __LINE__, "Fail to extract " + name + " data. Cabinet has been ignored");
    return nextCabinetOrEnd();
}

model::Command::Status SendCabinetsToDravonCommand::sendCurrentCabinet()
{
    const auto name = currentCabinet_->name.get();
    auto* detail = bar (cabinetProgressContextName_);
    if (detail != nullptr)
        detail->putMessage (accessor_ ("CabinetProgress/Sending", name));
    common::Logger::instance().log (common::Logger::Information, "Sending " + name + " cabinet to slot " + juce::String (nextSlot_));

    sendMessage<dravon::protocol::SendAudioDataCommand> (timeout_, cabinetData_, 0, 0, nextSlot_, dravon::cabinetFile, detail).function_ =
        [this] (const auto&) { return sendNextCabinet(); };
    // Advances only for a cabinet that is sent, so a skipped one leaves no gap: with A, B and C
    // from slot 10 and B skipped, C goes to slot 11.
    ++nextSlot_;
    return getStatus();
}

model::Command::Status SendCabinetsToDravonCommand::sendNextCabinet()
{
    if (auto* overall = bar (overallProgressContextName_))
        overall->tick();
    return nextCabinetOrEnd();
}

// Sent and skipped cabinets both come through here, so the end of batch message goes out even if
// the last cabinet, or every one, was skipped.
model::Command::Status SendCabinetsToDravonCommand::nextCabinetOrEnd()
{
    if (! cabinets_.empty())
        return processCurrentCabinet();
    setContinuation ([this] { return endOfBatch(); });
    return status_ = statusRunning;
}

model::Command::Status SendCabinetsToDravonCommand::endOfBatch()
{
    currentCabinet_ = nullptr;
    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage (accessor_ ("OverallProgress/WaitingDravon"));
    sendMessage<dravon::protocol::EndOfBatchCommand> (timeout_).function_ = [this] (const auto&) { return refreshBank(); };
    return getStatus();
}

model::Command::Status SendCabinetsToDravonCommand::refreshBank()
{
    if (auto* overall = bar (overallProgressContextName_))
    {
        overall->tick();
        overall->putMessage (accessor_ ("OverallProgress/RefreshingRemote"));
    }
    // The command's final status is whatever takeCabinetListing() returns for the listing
    // received.
    sendMessage<dravon::protocol::CabinetBankQuery> (timeout_).function_ = [this] (const auto& listing)
    {
        if (auto* overall = bar (overallProgressContextName_))
            overall->tick();
        return takeCabinetListing (*this, listing);
    };
    return getStatus();
}
} // namespace remote
