/*
 * Runs firmware downloads and factory reverts on worker threads and tells listeners about them on
 * the message thread. UsbDfu passes its calls on to UsbDfuImpl, which owns at most one process;
 * starting another first stops and destroys the old one. Each worker brings the device into DFU
 * mode, does its transfer, checks the device's status and reboots it. Status and progress go from
 * the worker through announce() to UsbDfuImpl, and from there to the listeners of UsbDfu. The
 * shared `alive` markers let a walk over listeners end when one of them deletes the object being
 * walked.
 */
#include <uaclib/UsbDfuProcess.h>
#include <uaclib/Diagnostics.h>

#include <uaclib/ListenerCalls.h>

#include <iostream>

namespace UacLib
{
namespace
{
void say (const char* line) { std::cerr << line << std::endl; }

/** State shared between a worker that posted a call and the message thread that runs it. */
struct PostedCall
{
    std::function<void()> call;
    juce::WaitableEvent done;
};
} // namespace

//==============================================================================
UsbDfuProcess::~UsbDfuProcess() = default;

void UsbDfuProcess::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void UsbDfuProcess::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

void UsbDfuProcess::setStatus (UsbDfu::Status newStatus)
{
    // The value is stored before anyone is told, and exchange() hands back the old one, so setting
    // the same status twice is announced once.
    if (status.exchange (newStatus) == newStatus)
        return;
    announce ([newStatus] (Listener* l) { l->statusChanged (newStatus); });
}

void UsbDfuProcess::setProgress (unsigned int done, unsigned int total)
{
    progressTotal = total;
    // Only a change of `done` is announced; a new total on its own is stored silently.
    if (progressDone.exchange (done) == done)
        return;
    announce ([done, total] (Listener* l) { l->progressChanged (done, total); });
}

void UsbDfuProcess::leaveDfuMode (UsbDeviceLease& device, std::unique_ptr<UsbInterface>& dfuInterface)
{
    setStatus (UsbDfu::leavingDfuMode);
    if (UsbDfuOperations::exitDfuMode (device, dfuInterface) == usbSuccess)
    {
        setStatus (UsbDfu::complete);
        return;
    }

    // The work is done; only the reboot request went unanswered (the device may have reset
    // itself after manifestation), so the failure is reported and the transfer still ends.
    say ("Failed to exit DFU mode");
    setStatus (UsbDfu::failed);
    // Listeners hear both values, and the status that remains is `complete`.
    setStatus (UsbDfu::complete);
}

// The interface is given back while the device is still open, and `failed` comes last, so
// listeners hear of it when both are already closed.
void UsbDfuProcess::endWithFailure (const char* reason, UsbDeviceLease& device,
                                    std::unique_ptr<UsbInterface>& dfuInterface)
{
    say (reason);
    UsbDfuOperations::closeInterface (dfuInterface);
    if (device)
        device.get()->close();
    setStatus (UsbDfu::failed);
}

void UsbDfuProcess::announce (std::function<void (Listener*)> call)
{
    // Without a message manager there is no thread to call listeners on; the new value is stored
    // all the same.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;

    // A listener may delete the process (by starting the next transfer, or with its owner):
    // the walk ends there.
    std::weak_ptr<bool> stillAlive = alive;
    // Posting from the message thread and then waiting would block the very thread that has to run
    // the call.
    if (mm->isThisTheMessageThread())
    {
        callLastAddedFirst (listeners, stillAlive, call);
        return;
    }

    // A process being destroyed no longer announces anything: its destructor runs on the
    // message thread and is waiting for this worker. Calls already posted are dropped once
    // the process is gone, which the message thread learns from `alive`.
    if (juce::Thread::currentThreadShouldExit())
        return;

    // Shared by both threads, because the worker may stop waiting and return while the call is
    // still queued; the event must outlive that.
    auto posted = std::make_shared<PostedCall>();
    posted->call = [this, call = std::move (call), stillAlive]
    {
        // `listeners` lies inside the process, so `this` may be used only after this check. Both
        // the check and the destructor run on the message thread, so the process cannot vanish in
        // between.
        if (! stillAlive.expired())
            callLastAddedFirst (listeners, stillAlive, call);
    };
    const bool queued = juce::MessageManager::callAsync ([posted]
                                                         {
                                                             posted->call();
                                                             posted->done.signal();
                                                         });
    // A call that was not queued will never signal `done`, and the wait below would go on until a
    // stop request.
    if (! queued)
        return;

    // The worker is held until the listeners have run, which keeps announcements in order. Waiting
    // in steps of 20 ms lets it notice a stop: the destructor blocks the message thread, so `done`
    // could not be signalled and both would wait forever.
    while (! posted->done.wait (20))
        if (juce::Thread::currentThreadShouldExit())
            return;
}

//==============================================================================
UsbDfuDownloadImage::UsbDfuDownloadImage (UsbDeviceLease deviceToUse, juce::MemoryBlock imageToSend)
    : juce::Thread ("Firmware Download"), device (std::move (deviceToUse)), image (std::move (imageToSend))
{
}

UsbDfuDownloadImage::~UsbDfuDownloadImage()
{
    // Waits for the worker to reach the end of its current step rather than killing it:
    // a transfer cut off mid-request could leave the device in a state nobody knows.
    signalThreadShouldExit();
    // A negative timeout waits without limit. The interface is released only afterwards, because
    // run() uses it until it ends.
    stopThread (-1);
    UsbDfuOperations::closeInterface (dfuInterface);
}

// Called after each block, the empty one included. True means the status was read, it was 0 and
// the state is not dfuERROR.
bool UsbDfuDownloadImage::readStateAfterStep()
{
    DfuStatusReply reply;
    if (UsbDfuOperations::getStatusFromDevice (device.get(), dfuState, &reply) != usbSuccess)
        return false;

    // A device that reports a failed block has not taken the image, whatever follows.
    if (reply.status != 0 || dfuState == UsbDfu::dfuERROR)
    {
        std::cerr << "DFU device reports an error: status " << (int) reply.status << ", state "
                  << UsbDfuOperations::getStateName (dfuState) << std::endl;
        return false;
    }
    return true;
}

void UsbDfuDownloadImage::endWithDownloadFailure()
{
    endWithFailure ("Failed to download image", device, dfuInterface);
}

// Each way out ends in `failed` or in leaveDfuMode(), so listeners can tell that the transfer is
// over, unless the process is being destroyed and no longer announces.
void UsbDfuDownloadImage::run()
{
    setStatus (UsbDfu::enteringDfuMode);
    if (UsbDfuOperations::enterDfuMode (device, dfuInterface) != usbSuccess)
    {
        say ("Failed to enter DFU mode");
        setStatus (UsbDfu::failed);
        return;
    }

    setStatus (UsbDfu::transferring);
    if (UsbDfuOperations::getStatusFromDevice (device.get(), dfuState) != usbSuccess)
        return endWithDownloadFailure();
    // Blocks are sent only from dfuIDLE; a device still in the middle of another transfer is
    // refused.
    if (dfuState != UsbDfu::dfuIDLE)
    {
        say ("DFU State not valid...");
        return endWithDownloadFailure();
    }

    const auto* bytes = static_cast<const uint8_t*> (image.getData());
    const auto size = (unsigned int) image.getSize();

    // Whole blocks, then the rest of the image in a shorter one.
    for (unsigned int block = 0; block * UsbDfu::blockSize < size; ++block)
    {
        // A stop takes effect between blocks, so a request already under way is completed first.
        if (threadShouldExit())
        {
            say ("Firmware download stopped");
            return endWithDownloadFailure();
        }
        const auto offset = block * UsbDfu::blockSize;
        // An image of two and a half blocks gives two full lengths and a half one; exactly two
        // blocks end after block 1, with no short block.
        const auto length = juce::jmin (UsbDfu::blockSize, size - offset);
        if (UsbDfuOperations::downloadBlock (device.get(), block, bytes + offset, length) != usbSuccess
            || ! readStateAfterStep())
            return endWithDownloadFailure();
        // Reported only once the device has accepted the block. After the last one, offset +
        // length equals size.
        setProgress (offset + length, size);
    }

    // The empty block ends the transfer and starts manifestation.
    if (UsbDfuOperations::downloadBlock (device.get(), 0, nullptr, 0) != usbSuccess || ! readStateAfterStep())
        return endWithDownloadFailure();

    leaveDfuMode (device, dfuInterface);
}

//==============================================================================
UsbDfuRevertToFactoryImage::UsbDfuRevertToFactoryImage (UsbDeviceLease deviceToUse)
    : juce::Thread ("Revert to factory image"), device (std::move (deviceToUse))
{
}

UsbDfuRevertToFactoryImage::~UsbDfuRevertToFactoryImage()
{
    signalThreadShouldExit();
    // Also wakes the worker from the settling wait in run(), so destruction need not sit through
    // that delay.
    stopThread (-1);
    UsbDfuOperations::closeInterface (dfuInterface);
}

void UsbDfuRevertToFactoryImage::endWithRevertFailure()
{
    endWithFailure ("Failed to revert to factory image", device, dfuInterface);
}

void UsbDfuRevertToFactoryImage::run()
{
    UsbDfu::State state = UsbDfu::appIDLE;
    // The device may already be in DFU mode, and then entering is skipped. A failed read counts as
    // not being there, so "Failed to get state" can appear in a revert that goes on to succeed.
    const bool read = UsbDfuOperations::getStatusFromDevice (device.get(), state) == usbSuccess;

    if (! read || state != UsbDfu::dfuIDLE)
    {
        setStatus (UsbDfu::enteringDfuMode);
        if (UsbDfuOperations::enterDfuMode (device, dfuInterface) != usbSuccess)
        {
            say ("Failed to enter DFU mode");
            setStatus (UsbDfu::failed);
            return;
        }
    }
    else if (device.get()->open(), UsbDfuOperations::findAndOpenInterface (device.get(), dfuInterface) != usbSuccess)
    {
        // The device was in DFU mode already, but its interface could not be claimed. The
        // condition opens the device first and drops that result through the comma operator, so
        // the claim alone decides.
        say ("Failed to open interface");
        say ("Failed to open DFU interface");
        setStatus (UsbDfu::failed);
        return;
    }

    setStatus (UsbDfu::transferring);
    wait (UsbDfuOperations::revertSettleMs.load());
    // wait() returns early when the thread is woken to stop; this check keeps the revert request
    // from being sent then.
    if (threadShouldExit())
        return endWithRevertFailure();

    if (UsbDfuOperations::revertToFactoryImage (device.get()) != usbSuccess)
    {
        say ("Revert factory request failed");
        return endWithRevertFailure();
    }

    DfuStatusReply reply;
    // An unreadable status does not fail the revert, only a reported error does. `state` is then
    // appIDLE, so the debug line reads "App Idle".
    const bool stateRead = UsbDfuOperations::getStatusFromDevice (device.get(), state, &reply) == usbSuccess;
    debugLine (UsbDfuOperations::getStateName (state));
    if (stateRead && (reply.status != 0 || state == UsbDfu::dfuERROR))
        return endWithRevertFailure();

    leaveDfuMode (device, dfuInterface);
}

//==============================================================================
UsbDfuImpl::UsbDfuImpl (UsbDfu& ownerToUse, UsbDevice* deviceToUse, juce::MemoryBlock* imageToUse)
    : owner (ownerToUse), device (deviceToUse), image (imageToUse)
{
    if (device != nullptr)
    {
        vendorId = device->getVid();
        productId = device->getPid();
    }
}

// Stops the worker while the other members still exist, since its announcements call back into
// this object.
UsbDfuImpl::~UsbDfuImpl() { process.reset(); }

unsigned int UsbDfuImpl::startProcess (std::unique_ptr<UsbDfuProcess> next)
{
    // `next` is built but not yet running. It gets its listener before start(), so the first
    // status is not missed.
    process = std::move (next); // the previous transfer, if any, stops here
    process->addListener (this);
    process->start();
    return usbSuccess;
}

unsigned int UsbDfuImpl::startDownload()
{
    // A missing image counts as 0 bytes and is refused like an empty one. The check comes before
    // the reset below, so a refused image leaves a running transfer alone.
    const auto size = image != nullptr ? image->getSize() : 0;
    if (size == 0 || size > (size_t) UsbDfu::blockSize * UsbDfu::maxBlocks)
    {
        std::cerr << "Firmware image of " << size << " bytes refused: it must hold 1 to "
                  << UsbDfu::maxBlocks << " blocks of " << UsbDfu::blockSize << " bytes" << std::endl;
        return usbFailure;
    }

    // The old worker must finish and give back its interface before the same device is leased
    // again. If the lease fails, no process is left and getStatus() reports `idle`.
    process.reset();
    auto lease = UsbDeviceLease::retain (device);
    if (! lease)
        return usbFailure;
    // The worker gets its own copy of the image, so the original may change during the transfer.
    return startProcess (std::make_unique<UsbDfuDownloadImage> (std::move (lease), *image));
}

unsigned int UsbDfuImpl::startRevertToFactoryImage()
{
    process.reset();
    auto lease = UsbDeviceLease::retain (device);
    if (! lease)
        return usbFailure;
    return startProcess (std::make_unique<UsbDfuRevertToFactoryImage> (std::move (lease)));
}

unsigned int UsbDfuImpl::getStatus (UsbDfu::Status& status)
{
    // A finished process is kept until the next start, so its last status can still be read.
    status = process != nullptr ? process->getStatus() : UsbDfu::idle;
    return usbSuccess;
}

bool UsbDfuImpl::isProcessRunning() { return process != nullptr && process->isRunning(); }

void UsbDfuImpl::callOwnerListeners (const std::function<void (UsbDfu::Listener*)>& call)
{
    // A listener may delete the handler; the walk ends there.
    callLastAddedFirst (owner.listeners, std::weak_ptr<bool> (owner.alive), call);
}

void UsbDfuImpl::statusChanged (UsbDfu::Status status)
{
    // The lambda holds the owner's address instead of `this`, because a listener may destroy this
    // object in the middle of the walk.
    auto* self = &owner;
    callOwnerListeners ([self, status] (UsbDfu::Listener* l) { l->usbDfuStatusUpdate (self, status); });
}

void UsbDfuImpl::progressChanged (unsigned int done, unsigned int total)
{
    auto* self = &owner;
    callOwnerListeners ([self, done, total] (UsbDfu::Listener* l) { l->usbDfuProgressUpdate (self, done, total); });
}

//==============================================================================
UsbDfu::UsbDfu (UsbDevice* deviceToUse)
    : device (deviceToUse), impl (std::make_unique<UsbDfuImpl> (*this, deviceToUse, &firmwareImage))
{
}

// The worker has to end before `listeners` and `firmwareImage` go, since `impl` points to both
// through its owner and image pointers.
UsbDfu::~UsbDfu() { impl.reset(); }

void UsbDfu::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void UsbDfu::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

unsigned int UsbDfu::startDownload() { return impl->startDownload(); }
unsigned int UsbDfu::startRevertToFactoryImage() { return impl->startRevertToFactoryImage(); }
unsigned int UsbDfu::startUpload() { return impl->startUpload(); }
unsigned int UsbDfu::abortTransfer() { return impl->abortTransfer(); }
unsigned int UsbDfu::getTransferProgress (unsigned int& done, unsigned int& total) { return impl->getTransferProgress (done, total); }
unsigned int UsbDfu::loadFirmwareImageFromDevice() { return impl->loadFirmwareImageFromDevice(); }
unsigned int UsbDfu::getStatus (Status& status) { return impl->getStatus (status); }
bool UsbDfu::isProcessRunning() { return impl->isProcessRunning(); }
} // namespace UacLib
