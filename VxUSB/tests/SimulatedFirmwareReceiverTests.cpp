/*
 * Plays the host's side of a firmware update with raw reports and checks how the simulated unit
 * answers. A part is sent as a header (110), data reports (111) and an end report (112), and the
 * unit paces the sender with a go for the reports it takes. Once all announced bytes are there,
 * the end report has the part recorded as programmed, and a restart follows. An Orvel differs: it
 * is first switched over with [4, 100], then takes two numbered parts. A restart kills the open
 * connection, so the wire has to be opened again before anything more is written.
 */
#include "UnitWireFixture.h"

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <gtest/gtest.h>

using namespace dravonsim;

namespace
{
/** Frames written straight to a simulated unit, answers read straight back: nothing of the
    host's classes is involved. */
struct FirmwareWire : usbtest::UnitWireFixture
{
    void plug (const std::string& model)
    {
        // An ASSERT failing inside plugUnit returns only from plugUnit; the macro makes it end
        // this method too, before a wire is opened without a unit.
        ASSERT_NO_FATAL_FAILURE (plugUnit (model));
        openWire();
    }

    // A repeatable pattern that wraps at 256: seed 5 gives 5, 18, 31. Neighbouring bytes differ,
    // so a lost or shifted byte shows up when parts are compared.
    static std::vector<std::uint8_t> bytes (std::size_t size, std::uint8_t seed)
    {
        std::vector<std::uint8_t> out (size);
        for (std::size_t i = 0; i < size; ++i)
            out[i] = (std::uint8_t) (seed + i * 13);
        return out;
    }

    /** Data reports [111, 60 bytes] for part bytes from @p offset, the last one zero-padded. */
    std::size_t writeData (const std::vector<std::uint8_t>& part, std::size_t offset)
    {
        std::size_t reports = 0;
        // For 149 bytes from offset 19 the reports start at 19, 79 and 139, and the last carries
        // 10 bytes. The count is returned so that callers can tell how many go reports to expect.
        for (; offset < part.size(); offset += 60, ++reports)
        {
            Report r = makeReport ({ 111 });
            std::copy (part.begin() + (long) offset, part.begin() + (long) std::min (part.size(), offset + 60), r.begin() + 1);
            write (r);
        }
        return reports;
    }

    // The announced size, highest byte first in bytes 3 to 6, is passed separately so that a test
    // can promise more than it sends. The part needs at least 19 bytes, because its first 19
    // travel in the header from byte 9 on.
    static Report unifiedHeader (const std::vector<std::uint8_t>& part, std::size_t announced)
    {
        Report r = makeReport ({ 110, 0, 4, (std::uint8_t) (announced >> 24), (std::uint8_t) (announced >> 16), (std::uint8_t) (announced >> 8),
                                 (std::uint8_t) announced, 0, 0 });
        std::copy (part.begin(), part.begin() + 19, r.begin() + 9);
        return r;
    }

    // Here byte 1 is the part number and the size starts one byte earlier, at byte 2. No part
    // bytes travel in the header, so the data reports begin at offset 0.
    static Report orvelHeader (int partNumber, std::size_t size)
    {
        return makeReport ({ 110, (std::uint8_t) partNumber, (std::uint8_t) (size >> 24), (std::uint8_t) (size >> 16), (std::uint8_t) (size >> 8),
                             (std::uint8_t) size, 0, 0 });
    }
};

const Report go = makeReport ({ 4, 112 });
} // namespace

TEST_F (FirmwareWire, AUnifiedPartIsPaced_Programmed_AndTheUnitRestartsOnceUpdateOkIsRead)
{
    plug ("lunet");
    unit->getFirmwareReceiver().setRestartMilliseconds (0);
    // 19 bytes go in the header and 130 in data reports of 60, 60 and 10.
    const auto part = bytes (19 + 130, 5);

    write (unifiedHeader (part, part.size()));
    const auto dataReports = writeData (part, 19);
    ASSERT_EQ (dataReports, 3u);
    EXPECT_EQ (drain(), std::vector<Report> (1 + dataReports, go)) << "one go for the header and each data report";

    write (makeReport ({ 112 }));
    // The recorded part is whole again: the 19 header bytes joined with the data, without the
    // padding of the last report.
    EXPECT_EQ (unit->getFirmwareReceiver().getProgrammedParts(), std::vector<std::vector<std::uint8_t>> { part });
    Report r {};
    for (std::uint8_t step = 1; step <= 16; ++step)
    {
        // A timeout of 0 works because all progress reports are queued by the time the write of
        // the end report returns.
        ASSERT_EQ (connection->read (r.data(), r.size(), 0), 64);
        EXPECT_EQ (r, makeReport ({ 8, 1, 5, step }));
    }
    EXPECT_EQ (unit->getRebootCount(), 0) << "still there until update ok is read";
    // Reading this report is what sets off the restart, so the host gets the good news before its
    // handle dies.
    ASSERT_EQ (connection->read (r.data(), r.size(), 0), 64);
    EXPECT_EQ (r, makeReport ({ 4, 5 }));
    EXPECT_EQ (unit->getRebootCount(), 1);
    EXPECT_EQ (connection->write (r.data(), r.size()), -1) << "the old handle died with the restart";
    EXPECT_TRUE (unit->isPresent()) << "a zero-length restart is back at once";
}

TEST_F (FirmwareWire, AnIncompletePartIsNeitherProgrammedNorAnswered)
{
    plug ("pivar");
    const auto part = bytes (200, 1);
    // Announces 300 bytes, of which only 200 arrive.
    write (unifiedHeader (part, part.size() + 100));  // more announced than the data reports carry
    writeData (part, 19);
    // Throws away the go reports, so that the next drain shows only what the end report brought.
    drain();
    write (makeReport ({ 112 }));
    EXPECT_TRUE (drain().empty());
    EXPECT_TRUE (unit->getFirmwareReceiver().getProgrammedParts().empty());
    EXPECT_EQ (unit->getRebootCount(), 0);
}

TEST_F (FirmwareWire, AnOrvelTakesTwoPartsAndRestartsAfterTheSecondWithoutAWord)
{
    plug ("orvel");
    unit->getFirmwareReceiver().setNeverComesBack (true);
    const auto part1 = bytes (120, 3), part2 = bytes (61, 9);

    write (makeReport ({ 4, 100 }));
    EXPECT_TRUE (drain().empty());
    write (orvelHeader (1, part1.size()));
    writeData (part1, 0);
    write (makeReport ({ 112 }));
    // 120 bytes fill two data reports exactly, so with the header and the end report four are
    // answered.
    EXPECT_EQ (drain(), std::vector<Report> (4, go)) << "header, two data reports, end of part 1";

    write (orvelHeader (2, part2.size()));
    writeData (part2, 0);
    // 61 bytes need a second data report for the last byte: header and two reports make three. The
    // end of part 2 gets no go, as the unit restarts instead.
    EXPECT_EQ (drain(), std::vector<Report> (3, go));
    write (makeReport ({ 112 }));
    EXPECT_EQ (unit->getRebootCount(), 1);
    EXPECT_FALSE (unit->isPresent());
    EXPECT_EQ (unit->getFirmwareReceiver().getProgrammedParts(), (std::vector<std::vector<std::uint8_t>> { part1, part2 }));

    unit->comeBack();
    EXPECT_TRUE (unit->isPresent()) << "a unit that never comes back by itself can still be brought back";
}

TEST_F (FirmwareWire, ImpulseResponseHeadersAreNotFirmware)
{
    // An Orvel without [4, 100] and any unit with another kind byte than 4 take a block.
    for (const auto& model : { "orvel", "lunet" })
    {
        SCOPED_TRACE (model);
        plug (model);
        const bool orvel = std::string (model) == "orvel";
        Report header = makeReport ({ 110, 0, (std::uint8_t) (orvel ? 7 : 6), 0, 0, 0, (std::uint8_t) (orvel ? 95 : 96), 2, 1 });
        write (header);
        write (makeReport ({ 110, 0, (std::uint8_t) (orvel ? 7 : 6) }));
        write (makeReport ({ 112 }));
        EXPECT_TRUE (unit->getFirmwareReceiver().getProgrammedParts().empty());
        // Shows that the block was taken, not just ignored: the last two header bytes, 2 and 1,
        // name the bank and the place in it.
        EXPECT_EQ (unit->getBank (2).count (1), 1u);
        EXPECT_EQ (unit->getRebootCount(), 0);
        bus->unplugAll();
    }
}

TEST_F (FirmwareWire, AProgrammedMainPartBringsTheUnitBackAtItsVersionInTheStateChosen)
{
    plug ("tessel");
    auto& receiver = unit->getFirmwareReceiver();
    receiver.setRestartMilliseconds (0);
    receiver.setStateAfterProgramming (3);

    // A main part of a Tessel (id 4), firmware 4.5 built 2021-03-05 14:07:09, masked.
    std::vector<std::uint8_t> part { 1, 4, 1, 0, 4, 5, 121, 2, 5, 14, 7, 9, 0, 0, 0, 0, 0, 0, 0 };
    // Masks the 19 header bytes only, as the payload is appended afterwards. The receiver has to
    // undo the XOR to read id, version and build time.
    for (auto& b : part)
        b ^= 0xa5;
    const auto payload = bytes (70, 2);
    part.insert (part.end(), payload.begin(), payload.end());

    write (unifiedHeader (part, part.size()));
    writeData (part, 19);
    write (makeReport ({ 112 }));
    // More than tidying up: draining reads the update ok report, and the unit restarts only then.
    // Without it the reboot count below would still be 0.
    drain();
    ASSERT_EQ (unit->getRebootCount(), 1);
    auto identity = unit->getIdentity();
    EXPECT_EQ (identity.state, 3);
    EXPECT_EQ (identity.firmwareMajor, 4);
    EXPECT_EQ (identity.firmwareMinor, 5);
    // Years count from 1900, so 121 stands for 2021.
    EXPECT_EQ ((int) identity.buildYear, 121);
    EXPECT_EQ ((int) identity.buildMinute, 7);

    // An add-on (id 13) changes no version; the restart command obeys its own state.
    ASSERT_NO_FATAL_FAILURE (openWire());
    // Programming and the plain restart command each have their own resulting state, so this one
    // does not touch the 3 set above.
    receiver.setStateAfterRestart (2);
    write (makeReport ({ 4, 3 }));
    EXPECT_EQ (unit->getRebootCount(), 2);
    EXPECT_EQ (unit->getIdentity().state, 2) << "a unit that will not stay in its boot loader";
    EXPECT_EQ (unit->getIdentity().firmwareMinor, 5);
    // Lists the state after each restart in order: 3 after programming, 2 after the command.
    EXPECT_EQ (unit->getRestartStates(), (std::vector<std::uint8_t> { 3, 2 }));
}
