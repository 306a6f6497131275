#include <VxDravonSim/MemoryUnit.h>

#include <algorithm>

namespace dravonsim
{
namespace
{
constexpr std::uint8_t ack13[] = { 4, 13 };
constexpr std::size_t valuesPerPresetReport = 60;

std::string textFrom (const Report& r, std::size_t start, std::size_t maxLength)
{
    std::string text;
    for (std::size_t i = start; i < r.size() && i < start + maxLength && r[i] != 0; ++i)
        text += (char) r[i];
    return text;
}

/** A [4, 15] report carrying a speaker name's first 58 characters from byte @p start. */
Report speakerNameReport (const std::string& name, std::size_t start)
{
    Report r {};
    r[0] = 4;
    r[1] = 15;
    for (std::size_t i = 0; i < 58 && i < name.size(); ++i)
        r[start + i] = (std::uint8_t) name[i];
    return r;
}

/** A [4, 49] report carrying part @p part (from 1) of a long speaker name, 58 characters each. */
Report speakerPathReport (const std::string& name, std::size_t part)
{
    Report r {};
    r[0] = 4;
    r[1] = 49;
    for (std::size_t i = 0; i < 58 && part * 58 + i < name.size(); ++i)
        r[4 + i] = (std::uint8_t) name[part * 58 + i];
    return r;
}
/** Every block a unit stores carries two kinds of sums, which it checks before it keeps the
    block. A chunk (a run of 24-bit samples) is followed by four bytes: two running 16-bit sums
    over its sample bytes (s1 += byte, s2 += s1), high byte first. The last three bytes of the
    header hold the same two running sums taken modulo 256 over everything after the header,
    then the sum modulo 256 of the header bytes before them. */
bool chunkSumsMatch (const std::uint8_t* samples, std::size_t count)
{
    unsigned s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        s1 = (s1 + samples[i]) & 0xffff;
        s2 = (s2 + s1) & 0xffff;
    }
    const std::uint8_t* sum = samples + count;
    return sum[0] == (s1 >> 8) && sum[1] == (s1 & 0xff) && sum[2] == (s2 >> 8) && sum[3] == (s2 & 0xff);
}

bool blockSumsMatch (const std::vector<std::uint8_t>& block, std::size_t headerLength)
{
    if (headerLength < 3 || block.size() < headerLength)
        return false;
    unsigned t1 = 0, t2 = 0;
    for (std::size_t i = headerLength; i < block.size(); ++i)
    {
        t1 = (t1 + block[i]) & 0xff;
        t2 = (t2 + t1) & 0xff;
    }
    if (block[headerLength - 3] != t1 || block[headerLength - 2] != t2)
        return false;
    unsigned headerSum = 0;
    for (std::size_t i = 0; i < headerLength - 1; ++i)
        headerSum = (headerSum + block[i]) & 0xff;
    return block[headerLength - 1] == headerSum;
}

/** Chunks of equal size one after the other from @p start, each checked on its own. */
bool chunksMatch (const std::vector<std::uint8_t>& block, std::size_t start, std::size_t chunks, std::size_t chunkSize)
{
    if (block.size() != start + chunks * chunkSize)
        return false;
    for (std::size_t c = 0; c < chunks; ++c)
        if (! chunkSumsMatch (block.data() + start + c * chunkSize, chunkSize - 4))
            return false;
    return true;
}

/** A cabinet image is a 216-byte header and eight blocks of chunks of 24-bit samples. */
struct CabinetGeometry
{
    std::size_t size, chunksPerBlock, chunkSize;
};
constexpr CabinetGeometry image96K { 1148376, 24, 5980 };
constexpr CabinetGeometry image48K { 191704, 8, 2992 };
constexpr std::size_t cabinetHeader = 216;

bool isCabinetImage (const std::vector<std::uint8_t>& block)
{
    return block.size() == image96K.size || block.size() == image48K.size;
}

bool validCabinetImage (const std::vector<std::uint8_t>& image, const CabinetGeometry& geometry)
{
    return image.size() == geometry.size && chunksMatch (image, cabinetHeader, 8 * geometry.chunksPerBlock, geometry.chunkSize)
           && blockSumsMatch (image, cabinetHeader);
}

/** What the listing says of a stored cabinet image: one byte, then its header, so that the
    name (header offset 2) and the microphone aliases (offset 83) come after the slot's first
    byte. */
std::vector<std::uint8_t> cabinetListingEntry (const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> entry (1, 0);
    entry.insert (entry.end(), image.begin(), image.begin() + (long) cabinetHeader);
    return entry;
}

constexpr std::size_t userIRHeader = 96;
constexpr std::size_t version2Header = 95;

bool isVersion3 (const std::vector<std::uint8_t>& block)
{
    return block.size() > userIRHeader && block[0] == 3 && block[1] == userIRHeader;
}

bool isVersion2 (const std::vector<std::uint8_t>& block)
{
    return block.size() > version2Header && block[0] == 2 && block[1] == version2Header;
}

/** The slot's record in a bank listing: a user impulse response is listed, like a cabinet
    image, as one byte and then its header, so that its format lands on record byte 1, its name
    on bytes 3 to 60, its studio on 61 to 92 and (version 3) its length code on 93; anything
    else stored goes out as it is. */
std::vector<std::uint8_t> listingRecord (const std::vector<std::uint8_t>& block)
{
    if (! isVersion3 (block) && ! isVersion2 (block))
        return block;
    std::vector<std::uint8_t> record (1, 0);
    record.insert (record.end(), block.begin(), block.begin() + (long) block[1]);
    return record;
}
} // namespace

MemoryUnit::MemoryUnit (EnumerationRecord record, Identity identity) : ProtocolUnit (std::move (record), identity)
{
    presetCount_ = identity.type == 6 ? 100 : identity.type == 14 ? 3 : 128;
    instances_ = identity.type == 6 ? 2 : 1;
    presets_.resize ((std::size_t) presetCount_ + 1);
    for (int i = 0; i <= presetCount_; ++i)
        presets_[(std::size_t) i].name = i == presetCount_ ? "STAR" : "PRESET " + std::to_string (i + 1);
}

int MemoryUnit::getPresetCount() const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return presetCount_;
}

MemoryUnit::Preset MemoryUnit::getPreset (int slot) const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return slot >= 0 && slot <= presetCount_ ? presets_[(std::size_t) slot] : Preset {};
}

void MemoryUnit::setPreset (int slot, const Preset& preset)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    if (slot >= 0 && slot <= presetCount_)
        presets_[(std::size_t) slot] = preset;
}

std::map<int, std::vector<std::uint8_t>> MemoryUnit::getBank (int bank) const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    const auto found = banks_.find (bank);
    return found != banks_.end() ? found->second : std::map<int, std::vector<std::uint8_t>> {};
}

void MemoryUnit::setBankSlot (int bank, int slot, const std::vector<std::uint8_t>& block)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    banks_[bank][slot] = block;
}

void MemoryUnit::clearBank (int bank)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    banks_.erase (bank);
}

std::vector<std::uint8_t> MemoryUnit::userIRBlock (const std::string& name, const std::vector<std::int32_t>& samples)
{
    std::vector<std::uint8_t> block (userIRHeader + samples.size() * 3 + 4, 0);
    block[0] = 3;
    block[1] = (std::uint8_t) userIRHeader;
    for (std::size_t i = 0; i < 58 && i < name.size(); ++i)
        block[2 + i] = (std::uint8_t) name[i];
    const std::string studio = "Generic wave file";
    std::copy (studio.begin(), studio.end(), block.begin() + 60);
    block[92] = (std::uint8_t) (samples.size() / 896);

    auto* p = block.data() + userIRHeader;
    for (auto value : samples)
    {
        *p++ = (std::uint8_t) (value & 0xff);
        *p++ = (std::uint8_t) ((value >> 8) & 0xff);
        *p++ = (std::uint8_t) ((value >> 16) & 0xff);
    }
    // Chunk sum over the sample bytes: two running 16-bit sums, high bytes first.
    unsigned s1 = 0, s2 = 0;
    for (auto* q = block.data() + userIRHeader; q < p; ++q)
    {
        s1 = (s1 + *q) & 0xffff;
        s2 = (s2 + s1) & 0xffff;
    }
    p[0] = (std::uint8_t) (s1 >> 8);
    p[1] = (std::uint8_t) s1;
    p[2] = (std::uint8_t) (s2 >> 8);
    p[3] = (std::uint8_t) s2;
    // Block sum over everything after the header, then the sum of the header before it.
    unsigned t1 = 0, t2 = 0;
    for (std::size_t i = userIRHeader; i < block.size(); ++i)
    {
        t1 = (t1 + block[i]) & 0xff;
        t2 = (t2 + t1) & 0xff;
    }
    block[93] = (std::uint8_t) t1;
    block[94] = (std::uint8_t) t2;
    unsigned headerSum = 0;
    for (std::size_t i = 0; i < 95; ++i)
        headerSum += block[i];
    block[95] = (std::uint8_t) headerSum;
    return block;
}

bool MemoryUnit::hasValidUserIRSums (const std::vector<std::uint8_t>& block)
{
    if (isVersion3 (block))
    {
        // One chunk of N samples, N a multiple of 896 that the length code gives.
        const std::size_t samples = (std::size_t) block[92] * 896;
        return samples > 0 && chunksMatch (block, userIRHeader, 1, samples * 3 + 4) && blockSumsMatch (block, userIRHeader);
    }
    if (isVersion2 (block))
    {
        // The 48 kHz form holds one chunk of 896 samples, the 96 kHz form three of 1792.
        const bool short48 = chunksMatch (block, version2Header, 1, 896 * 3 + 4);
        const bool long96 = chunksMatch (block, version2Header, 3, 1792 * 3 + 4);
        return (short48 || long96) && blockSumsMatch (block, version2Header);
    }
    return false;
}

void MemoryUnit::setUserIR (int bank, int slot, const std::string& name, const std::vector<std::int32_t>& samples)
{
    setBankSlot (bank, slot, userIRBlock (name, samples));
}

int MemoryUnit::getRejectedBlockCount() const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return rejectedBlocks_;
}

void MemoryUnit::setCurrentSpeakerName (int speaker, const std::string& name)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    currentSpeakers_[speaker == 0 ? 0 : 1] = name;
}

std::uint8_t MemoryUnit::getParameter (int position) const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    const auto found = parameters_.find (position);
    return found != parameters_.end() ? found->second : 0;
}

void MemoryUnit::setParameterCount (int count)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    parameterCount_ = std::max (0, count);
}

void MemoryUnit::setSetupCount (int count)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    setupCount_ = std::max (0, std::min (count, 63));
}

void MemoryUnit::setSetup (int item, std::uint8_t value)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    setups_[item] = value;
}

std::uint8_t MemoryUnit::getSetup (int item) const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    const auto found = setups_.find (item);
    return found != setups_.end() ? found->second : 0;
}

void MemoryUnit::setPresetWriteAcknowledgements (int count)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    presetWriteAcknowledgements_ = std::max (-1, count);
}

void MemoryUnit::setReportsSelections (bool shouldReport)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    reportsSelections_ = shouldReport;
}

int MemoryUnit::getSelectedPreset() const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return selectedPreset_;
}

bool MemoryUnit::isComparing() const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return comparing_;
}

std::uint8_t MemoryUnit::valueAt (const Preset& preset, int instance, int position) const
{
    if (instance < 0 || (std::size_t) instance >= preset.values.size())
        return 0;
    const auto& values = preset.values[(std::size_t) instance];
    return position >= 0 && (std::size_t) position < values.size() ? values[(std::size_t) position] : 0;
}

// The current values are the star preset's: [4, 10] answers with them.
void MemoryUnit::sendParameters()
{
    const auto id = getIdentity();
    Preset star;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock (memoryMutex_);
        star = presets_[(std::size_t) presetCount_];
        count = parameterCount_;
    }
    if (id.type == 6)
    {
        for (int instance = 0; instance < 2; ++instance)
            for (int chunk = 1; (chunk - 1) * 60 < count; ++chunk)
            {
                Report r {};
                r[0] = 2;
                r[2] = (std::uint8_t) instance;
                r[3] = (std::uint8_t) chunk;
                for (int k = 0; k < 60 && (chunk - 1) * 60 + k < count; ++k)
                    r[(std::size_t) (4 + k)] = valueAt (star, instance, (chunk - 1) * 60 + k);
                reply (r);
            }
        return;
    }
    for (int p = 0; p < count && p < 256; ++p)
        reply (makeReport ({ 1, (std::uint8_t) p, valueAt (star, 0, p) }));
}

void MemoryUnit::sendPreset (int slot)
{
    const auto id = getIdentity();
    const int version = id.firmwareMajor * 100 + id.firmwareMinor;
    Preset preset;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock (memoryMutex_);
        if (slot < 0 || slot > presetCount_)
            return;
        preset = presets_[(std::size_t) slot];
        count = parameterCount_;
    }

    if (id.type == 6)
    {
        for (std::uint8_t instance = 0; instance < 2; ++instance)
        {
            auto r = speakerNameReport (preset.speakerNames[instance], 4);
            r[3] = instance;
            reply (r);
        }
        for (int instance = 0; instance < 2; ++instance)
            for (int chunk = 1; chunk <= 2; ++chunk)
            {
                Report r {};
                r[0] = 2;
                r[1] = (std::uint8_t) slot;
                r[2] = (std::uint8_t) instance;
                r[3] = (std::uint8_t) chunk;
                for (int k = 0; k < 60; ++k)
                    r[(std::size_t) (4 + k)] = valueAt (preset, instance, (chunk - 1) * 60 + k);
                reply (r);
            }
        return;
    }

    reply (renameReport (slot, preset.mode, preset.name));

    if (id.firmwareMajor < 4)
        reply (speakerNameReport (preset.speakerNames[0], 2));
    else
    {
        // From 4.13 each name is followed by path parts: three on units with long speaker
        // paths (from 4.12 on every model but the Lyrel), else one.
        const std::size_t parts = version >= 413 ? (id.type != 14 ? 3 : 1) : 0;
        for (std::uint8_t instance = 0; instance < 2; ++instance)
        {
            const auto& name = preset.speakerNames[instance];
            auto r = speakerNameReport (name, 3);
            r[2] = instance;
            reply (r);
            for (std::size_t part = 1; part <= parts; ++part)
                reply (speakerPathReport (name, part));
        }
    }

    if (version >= 422)
    {
        for (int chunk = 1; (chunk - 1) * 60 < count; ++chunk)
        {
            Report r {};
            r[0] = 2;
            r[1] = (std::uint8_t) slot;
            r[3] = (std::uint8_t) chunk;
            for (int k = 0; k < 60 && (chunk - 1) * 60 + k < count; ++k)
                r[(std::size_t) (4 + k)] = valueAt (preset, 0, (chunk - 1) * 60 + k);
            reply (r);
        }
    }
    else
    {
        Report r {};
        r[0] = 2;
        r[1] = (std::uint8_t) slot;
        for (int k = 0; k < 62; ++k)
            r[(std::size_t) (2 + k)] = valueAt (preset, 0, k);
        reply (r);
    }
}

void MemoryUnit::sendSetups()
{
    const auto id = getIdentity();
    std::map<int, std::uint8_t> setups;
    int count = 0, stride = 0;
    {
        std::lock_guard<std::mutex> lock (memoryMutex_);
        setups = setups_;
        count = setupCount_;
        stride = parameterCount_ * 2;
    }
    auto value = [&] (int item) { return setups.count (item) != 0 ? setups[item] : (std::uint8_t) 0; };
    if (id.type == 6)
    {
        for (int item = 0; item <= 14; ++item)
            reply (makeReport ({ 1, (std::uint8_t) (stride + item), value (item) }));
        return;
    }
    for (int item = 0; item < count; ++item)
        reply (makeReport ({ 12, (std::uint8_t) item, value (item) }));
}

void MemoryUnit::setUploadFault (int flipOffset, int stopAfterReports)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    flipOffset_ = flipOffset;
    stopAfterReports_ = stopAfterReports;
}

void MemoryUnit::setSendError (std::uint8_t a, std::uint8_t b, int afterSends)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    sendErrorA_ = a;
    sendErrorB_ = b;
    sendErrorAfter_ = std::max (0, afterSends);
}

// The stored block goes out as it was received: the header's 96 bytes in two reports (the
// length counting only what follows them), then 60 bytes per data report, then the end.
void MemoryUnit::sendAudio (int bank, int slot)
{
    std::vector<std::uint8_t> block;
    int flip = -1, stopAfter = -1;
    {
        std::lock_guard<std::mutex> lock (memoryMutex_);
        const auto b = banks_.find (bank);
        if (b != banks_.end() && b->second.count (slot) != 0)
            block = b->second.at (slot);
        flip = flipOffset_;
        stopAfter = stopAfterReports_;
        flipOffset_ = stopAfterReports_ = -1;
    }
    if (block.size() < 96)
    {
        reply (makeReport ({ 8, 3, 1, 0 }));
        return;
    }
    if (flip >= 0 && (std::size_t) flip < block.size())
        block[(std::size_t) flip] ^= 0x01;

    std::vector<Report> out;
    const auto length = (std::uint32_t) (block.size() - 96);
    Report first = makeReport ({ 110, 0, 6, (std::uint8_t) (length >> 24), (std::uint8_t) (length >> 16), (std::uint8_t) (length >> 8),
                                 (std::uint8_t) length, (std::uint8_t) bank, (std::uint8_t) slot });
    std::copy (block.begin(), block.begin() + 55, first.begin() + 9);
    out.push_back (first);
    Report second = makeReport ({ 110, 0, 6 });
    std::copy (block.begin() + 55, block.begin() + 96, second.begin() + 3);
    out.push_back (second);
    for (std::size_t offset = 96; offset < block.size(); offset += 60)
    {
        Report r = makeReport ({ 111 });
        std::copy (block.begin() + (long) offset, block.begin() + (long) std::min (block.size(), offset + 60), r.begin() + 1);
        out.push_back (r);
    }
    out.push_back (makeReport ({ 112 }));
    for (std::size_t i = 0; i < out.size() && (stopAfter < 0 || (int) i < stopAfter); ++i)
        reply (out[i]);
}

bool MemoryUnit::receiveAudio (const Report& r)
{
    const bool orvel = getIdentity().type == 6;
    std::unique_lock<std::mutex> lock (memoryMutex_);
    auto& in = incoming_;
    if (r[0] == 110)
    {
        std::size_t start = 3;
        if (in.block.empty() || in.block.size() >= in.headerLength)
        {
            in = Incoming {};
            in.total = ((std::size_t) r[3] << 24) | ((std::size_t) r[4] << 16) | ((std::size_t) r[5] << 8) | r[6];
            in.bank = r[7];
            in.slot = r[8];
            in.kind = r[2];
            // The kind byte is the same for both user impulse-response forms: an Orvel always
            // takes a 95-byte header, the other units the header length the block states
            // (its byte 1, the second block byte of this report): 95 for version 2, else 96.
            const std::size_t headerLength = in.kind == 5 ? cabinetHeader : orvel || r[10] == version2Header ? version2Header : userIRHeader;
            in.headerLength = std::min (headerLength, in.total);
            start = 9;
        }
        const std::size_t room = std::min<std::size_t> (in.headerLength - in.block.size(), 64 - start);
        in.block.insert (in.block.end(), r.begin() + (long) start, r.begin() + (long) (start + room));
        if (in.block.size() < in.headerLength)
            return false;
        if (sendErrorA_ >= 0 && sendErrorAfter_ > 0)
            --sendErrorAfter_;
        else if (sendErrorA_ >= 0)
        {
            const auto error = makeReport ({ 8, 3, (std::uint8_t) sendErrorA_, (std::uint8_t) sendErrorB_ });
            sendErrorA_ = -1;
            in = Incoming {};
            lock.unlock();
            reply (error);
            return true;
        }
        lock.unlock();
        reply (makeReport ({ 4, 112 }));
        return true;
    }
    if (r[0] == 111)
    {
        const std::size_t room = std::min<std::size_t> (in.total - std::min (in.total, in.block.size()), 60);
        in.block.insert (in.block.end(), r.begin() + 1, r.begin() + 1 + (long) room);
        lock.unlock();
        if (! orvel)  // an Orvel takes data reports as they stream
            reply (makeReport ({ 4, 112 }));
        return ! orvel;
    }
    // The end report: the block is kept when it is whole, a cabinet image only when it has
    // the unit's geometry and every sum is right, a user impulse response (version 2 or 3)
    // only when its chunks and sums agree with its bytes.
    const bool whole = in.total > 0 && in.block.size() == in.total;
    const bool cabinet = in.kind == 5 && in.bank == 0;
    if (whole && cabinet && ! validCabinetImage (in.block, orvel ? image96K : image48K))
    {
        in = Incoming {};
        lock.unlock();
        reply (makeReport ({ 8, 3, 5, 1 }));
        return true;
    }
    const bool userIR = in.kind != 5 && (isVersion3 (in.block) || isVersion2 (in.block));
    if (whole && userIR && ! hasValidUserIRSums (in.block))
    {
        ++rejectedBlocks_;
        in = Incoming {};
        lock.unlock();
        reply (makeReport ({ 8, 3, 4, 1 }));
        return true;
    }
    if (whole)
        banks_[in.bank][in.slot] = in.block;
    in = Incoming {};
    lock.unlock();
    reply (makeReport ({ 4, 13 }));
    return true;
}

Report MemoryUnit::renameReport (int slot, std::uint8_t mode, const std::string& latin1Name)
{
    Report r {};
    r[0] = 3;
    r[1] = (std::uint8_t) slot;
    r[2] = mode;
    for (std::size_t i = 0; i < latin1Name.size() && i < 32; ++i)
        r[3 + i] = (std::uint8_t) latin1Name[i];
    return r;
}

void MemoryUnit::sendName (int slot)
{
    Preset preset;
    {
        std::lock_guard<std::mutex> lock (memoryMutex_);
        preset = presets_[(std::size_t) slot];
    }
    reply (renameReport (slot, preset.mode, preset.name));
}

void MemoryUnit::sendBank (int bank)
{
    const auto slots = getBank (bank);
    for (const auto& [slot, stored] : slots)
    {
        const auto block = bank == 0 && isCabinetImage (stored) ? cabinetListingEntry (stored) : listingRecord (stored);
        // 60 data bytes per listing report, all reports of a slot carrying its number.
        for (std::size_t offset = 0; offset < std::max<std::size_t> (block.size(), 1); offset += 60)
        {
            Report r {};
            r[0] = 6;
            r[2] = (std::uint8_t) slot;
            for (std::size_t i = 0; i < 60 && offset + i < block.size(); ++i)
                r[4 + i] = block[offset + i];
            reply (r);
        }
    }
    reply (makeReport ({ 4, 16 }));
}

void MemoryUnit::acknowledgeBatch()
{
    reply (makeReport (ack13, sizeof (ack13)));
}

bool MemoryUnit::answerFirmware (const Report& r)
{
    const auto outcome = firmware_.receive (r, getIdentity().type == 6);
    if (! outcome.handled)
        return false;
    for (const auto& report : outcome.replies)
        reply (report);
    if (outcome.restart)
        restartAfterProgramming();
    return true;
}

void MemoryUnit::reportTaken (const Report& toHost)
{
    if (firmware_.taken (toHost))
        restartAfterProgramming();
}

void MemoryUnit::restartAfterProgramming()
{
    firmware_.powerLost();
    forgetPartialWrites();
    // Programmed firmware runs when the unit comes back.
    auto identity = getIdentity();
    identity.state = firmware_.getStateAfterProgramming();
    noteRestartState (identity.state);
    if (const auto programmed = firmware_.takeProgrammedFirmware(); programmed.present)
    {
        identity.firmwareMajor = programmed.major;
        identity.firmwareMinor = programmed.minor;
        identity.buildYear = programmed.buildYear;
        identity.buildMonth = programmed.buildMonth;
        identity.buildDay = programmed.buildDay;
        identity.buildHour = programmed.buildHour;
        identity.buildMinute = programmed.buildMinute;
        identity.buildSecond = programmed.buildSecond;
    }
    setIdentity (identity);
    reboot (firmware_.getRestartMilliseconds());
}

void MemoryUnit::forgetPartialWrites()
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    shortFormReports_.clear();
    slotBeingWritten_ = -1;
}

void MemoryUnit::noteRestartState (std::uint8_t state)
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    restartStates_.push_back (state);
}

std::vector<std::uint8_t> MemoryUnit::getRestartStates() const
{
    std::lock_guard<std::mutex> lock (memoryMutex_);
    return restartStates_;
}

void MemoryUnit::setBootState (std::uint8_t state)
{
    auto identity = getIdentity();
    identity.state = state;
    setIdentity (identity);
}

bool MemoryUnit::answer (const Report& r)
{
    if (answerFirmware (r))
        return true;
    switch (r[0])
    {
        case 1:
        {
            std::lock_guard<std::mutex> lock (memoryMutex_);
            parameters_[r[1]] = r[2];
            // On an Orvel the setup items follow both instances' parameters.
            if (getIdentity().type == 6 && r[1] >= parameterCount_ * 2)
                setups_[r[1] - parameterCount_ * 2] = r[2];
            return false;
        }
        case 110:
        case 111:
        case 112:
            return receiveAudio (r);
        case 12:  // a setup item: [12, item, value]
        {
            std::lock_guard<std::mutex> lock (memoryMutex_);
            setups_[r[1]] = r[2];
            return false;
        }
        case 2:  // a full preset: [2, slot, instance, (report), values]
        {
            std::lock_guard<std::mutex> lock (memoryMutex_);
            if (r[1] > presetCount_ || r[2] >= instances_)
                return false;
            const auto id = getIdentity();
            const bool longForm = id.type == 6 || id.firmwareMajor * 100 + id.firmwareMinor >= 422;
            // The short form carries no report number: the reports of a slot and instance come
            // in order, so the unit counts them to know where each one's values go.
            const auto key = std::make_pair ((int) r[1], (int) r[2]);
            const std::size_t report = longForm ? (std::size_t) std::max (1, (int) r[3]) - 1 : (std::size_t) shortFormReports_[key]++;
            const std::size_t start = longForm ? 4 : 3;
            auto& preset = presets_[r[1]];
            preset.values.resize ((std::size_t) instances_);
            auto& values = preset.values[r[2]];
            values.resize (std::max (values.size(), (report + 1) * valuesPerPresetReport));
            std::copy (r.begin() + (long) start, r.begin() + (long) (start + valuesPerPresetReport), values.begin() + (long) (report * valuesPerPresetReport));

            const bool lastOfInstance = (int) (report + 1) * (int) valuesPerPresetReport >= parameterCount_;
            if (lastOfInstance)
                shortFormReports_.erase (key);
            const bool complete = r[1] < presetCount_ && r[2] == instances_ - 1 && lastOfInstance;
            if (! complete || presetWriteAcknowledgements_ == 0)
                return false;
            if (presetWriteAcknowledgements_ > 0)
                --presetWriteAcknowledgements_;
        }
            reply (makeReport (ack13, sizeof (ack13)));
            return true;
        case 3:  // a name: [3, slot, name, 0]
        {
            std::lock_guard<std::mutex> lock (memoryMutex_);
            if (r[1] <= presetCount_)
                presets_[r[1]].name = textFrom (r, 2, 32);
            slotBeingWritten_ = r[1] <= presetCount_ ? (int) r[1] : -1;
            // A preset write starts with its name: a count left by a write cut short ends here.
            shortFormReports_.erase ({ (int) r[1], 0 });
            return false;
        }
        case 4:
            return answerCommand (r);
        default:
            return ProtocolUnit::answer (r);
    }
}

bool MemoryUnit::answerCommand (const Report& r)
{
    const int count = getPresetCount();
    switch (r[1])
    {
        case 3:  // restart in update mode: off the bus without a word, back in its boot loader
            firmware_.powerLost();
            forgetPartialWrites();
            noteRestartState (firmware_.getStateAfterRestart());
            setBootState (firmware_.getStateAfterRestart());
            reboot (firmware_.getRestartMilliseconds());
            return true;
        case 8:
            sendBank (r[2]);
            return true;
        case 9:
            if (r[2] == count)
                sendName (count);
            else
                for (int slot = 0; slot < std::min<int> (r[2], count + 1); ++slot)
                    sendName (slot);
            return true;
        case 10:
            sendParameters();
            return true;
        case 11:
            sendSetups();
            return true;
        case 14:
            acknowledgeBatch();
            return true;
        case 21:
            sendAudio (r[2], r[3]);
            return true;
        case 22:
            reply (makeReport ({ 4, 116, (std::uint8_t) (isComparing() ? 1 : 0) }));
            return true;
        case 26:
            reply (makeReport ({ 4, 122, (std::uint8_t) getSelectedPreset() }));
            return true;
        case 58:
        {
            Report out {};
            out[0] = 13;
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                for (const auto& [item, value] : setups_)
                    if (item >= 0 && item < 63)
                        out[(std::size_t) (1 + item)] = value;
            }
            reply (out);
            return true;
        }
        case 101:
        {
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                if (r[2] >= presetCount_)
                    return false;
                selectedPreset_ = r[2];
                if (! reportsSelections_ || getIdentity().type != 6)
                    return false;
            }
            reply (makeReport ({ 4, 101, r[2] }));
            return true;
        }
        case 107:
            sendPreset (r[2]);
            return true;
        case 116:
        {
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                comparing_ = r[2] != 0;
                if (! reportsSelections_ || getIdentity().type != 6)
                    return false;
            }
            reply (makeReport ({ 4, 116, (std::uint8_t) (r[2] != 0 ? 1 : 0) }));
            return true;
        }
        case 15:  // a speaker name: [4, 15, slot, speaker, field]; before 4.0 [4, 15, field]
        {
            const bool slotless = getIdentity().firmwareMajor < 4;
            std::lock_guard<std::mutex> lock (memoryMutex_);
            // A generation-3 unit keeps one speaker per preset and reads the name without slot
            // or speaker, as it sends it: it names the preset whose write began with its name.
            if (slotless)
            {
                if (slotBeingWritten_ >= 0)
                    presets_[(std::size_t) slotBeingWritten_].speakerNames[0] = textFrom (r, 2, 58);
            }
            else if (r[2] <= presetCount_ && r[3] < 2)
                presets_[r[2]].speakerNames[r[3]] = textFrom (r, 4, 58);
            return false;
        }
        case 49:  // a further part: [4, 49, slot, speaker, part, field]
        {
            std::lock_guard<std::mutex> lock (memoryMutex_);
            if (r[2] <= presetCount_ && r[3] < 2)
                presets_[r[2]].speakerNames[r[3]] += textFrom (r, 5, 58);
            return false;
        }
        case 51:
        case 52:
        {
            std::string name;
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                name = currentSpeakers_[r[1] == 51 ? 0 : 1];
            }
            reply (speakerNameReport (name, getIdentity().type == 6 ? 4 : 3));
            for (std::size_t part = 1; part <= 3; ++part)
                reply (speakerPathReport (name, part));
            return true;
        }
        case 104:  // move: [4, 104, source, destination]
        {
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                if (r[2] < presetCount_ && r[3] < presetCount_)
                    presets_[r[3]] = presets_[r[2]];
            }
            acknowledgeBatch();
            return true;
        }
        case 105:  // reset: [4, 105, slot]
        {
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                if (r[2] < presetCount_)
                    presets_[r[2]] = Preset { 0, "INIT", {}, {} };
            }
            acknowledgeBatch();
            return true;
        }
        case 108:  // clear: [4, 108, slot, bank]
        {
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                banks_[r[3]].erase (r[2]);
            }
            acknowledgeBatch();
            return true;
        }
        case 115:  // save into a slot: the star preset's name first, then the slot's
        {
            const int slot = std::min<int> (r[2], count - 1);
            {
                std::lock_guard<std::mutex> lock (memoryMutex_);
                presets_[(std::size_t) slot] = presets_[(std::size_t) count];
            }
            sendName (count);
            sendName (slot);
            return true;
        }
        default:
            return ProtocolUnit::answer (r);
    }
}
} // namespace dravonsim
