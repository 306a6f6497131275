#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/shell/ProcessController.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

class ZoSystemTrayIcon;

/** Where the tray menu reports when it closes: `result` is the chosen command (0 when the
    menu was dismissed); `icon` is null when the tray icon is gone by then. */
void ZoSystemTrayIconPopupMenuFinishedCallback (int result, ZoSystemTrayIcon* icon);

/** The mixer's icon in the desktop's status area. A click opens a menu of the application's
    commands (and of the connected interface's clock-source, loopback and mixer-mode commands),
    built anew for each click from the application's command manager; a double click asks the
    listeners for the mixer window.

    It also decides when the program shows up as a regular application (the "Dock icon"): the
    window manager says whether it wants it, and the icon switches the process in timed steps,
    one at a time: 50 ms after a request, and a 500 ms pause after the icon has gone. A click
    shows the Dock icon while its menu is open; afterwards the window manager's wish holds
    again. Clicks that come while a step is pending are dropped.

    Without a status area on the desktop the icon's window is never shown, so the icon simply
    stays out of sight. Message thread only. */
class ZoSystemTrayIcon : public juce::SystemTrayIconComponent,
                         private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void systemTrayIconDoubleClicked() = 0;
    };

    /** What the next timer step does. */
    enum PendingAction : int
    {
        nothingPending = 0,
        bringToFront = 1,
        removeDockIcon = 2,
        showMenu = 3,
        waitAfterRemoval = 4
    };

    static constexpr int stepMs = 50;
    static constexpr int waitAfterRemovalMs = 500;
    /** Steps spent waiting for the program to come to the front before the menu opens anyway
        (a window manager may refuse to hand over the focus). */
    static constexpr int maxActivationSteps = 10;

    using StatusAreaProbe = std::function<bool()>;

    /** Uses the desktop's process controller and status-area check unless given others. */
    explicit ZoSystemTrayIcon (std::unique_ptr<lyrel::ProcessController> controller = nullptr,
                               StatusAreaProbe hasStatusArea = {});
    ~ZoSystemTrayIcon() override;

    /** Each listener is held once; not owned. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The window manager's wish: wanted shows the Dock icon at once and brings the program to
        the front a step later; not wanted removes it a step later. Repeating a wish does
        nothing. */
    void setDockIconWanted (bool wanted);
    /** Removes the Dock icon a step later when it is shown though not wanted (after a box that
        a menu click brought up has closed). */
    void hideDockIconIfUnwanted();

    /** The connected interface's definition (null when none is connected); not owned. */
    void setProductDefinition (const ProductDefinition* definition) noexcept { productDefinition = definition; }
    const ProductDefinition* getProductDefinition() const noexcept { return productDefinition; }

    /** The menu a click opens now, from the application's command manager: items of
        commands that are not registered are left out, and so are separators that would end
        up first, last or doubled. */
    juce::PopupMenu buildMenu() const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** One step of the pending action (run by the icon's timer). */
    void timerCallback() override;

    //==============================================================================
    bool isDockIconShown() const noexcept { return dockIconShown; }
    bool isDockIconWanted() const noexcept { return dockIconWanted; }
    PendingAction getPendingAction() const noexcept { return pendingAction; }
    /** Whether the next step is scheduled, and after how long. */
    bool isStepScheduled() const noexcept { return scheduledMs != 0; }
    int getStepInterval() const noexcept { return scheduledMs; }
    /** From now on a scheduled step waits for timerCallback() instead of the timer, so that a
        test decides when it comes. */
    void driveStepsByHand();
    /** Whether the tray menu is open. */
    bool isMenuOpen() const noexcept { return menu != nullptr; }
    const juce::Image& getIconImage() const noexcept { return iconImage; }

private:
    friend void ZoSystemTrayIconPopupMenuFinishedCallback (int, ZoSystemTrayIcon*);

    void schedule (PendingAction action, int milliseconds);
    void startStep (int milliseconds);
    void showDockIconNow();
    void openMenu();
    void menuFinished (int result);

    juce::Image iconImage;
    bool dockIconShown = true;
    bool dockIconWanted = true;
    PendingAction pendingAction = nothingPending;
    std::unique_ptr<juce::PopupMenu> menu;
    juce::ListenerList<Listener> listeners;
    const ProductDefinition* productDefinition = nullptr;

    std::unique_ptr<lyrel::ProcessController> process;
    int activationSteps = 0;
    int scheduledMs = 0;
    bool stepsByHand = false;

    JUCE_DECLARE_NON_COPYABLE (ZoSystemTrayIcon)
};
