#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <uaclib/UsbDevices.h>
#include <uaclib/UsbDfu.h>
#include <uaclib/UsbDfuOperations.h>

namespace UacLib
{
class UsbDfuImplBase
{
public:
    virtual ~UsbDfuImplBase() = default;

    virtual unsigned int startDownload() = 0;
    virtual unsigned int startUpload() = 0;
    virtual unsigned int abortTransfer() = 0;
    virtual unsigned int getStatus (UsbDfu::Status& status) = 0;
    virtual unsigned int startRevertToFactoryImage() = 0;
    virtual unsigned int getTransferProgress (unsigned int& done, unsigned int& total) = 0;
    virtual unsigned int loadFirmwareImageFromDevice() = 0;
    virtual bool isProcessRunning() = 0;
};

/** One transfer. Its status and progress are written by the worker and read from the
    message thread; every change is announced to the listeners on the message thread while
    the worker waits. Destroying a process asks its worker to stop and waits for it: the
    worker stops between steps, never in the middle of a block. */
class UsbDfuProcess
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void statusChanged (UsbDfu::Status) = 0;
        virtual void progressChanged (unsigned int done, unsigned int total) = 0;
    };

    UsbDfuProcess() = default;
    virtual ~UsbDfuProcess();

    virtual void start() = 0;
    virtual bool isRunning() = 0;

    /** Message thread only. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    UsbDfu::Status getStatus() const noexcept { return status.load(); }
    unsigned int getProgressDone() const noexcept { return progressDone.load(); }
    unsigned int getProgressTotal() const noexcept { return progressTotal.load(); }

protected:
    void setStatus (UsbDfu::Status newStatus);
    void setProgress (unsigned int done, unsigned int total);
    /** The last step of both transfers: the reboot request, then complete (or failed, then
        complete, when the request went unanswered). */
    void leaveDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface);
    /** How both transfers end when a step fails: the reason logged, the interface and the
        device closed, then failed. */
    void endWithFailure (const char* reason, UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface);

    std::atomic<unsigned int> progressDone { 0 }, progressTotal { 0 };
    std::atomic<UsbDfu::Status> status { UsbDfu::idle };

private:
    void announce (std::function<void (Listener*)> call);

    juce::Array<Listener*> listeners;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

/** Downloads an image: enter DFU mode, the blocks each followed by DFU_GETSTATUS, the empty
    closing block, then the reboot. */
class UsbDfuDownloadImage : private juce::Thread, public UsbDfuProcess
{
public:
    UsbDfuDownloadImage (UsbDeviceLease device, juce::MemoryBlock image);
    ~UsbDfuDownloadImage() override;

    void start() override { startThread(); }
    bool isRunning() override { return isThreadRunning(); }

private:
    void run() override;
    /** Reads the state after a block; false when the read failed or the device reports an error. */
    bool readStateAfterStep();
    void endWithDownloadFailure();

    UsbDeviceLease device;
    std::unique_ptr<UsbInterface> dfuInterface;
    juce::MemoryBlock image;
    UsbDfu::State dfuState = UsbDfu::appIDLE;
};

/** Makes the device go back to its factory image. */
class UsbDfuRevertToFactoryImage : private juce::Thread, public UsbDfuProcess
{
public:
    explicit UsbDfuRevertToFactoryImage (UsbDeviceLease device);
    ~UsbDfuRevertToFactoryImage() override;

    void start() override { startThread(); }
    bool isRunning() override { return isThreadRunning(); }

private:
    void run() override;
    void endWithRevertFailure();

    UsbDeviceLease device;
    std::unique_ptr<UsbInterface> dfuInterface;
};

class UsbDfuImpl : public UsbDfuImplBase, private UsbDfuProcess::Listener
{
public:
    UsbDfuImpl (UsbDfu& owner, UsbDevice* device, juce::MemoryBlock* image);
    ~UsbDfuImpl() override;

    unsigned int startDownload() override;
    unsigned int startUpload() override { return usbFailure; }
    unsigned int abortTransfer() override { return usbFailure; }
    unsigned int getStatus (UsbDfu::Status& status) override;
    unsigned int startRevertToFactoryImage() override;
    unsigned int getTransferProgress (unsigned int&, unsigned int&) override { return usbFailure; }
    unsigned int loadFirmwareImageFromDevice() override { return usbFailure; }
    bool isProcessRunning() override;

private:
    void statusChanged (UsbDfu::Status status) override;
    void progressChanged (unsigned int done, unsigned int total) override;
    unsigned int startProcess (std::unique_ptr<UsbDfuProcess> next);
    void callOwnerListeners (const std::function<void (UsbDfu::Listener*)>& call);

    UsbDfu& owner;
    UsbDevice* device;
    juce::MemoryBlock* image;
    std::unique_ptr<UsbDfuProcess> process;
    uint16_t vendorId = 0, productId = 0;
};
} // namespace UacLib
