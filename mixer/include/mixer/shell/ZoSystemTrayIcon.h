#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/shell/ProcessController.h>
#include <mixer/shell/SystemTrayProbe.h>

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
    listeners for the mixer window instead, and closes the menu or drops it while it is pending.
    The second press of a double click may land on the menu, or on the speck of a window that
    holds the focus for it, when those have come up under the mouse already: such a press, at
    the first one's place and within the double-click time, counts as the double click too.

    It also decides when the program shows up as a regular application (the "Dock icon"): the
    window manager says whether it wants it, and the icon switches the process in timed steps,
    one at a time: 50 ms after a request, and a 500 ms pause after the icon has gone. A click
    shows the Dock icon while its menu is open; afterwards the window manager's wish holds
    again. Clicks that come while a step is pending are dropped.

    A box of the program (a notice, a question, the firmware step) is modal and holds input
    back from the program's other windows; the icon still takes its presses then: the menu
    opens over the box, and a double click is told as ever.

    The icon's window waits, unmapped, for a status area (an XEmbed system tray) to take it in,
    also one that starts later. When there is none, when the tray does not take the icon in
    within embedWaitMs, or when the tray goes away, the icon has no place: its listeners hear
    so, and the program has to show itself some other way. Message thread only. */
class ZoSystemTrayIcon : public juce::SystemTrayIconComponent,
                         private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void systemTrayIconDoubleClicked() = 0;
        /** The icon has lost its place, or found none within the wait: nothing of the
            program may show now. */
        virtual void systemTrayIconUnavailable() {}
    };

    /** Where the icon is. */
    enum class Placement
    {
        waiting,      ///< offered to a tray, not taken in yet
        inStatusArea, ///< shown by a tray
        unavailable   ///< no tray has it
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
    /** How long a tray may take to take the icon in before the icon counts as unavailable. A
        tray takes an icon it accepts within a fraction of a second, even on a busy desktop; one
        that will not (an icon whose colour depth it cannot hold, say) never says so, and the
        program has nothing on screen until this has passed. */
    static constexpr int embedWaitMs = 2000;
    /** How far (in pixels, either way) a press elsewhere may lie from the icon's press and
        still be the second press of a double click; JUCE's own tolerance for a mouse. */
    static constexpr float doubleClickTolerance = 8.0f;
    /** The size the icon's window offers a tray; the tray may make it another. */
    static constexpr int offeredSize = 24;
    /** What the white picture stands on: the window is opaque (see the constructor). */
    static constexpr juce::uint32 groundColour = 0xff303030;

    using StatusAreaProbe = std::function<bool()>;

    /** Uses the desktop's process controller and its status area (the XEmbed system tray)
        unless given others. A stand-in `hasStatusArea` replaces the tray (for tests): when it
        answers true, the icon's window is put plainly onto the desktop and counts as in the
        status area; when false, the icon is unavailable. */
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
    /** JUCE brings the window forward when the tray maps it and before it hands on a press. */
    void broughtToFront() override;

    /** One step of the pending action (run by the icon's timer). */
    void timerCallback() override;

    void paint (juce::Graphics&) override;

    Placement getPlacement() const noexcept { return placement; }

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
    /** The listeners hear of a double click; a menu pending or open goes. */
    void doubleClicked();
    /** A press elsewhere in the program while the menu is on its way or open: the second
        press of a double click when it comes at the first one's place in time. */
    void pressElsewhere (const juce::MouseEvent& event);
    /** A press on the icon that a modal box of the program held back from it: taken as any
        press, and its second press of a double click as the double click (a held-back press
        has no release). */
    void pressWhileBlocked (const juce::MouseEvent& event);
    void watchOtherPresses (bool watch);
    void embeddedChanged (bool embedded);
    void setPlacement (Placement now);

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

    /** Where (on the screen, as the pointer is there) and when the last left press on the
        icon came; a press elsewhere is compared with it. */
    juce::Point<float> firstPressPosition;
    juce::Time firstPressTime;
    bool firstPressFresh = false;

    /** Hears the presses on the program's other windows (the menu, the focus speck). */
    struct OtherPresses : juce::MouseListener
    {
        explicit OtherPresses (ZoSystemTrayIcon& o) : owner (o) {}
        void mouseDown (const juce::MouseEvent& event) override { owner.pressElsewhere (event); }
        ZoSystemTrayIcon& owner;
    } otherPresses { *this };
    bool watchingOtherPresses = false;

    /** Hears the presses on the icon that a modal box holds back: JUCE hands those to the
        desktop's mouse listeners alone. */
    struct BlockedPresses : juce::MouseListener
    {
        explicit BlockedPresses (ZoSystemTrayIcon& o) : owner (o) {}
        void mouseDown (const juce::MouseEvent& event) override { owner.pressWhileBlocked (event); }
        ZoSystemTrayIcon& owner;
    } blockedPresses { *this };

    Placement placement = Placement::unavailable;
    std::unique_ptr<lyrel::SystemTrayDock> dock;
    /** Gives up waiting for the tray after embedWaitMs. */
    struct EmbedWait : juce::Timer
    {
        std::function<void()> expired;
        void timerCallback() override
        {
            stopTimer();
            expired();
        }
    } embedWait;

    JUCE_DECLARE_NON_COPYABLE (ZoSystemTrayIcon)
};
