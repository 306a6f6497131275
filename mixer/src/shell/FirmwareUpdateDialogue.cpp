/*
 * Runs a firmware update from a window, with a monitor thread taking the device through an
 * optional factory revert, a search for the device, the image download and the wait for its end.
 * The thread sleeps and polls, while work on the DFU service and the window content is handed to
 * the message thread through onMessageThread. The atomic state links the two sides: it decides
 * what the buttons do and which progress reports count. Pressing update starts the thread, and the
 * destructor stops it before the service and the content are destroyed.
 */
#include <mixer/shell/FirmwareUpdateDialogue.h>
#include <uaclib/Diagnostics.h>

#include <mixer/MarquenUpdate.h>
#include <mixer/gui/ModernFirmwareUpdateComponent.h>
#include <mixer/windows/FirmwareUpdateDialogueComponent.h>
#include <uaclib/UsbDevices.h>

#include <iostream>

using UacLib::UsbDfu;

// The pause between two steps of the monitor thread, in milliseconds. It is atomic because that
// thread reads it while another may set it.
std::atomic<int> FirmwareUpdateDialogue::stepMs { 1000 };

namespace
{
// How long a wait for the message thread lasts before the stop request is checked again.
constexpr int handOverSliceMs = 20;

/** A call handed to the message thread, and the sign that it has run. */
struct HandOver
{
    std::function<void()> call;
    juce::WaitableEvent done;
};

template <typename Content>
std::unique_ptr<juce::Component> makeContent (FirmwareUpdateComponentListener& listener, FirmwareUpdateInterface*& interface)
{
    auto content = std::make_unique<Content>();
    content->addListener (&listener);
    // The interface pointer owns nothing: it is valid as long as the window keeps the component
    // returned here.
    interface = content.get();
    return content;
}
} // namespace

FirmwareUpdateDialogue::FirmwareUpdateDialogue (const juce::String& path, UacLib::UsbDevice* deviceToUpdate,
                                                ZoTypes::GUI_STYLE style, bool revert)
    : juce::Thread ("Uac Firmware update monitor"),
      juce::ResizableWindow ("Update Firmware", juce::Colour (0xff5b5b5b), false),
      revertFirst (revert),
      firmwarePath (path),
      device (deviceToUpdate),
      guiStyle (style)
{
    // The ids are kept because run has to find the device again after its old handle has gone out
    // of use.
    if (device != nullptr)
    {
        vendorId = (short) device->getVid();
        productId = (short) device->getPid();
    }

    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setOpaque (true);

    auto component = style == ZoTypes::GUI_STYLE::Modern ? makeContent<ModernFirmwareUpdateComponent> (*this, content)
                                                         : makeContent<FirmwareUpdateDialogueComponent> (*this, content);
    content->setProgress (progress);
    setContentOwned (component.release(), false);
    centreWithSize (width, height);

    dfu = std::make_unique<UsbDfu> (device);
    dfu->addListener (this);
    state = idle;
}

FirmwareUpdateDialogue::~FirmwareUpdateDialogue()
{
    // Calls already handed to the message thread are dropped from here on; every wait of the
    // monitor thread ends at the stop request, so this returns quickly.
    alive.reset();
    // The message thread blocks here while the monitor may be waiting for it. That cannot
    // deadlock, because onMessageThread gives up once the stop is requested, and notify cuts short
    // a sleep in sleepStep.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);

    if (dfu != nullptr)
        dfu->removeListener (this);
    dfu.reset();
    clearContentComponent();
}

void FirmwareUpdateDialogue::addListener (Listener* listener)
{
    listeners.add (listener);
}

void FirmwareUpdateDialogue::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void FirmwareUpdateDialogue::updateButtonPressed()
{
    const auto now = state.load();
    // After a finished update the same button closes the window.
    if (now == complete)
    {
        cancelButtonPressed();
        return;
    }
    // A failed state is not idle either, so one dialogue runs at most one update.
    if (now != idle || isThreadRunning())
        return;

    listeners.call ([] (Listener& l) { l.firmwareUpdating(); });
    content->setUpdating();
    startThread();
}

void FirmwareUpdateDialogue::cancelButtonPressed()
{
    // Closing is refused from the moment run enters programming, which includes the search for the
    // device and the loading of the image.
    if (state.load() == programming)
        return;

    setVisible (false);
    // The listener deletes this dialogue, with the content whose button is still being
    // handled: it hears of the closing once that click is over.
    juce::Component::SafePointer<FirmwareUpdateDialogue> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr)
            self->listeners.call ([] (Listener& l) { l.firmwareUpdateClosed(); });
    });
}

void FirmwareUpdateDialogue::usbDfuProgressUpdate (UsbDfu*, unsigned int done, unsigned int total)
{
    const auto now = state.load();
    // Reports made during the factory revert are ignored, and a total of zero would divide by
    // zero. 256 of 1024 sets the bar to 0.25.
    if (total == 0 || (now != programming && now != complete))
        return;
    content->setProgress ((double) done / (double) total);
}

void FirmwareUpdateDialogue::usbDfuStatusUpdate (UsbDfu*, UsbDfu::Status status)
{
    if (status == UsbDfu::failed)
    {
        content->setFailed();
        return;
    }
    // The revert may report completion too, so this counts only while programming. The state
    // itself turns complete later, when the monitor thread has seen the result.
    if (status == UsbDfu::complete && state.load() == programming)
    {
        content->setComplete();
        content->setUpdateButtonEnabled (true);
        content->setCancelButtonEnabled (false);
    }
}

//==============================================================================
bool FirmwareUpdateDialogue::onMessageThread (std::function<void()> call)
{
    // Runs the call on the message thread and waits for it, so callers may capture their local
    // variables by reference. True means that the call has run and no stop was requested. It must
    // not be used on the message thread, which would wait for itself.
    if (threadShouldExit())
        return false;

    // Shared by both sides, so the event still exists if the waiting thread leaves before the
    // message is handled.
    auto handOver = std::make_shared<HandOver>();
    std::weak_ptr<bool> stillAlive = alive;
    handOver->call = [stillAlive, call = std::move (call)] {
        if (! stillAlive.expired())
            call();
    };
    // A message that could not be posted will never signal, so there is nothing to wait for.
    if (! juce::MessageManager::callAsync ([handOver] {
            handOver->call();
            handOver->done.signal();
        }))
        return false;

    while (! handOver->done.wait (handOverSliceMs))
        if (threadShouldExit())
            return false;
    return ! threadShouldExit();
}

bool FirmwareUpdateDialogue::sleepStep()
{
    if (threadShouldExit())
        return false;
    // The lower limit of 1 matters because a negative time would make the thread wait until it is
    // notified.
    wait (juce::jmax (1, stepMs.load()));
    return ! threadShouldExit();
}

void FirmwareUpdateDialogue::debugLine (const char* text)
{
    UacLib::debugLine (text);
}

void FirmwareUpdateDialogue::fail (const char* reason)
{
    std::cerr << reason << std::endl;
    state = failed;
    onMessageThread ([this] { content->setFailed(); });
}

// Polls twice over: first until the process has stopped, then until the status is final. A stop
// request also returns failed, so callers check threadShouldExit to tell it from a real failure.
UsbDfu::Status FirmwareUpdateDialogue::waitUntilDfuIdleOrFailed()
{
    bool running = true;
    for (;;)
    {
        if (! onMessageThread ([this, &running] { running = dfu != nullptr && dfu->isProcessRunning(); }))
            return UsbDfu::failed;
        if (! running)
            break;
        if (! sleepStep())
            return UsbDfu::failed;
    }

    UsbDfu::Status status = UsbDfu::idle;
    for (;;)
    {
        if (! onMessageThread ([this, &status] {
                // Set beforehand, so a missing service reads as a failure instead of being polled
                // forever.
                status = UsbDfu::failed;
                if (dfu != nullptr)
                    dfu->getStatus (status);
            }))
            return UsbDfu::failed;
        if (status == UsbDfu::complete || status == UsbDfu::failed)
            return status;
        if (! sleepStep())
            return UsbDfu::failed;
    }
}

void FirmwareUpdateDialogue::run()
{
    if (revertFirst)
    {
        state = reverting;
        debugLine ("Restoring to factory image");
        // Zero means started. Beginning at 1 makes a missing service count as a failure.
        unsigned int started = 1;
        if (! onMessageThread ([this, &started] { started = dfu != nullptr ? dfu->startRevertToFactoryImage() : 1; }))
            return;
        if (started != 0)
            return fail ("Could not restore to factory image");
        if (waitUntilDfuIdleOrFailed() == UsbDfu::failed)
        {
            if (threadShouldExit())
                return;
            return fail ("Revert to factory image did not complete");
        }
    }

    state = programming;
    if (! sleepStep())
        return;

    // The interface leaves the bus while it changes mode; it is looked for again by its ids.
    bool found = false;
    // One step passes before each look, so with steps of 1000 ms the search lasts about
    // findAttempts seconds.
    for (int attempt = 0; attempt < findAttempts && ! found; ++attempt)
    {
        if (! sleepStep())
            return;
        auto* devices = UacLib::UsbDevices::getInstance();
        auto* list = devices != nullptr ? devices->getImpl() : nullptr;
        if (list == nullptr || list->getDevice (vendorId, productId).isEmpty())
            continue;

        // The handle is taken and the new DFU service made on the message thread, where the
        // device list cannot change underneath.
        if (! onMessageThread ([this, &found] {
                auto* current = UacLib::UsbDevices::getInstance()->getImpl();
                const auto present = current != nullptr ? current->getDevice (vendorId, productId)
                                                        : juce::Array<UacLib::UsbDevice*>();
                // The device may have left again since the look on the monitor thread; found stays
                // false and the search goes on.
                if (present.isEmpty())
                    return;
                found = true;
                device = present.getFirst();
                debugLine ("Programming...");
                // The old service was bound to the former handle. The new one has no listeners
                // yet, so the dialogue registers again.
                dfu = std::make_unique<UsbDfu> (device);
                dfu->addListener (this);
                state = programming;
            }))
            return;
    }
    if (! found)
        return fail ("Could not find device.");

    juce::MemoryBlock image;
    const juce::File file (firmwarePath);
    if (! file.existsAsFile() || ! MarquenUpdate::loadImageForFlashing (file, image))
        return fail ("Could not load firmware file.");

    unsigned int started = 1;
    if (! onMessageThread ([this, &image, &started] {
            if (dfu == nullptr)
                return;
            // The image has to be in the service before the download starts; the local block is
            // given up by the move.
            dfu->getFirmwareImage() = std::move (image);
            started = dfu->startDownload();
        }))
        return;
    if (started != 0)
        return fail ("Could not start firmware update.");

    if (waitUntilDfuIdleOrFailed() == UsbDfu::failed)
    {
        if (threadShouldExit())
            return;
        std::cerr << "Firmware update failed" << std::endl;
        // The window has its failure notice from usbDfuStatusUpdate, so this sets the state
        // without going through fail.
        state = failed;
        return;
    }

    onMessageThread ([this] {
        // The service is released before the state turns complete, which is what lets the update
        // button close the window.
        dfu.reset();
        state = complete;
    });
}
