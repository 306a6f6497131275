#pragma once

#include "SimulatedUnit.h"

#include <mutex>
#include <vector>

namespace dravonsim
{
/** How a unit takes firmware, frame by frame, and when it restarts.

    Orvel (type 6): [4, 100] opens the update; each part comes as a header
    [110, part number, size (32-bit big-endian), 0, 0], data reports [111, 60 bytes] and an
    end report [112]. The unit answers the header, every data report and the end of part 1
    with a go [4, 112]; after the end of part 2 it restarts without a word.

    Other units: one part per transfer, the header [110, 0, 4, size (32-bit big-endian), 0, 0]
    carrying the part's first 19 bytes, then data and end reports as above. The unit answers
    the header and every data report with a go; after the end report it programs the part,
    reporting 16 steps [8, 1, 5, n], says "update ok" [4, 5], and restarts once the host has
    read that.

    A part whose bytes did not all come is not programmed, and the end report gets no answer.

    A unified main part opens with the 19-byte part header of the firmware files, each byte
    XOR 0xA5: part id (byte 1: 3, 4, 7, 9, 15 or 16 for a main part), firmware major and
    minor (bytes 4, 5), build date (bytes 6 to 11: years since 1900, month 0 to 11, day,
    hour, minute, second). Once such a part is programmed the unit runs that firmware.
    Thread-safe. */
class FirmwareReceiver
{
public:
    /** The unit keeps away this long when it never comes back by itself. */
    static constexpr int foreverMs = 0x7fffffff;

    /** What the unit does in answer to one report of the host. */
    struct Outcome
    {
        /** The report belonged to a firmware transfer. */
        bool handled = false;
        std::vector<Report> replies;
        /** The unit leaves the bus now (after sending the replies, which are lost with it). */
        bool restart = false;
    };

    /** @p orvel chooses the Orvel form of the transfer. */
    Outcome receive (const Report& fromHost, bool orvel);
    /** The host took this report from the unit: true when the unit restarts now. */
    bool taken (const Report& toHost);
    /** The unit lost its power: a transfer in progress is forgotten. */
    void powerLost();

    /** The parts programmed so far, oldest first (Orvel parts by part number, in order). */
    std::vector<std::vector<std::uint8_t>> getProgrammedParts() const;

    /** The firmware of the last unified main part programmed, as its header tells it. */
    struct ProgrammedFirmware
    {
        bool present = false;
        std::uint8_t major = 0, minor = 0;
        std::uint8_t buildYear = 0, buildMonth = 0, buildDay = 0, buildHour = 0, buildMinute = 0, buildSecond = 0;
    };
    /** Takes the firmware programmed since the last call (present false when none). */
    ProgrammedFirmware takeProgrammedFirmware();

    //==================================================================================
    /** How long the unit is off the bus when it restarts after programming. */
    void setRestartMilliseconds (int milliseconds);
    /** The fault of a unit that never comes back after programming (until comeBack()). */
    void setNeverComesBack (bool never);
    /** How long the unit keeps away on its next restart. */
    int getRestartMilliseconds() const;

    /** The identification state the unit comes back in after the restart command [4, 3]:
        1 (its boot loader) by default; 2 is the fault of a unit that will not stay in its
        boot loader. */
    void setStateAfterRestart (std::uint8_t state);
    std::uint8_t getStateAfterRestart() const;
    /** The identification state after a restart that follows programming: 2 (running its
        firmware) by default; 3 is a unit whose add-on did not take. */
    void setStateAfterProgramming (std::uint8_t state);
    std::uint8_t getStateAfterProgramming() const;

private:
    enum class Transfer
    {
        none,
        orvelOpen,   // after [4, 100], waiting for a header
        orvelPart,
        unifiedPart,
        programmed   // unified: update ok sent, restarting once it is read
    };

    Outcome endOfPart (bool orvel);

    mutable std::mutex mutex_;
    Transfer transfer_ = Transfer::none;
    int partNumber_ = 0;
    std::size_t expected_ = 0;
    std::vector<std::uint8_t> part_;
    std::vector<std::vector<std::uint8_t>> programmed_;
    int restartMs_ = 150;
    bool neverComesBack_ = false;
    std::uint8_t stateAfterRestart_ = 1;
    std::uint8_t stateAfterProgramming_ = 2;
    ProgrammedFirmware programmedFirmware_;
};
} // namespace dravonsim
