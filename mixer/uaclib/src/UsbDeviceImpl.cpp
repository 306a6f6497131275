/*
 * Represents one attached device on top of a UsbPort: its identity, cached descriptors, open state
 * and control transfers. readIdentityAndDescriptors fills the cache, and the descriptor getters
 * take their bytes from it, handing out copies of the configurations. sendRequest is the route for
 * callers' transfers, while the descriptor cache is filled through the port directly with a
 * shorter timeout. The status set by open and close is what callers read to see whether the device
 * can be used.
 */
#include <uaclib/UsbDevices.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace UacLib
{
namespace
{
constexpr uint8_t requestTypeStandardIn = 0x80;
constexpr uint8_t getDescriptorRequest = 6;
constexpr unsigned int rescanTimeoutMs = 2000;
constexpr unsigned int requestTimeoutMs = 10000;

void logProber (const char* format, int code)
{
    char text[96];
    std::snprintf (text, sizeof (text), format, (unsigned int) code);
    std::cerr << text << std::endl;
}
} // namespace

UsbDeviceImpl::UsbDeviceImpl (const UsbLocation& where, std::unique_ptr<UsbPort> port)
    : location (where), handle (std::make_unique<UsbDevice> (this)), deviceInterface (std::move (port))
{
    jassert (deviceInterface != nullptr);
}

UsbDeviceImpl::~UsbDeviceImpl() = default;

unsigned short UsbDeviceImpl::getVid()
{
    uint16_t vid = 0;
    deviceInterface->getVendorId (vid);
    return vid;
}

unsigned short UsbDeviceImpl::getPid()
{
    uint16_t pid = 0;
    deviceInterface->getProductId (pid);
    return pid;
}

unsigned short UsbDeviceImpl::getDeviceReleaseNumber()
{
    if (deviceDescriptor == nullptr || deviceDescriptor->size <= 13)
        return 0;
    return deviceDescriptor->wordAt (12);
}

// Empty text means no device descriptor was read, while "0.0.0" means one was read but is too
// short to hold the number.
juce::String UsbDeviceImpl::getDeviceReleaseNumberString()
{
    if (deviceDescriptor == nullptr)
        return {};
    if (deviceDescriptor->size < 14)
        return "0.0.0";

    // The second byte is printed as a plain number and the first is split into its two half bytes:
    // 0x25 followed by 0x01 gives "1.2.5".
    const auto minorByte = deviceDescriptor->data[12];
    return juce::String (deviceDescriptor->data[13]) + "." + juce::String (minorByte >> 4) + "."
           + juce::String (minorByte & 0x0f);
}

juce::String UsbDeviceImpl::getProductName() { return productName; }
juce::String UsbDeviceImpl::getSerialNumber() { return {}; }
UsbDeviceDescriptor* UsbDeviceImpl::getDeviceDescriptor() { return deviceDescriptor.get(); }

unsigned int UsbDeviceImpl::getNumConfigurationDescriptors()
{
    return (unsigned int) configurationDescriptors.size();
}

// The caller owns the returned copy and must delete it; the cached one stays here. The index
// counts the configurations that could be read, so after a failed read it can differ from the
// device's own numbering.
UsbConfigurationDescriptor* UsbDeviceImpl::getConfigurationDescriptorAtIndex (unsigned int index)
{
    if (index >= (unsigned int) configurationDescriptors.size())
        return nullptr;
    auto* cached = configurationDescriptors.getUnchecked ((int) index);
    return new UsbConfigurationDescriptor (cached->data.data(), cached->size, cached->device);
}

UsbConfigurationDescriptor* UsbDeviceImpl::getCurrentConfigurationDescriptor()
{
    uint8_t value = 0;
    if (! deviceInterface->getConfiguration (value))
        return nullptr;

    // Byte 5 is the configuration's own value, which is matched because it need not equal its
    // position in the list.
    for (auto* cached : configurationDescriptors)
        if (cached->byteAt (5) == value)
            return new UsbConfigurationDescriptor (cached->data.data(), cached->size, cached->device);

    return nullptr;
}

juce::String UsbDeviceImpl::getStringDescriptorString (short, unsigned char index)
{
    // Index 0 in a descriptor means there is no string; as a request it would ask for the language
    // list.
    if (index == 0)
        return {};

    // A string is requested in a language the device offers, so the language list is read first
    // and its first entry is used; the language passed in plays no part.
    UsbRequest languages;
    languages.bmRequestType = requestTypeStandardIn;
    languages.bRequest = getDescriptorRequest;
    languages.wValue = 0x0300;
    languages.wIndex = 0;
    languages.data.insertMultiple (0, 0, 255);

    if (sendRequest (languages) != usbSuccess)
    {
        std::cerr << "Failed to get langId" << std::endl;
        return {};
    }
    if (languages.lengthDone <= 2)
    {
        std::cerr << "Could not get langId - lenDone: " << languages.lengthDone << std::endl;
        return {};
    }

    // After the two header bytes comes the first language id, low byte first: 09 04 gives 0x0409.
    const auto langId = (uint16_t) (languages.data[2] | (languages.data[3] << 8));

    UsbRequest text;
    text.bmRequestType = requestTypeStandardIn;
    text.bRequest = getDescriptorRequest;
    text.wValue = (uint16_t) (0x0300 | index);
    text.wIndex = langId;
    text.data.insertMultiple (0, 0, 255);

    if (sendRequest (text) != usbSuccess)
    {
        std::cerr << "Failed to get string descriptor" << std::endl;
        return {};
    }

    const auto received = std::min<uint32_t> (text.lengthDone, (uint32_t) text.data.size());
    if (received < 4)
        return {};

    std::vector<juce::juce_wchar> codePoints;
    // The two header bytes make up one unit, hence the minus one: 10 bytes received hold 4 units,
    // and an odd last byte is dropped. The test for 4 bytes above keeps the result at 1 or more,
    // as it would wrap around for an empty reply.
    const auto units = received / 2 - 1;
    for (uint32_t i = 0; i < units; ++i)
    {
        const auto at = 2 + i * 2;
        const uint32_t unit = (uint32_t) (text.data[(int) at] | (text.data[(int) at + 1] << 8));
        if (unit == 0)
            break;

        // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200, or 0x1F600. The extra step of i skips the half already used.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units)
        {
            const auto nextAt = at + 2;
            const uint32_t low = (uint32_t) (text.data[(int) nextAt] | (text.data[(int) nextAt + 1] << 8));
            if (low >= 0xDC00 && low < 0xE000)
            {
                codePoints.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        // A lone surrogate cannot be held as text; it becomes the replacement character.
        codePoints.push_back ((unit >= 0xD800 && unit < 0xE000) ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) unit);
    }

    // The string is built from a bare pointer, so the text needs a terminating zero.
    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (codePoints.data())));
}

unsigned int UsbDeviceImpl::open()
{
    const auto result = deviceInterface->open();
    // These two results reach the caller unchanged, and other failures become usbFailure. In each
    // of these cases status keeps its old value.
    if (result == usbExclusiveAccess || result == usbNoPermission)
        return (unsigned int) result;
    if (result != usbSuccess)
        return usbFailure;
    status = 0;
    return usbSuccess;
}

unsigned int UsbDeviceImpl::close()
{
    const auto result = deviceInterface->close();
    // Only usbFailure leaves status as it was; another result still ends in status 1, after which
    // UacUnitBase::send refuses to send.
    if (result == usbFailure)
        return usbFailure;
    status = 1;
    return usbSuccess;
}

unsigned int UsbDeviceImpl::sendRequest (UsbRequest& request)
{
    // The transfer length has 16 bits, so data beyond 65535 bytes is left out.
    const auto length = (uint16_t) std::min (request.data.size(), 0xFFFF);
    uint32_t done = 0;
    const auto result = deviceInterface->controlTransfer (request.bmRequestType, request.bRequest, request.wValue,
                                                          request.wIndex, request.data.getRawDataPointer(), length,
                                                          requestTimeoutMs, done);
    if (result != usbSuccess)
        return usbFailure;
    request.lengthDone = std::min<uint32_t> (done, length);
    return usbSuccess;
}

unsigned int UsbDeviceImpl::getStatus() { return status; }

unsigned int UsbDeviceImpl::claimInterface (uint8_t number)
{
    return deviceInterface->claimInterface (number) == 0 ? usbSuccess : usbFailure;
}

unsigned int UsbDeviceImpl::releaseInterface (uint8_t number, juce::String& whyNot)
{
    switch (deviceInterface->releaseInterface (number, whyNot))
    {
        case 0: return usbSuccess;
        case 4: return usbDeviceGone;
        default: return usbFailure;
    }
}

void UsbDeviceImpl::readIdentityAndDescriptors()
{
    productName = deviceInterface->getPlatformProductName();
    if (productName.isEmpty())
        productName = "Unknown Device";

    // Devices of other vendors keep only a name: their device descriptor stays null and their
    // configuration count 0.
    if (getVid() == makerVendorId)
        readDescriptors();
}

void UsbDeviceImpl::readDescriptors()
{
    uint32_t done = 0;
    uint8_t descriptorBytes[18] = {};
    const auto deviceResult = deviceInterface->controlTransfer (requestTypeStandardIn, getDescriptorRequest, 0x0100, 0,
                                                                descriptorBytes, sizeof (descriptorBytes),
                                                                rescanTimeoutMs, done);
    if (deviceResult != usbSuccess)
    {
        logProber ("USB Prober: DeviceRequestTO() failed 0x%x", deviceResult);
        std::cerr << "UcaLib: Failed to get device descriptor" << std::endl;
    }
    else
    {
        // Only the bytes the device sent are kept; a short reply gives a short descriptor.
        deviceDescriptor = std::make_unique<UsbDeviceDescriptor> (descriptorBytes,
                                                                  std::min<uint32_t> (done, sizeof (descriptorBytes)),
                                                                  handle.get());
    }

    uint8_t count = 0;
    if (! deviceInterface->getNumberOfConfigurations (count))
    {
        std::cerr << "Error: Failed to get number of USB Device configurations" << std::endl;
        std::cerr << "Error code: " << usbFailure << std::endl;
        return;
    }

    // Large enough for the biggest length that two bytes can state, so a configuration is read in
    // one request without asking for its size first.
    std::vector<uint8_t> buffer (0xFFFF, 0);
    for (unsigned int i = 0; i < count; ++i)
    {
        std::fill (buffer.begin(), buffer.end(), 0);
        done = 0;
        auto result = deviceInterface->controlTransfer (requestTypeStandardIn, getDescriptorRequest,
                                                        (uint16_t) (0x0200 | i), 0, buffer.data(), 0xFFFF,
                                                        rescanTimeoutMs, done);
        if (result == usbSuccess && std::min<uint32_t> (done, 0xFFFF) < 4)
            result = usbFailure; // too short to say how long the configuration is

        if (result != usbSuccess)
        {
            logProber ("USB Prober: DeviceRequestTO() failed 0x%x", result);
            std::cerr << "Error: Failed to get USB Device configuration descriptor" << std::endl;
            std::cerr << "Error code: " << result << std::endl;
            continue;
        }

        const uint32_t totalLength = (uint32_t) (buffer[2] | (buffer[3] << 8));
        // The smallest wins: a stated 288 bytes of which 200 arrived keeps 200, so no zero filler
        // is taken for descriptors.
        const auto kept = std::min ({ totalLength, done, (uint32_t) 0xFFFF });
        configurationDescriptors.add (new UsbConfigurationDescriptor (buffer.data(), kept, handle.get()));
    }
}
} // namespace UacLib
