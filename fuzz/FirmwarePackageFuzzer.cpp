// Feeds arbitrary bytes to the firmware package reader: the first byte chooses the container
// (plain zip, or the ciphered container under its own and under the plain extension).
#include <VxDravonHardware/FirmwarePackage.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    static const char* const names[] = { "/nonexistent/fuzz.vxf", "/nonexistent/fuzz.vxfc", "/nonexistent/fuzz.bin" };
    const int choice = data[0] % 3;
    const bool ciphered = (data[0] & 0x80) != 0;

    dravon::FirmwareFormatSettings settings;
    settings.maxEntryBytes = 1 << 20;
    settings.maxTotalBytes = 4 << 20;

    dravon::FirmwarePackage package (juce::File (names[choice]), juce::MemoryBlock (data + 1, size - 1), ciphered, settings);
    const auto result = package.open();

    if (result.wasOk() && (package.getParts().empty() || package.getMainHeader() == nullptr))
        __builtin_trap();   // a valid package always has its main part
    return 0;
}
