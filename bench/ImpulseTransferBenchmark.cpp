// Sends a user impulse response into a simulated unit and reads it back, as the bank backups
// do, to show how close the protocol comes to the USB full-speed HID limit: one 64-byte report
// per millisecond in each direction.
#include <JuceHeader.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace dravon;
using namespace dravon::protocol;

/** A unit driven on the calling thread, as the loop would drive it. */
class BenchDravon : public DirectDravon
{
public:
    using DirectDravon::DirectDravon;
    bool isConnected() const override { return true; }
};

void userImpulseRoundTrip (benchmark::State& state)
{
    const int samples = (int) state.range (0);
    auto bus = std::make_shared<dravonsim::Bus>();
    auto backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
    usb::HIDBackend::setInstance (backend);
    auto unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus->plugProtocolModel ("lunet", {}));
    usb::HIDDeviceInfo info;
    for (const auto& d : backend->enumerate (0, 0))
        if (d.serialNumber == juce::String (unit->getSerialNumber()))
            info = d;

    {
        BenchDravon dravon (std::make_unique<usb::USBChannel> (info));
        if (! dravon.updateHardwareDescription (true, 2000))
        {
            state.SkipWithError ("the simulated unit was not identified");
            return;
        }

        std::vector<juce::uint8> block (100 + (size_t) samples * 3);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (juce::uint8) (i * 13);
        audio_checksum::seal (block);
        const juce::MemoryBlock data (block.data(), block.size());
        const auto dataReports = (int64_t) ((block.size() - 96 + 59) / 60);

        int64_t reports = 0;
        for (auto _ : state)
        {
            SendAudioDataCommand send (data, 0, 1, 0, userIRFile);
            processToCompletion (dravon, send, 5000);
            UploadAudioDataCommand upload (1, 0);
            processToCompletion (dravon, upload, 5000);
            if (send.isFailed() || upload.isFailed())
            {
                state.SkipWithError ("a transfer failed");
                break;
            }
            // Send: 2 header, the data and the end report, each answered; read: request,
            // 2 header, the data and the end report.
            reports += 2 * (2 + dataReports + 1) + (1 + 2 + dataReports + 1);
        }
        state.counters["reports/s"] = benchmark::Counter ((double) reports, benchmark::Counter::kIsRate);
        state.counters["payload B/s"] = benchmark::Counter ((double) (2 * block.size() * (size_t) state.iterations()), benchmark::Counter::kIsRate);
        state.counters["USB FS limit reports/s"] = 2000;  // 1000 per direction
    }
    usb::HIDBackend::setInstance (nullptr);
}
BENCHMARK (userImpulseRoundTrip)->Arg (960)->Arg (9600)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VxDravonHardwareLibrary::use();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
