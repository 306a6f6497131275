/*
 * Sends a queue of user IRs to successive slots of one bank, closes the batch and then reads the
 * bank's listing back. Each IR passes through short steps chained by next(): announce, read and
 * convert, send; the callback of the send starts the next IR. Files are converted on a worker
 * thread, backup records within the step itself. currentPath_, currentName_ and data_ carry the
 * current IR between steps, and while the worker runs data_ belongs to it. A failure while an IR
 * is being prepared closes the batch before it is reported.
 */
#include <VxOrrinet/SendUserIRToDravonCommand.h>

#include <VxOrrinet/IRBackup.h>
#include <VxOrrinet/WriteDravonIRToDiskCommand.h>

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/KuvFileReader.h>
#include <VxEcosystem/UserIRDataExtractor.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/IncomingMessages.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>

namespace remote
{
namespace
{
using Extractor = ecosystem::UserIRDataExtractor;

/** Running sums in the manner of Fletcher's, modulo the given value. */
std::pair<int, int> runningSums (const juce::uint8* bytes, size_t count, int modulo)
{
    int first = 0, second = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // For the bytes 1, 2, 3 first runs 1, 3, 6 and second 1, 4, 10, so second also depends on
        // the order of the bytes. Reducing at each step keeps both below modulo, and the int sums
        // cannot overflow.
        first = (first + bytes[i]) % modulo;
        second = (second + first) % modulo;
    }
    return { first, second };
}
} // namespace

//==============================================================================
const common::ProgressBarContext SendUserIRToDravonCommand::overallProgressContextName_ { "overall" };
const common::ProgressBarContext SendUserIRToDravonCommand::userIRProgressContextName_ { "detail" };
// Built from copies of the two contexts above, so it must stay below them: statics of one source
// file are initialised in the order they are defined.
const std::vector<common::ProgressBarContext> SendUserIRToDravonCommand::progressContexts_ { overallProgressContextName_, userIRProgressContextName_ };

// The two strings of an entry swap roles with the format. For File the first is the path and the
// second the IR's name; for the backup formats the first is the name and the second the path of
// the record.
SendUserIRToDravonCommand::SendUserIRToDravonCommand (common::UserMessageAccessor messages, const std::list<Entry>& irs, Format format,
                                                      dravon::Banks bank, int firstSlot, int timeoutMs)
    : messages_ (std::move (messages)),
      bank_ (bank),
      irs_ (irs),
      options_ { Extractor::MinPhase, SendIROptions::ms20 }, // records carry their own length; the options go unused
      timeout_ (timeoutMs),
      slot_ (firstSlot),
      format_ (format)
{
}

SendUserIRToDravonCommand::SendUserIRToDravonCommand (common::UserMessageAccessor messages, const std::list<Entry>& irs, SendIROptions options,
                                                      dravon::Banks bank, int firstSlot, int timeoutMs)
    : messages_ (std::move (messages)), bank_ (bank), irs_ (irs), options_ (options), timeout_ (timeoutMs), slot_ (firstSlot), format_ (File)
{
    // Loaded before a worker exists, so that convert() only has to read it.
    referenceKernel_ = irfile::loadReferenceKernel();
}

SendUserIRToDravonCommand::~SendUserIRToDravonCommand()
{
    // The worker writes members of this command: it ends before they go.
    if (auto* thread = extractor_.getThread())
        thread->waitUntilFinished();
}

// The layout is fixed: name in bytes 2 to 59, studio in 60 to 91, sums in 92 to 94, 896 samples of
// three bytes in 95 to 2782, and four more sum bytes up to 2786. The sums come last and in the
// order below, because each covers the one written before it.
juce::MemoryBlock SendUserIRToDravonCommand::makeLegacyBlock (const juce::String& name, const std::vector<int>& samples)
{
    constexpr size_t size = 2787, dataStart = 95, sampleCount = 896;
    std::vector<juce::uint8> block (size, 0);
    block[0] = 2;
    block[1] = (juce::uint8) dataStart;
    for (int i = 0; i < juce::jmin (58, name.length()); ++i)
        block[2 + (size_t) i] = (juce::uint8) name[i];
    const auto& studio = ecosystem::DravonUserIRHelper::defaultStudioId;
    for (int i = 0; i < juce::jmin (32, studio.length()); ++i)
        block[60 + (size_t) i] = (juce::uint8) studio[i];
    // Samples are stored low byte first in 24 bits: -2 becomes FE FF FF. Samples past 896 are
    // dropped, and a shorter list leaves the rest of the block at zero.
    for (size_t i = 0; i < juce::jmin (samples.size(), sampleCount); ++i)
        for (int b = 0; b < 3; ++b)
            block[dataStart + i * 3 + (size_t) b] = (juce::uint8) ((juce::uint32) samples[i] >> (8 * b));

    // Covers the 2688 sample bytes only. Unlike the samples, these sums are stored high byte
    // first.
    const auto [first16, second16] = runningSums (block.data() + dataStart, 2783 - dataStart, 65536);
    block[2783] = (juce::uint8) (first16 >> 8);
    block[2784] = (juce::uint8) first16;
    block[2785] = (juce::uint8) (second16 >> 8);
    block[2786] = (juce::uint8) second16;
    // This range runs to the end of the block and so takes in the four bytes just written;
    // computed earlier, it would have summed zeros in their place.
    const auto [first8, second8] = runningSums (block.data() + dataStart, size - dataStart, 256);
    block[92] = (juce::uint8) first8;
    block[93] = (juce::uint8) second8;
    int header = 0;
    // Adds bytes 0 to 93, the two sums at 92 and 93 included, and keeps the low eight bits.
    for (size_t i = 0; i < 94; ++i)
        header += block[i];
    block[94] = (juce::uint8) header;
    return { block.data(), block.size() };
}

// Steps through the definitions by number from ms20 to ms200 and wants an exact match of the
// sample count. A count that fits none of them is treated as ms20.
int SendUserIRToDravonCommand::definitionForSampleCount (size_t n) noexcept
{
    for (int definition = SendIROptions::ms20; definition <= SendIROptions::ms200; ++definition)
        if (n == (size_t) SendIROptions::samplesOf (definition))
            return definition;
    return SendIROptions::ms20;
}

juce::MemoryBlock SendUserIRToDravonCommand::makeBlockFromValues (const juce::String& name, int definition, const std::vector<int>& values)
{
    juce::MemoryBlock block;
    Extractor extractor (name);
    // withLayout turns the run-time definition into a layout type. The lambda's argument serves
    // only to name that type for the template call.
    irfile::withLayout (definition, [&] (auto layout) { extractor.extract48KDravonFromInt24Values<decltype (layout)> (values, block); });
    return block;
}

// Null when the command has no progress provider, so callers test the result before use.
common::ProgressBar* SendUserIRToDravonCommand::bar (const common::ProgressBarContext& context) const
{
    auto* provider = getProgressBarProvider();
    return provider != nullptr ? &provider->getProgressBar (context) : nullptr;
}

// Leaves the step as the continuation instead of calling it, so control goes back to the caller
// between steps. Callers return this status directly.
model::Command::Status SendUserIRToDravonCommand::next (std::function<Status()> step)
{
    setContinuation (std::move (step));
    return status_ = statusRunning;
}

model::Command::Status SendUserIRToDravonCommand::start()
{
    if (irs_.empty())
        return status_ = statusFinished;
    if (auto* overall = bar (overallProgressContextName_))
    {
        overall->putMessage (messages_ ("OverallProgress/Sending"));
        // An IR ticks once when it is sent and once more if another follows; refreshBank() and
        // done() add one tick each. Three IRs give 3 + 2 + 1 + 1 = 7, which is 2 * 3 + 1.
        overall->reset (0, 2 * (int) irs_.size() + 1);
    }
    return next ([this] { return processCurrentIR(); });
}

model::Command::Status SendUserIRToDravonCommand::processCurrentIR()
{
    if (auto* detail = bar (userIRProgressContextName_))
        detail->putMessage (messages_ ("IRProgress/Extract", irs_.front().first));
    return next ([this]
    {
        if (auto* detail = bar (userIRProgressContextName_); detail != nullptr && detail->getMode() != common::ProgressBar::indeterminate)
            detail->setMode (common::ProgressBar::indeterminate);
        return format_ == File ? readNextIRData() : readBackupData();
    });
}

// Runs on the worker thread: it reads currentPath_, options_ and referenceKernel_ and leaves the
// block in data_. Backup records are handled first, for both kinds of unit; other files then split
// between the general conversion and the 96 kHz extraction for an Orvel.
bool SendUserIRToDravonCommand::convert (const juce::String& irName, bool orvel)
{
    const juce::File file (currentPath_);
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".irb")
    {
        // The unit's type is not consulted: a record is always a 48 kHz block.
        dravon::protocol::UploadAudioDataCommand::Result record;
        if (! IRWritingAsBackupStrategy::read (file, record))
            return false;
        const int count = SendIROptions::samplesOf (options_.definition);
        if (count == 0)
            return false;
        std::vector<int> values (record.samples.begin(), record.samples.end());
        // The layout expects exactly this many values, so a longer record is cut and a shorter one
        // is padded with zeros.
        values.resize ((size_t) count, 0);
        Extractor extractor (irName);
        return irfile::withLayout (options_.definition,
                                   [&] (auto layout) { extractor.extract48KDravonFromInt24Values<decltype (layout)> (values, data_); });
    }

    if (! orvel)
        return ReadIRDataFromFileCommand::convert (file, irName, options_, referenceKernel_, data_);

    Extractor extractor (irName);
    if (irfile::isKuvFile (file))
    {
        ecosystem::KuvFileReader reader { file };
        // The kind is tested first, so a file of another kind fails without an extraction being
        // tried.
        return reader.getKind() == 1 && extractor.extract96KDravonIR (reader, data_);
    }
    // Every other extension is read as WAV: only WAV data gets through.
    auto reader = irfile::openWav (file);
    return reader != nullptr && extractor.extract96KDravonIR (*reader, data_);
}

model::Command::Status SendUserIRToDravonCommand::readNextIRData()
{
    const auto entry = irs_.front();
    irs_.pop_front();
    currentPath_ = entry.first;
    // Emptied before the worker starts, so that a block left from the previous IR cannot pass the
    // empty test in waitForExtractor().
    data_.reset();

    auto* unit = getDravon();
    // Worked out here and captured by value along with the name, so the worker does not have to
    // reach for the unit.
    const bool orvel = unit != nullptr && unit->getHardwareDescription().type == dravon::Dravon::Orvel.type;
    extractor_ = vx::future<bool> ([this, name = entry.second, orvel] { return convert (name, orvel); });
    return next ([this] { return waitForExtractor(); });
}

model::Command::Status SendUserIRToDravonCommand::waitForExtractor()
{
    // Waits at most 10 ms, then schedules itself again, so a long conversion does not hold the
    // caller. Past this point the worker has ended and data_ can be read.
    if (auto* thread = extractor_.getThread(); thread != nullptr && ! thread->waitForThreadToExit (10))
        return next ([this] { return waitForExtractor(); });

    bool converted = false;
    try
    {
        // An exception that surfaces here becomes an ordinary failure carrying its text, so the
        // batch is still closed through failWith().
        converted = extractor_.get();
    }
    catch (const std::exception& e)
    {
        return failWith (e.what());
    }
    if (! converted)
        return failWith ("Failed to read " + currentPath_);
    // A conversion may report success and still leave no data; that must not be sent as an empty
    // block.
    if (data_.isEmpty())
        return failWith ("Failed to extract " + currentPath_);
    return next ([this] { return sendCurrentIR(); });
}

model::Command::Status SendUserIRToDravonCommand::readBackupData()
{
    const auto entry = irs_.front();
    irs_.pop_front();
    currentPath_ = entry.second;
    data_.reset();

    const juce::File file (currentPath_);
    dravon::protocol::UploadAudioDataCommand::Result record;
    // Looked at before it is opened: a named pipe named by a record would hold the read for ever.
    if (currentPath_.isEmpty() || ! common::isPlainFile (file))
        return failWith ("Cannot read IR backup " + currentPath_);
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! IRBackupReader::read (&in, record))
        return failWith ("Cannot read IR backup " + currentPath_);

    // The IR goes back under the name the backup kept for it: its record's file may be named
    // otherwise (IRs of one name in several banks cannot share a file). Without a kept name,
    // the file's.
    currentName_ = Extractor::getUserIRShortName (entry.first);
    if (currentName_.trim().isEmpty())
        currentName_ = Extractor::getUserIRShortName (file);
    const std::vector<int> values (record.samples.begin(), record.samples.end());
    // The legacy block has one fixed size. Otherwise the record's own sample count picks the
    // definition, and options_ plays no part.
    data_ = format_ == LegacyRecord ? makeLegacyBlock (currentName_, values)
                                    : makeBlockFromValues (currentName_, definitionForSampleCount (values.size()), values);
    return next ([this] { return sendCurrentIR(); });
}

model::Command::Status SendUserIRToDravonCommand::sendCurrentIR()
{
    auto* detail = bar (userIRProgressContextName_);
    if (detail != nullptr && detail->getMode() != common::ProgressBar::stepped)
        detail->setMode (common::ProgressBar::stepped);
    if (auto* overall = bar (overallProgressContextName_))
        overall->tick();

    const auto name = format_ == File ? juce::File (currentPath_).getFileNameWithoutExtension() : currentName_;
    if (detail != nullptr)
        detail->putMessage (messages_ ("IRProgress/Sending", name));
    common::Logger::instance().cipherLog (common::Logger::Information,
                                          "Sending " + name + " to " + juce::String (bank_) + ":" + juce::String (slot_), currentPath_);

    auto* unit = getDravon();
    const bool orvel = unit != nullptr && unit->getHardwareDescription().type == dravon::Dravon::Orvel.type;
    // A legacy block goes out under the Orvel file type whatever the unit is.
    const auto type = orvel || format_ == LegacyRecord ? dravon::orvelUserIRFile : dravon::userIRFile;
    // The slot is taken before the message is sent, so slot_ already points at the next one when
    // the callback runs. With a first slot of 5, three IRs go to 5, 6 and 7.
    const int slot = slot_++;
    sendMessage<dravon::protocol::SendAudioDataCommand> (timeout_, data_, 0, bank_, slot, type, detail).function_ = [this] (const auto&)
    { return sendNextIR(); };
    return getStatus();
}

model::Command::Status SendUserIRToDravonCommand::sendNextIR()
{
    if (! irs_.empty())
    {
        if (auto* overall = bar (overallProgressContextName_))
            overall->tick();
        return next ([this] { return processCurrentIR(); });
    }
    currentPath_.clear();
    currentName_.clear();
    data_.reset();
    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage (messages_ ("OverallProgress/WaitingDravon"));
    sendMessage<dravon::protocol::EndOfBatchCommand> (timeout_).function_ = [this] (const auto&) { return refreshBank(); };
    return getStatus();
}

model::Command::Status SendUserIRToDravonCommand::refreshBank()
{
    if (auto* overall = bar (overallProgressContextName_))
    {
        overall->tick();
        overall->putMessage (messages_ ("OverallProgress/RefreshingRemote"));
    }
    sendMessage<dravon::protocol::UserIRBankQuery> (timeout_, bank_).function_ = [this] (const auto& listing)
    {
        // Fetched again when the listing arrives, since the unit may have gone after the query was
        // sent. The batch is already closed here, so failed() is used directly and not failWith().
        auto* unit = getDravon();
        if (! listing || unit == nullptr)
            return failed ("Cannot read the user IR bank");
        unit->getUserIRBankManager().updateBank (bank_, *listing.get());
        return done();
    };
    return getStatus();
}

model::Command::Status SendUserIRToDravonCommand::done()
{
    if (auto* overall = bar (overallProgressContextName_))
        overall->tick();
    // Finishing is left to one more step, so the command still counts as running while the last
    // tick is made.
    return next ([this] { return status_ = statusFinished; });
}

// The end of batch goes to the unit first, and the failure is reported from its callback. The
// reason is captured by value because the caller's string may be gone by then.
model::Command::Status SendUserIRToDravonCommand::failWith (const juce::String& reason)
{
    sendMessage<dravon::protocol::EndOfBatchCommand> (timeout_).function_ = [this, reason] (const auto&) { return failed (reason); };
    return getStatus();
}
} // namespace remote
