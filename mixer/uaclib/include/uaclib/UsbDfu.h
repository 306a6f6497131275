#pragma once

#include <memory>

#include <JuceHeader.h>

namespace UacLib
{
class UsbDevice;
class UsbDfuImplBase;

/** The firmware-update handler of one connected interface: it holds the image to flash and
    runs one transfer at a time (a download of the image, or a revert to the factory image) on
    a worker thread of its own. Progress and status changes reach the listeners on the message
    thread; the worker waits until they have been called. Create, use and delete it on the
    message thread. */
class UsbDfu
{
public:
    /** The device's bState as DFU 1.1 defines it. */
    enum State : unsigned char
    {
        appIDLE = 0,
        appDETACH = 1,
        dfuIDLE = 2,
        dfuDNLOAD_SYNC = 3,
        dfuDNBUSY = 4,
        dfuDNLOAD_IDLE = 5,
        dfuMANIFEST_SYNC = 6,
        dfuMANIFEST = 7,
        dfuMANIFEST_WAIT_RESET = 8,
        dfuUPLOAD_IDLE = 9,
        dfuERROR = 10
    };

    /** Where the current transfer is. */
    enum Status
    {
        idle = 0,
        enteringDfuMode = 2,
        transferring = 3,
        leavingDfuMode = 4,
        complete = 5,
        failed = 6
    };

    /** Firmware blocks are this long; the last one may be shorter. */
    static constexpr unsigned int blockSize = 64;
    /** Block numbers are 16 bits wide, so an image has at most this many blocks. */
    static constexpr unsigned int maxBlocks = 65536;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Bytes sent so far out of the image size. */
        virtual void usbDfuProgressUpdate (UsbDfu*, unsigned int done, unsigned int total) = 0;
        virtual void usbDfuStatusUpdate (UsbDfu*, Status) = 0;
    };

    explicit UsbDfu (UsbDevice* device);
    ~UsbDfu();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The image a download sends, byte for byte; fill it before startDownload(). The
        download works on a copy taken when it starts. */
    juce::MemoryBlock& getFirmwareImage() noexcept { return firmwareImage; }

    /** Starts downloading the image; 0 when started, 2 when not (no device, an image that is
        empty or has more than maxBlocks blocks). A running transfer is stopped first. */
    unsigned int startDownload();
    /** Starts reverting the device to its factory image; 0 when started. */
    unsigned int startRevertToFactoryImage();

    /** Not supported: each gives 2 and does nothing. */
    unsigned int startUpload();
    unsigned int abortTransfer();
    unsigned int getTransferProgress (unsigned int& done, unsigned int& total);
    unsigned int loadFirmwareImageFromDevice();

    /** The current transfer's status (idle before the first); gives 0. */
    unsigned int getStatus (Status& status);
    bool isProcessRunning();

    UsbDevice* getDevice() const noexcept { return device; }

private:
    friend class UsbDfuImpl;

    UsbDevice* device;
    std::unique_ptr<UsbDfuImplBase> impl;
    juce::Array<Listener*> listeners;
    juce::MemoryBlock firmwareImage;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UsbDfu)
};
} // namespace UacLib
