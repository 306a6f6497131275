/*
 * Carries out the separate steps of a firmware update over USB: moving a device into its DFU mode
 * and out again, sending blocks, reading the status, and claiming or releasing an interface. The
 * functions keep nothing between calls but two atomic delays; the caller passes in its device
 * lease and interface pointer, and enterDfuMode replaces both once the device is back on the bus.
 * A download calls enterDfuMode, getStatusFromDevice, downloadBlock for the data and once more
 * with no data, then exitDfuMode. Results are usbSuccess or usbFailure, with the cause mostly told
 * on stderr.
 */
#include <uaclib/UsbDfuOperations.h>

#include <iostream>

namespace UacLib
{
namespace
{
constexpr uint8_t requestOut = 0x21; // class, interface, host to device
constexpr uint8_t requestIn = 0xA1;  // class, interface, device to host
constexpr uint8_t dfuDnload = 0x01;
constexpr uint8_t dfuGetStatus = 0x03;
constexpr uint8_t vendorRevertToFactory = 0xF1;
constexpr uint8_t vendorEnterDfu = 0xF2;
constexpr uint8_t vendorReboot = 0xF3;
// Longest single sleep in sleepUnlessStopped, and so about the longest a stop request goes
// unnoticed there.
constexpr int pollIntervalMs = 20;

void say (const char* line) { std::cerr << line << std::endl; }

unsigned int sendWithoutData (UsbDevice* device, uint8_t bRequest, uint16_t wIndex)
{
    if (device == nullptr)
        return usbFailure;
    UsbRequest request;
    request.bmRequestType = requestOut;
    request.bRequest = bRequest;
    request.wIndex = wIndex;
    // Other result codes, usbDeviceGone among them, become usbFailure here, so callers have just
    // two values to tell apart.
    return device->sendRequest (request) == usbSuccess ? usbSuccess : usbFailure;
}

/** Sleeps in short steps; false as soon as the calling thread is asked to exit. */
bool sleepUnlessStopped (int milliseconds)
{
    // The end is fixed once, so sleeps that overrun do not add up.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    for (;;)
    {
        if (juce::Thread::currentThreadShouldExit())
            return false;
        const auto left = end - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            return true;
        // The cast drops the fraction, hence the added 1: with 0.4 ms left it sleeps 1 ms instead
        // of spinning on 0. A wait of 50 ms goes as 20, 20 and 11.
        juce::Thread::sleep ((int) juce::jmin ((double) pollIntervalMs, left + 1));
    }
}

/** The number of the first interface of the device's current configuration, or -1. */
int firstInterfaceNumber (UsbDevice* device)
{
    if (device == nullptr)
        return -1;
    std::unique_ptr<UsbConfigurationDescriptor> configuration (device->getCurrentConfigurationDescriptor());
    if (configuration == nullptr)
        return -1;

    DescriptorWalker walker (*configuration);
    // Byte 1 of a descriptor is its type, 4 for an interface, and byte 2 the interface number; the
    // size check covers both.
    while (walker.next())
        if (walker.currentSize() >= 3 && walker.current()[1] == 0x04)
            return walker.current()[2];
    return -1;
}
} // namespace

std::atomic<int> UsbDfuOperations::reenumerationTimeoutMs { 10000 };
// Milliseconds the revert worker waits between opening the interface and sending the revert
// request.
std::atomic<int> UsbDfuOperations::revertSettleMs { 2000 };

// Class 0xFE with subclass 0x01 marks a DFU interface. These bytes sit at offsets 5 and 6, so a
// descriptor under 7 bytes is passed over. The first match wins; -1 means none.
int UsbDfuOperations::findDfuInterfaceNumber (const UsbConfigurationDescriptor& configuration)
{
    DescriptorWalker walker (configuration);
    while (walker.next())
    {
        const auto* d = walker.current();
        if (walker.currentSize() >= 7 && d[1] == 0x04 && d[5] == 0xFE && d[6] == 0x01)
            return d[2];
    }
    return -1;
}

// On success `device` holds the device that came back and `dfuInterface` a claim on it. On failure
// the lease tells how far it got: still the old device if the request did not succeed, empty if
// nothing came back in time, the new device if it came back but could not be claimed.
unsigned int UsbDfuOperations::enterDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface)
{
    auto* running = device.get();
    if (juce::Thread::currentThreadShouldExit())
        return usbFailure;
    if (running == nullptr)
    {
        say ("Failed to open device");
        return usbFailure;
    }

    const auto vid = (short) running->getVid();
    const auto pid = (short) running->getPid();
    // A failed open is only reported; the descriptor read and the claim below decide whether to go
    // on.
    if (running->open() != usbSuccess)
        say ("Failed to open device");

    std::unique_ptr<UsbConfigurationDescriptor> configuration (running->getCurrentConfigurationDescriptor());
    const int number = configuration != nullptr ? findDfuInterfaceNumber (*configuration) : -1;
    if (number < 0)
    {
        say ("Failed to find DFU interface");
        running->close();
        return usbFailure;
    }

    if (openInterfaceImpl (running, (uint8_t) number, dfuInterface) != usbSuccess)
    {
        say ("Failed to open interface");
        running->close();
        return usbFailure;
    }

    // Last chance to stop while the device is still in its normal mode. A stop counts as a failed
    // request, so both take the same way out, through the release and close below.
    const auto requested = juce::Thread::currentThreadShouldExit()
                               ? (unsigned int) usbFailure
                               : sendWithoutData (running, vendorEnterDfu, (uint16_t) number);
    closeInterface (dfuInterface);
    running->close();
    if (requested != usbSuccess)
        return usbFailure;

    // The device leaves the bus and comes back in DFU mode under the same ids. The old handle
    // stays retained until then, so it cannot be mistaken for the new one even while the
    // device list still shows it.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + reenumerationTimeoutMs.load();
    // Kept outside the loop: once the device is found, later rounds retry only the open and the
    // claim.
    UsbDeviceLease returned;
    for (;;)
    {
        if (! returned)
            returned = UsbDeviceLease::find (vid, pid, running);

        if (returned)
        {
            returned.get()->open();
            // In DFU mode the first interface is taken, whatever its class, unlike the search by
            // class above.
            const int first = firstInterfaceNumber (returned.get());
            if (first >= 0 && openInterfaceImpl (returned.get(), (uint8_t) first, dfuInterface) == usbSuccess)
            {
                // The old lease ends here, so `running` must not be used from now on.
                device = std::move (returned);
                return usbSuccess;
            }
        }

        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        // Checked after the attempt, so even a timeout of 0 gets one lookup. With 12.3 ms left the
        // pause is 13 ms, otherwise up to 50. A stop request also leaves the loop and is reported
        // as a failure below.
        if (left <= 0 || ! sleepUnlessStopped ((int) juce::jmin (50.0, left + 1)))
            break;
    }

    if (! returned)
    {
        device.reset();
        say ("Failed to open device");
        return usbFailure;
    }

    device = std::move (returned);
    say ("Failed to open interface");
    return usbFailure;
}

// The reboot goes out while the interface is still claimed. Release and close follow even if it
// fails, and the result is that of the reboot alone.
unsigned int UsbDfuOperations::exitDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface)
{
    const auto result = sendWithoutData (device.get(), vendorReboot, 0);
    if (result != usbSuccess)
        say ("Failed to reboot device");

    closeInterface (dfuInterface);
    if (device)
        device.get()->close();
    return result;
}

unsigned int UsbDfuOperations::getStatusFromDevice (UsbDevice* device, UsbDfu::State& state, DfuStatusReply* reply)
{
    // Gives the caller a defined state on failure too; `reply` is left untouched then.
    state = UsbDfu::appIDLE;
    if (device != nullptr)
    {
        UsbRequest request;
        request.bmRequestType = requestIn;
        request.bRequest = dfuGetStatus;
        request.data.insertMultiple (0, 0, 6);

        // A reply shorter than the six status bytes carries no state.
        if (device->sendRequest (request) == usbSuccess && request.lengthDone >= 6)
        {
            const auto& d = request.data;
            // The byte is not checked against the enum, so a value above 10 can get through;
            // getStateName has a text for those.
            state = (UsbDfu::State) d[4];
            if (reply != nullptr)
            {
                reply->status = d[0];
                // Three bytes, lowest first: 0x2C, 0x01, 0x00 give 44 + 256 = 300 ms.
                reply->pollTimeoutMs = (uint32_t) d[1] | ((uint32_t) d[2] << 8) | ((uint32_t) d[3] << 16);
                reply->state = state;
            }
            return usbSuccess;
        }
    }

    say ("Failed to get state");
    return usbFailure;
}

// The length must fit the 16-bit length field of a control request. Null data is accepted only
// with length 0, the empty block that ends a transfer.
unsigned int UsbDfuOperations::downloadBlock (UsbDevice* device, unsigned int blockNumber, const uint8_t* data,
                                              unsigned int length)
{
    unsigned int result = usbFailure;
    if (device != nullptr && length <= 0xFFFF && (data != nullptr || length == 0))
    {
        UsbRequest request;
        request.bmRequestType = requestOut;
        request.bRequest = dfuDnload;
        request.wValue = (uint16_t) blockNumber;
        request.data.addArray (data, (int) length);
        result = device->sendRequest (request) == usbSuccess ? usbSuccess : usbFailure;
    }

    if (result != usbSuccess)
    {
        say ("Failed to download block");
        std::cerr << blockNumber << std::endl;
    }
    return result;
}

unsigned int UsbDfuOperations::revertToFactoryImage (UsbDevice* device)
{
    return sendWithoutData (device, vendorRevertToFactory, 0);
}

unsigned int UsbDfuOperations::findAndOpenInterface (UsbDevice* device, std::unique_ptr<UsbInterface>& dfuInterface)
{
    const int first = firstInterfaceNumber (device);
    if (first < 0)
    {
        say ("Could not open interface");
        return usbFailure;
    }
    return openInterfaceImpl (device, (uint8_t) first, dfuInterface);
}

// Claims first and gives up the earlier interface only afterwards, so a failed claim leaves
// `dfuInterface` as it was. The device is stored as a plain pointer: the caller's lease must
// outlast the interface.
unsigned int UsbDfuOperations::openInterfaceImpl (UsbDevice* device, uint8_t number,
                                                  std::unique_ptr<UsbInterface>& dfuInterface)
{
    if (device == nullptr || device->claimInterface (number) != usbSuccess)
        return usbFailure;

    closeInterface (dfuInterface);
    dfuInterface = std::make_unique<UsbInterface>();
    dfuInterface->device = device;
    dfuInterface->number = number;
    return usbSuccess;
}

void UsbDfuOperations::closeInterface (std::unique_ptr<UsbInterface>& dfuInterface)
{
    if (dfuInterface == nullptr)
        return;
    // The interface is given back after the requests that send the device off the bus (into
    // its firmware mode, or rebooted out of it): a device already gone took the claim with it,
    // which is no failure. Any other is told, once, with what it was.
    juce::String whyNot;
    const auto released = dfuInterface->device->releaseInterface (dfuInterface->number, whyNot);
    if (released != usbSuccess && released != usbDeviceGone)
        std::cerr << "Failed to close interface: " << whyNot << std::endl;
    dfuInterface.reset();
}

const char* UsbDfuOperations::getStateName (unsigned int state)
{
    // Ordered by the state numbers of the DFU standard, 0 to 10: state 2 gives "DFU Idle".
    static const char* const names[] = { "App Idle",           "App Detach",        "DFU Idle",
                                         "DFU Download Sync",  "DFU Download Busy", "DFU Download Idle",
                                         "DFU Manifest Sync",  "DFU Manifest",      "DFU Manifest Wait Reset",
                                         "DFU Upload Idle",    "DFU Error" };
    return state < 11 ? names[state] : "Unknown state";
}
} // namespace UacLib
