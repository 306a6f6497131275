// Moving data to and from a unit at the pace of its USB link. A simulated unit on a paced bus
// (every report takes one 1 ms frame in its direction, as on a full-speed interrupt
// endpoint) is driven through the device object the program uses, and each row prints the
// bound divided by the measured time. The bound is the time the sequence of reports needs at
// one report per frame with no delay on the host: the sequence is laid out frame by frame
// below (Wire), each report in the first free frame of its direction after the report it
// waits for. Where fixed pauses set the pace (the unit's restart after programming, which the
// host sees at its next scan for the unit, every 200 ms), they are part of the bound, and the
// row says so.
//
// The sequences, per the protocol (the host acknowledges every reply it waits for, and every
// report the unit sends on its own, with a one-byte report 0x7E):
//   send a block (unified): the header reports back to back, the unit's go after the last
//     one; for each data report the go's acknowledgement, the report, its go; then the
//     acknowledgement, the end report, the unit's reply and its acknowledgement;
//   read a block: the request, then the header, data and end reports streaming in, each
//     acknowledged;
//   clear a slot: the command, the reply, its acknowledgement;
//   firmware part (unified): the header and its go, each data report and its go (with the
//     acknowledgements), the end report, the unit's 16 programming steps and its "update ok"
//     (acknowledged), then the unit's restart.

#include "BenchSupport.h"

#include <JuceHeader.h>

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/BankMessages.h>
#include <VxDravonHardware/FirmwareMessages.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/HIDDevice.h>
#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
using namespace dravon;
using namespace dravon::protocol;

constexpr int reportPayload = 60;
constexpr int userIRBank = 1;

int dataReports (size_t bytes)
{
    return (int) ((bytes + reportPayload - 1) / reportPayload);
}

/** Reports laid out on the two directions of the link, one per frame each. */
struct Wire
{
    static constexpr long none = -1;

    /** A report to the unit that waits for the report in frame `after` (none: for nothing
        but the reports before it); returns its frame. */
    long out (long after = none) { return place (lastOut, after, outCount); }
    /** A report to the host, the same. */
    long in (long after = none) { return place (lastIn, after, inCount); }

    long frames() const { return std::max (lastOut, lastIn) + 1; }

    /** A reply to the host waiting for `question`, and its acknowledgement. */
    long answer (long question)
    {
        const long reply = in (question);
        out (reply);
        return reply;
    }

    long lastOut = none, lastIn = none;
    size_t outCount = 0, inCount = 0;

private:
    static long place (long& last, long after, size_t& count)
    {
        ++count;
        last = std::max (last + 1, after + 1);
        return last;
    }
};

/** Sending a block of H header and D data reports to a unit that answers each data report. */
void sendBlock (Wire& wire, int headers, int data)
{
    long last = Wire::none;
    for (int h = 0; h < headers; ++h)
        last = wire.out();
    long go = wire.in (last);
    for (int d = 0; d < data; ++d)
    {
        wire.out (go);              // acknowledgement of the go
        go = wire.in (wire.out (go)); // the data report and its go
    }
    wire.out (go);
    wire.answer (wire.out (go));    // the end report, its reply
}

/** Reading a block: the request, then H + D + 1 reports streaming in, each acknowledged. */
void readBlock (Wire& wire, int headers, int data)
{
    const long request = wire.out();
    for (int r = 0; r < headers + data + 1; ++r)
        wire.answer (request);
}

/** A user impulse-response block of this many samples, with its checksums. */
juce::MemoryBlock userIRBlock (int samples, int seed)
{
    std::vector<juce::uint8> block (100 + (size_t) samples * 3);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (juce::uint8) (i * 13 + (size_t) seed);
    audio_checksum::seal (block);
    return { block.data(), block.size() };
}

/** Header reports of a block with a 96-byte header: the first carries 55 bytes, the others 61. */
int headerReports()
{
    return 1 + (96 - 55 + 60) / 61;
}

struct Row
{
    explicit Row (const char* rowName) : name (rowName) {}

    const char* name;
    Wire wire;
    double pauseMs = 0.0; // the unit's own pauses, part of the bound
    double measuredMs = 0.0;
    size_t out = 0, in = 0; // reports measured

    double boundMs() const { return (double) wire.frames() + pauseMs; }
};

class Bench
{
public:
    Bench()
    {
        VxDravonHardwareLibrary::use();
        bus_->setPaced (true);
        usb::HIDBackend::setInstance (backend_);
        unit_ = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus_->plugProtocolModel ("lunet"));
        for (const auto& d : backend_->enumerate (0, 0))
            if (d.serialNumber == juce::String (unit_->getSerialNumber()))
                info_ = d;
        dravon_ = std::make_unique<ASyncDravon> (std::make_unique<usb::USBChannel> (info_), async::MessageManagerNotifierBuilder());
        pump ([this] { return dravon_->isConnected(); });
    }

    ~Bench()
    {
        dravon_.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        usb::HIDBackend::setInstance (nullptr);
    }

    bool isReady() const { return dravon_ != nullptr && dravon_->isConnected(); }

    using Messages = std::vector<std::unique_ptr<OutgoingMessage>>;

    /** Runs the messages `make` gives one after the other on the device's own thread, as the
        program does, `rounds` times, and keeps the shortest round (the machine is shared:
        the shortest is the one the others disturbed least). False when a message failed. */
    bool run (Row& row, const std::function<Messages()>& make, int timeoutMs, int rounds = 3)
    {
        bool ok = true;
        row.measuredMs = 0.0;
        for (int round = 0; round < rounds && ok; ++round)
        {
            const auto messages = make();
            const auto out = unit_->getWrittenCount();
            const auto in = unit_->getReadCount();
            const double ms = 1000.0 * bench::secondsOf ([&]
                                                         {
                                                             for (const auto& message : messages)
                                                             {
                                                                 dravon_->send (message.get(), timeoutMs);
                                                                 ok = ok && ! message->isFailed();
                                                             }
                                                         });
            row.measuredMs = round == 0 ? ms : std::min (row.measuredMs, ms);
            row.out = unit_->getWrittenCount() - out;
            row.in = unit_->getReadCount() - in;
            pump ([] { return false; }, 20); // the notifications of what came in
            if (after)
                after();
        }
        return ok;
    }

    /** Run after each round (the firmware's reconnection). */
    std::function<void()> after;

    ASyncDravon& dravon() { return *dravon_; }
    dravonsim::MemoryUnit& unit() { return *unit_; }

    static void pump (const std::function<bool()>& done, int maxMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

private:
    std::shared_ptr<dravonsim::Bus> bus_ = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend_ = std::make_shared<usb::SimulatedHIDBackend> (bus_);
    std::shared_ptr<dravonsim::MemoryUnit> unit_;
    usb::HIDDeviceInfo info_;
    std::unique_ptr<ASyncDravon> dravon_;
};

Bench::Messages one (std::unique_ptr<OutgoingMessage> message)
{
    Bench::Messages messages;
    messages.push_back (std::move (message));
    return messages;
}

void print (const Row& row)
{
    std::printf ("%-34s %8.3f   %6zu/%-6zu %6zu/%-6zu %9.0f", row.name, row.boundMs() / row.measuredMs, row.out, row.wire.outCount, row.in,
                 row.wire.inCount, row.boundMs());
    if (row.pauseMs > 0.0)
        std::printf ("  (of which %.0f ms the unit's restart, up to the host's next scan for it)", row.pauseMs);
    std::printf ("\n");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    bench::printMachine();

    Bench bench;
    if (! bench.isReady())
    {
        std::printf ("the simulated unit was not identified\n");
        return 1;
    }
    std::printf ("%-34s %8s   %13s %13s %9s\n", "transfer", "bound/measured", "out (meas/bound)", "in (meas/bound)", "bound ms");
    std::vector<Row> rows;
    bool ok = true;

    // A 10,000-sample user impulse response, sent and read back.
    const auto block = userIRBlock (10000, 1);
    const int blockData = dataReports (block.getSize() - 96);
    {
        Row row ("user IR of 10000 samples, send");
        sendBlock (row.wire, headerReports(), blockData);
        ok = bench.run (row, [&] { return one (std::make_unique<SendAudioDataCommand> (block, 0, userIRBank, 0, userIRFile)); }, 20000) && ok;
        rows.push_back (row);
    }
    {
        Row row ("user IR of 10000 samples, read");
        readBlock (row.wire, headerReports(), blockData);
        ok = bench.run (row, [] { return one (std::make_unique<UploadAudioDataCommand> (userIRBank, 0)); }, 20000) && ok;
        UploadAudioDataCommand check (userIRBank, 0);
        bench.dravon().send (&check, 20000);
        ok = ok && check.getResult() != nullptr && check.getResult()->samples.size() == 10000;
        rows.push_back (row);
    }

    // A user-IR bank of eight slots cleared, then filled with 40 ms responses.
    {
        constexpr int slots = 8;
        std::vector<int> all;
        Row clear ("user-IR bank of 8 slots, clear");
        long reply = Wire::none;
        for (int slot = 0; slot < slots; ++slot)
        {
            all.push_back (slot);
            reply = clear.wire.answer (clear.wire.out (reply));
        }
        ok = bench.run (clear, [&] { return one (std::make_unique<ClearBankCommand> (userIRBank, all)); }, 20000) && ok;
        rows.push_back (clear);

        std::vector<juce::MemoryBlock> blocks;
        Row fill ("user-IR bank of 8 slots, fill");
        for (int slot = 0; slot < slots; ++slot)
        {
            blocks.push_back (userIRBlock (1792, slot));
            sendBlock (fill.wire, headerReports(), dataReports (blocks.back().getSize() - 96));
        }
        ok = bench.run (fill,
                        [&]
                        {
                            Bench::Messages messages;
                            for (int slot = 0; slot < slots; ++slot)
                                messages.push_back (std::make_unique<SendAudioDataCommand> (blocks[(size_t) slot], 0, userIRBank, slot, userIRFile));
                            return messages;
                        },
                        60000)
             && ok;
        rows.push_back (fill);
    }

    // One firmware part of 120,000 bytes through the unified transfer, up to the unit's
    // return to the bus.
    {
        constexpr size_t partBytes = 120000;
        juce::MemoryBlock part (partBytes);
        for (size_t i = 0; i < partBytes; ++i)
            part[i] = (char) (i * 7);

        Row row ("firmware part of 120000 bytes");
        auto& wire = row.wire;
        long go = wire.answer (wire.out());
        for (int d = 0; d < dataReports (partBytes - (size_t) firmware::UnifiedFirmwareUpdateStrategy::headerPartBytes); ++d)
            go = wire.answer (wire.out (go));
        const long end = wire.out (go);
        for (int step = 0; step < 17; ++step) // 16 programming steps and "update ok"
            wire.answer (end);
        // The unit stays off the bus for its restart, and the host, which scans for it every
        // scan period once it has left, finds it at the first scan after that.
        const int restartMs = bench.unit().getFirmwareReceiver().getRestartMilliseconds();
        const int scanMs = usb::HIDDevice::scanPeriodMs;
        row.pauseMs = (double) ((restartMs + scanMs - 1) / scanMs * scanMs);

        bench.dravon().setDisconnectionCanOccur (true, 0);
        bench.after = [&] { bench.dravon().setDisconnectionCanOccur (true, 0); };
        ok = bench.run (row,
                        [&]
                        {
                            return one (std::make_unique<UpdateFirmwareCommand> (
                                std::make_unique<firmware::UnifiedFirmwareUpdateStrategy> (nullptr, part)));
                        },
                        60000)
             && ok;
        bench.after = nullptr;
        bench.dravon().setDisconnectionCanOccur (false, 5000);
        rows.push_back (row);
    }

    for (const auto& row : rows)
        print (row);
    if (! ok)
        std::printf ("\na transfer failed: the figures above are not valid\n");
    std::printf ("\ngoal: at least 0.9 on each row\n");
    return ok ? 0 : 1;
}
