/*
 * Takes a firmware transfer apart for a simulated unit: a header report opens a part, data reports
 * fill it, and an end report stores it if it is whole. The state in transfer_ decides which
 * reports count. An Orvel needs an opening [4, 100] and restarts after its last part, while other
 * units send progress reports and restart once [4, 5] has been taken. Reports that do not belong
 * to a transfer come back unhandled, so MemoryUnit can read them as impulse-response data. One
 * mutex guards the shared state.
 */
#include <VxDravonSim/FirmwareReceiver.h>

#include <algorithm>
#include <utility>

namespace dravonsim
{
namespace
{
constexpr std::uint8_t headerMode = 110;
constexpr std::uint8_t dataMode = 111;
constexpr std::uint8_t endMode = 112;
constexpr std::size_t unifiedHeaderBytes = 19;
constexpr int programmingSteps = 16;

// The casts come before the shifts, so a first byte of 128 or more cannot overflow an int. Bytes
// 0, 0, 1, 44 give 300.
std::size_t bigEndian32 (const Report& r, std::size_t at)
{
    return ((std::size_t) r[at] << 24) | ((std::size_t) r[at + 1] << 16) | ((std::size_t) r[at + 2] << 8) | r[at + 3];
}

Report go()
{
    return makeReport ({ 4, 112 });
}

constexpr std::uint8_t partHeaderMask = 0xa5;

bool isMainPartId (std::uint8_t id)
{
    return id == 3 || id == 4 || id == 7 || id == 9 || id == 15 || id == 16;
}
} // namespace

FirmwareReceiver::Outcome FirmwareReceiver::receive (const Report& r, bool orvel)
{
    std::lock_guard<std::mutex> lock (mutex_);
    Outcome outcome;

    if (orvel && r[0] == 4 && r[1] == 100)
    {
        transfer_ = Transfer::orvelOpen;
        part_.clear();
        outcome.handled = true;
        return outcome;
    }

    const bool inPart = transfer_ == Transfer::orvelPart || transfer_ == Transfer::unifiedPart;
    if (r[0] == headerMode)
    {
        // A header is also accepted in the middle of a part: it drops the bytes so far and starts
        // again.
        if (orvel && (transfer_ == Transfer::orvelOpen || transfer_ == Transfer::orvelPart))
        {
            partNumber_ = r[1];
            expected_ = bigEndian32 (r, 2);
            part_.clear();
            transfer_ = Transfer::orvelPart;
        }
        else if (! orvel && r[1] == 0 && r[2] == 4)
        {
            expected_ = bigEndian32 (r, 3);
            // The header report already carries the part's first bytes, up to 19, and they count
            // towards expected_.
            part_.assign (r.begin() + 9, r.begin() + 9 + (long) std::min (unifiedHeaderBytes, expected_));
            transfer_ = Transfer::unifiedPart;
        }
        else
        {
            return outcome;  // an impulse-response header
        }
        outcome.handled = true;
        outcome.replies.push_back (go());
        return outcome;
    }

    if (r[0] == dataMode && inPart)
    {
        // Padding in the last report is dropped. With 100 bytes expected and 19 held, two reports
        // add 60 and then 21; a further one adds nothing but is still answered.
        const auto room = std::min<std::size_t> (expected_ - std::min (expected_, part_.size()), 60);
        part_.insert (part_.end(), r.begin() + 1, r.begin() + 1 + (long) room);
        outcome.handled = true;
        outcome.replies.push_back (go());
        return outcome;
    }

    if (r[0] == endMode && inPart)
        return endOfPart (orvel);

    return outcome;
}

// The caller must hold mutex_, which cannot be locked twice.
FirmwareReceiver::Outcome FirmwareReceiver::endOfPart (bool orvel)
{
    Outcome outcome;
    outcome.handled = true;
    const bool whole = part_.size() == expected_;
    if (! whole)
    {
        // Not programmed and not answered: the host waits in vain.
        transfer_ = orvel ? Transfer::orvelOpen : Transfer::none;
        part_.clear();
        return outcome;
    }

    programmed_.push_back (part_);
    part_.clear();
    if (orvel)
    {
        if (partNumber_ >= 2)
        {
            transfer_ = Transfer::none;
            outcome.restart = true;
        }
        else
        {
            transfer_ = Transfer::orvelOpen;
            outcome.replies.push_back (go());
        }
        return outcome;
    }

    // Only a main part changes the reported version. Its bytes are masked, so a stored 0xa6 reads
    // as id 3; the size check also covers the reads up to byte 11.
    if (programmed_.back().size() >= unifiedHeaderBytes && isMainPartId ((std::uint8_t) (programmed_.back()[1] ^ partHeaderMask)))
    {
        const auto& p = programmed_.back();
        auto at = [&p] (std::size_t i) { return (std::uint8_t) (p[i] ^ partHeaderMask); };
        programmedFirmware_ = { true, at (4), at (5), at (6), at (7), at (8), at (9), at (10), at (11) };
    }

    for (int step = 1; step <= programmingSteps; ++step)
        outcome.replies.push_back (makeReport ({ 8, 1, 5, (std::uint8_t) step }));
    outcome.replies.push_back (makeReport ({ 4, 5 }));
    // The restart waits in this state until taken() sees [4, 5].
    transfer_ = Transfer::programmed;
    return outcome;
}

bool FirmwareReceiver::taken (const Report& toHost)
{
    std::lock_guard<std::mutex> lock (mutex_);
    if (transfer_ != Transfer::programmed || toHost[0] != 4 || toHost[1] != 5)
        return false;
    transfer_ = Transfer::none;
    return true;
}

// Keeps programmedFirmware_, because MemoryUnit calls this before it takes that record.
void FirmwareReceiver::powerLost()
{
    std::lock_guard<std::mutex> lock (mutex_);
    transfer_ = Transfer::none;
    part_.clear();
}

std::vector<std::vector<std::uint8_t>> FirmwareReceiver::getProgrammedParts() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return programmed_;
}

void FirmwareReceiver::setRestartMilliseconds (int milliseconds)
{
    std::lock_guard<std::mutex> lock (mutex_);
    restartMs_ = std::max (0, milliseconds);
}

void FirmwareReceiver::setNeverComesBack (bool never)
{
    std::lock_guard<std::mutex> lock (mutex_);
    neverComesBack_ = never;
}

// Leaves an empty record behind, so a later restart does not apply the same version again.
FirmwareReceiver::ProgrammedFirmware FirmwareReceiver::takeProgrammedFirmware()
{
    std::lock_guard<std::mutex> lock (mutex_);
    return std::exchange (programmedFirmware_, ProgrammedFirmware {});
}

void FirmwareReceiver::setStateAfterRestart (std::uint8_t state)
{
    std::lock_guard<std::mutex> lock (mutex_);
    stateAfterRestart_ = state;
}

std::uint8_t FirmwareReceiver::getStateAfterRestart() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return stateAfterRestart_;
}

void FirmwareReceiver::setStateAfterProgramming (std::uint8_t state)
{
    std::lock_guard<std::mutex> lock (mutex_);
    stateAfterProgramming_ = state;
}

std::uint8_t FirmwareReceiver::getStateAfterProgramming() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return stateAfterProgramming_;
}

int FirmwareReceiver::getRestartMilliseconds() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    // The set delay is kept, and applies again once neverComesBack_ is cleared.
    return neverComesBack_ ? foreverMs : restartMs_;
}
} // namespace dravonsim
