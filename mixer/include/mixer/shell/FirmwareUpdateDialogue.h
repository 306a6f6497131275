#pragma once

#include <mixer/ZoTypes.h>
#include <mixer/gui/FirmwareUpdateComponentListener.h>
#include <mixer/gui/FirmwareUpdateInterface.h>
#include <uaclib/UsbDfu.h>

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <memory>

namespace UacLib
{
class UsbDevice;
}

/** The "Update Firmware" window: it writes a firmware image file into the connected interface
    by DFU. Update releases the interface (through the listeners) and starts the monitor thread,
    which reverts the interface to its factory image first where the product needs it, finds
    the interface again, loads the image and downloads it. The content of the GUI style shows
    the progress and ends with OK, after success or failure alike.

    Everything the monitor thread does with the DFU service or the content is handed to the
    message thread and waited for in short slices; a stop request (deleting the dialogue) ends
    each wait, so the destructor never waits long and never kills the thread. */
class FirmwareUpdateDialogue : public juce::Thread,
                               public juce::ResizableWindow,
                               public UacLib::UsbDfu::Listener,
                               public FirmwareUpdateComponentListener
{
public:
    enum State
    {
        idle = 0,
        reverting = 1,
        programming = 2,
        complete = 3,
        failed = 4
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void firmwareUpdateClosed() = 0;
        virtual void firmwareUpdating() = 0;
    };

    static constexpr int width = 400;
    static constexpr int height = 300;
    static constexpr int findAttempts = 10;
    /** The monitor thread's waits between steps and polls (a second unless tests shorten it). */
    static std::atomic<int> stepMs;

    /** The window is made but not put on the desktop. */
    FirmwareUpdateDialogue (const juce::String& firmwarePath, UacLib::UsbDevice* device, ZoTypes::GUI_STYLE style,
                            bool revertFirst);
    ~FirmwareUpdateDialogue() override;

    /** Registers a listener once. */
    void addListener (Listener*);
    void removeListener (Listener*);

    void run() override;

    void cancelButtonPressed() override;
    void updateButtonPressed() override;

    void usbDfuProgressUpdate (UacLib::UsbDfu*, unsigned int done, unsigned int total) override;
    void usbDfuStatusUpdate (UacLib::UsbDfu*, UacLib::UsbDfu::Status) override;

    /** Monitor thread: waits until the current transfer has ended; its final status, 5
        (complete) or 6 (failed; also when the thread is asked to stop). */
    UacLib::UsbDfu::Status waitUntilDfuIdleOrFailed();

    /** The window's own flags: a native title bar without buttons. */
    int getDesktopWindowStyleFlags() const override { return juce::ResizableWindow::getDesktopWindowStyleFlags(); }

    State getState() const noexcept { return state.load(); }
    FirmwareUpdateInterface* getContentInterface() const noexcept { return content; }
    UacLib::UsbDfu* getDfu() const noexcept { return dfu.get(); }
    UacLib::UsbDevice* getDevice() const noexcept { return device; }
    const juce::String& getFirmwarePath() const noexcept { return firmwarePath; }
    ZoTypes::GUI_STYLE getGuiStyle() const noexcept { return guiStyle; }

private:
    /** Runs `call` on the message thread and waits for it; false when the thread was asked
        to stop first (the call may then never run). */
    bool onMessageThread (std::function<void()> call);
    /** Sleeps one step; false when asked to stop. */
    bool sleepStep();
    /** Ends the monitor thread in `failed`: the reason goes to the debug output, and the
        content shows the failure with its OK button so that the dialogue can be closed. */
    void fail (const char* reason);
    static void debugLine (const char* text);

    const bool revertFirst;
    std::atomic<State> state { idle };
    double progress = 0.0;
    juce::ListenerList<Listener> listeners;
    FirmwareUpdateInterface* content = nullptr;
    const juce::String firmwarePath;
    std::unique_ptr<UacLib::UsbDfu> dfu;
    UacLib::UsbDevice* device;
    const ZoTypes::GUI_STYLE guiStyle;
    short vendorId = 0, productId = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdateDialogue)
};
