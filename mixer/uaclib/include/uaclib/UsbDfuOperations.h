#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <uaclib/UsbDevices.h>
#include <uaclib/UsbDfu.h>

namespace UacLib
{
/** An interface of a device claimed for this program's use; closeInterface() gives it back. */
struct UsbInterface
{
    UsbDevice* device = nullptr;
    uint8_t number = 0;
};

/** The reply of DFU_GETSTATUS. */
struct DfuStatusReply
{
    uint8_t status = 0;          // bStatus: 0 OK, else an error code
    uint32_t pollTimeoutMs = 0;  // bwPollTimeout
    UsbDfu::State state = UsbDfu::appIDLE;
};

/** The stateless DFU steps that the transfer threads run. Results: 0 success, 2 failure.
    They block the calling thread; the waits in them end early when the calling juce::Thread
    is asked to exit. */
struct UsbDfuOperations
{
    /** Switches the device into DFU mode and finds it again after it re-enumerates: on success
        `device` holds the re-enumerated device, opened, and `dfuInterface` its first
        interface, claimed. */
    static unsigned int enterDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface);

    /** Sends the reboot request, then gives back the interface and closes the device. */
    static unsigned int exitDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface);

    /** DFU_GETSTATUS: `state` becomes bState, or appIDLE when the request failed. */
    static unsigned int getStatusFromDevice (UsbDevice* device, UsbDfu::State& state, DfuStatusReply* reply = nullptr);

    /** One DFU_DNLOAD of `length` bytes (no data stage for 0) as block `blockNumber`. */
    static unsigned int downloadBlock (UsbDevice* device, unsigned int blockNumber, const uint8_t* data,
                                       unsigned int length);

    /** The vendor request that makes the device go back to its factory image. */
    static unsigned int revertToFactoryImage (UsbDevice* device);

    /** Claims the device's first interface. */
    static unsigned int findAndOpenInterface (UsbDevice* device, std::unique_ptr<UsbInterface>& dfuInterface);
    /** Claims one interface of the device. */
    static unsigned int openInterfaceImpl (UsbDevice* device, uint8_t number, std::unique_ptr<UsbInterface>& dfuInterface);
    /** Gives back a claimed interface and clears the reference; nothing for none. */
    static void closeInterface (std::unique_ptr<UsbInterface>& dfuInterface);

    /** The run-time DFU interface number of a configuration (application specific class,
        firmware-upgrade subclass), or -1 when it has none. */
    static int findDfuInterfaceNumber (const UsbConfigurationDescriptor& configuration);

    /** How long enterDfuMode waits for the device to come back (10 s), and how long a revert
        lets the device settle before its request (2 s). Tests shorten them. */
    static std::atomic<int> reenumerationTimeoutMs;
    static std::atomic<int> revertSettleMs;

    /** The readable name of a state ("DFU Idle"), "Unknown state" beyond dfuERROR. */
    static const char* getStateName (unsigned int state);
};
} // namespace UacLib
