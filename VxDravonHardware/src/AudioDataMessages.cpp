/*
 * Moves one block of audio data between the program and a unit, cut into reports in both
 * directions. Reading asks for a slot, gathers header and data reports into one buffer and, at the
 * end report, decodes the samples and checks the block's sums. Sending cuts the block into queued
 * reports at construction, writes the header reports, then lets the strategy's waitAck decide from
 * the unit's replies when sendPayload may write the next one. Both advance one small step per
 * process call and answer Pending in between, so their state lives in members and the caller must
 * keep calling until another status comes back.
 */
#include <VxDravonHardware/AudioDataMessages.h>

namespace dravon::protocol
{
namespace
{
constexpr ModeType headerMode = 110;
constexpr ModeType dataMode = 111;
constexpr ModeType endMode = 112;

// Stops at the first zero byte, at the field's length or at the block's end, whichever comes
// first. Bytes are appended one by one as code points, since reading them as UTF-8 would garble
// values from 128 up: 0xE9 becomes é.
juce::String latin1 (const std::vector<juce::uint8>& block, size_t start, size_t length)
{
    juce::String text;
    for (size_t i = start; i < start + length && i < block.size() && block[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) block[i]);
    return text;
}

struct Sums
{
    int s1 = 0, s2 = 0;
};

// Covers from up to but not including to. s2 adds up the successive values of s1, so it also
// depends on byte order: 1, 2, 3 gives s1 = 6 and s2 = 10, while 2, 1, 3 gives 6 and 11. An empty
// range gives zeros.
Sums runningSums (const std::vector<juce::uint8>& block, size_t from, size_t to, int modulo)
{
    Sums sums;
    for (size_t i = from; i < to; ++i)
    {
        sums.s1 = (sums.s1 + block[i]) % modulo;
        sums.s2 = (sums.s2 + sums.s1) % modulo;
    }
    return sums;
}

// Adds bytes 0 to 94 and keeps the low eight bits; byte 95 holds the sum itself and stays out. The
// block must have at least 95 bytes, which both callers make sure of first.
int headerSum (const std::vector<juce::uint8>& block)
{
    int sum = 0;
    for (size_t i = 0; i < 95; ++i)
        sum += block[i];
    return sum & 0xFF;
}
} // namespace

namespace audio_checksum
{
// Writes the sums that complete() checks. A block under 100 bytes, too short for the 96 bytes
// before the samples and the four sum bytes at the end, is left untouched.
void seal (std::vector<juce::uint8>& block)
{
    if (block.size() < 100)
        return;
    const size_t end = block.size();
    const auto data = runningSums (block, 96, end - 4, 65536);
    block[end - 4] = (juce::uint8) (data.s1 >> 8);
    block[end - 3] = (juce::uint8) (data.s1 & 0xFF);
    block[end - 2] = (juce::uint8) (data.s2 >> 8);
    block[end - 1] = (juce::uint8) (data.s2 & 0xFF);
    // The order matters: this sum runs over the four bytes just written, and the header sum below
    // covers bytes 93 and 94.
    const auto check = runningSums (block, 96, end, 256);
    block[93] = (juce::uint8) check.s1;
    block[94] = (juce::uint8) check.s2;
    block[95] = (juce::uint8) headerSum (block);
}
} // namespace audio_checksum

//======================================================================================
UploadAudioDataCommand::UploadAudioDataCommand (Banks bank, int slot, common::ProgressBar*) : bank_ (bank), slot_ (slot) {}

int UploadAudioDataCommand::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);

    // The request goes out in a call of its own; replies are read from the next call on, one per
    // call.
    if (state_ == 0)
    {
        if (sendFrame (dravon, { (juce::uint8) mode::command, 21, (juce::uint8) bank_, (juce::uint8) slot_ }) == Failed)
            return status_ = Failed;
        state_ = 1;
        return status_ = Pending;
    }

    Report reply {};
    const int r = waitForResponse (dravon, expected_, reply, timeoutMs);
    if (r != Reply)
        return status_ = r;

    // A unit that cannot give the slot (an empty slot, for one) says so with an error status
    // and sends nothing more: the read ends here rather than waiting out its time-out.
    if (reply[0] == mode::status && reply[1] == 3)
    {
        fail ("Fail to read audio data:" + juce::String (reply[2]) + "." + juce::String (reply[3]));
        return status_ = Failed;
    }

    // Header reports are taken until the first data report arrives. After that they are ignored,
    // and only from then on does an end report complete the read.
    if (state_ == 1)
    {
        if (reply[0] == headerMode)
            readHeader (reply);
        else if (reply[0] == dataMode)
        {
            readData (reply);
            state_ = 2;
        }
        if (isFailed())
            return status_ = Failed;
        return status_ = Pending;
    }

    if (reply[0] == endMode)
        return status_ = complete();
    if (reply[0] == dataMode)
        readData (reply);
    return status_ = Pending;
}

void UploadAudioDataCommand::readHeader (const Report& report)
{
    // An empty buffer marks the first header report, the only one that carries the length, bank
    // and slot.
    if (buffer_.empty())
    {
        // The length is big-endian and leaves out the header, which is added below: bytes 0, 0, 1,
        // 44 announce 300. The 64-bit type keeps a high top byte from turning the length negative.
        const juce::int64 announced = ((juce::int64) report[3] << 24) | ((juce::int64) report[4] << 16) | ((juce::int64) report[5] << 8) | report[6];
        expectedLength_ = announced + headerBytes;
        headerByte2_ = report[2];
        echoedBank_ = report[7];
        echoedSlot_ = report[8];
        if (expectedLength_ > maxBlockBytes)
        {
            // Refused before collecting: a unit never holds this much, so the report is garbage.
            fail ("Invalid file size:" + juce::String (expectedLength_) + " expected 0 received");
            return;
        }
        buffer_.insert (buffer_.end(), report.begin() + 9, report.end());
        return;
    }
    // A later header report holds up to 61 bytes after its three leading ones. Only what the
    // header still lacks is taken, so padding or a surplus report adds nothing.
    const auto missing = (juce::int64) headerBytes - (juce::int64) buffer_.size();
    const auto n = (size_t) std::max<juce::int64> (0, std::min<juce::int64> (missing, 61));
    buffer_.insert (buffer_.end(), report.begin() + 3, report.begin() + 3 + (long) n);
}

void UploadAudioDataCommand::readData (const Report& report)
{
    // The last report is cut to what is still missing: with 24 bytes to go, 24 of its 60 are kept.
    // Data past the announced length is dropped.
    const auto missing = expectedLength_ - (juce::int64) buffer_.size();
    const auto n = (size_t) std::max<juce::int64> (0, std::min<juce::int64> (missing, 60));
    buffer_.insert (buffer_.end(), report.begin() + 1, report.begin() + 1 + (long) n);
}

int UploadAudioDataCommand::complete()
{
    if ((juce::int64) buffer_.size() != expectedLength_)
    {
        fail ("Invalid file size:" + juce::String (expectedLength_) + " expected " + juce::String ((juce::int64) buffer_.size()) + " received");
        return Failed;
    }
    // 96 bytes before the samples and four sum bytes after them are not audio. The rest must be
    // whole three-byte samples: 400 bytes leave 300, thus 100 samples.
    const auto n = expectedLength_ - 100;
    if (n < 0 || n % 3 != 0)
    {
        fail ("Invalid audio data size");
        return Failed;
    }

    Result result;
    result.bank = echoedBank_;
    result.slot = echoedSlot_;
    result.name = latin1 (buffer_, 2, 58);
    result.studioId = latin1 (buffer_, 60, 32);
    result.samples.reserve ((size_t) (n / 3));
    for (size_t i = 96; i + 2 < 96 + (size_t) n; i += 3)
    {
        // Samples are 24-bit little-endian, and bit 23 is the sign. FF FF FF reads as 16777215 and
        // becomes -1; 00 00 80 becomes -8388608.
        juce::int32 value = buffer_[i] | (buffer_[i + 1] << 8) | (buffer_[i + 2] << 16);
        if ((value & 0x800000) != 0)
            value -= 0x1000000;
        result.samples.push_back (value);
    }
    // The result is set before the sums are compared, so its presence does not mean success; only
    // the Done status does.
    result_.set (std::move (result));

    const size_t end = buffer_.size();
    if (headerSum (buffer_) != buffer_[95])
    {
        fail ("Invalid header checksum");
        return Failed;
    }
    const auto data = runningSums (buffer_, 96, end - 4, 65536);
    if (buffer_[end - 4] != (data.s1 >> 8) || buffer_[end - 3] != (data.s1 & 0xFF) || buffer_[end - 2] != (data.s2 >> 8)
        || buffer_[end - 1] != (data.s2 & 0xFF))
    {
        fail ("Invalid data checksum");
        return Failed;
    }
    const auto check = runningSums (buffer_, 96, end, 256);
    if (buffer_[93] != check.s1 || buffer_[94] != check.s2)
    {
        fail ("Invalid header checksum");
        return Failed;
    }
    return Done;
}

//======================================================================================
namespace audio_data
{
// Tells how many leading bytes of the block travel in header reports; the remainder goes out as
// data reports.
int SendAudioDataStrategy::headerLength (FileType type)
{
    switch (type)
    {
        case cabinetFile: return 216;
        case orvelUserIRFile: return 95;
        case userIRFile:
        default: return 96;
    }
}

// Copies the whole block into reports, so the block need not outlive this call, whereas result and
// progress are kept by reference and pointer and must.
SendAudioDataStrategy::SendAudioDataStrategy (ResultAccessor<Result>& result, const juce::MemoryBlock& block, int firstByte, Banks bank, int slot,
                                              FileType type, common::ProgressBar* progress, State afterPayload)
    : result_ (result), afterPayload_ (afterPayload), firstByte_ (firstByte), bank_ (bank), slot_ (slot), type_ (type), progress_ (progress)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    const size_t size = block.getSize();
    // A block shorter than its header is sent as far as it goes.
    const size_t header = std::min (size, (size_t) headerLength (type));
    const auto kind = (juce::uint8) (type == cabinetFile ? 5 : 6);

    // Unlike the length read back in readHeader, this size counts the whole block, header
    // included, high byte first.
    std::vector<juce::uint8> first { headerMode, (juce::uint8) firstByte, kind, (juce::uint8) (size >> 24), (juce::uint8) (size >> 16),
                                     (juce::uint8) (size >> 8), (juce::uint8) size, (juce::uint8) bank, (juce::uint8) slot };
    size_t sent = std::min<size_t> (55, header);
    first.insert (first.end(), data, data + sent);
    headerReports_.push_back (std::move (first));
    // The first report has nine leading bytes and room for 55, the later ones three and 61. A
    // 216-byte cabinet header thus goes out as 55, 61, 61 and 39.
    while (sent < header)
    {
        const size_t n = std::min<size_t> (61, header - sent);
        std::vector<juce::uint8> r { headerMode, (juce::uint8) firstByte, kind };
        r.insert (r.end(), data + sent, data + sent + n);
        headerReports_.push_back (std::move (r));
        sent += n;
    }
    // For 300 bytes with a 96-byte header, the remaining 204 make reports of 60, 60, 60 and 24.
    for (size_t offset = header; offset < size; offset += 60)
    {
        const size_t n = std::min<size_t> (60, size - offset);
        std::vector<juce::uint8> r { dataMode };
        r.insert (r.end(), data + offset, data + offset + n);
        dataReports_.push_back (std::move (r));
    }
}

int SendAudioDataStrategy::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);

    if (state_ == start)
    {
        if (progress_ != nullptr)
            progress_->reset (1, (int) (headerReports_.size() + dataReports_.size()));
        state_ = sendingHeader;
    }
    // One header report leaves per call, and replies are not looked at until the last one is out.
    if (state_ == sendingHeader)
    {
        if (! headerReports_.empty())
        {
            // A lost header report shows as a go that never comes.
            if (auto* channel = dravon.getChannel())
                writeFrame (*channel, headerReports_.front());
            headerReports_.pop_front();
            if (progress_ != nullptr)
                progress_->tick();
        }
        if (headerReports_.empty())
            state_ = waitingForGo;
        return status_ = Pending;
    }
    return status_ = waitAck (dravon, timeoutMs);
}

// Sends a single data report per call, or the end report once none is left. A report leaves the
// queue only after it was sent.
int SendAudioDataStrategy::sendPayload (Dravon& dravon)
{
    if (dataReports_.empty())
    {
        if (sendFrame (dravon, { endMode }) == Failed)
            return Failed;
        state_ = waitingForEnd;
        return Pending;
    }
    if (sendFrame (dravon, dataReports_.front()) == Failed)
        return Failed;
    dataReports_.pop_front();
    if (progress_ != nullptr)
        progress_->tick();
    // The state given at construction decides whether the next report needs another go or may
    // follow unasked.
    state_ = afterPayload_;
    return Pending;
}

// Only a status whose second byte is 3 ends the transfer; others leave it Pending. A status with
// 3, 1, 7 after its mode byte fails with "1.7" in the text.
int SendAudioDataStrategy::processMessage (const Report& status)
{
    if (status[1] != 3)
        return Pending;
    fail ("Fail to send audio data:" + juce::String (status[2]) + "." + juce::String (status[3]));
    return Failed;
}

// Gives the channel back its blocking mode, and only for the unit that waitAck switched. Without
// this call the channel would stay non-blocking after the transfer.
void OrvelSendStrategy::processingEnded (Dravon& dravon)
{
    if (switchedUnit_ != &dravon)
        return;
    switchedUnit_ = nullptr;
    if (auto* channel = dravon.getChannel())
        channel->setNonBlocking (false);
}

// Polls with no wait, so that while streaming each call can write a report whether or not a reply
// has come. The time-out passed in is not used.
int OrvelSendStrategy::waitAck (Dravon& dravon, int)
{
    if (switchedUnit_ == nullptr && dravon.getChannel() != nullptr)
    {
        switchedUnit_ = &dravon;
        dravon.getChannel()->setNonBlocking (true);
    }

    Report reply {};
    const int r = waitForResponse (dravon, expected_, reply, 0);
    if (r != Reply)
        return state_ == streaming ? sendPayload (dravon) : r;

    if (reply[0] == mode::status)
    {
        const int s = processMessage (reply);
        if (s == Failed)
            return Failed;
        return state_ == streaming ? sendPayload (dravon) : s;
    }
    switch (reply[1])
    {
        // Here 112 is a command number in the reply's second byte, the unit's go, not the end
        // report's mode of the same value.
        case 112:
            return sendPayload (dravon);
        case 121:
            // Leaving the streaming state pauses the flow: calls without a reply no longer send,
            // until the next 112 resumes it through sendPayload.
            state_ = waitingForNextGo;
            return Pending;
        default:
            // Any other answer means success only after the end report has gone out; earlier it is
            // a refusal.
            if (state_ == waitingForEnd)
                return Done;
            fail ("Fail to send audio data. (header is probably invalid)");
            return Failed;
    }
}

// Waits up to the time-out for each reply and sends one report per go (112), so the unit sets the
// pace. Without a reply nothing is sent and the wait's own outcome is returned.
int UnifiedSendStrategy::waitAck (Dravon& dravon, int timeoutMs)
{
    Report reply {};
    const int r = waitForResponse (dravon, expected_, reply, timeoutMs);
    if (r != Reply)
        return r;
    if (reply[0] == mode::status)
        return processMessage (reply);
    if (reply[1] == 112)
        return sendPayload (dravon);
    if (state_ == waitingForEnd)
        return Done;
    fail ("Fail to send audio data. (header is probably invalid)");
    return Failed;
}
} // namespace audio_data
} // namespace dravon::protocol
