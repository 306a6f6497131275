#include <mixer/shell/ZoSystemTrayIcon.h>

#include <mixer/ApplicationCommands.h>
#include <mixer/shell/SystemTrayProbe.h>
#include <uaclib/Diagnostics.h>

extern const unsigned char lyrelTrayIconPng[];
extern const size_t lyrelTrayIconPngSize;

namespace ids = marquen::CommandIDs;

namespace
{
/** Adds command items and separators so that a separator only ever stands between two
    items: an item of a command the manager does not know is left out, and a separator is
    placed only once another item follows it. */
class MenuAssembler
{
public:
    MenuAssembler (juce::ApplicationCommandManager* manager_, juce::PopupMenu& menu_) : manager (manager_), menu (menu_) {}

    void command (juce::CommandID id)
    {
        if (manager == nullptr || manager->getCommandForID (id) == nullptr)
            return;
        placeSeparator();
        menu.addCommandItem (manager, id);
    }

    void subMenu (const juce::String& name, std::initializer_list<juce::CommandID> commands)
    {
        juce::PopupMenu items;
        MenuAssembler inner (manager, items);
        for (auto id : commands)
            inner.command (id);
        if (items.getNumItems() == 0)
            return;
        placeSeparator();
        menu.addSubMenu (name, items, true);
    }

    void separator() { separatorDue = menu.getNumItems() > 0; }

private:
    void placeSeparator()
    {
        if (separatorDue)
            menu.addSeparator();
        separatorDue = false;
    }

    juce::ApplicationCommandManager* manager;
    juce::PopupMenu& menu;
    bool separatorDue = false;
};
} // namespace

ZoSystemTrayIcon::ZoSystemTrayIcon (std::unique_ptr<lyrel::ProcessController> controller, StatusAreaProbe hasStatusArea)
    : process (std::move (controller))
{
    if (process == nullptr)
        process = lyrel::makeDesktopProcessController();

    iconImage = juce::ImageFileFormat::loadFrom (lyrelTrayIconPng, lyrelTrayIconPngSize);
    juce::Desktop::getInstance().addGlobalMouseListener (&blockedPresses);
    setSize (offeredSize, offeredSize);
    // An opaque window has the display's default visual: trays refuse, or fail to embed, the
    // 32-bit visual JUCE gives a see-through one.
    setOpaque (true);

    if (hasStatusArea != nullptr)
    {
        if (hasStatusArea())
        {
            addToDesktop (0);
            setVisible (true);
            placement = Placement::inStatusArea;
        }
        return;
    }

    // Without a display there is nowhere to put the icon.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    // The window exists, unmapped, before a tray is asked to take it: a tray needs its size,
    // and a window mapped by the program itself would be the window manager's to frame.
    addToDesktop (0);
    embedWait.expired = [this] {
        if (placement == Placement::waiting)
            setPlacement (Placement::unavailable);
    };
    dock = std::make_unique<lyrel::SystemTrayDock> ((unsigned long) (juce::pointer_sized_int) getWindowHandle(),
                                                     [this] (bool embedded) { embeddedChanged (embedded); });
    // A quick tray may take the window while the request's replies are read, before the call
    // returns: the wait is set up first so that the answer is not overwritten by it.
    placement = Placement::waiting;
    if (! dock->requestDock())
        placement = Placement::unavailable;
    else if (placement == Placement::waiting)
        embedWait.startTimer (embedWaitMs);
}

ZoSystemTrayIcon::~ZoSystemTrayIcon()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&blockedPresses);
    watchOtherPresses (false);
    embedWait.stopTimer();
    dock.reset();
    stopTimer();
    menu.reset();
}

void ZoSystemTrayIcon::embeddedChanged (bool embedded)
{
    embedWait.stopTimer();
    // Mapped by the tray while it holds the window; never left standing alone on the desktop
    // when the tray lets it go.
    setVisible (embedded);
    setPlacement (embedded ? Placement::inStatusArea : Placement::unavailable);
}

void ZoSystemTrayIcon::setPlacement (Placement now)
{
    if (placement == now)
        return;
    placement = now;
    UacLib::debugLine (now == Placement::inStatusArea ? "Tray icon: in the status area" : "Tray icon: no place in a status area");
    if (now == Placement::unavailable)
        listeners.call ([] (Listener& l) { l.systemTrayIconUnavailable(); });
}

void ZoSystemTrayIcon::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (groundColour));
    if (iconImage.isValid())
        g.drawImage (iconImage, getLocalBounds().toFloat(),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}

void ZoSystemTrayIcon::driveStepsByHand()
{
    stepsByHand = true;
    stopTimer();
}

void ZoSystemTrayIcon::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ZoSystemTrayIcon::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void ZoSystemTrayIcon::setDockIconWanted (bool wanted)
{
    if (wanted == dockIconWanted)
        return;
    dockIconWanted = wanted;

    if (wanted)
    {
        if (! dockIconShown)
            showDockIconNow();
        schedule (bringToFront, stepMs);
    }
    else if (dockIconShown)
    {
        schedule (removeDockIcon, stepMs);
    }
}

void ZoSystemTrayIcon::hideDockIconIfUnwanted()
{
    if (! dockIconWanted && dockIconShown)
        schedule (removeDockIcon, stepMs);
}

void ZoSystemTrayIcon::schedule (PendingAction action, int milliseconds)
{
    pendingAction = action;
    startStep (milliseconds);
}

void ZoSystemTrayIcon::startStep (int milliseconds)
{
    scheduledMs = milliseconds;
    if (! stepsByHand)
        startTimer (milliseconds);
}

void ZoSystemTrayIcon::showDockIconNow()
{
    process->showDockIcon();
    dockIconShown = true;
}

//==============================================================================
void ZoSystemTrayIcon::mouseDown (const juce::MouseEvent& event)
{
    UacLib::debugLine ("Tray icon: press " + juce::String (event.getNumberOfClicks()) + ", step pending: " + juce::String ((int) pendingAction));
    if (event.mods.isLeftButtonDown())
    {
        // The second press of a double click opens no menu: the double click follows with
        // its release.
        if (event.getNumberOfClicks() >= 2)
            return;
        // The pointer's own place: the icon's window sits in a tray that may have moved since
        // the window's place was last heard of.
        firstPressPosition = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        firstPressTime = event.eventTime;
        firstPressFresh = true;
    }

    if (pendingAction != nothingPending)
    {
        UacLib::debugLine ("Tray icon: click dropped, a step is pending");
        return;
    }
    if (! dockIconShown)
        showDockIconNow();
    activationSteps = 0;
    schedule (showMenu, stepMs);
    watchOtherPresses (true);
}

void ZoSystemTrayIcon::broughtToFront()
{
    // The tray's notice that it took the window comes over the dock's own connection, which a
    // program busy starting may read only after the press on the icon the tray already shows:
    // JUCE hands no press to a component it still holds for hidden.
    if (placement == Placement::waiting && dock != nullptr)
        dock->catchUp();
}

void ZoSystemTrayIcon::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A third click in a row is no second double click.
    if (event.mods.isRightButtonDown() || event.getNumberOfClicks() != 2)
        return;
    doubleClicked();
}

void ZoSystemTrayIcon::doubleClicked()
{
    firstPressFresh = false;
    if (pendingAction == showMenu)
    {
        stopTimer();
        scheduledMs = 0;
        pendingAction = nothingPending;
        watchOtherPresses (false);
        // The press may be one on the focus speck itself, whose window must not go while it
        // is still handing the press on.
        juce::MessageManager::callAsync ([icon = juce::Component::SafePointer<ZoSystemTrayIcon> (this)] {
            if (icon != nullptr && icon->pendingAction != showMenu && icon->menu == nullptr)
                icon->process->release();
        });
    }
    // Its end is reported as a dismissal, which leaves the Dock icon to the wish as usual.
    if (menu != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
    listeners.call ([] (Listener& l) { l.systemTrayIconDoubleClicked(); });
}

void ZoSystemTrayIcon::pressElsewhere (const juce::MouseEvent& event)
{
    // A press on the icon itself counts through its own events, unless a box of the program
    // keeps it from the icon: then it is no double click either.
    if (event.originalComponent == this || ! firstPressFresh || ! event.mods.isLeftButtonDown())
        return;
    const auto sinceFirst = event.eventTime - firstPressTime;
    const auto moved = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition() - firstPressPosition;
    if (sinceFirst.inMilliseconds() < 0 || sinceFirst.inMilliseconds() >= juce::MouseEvent::getDoubleClickTimeout()
        || std::abs (moved.x) >= doubleClickTolerance || std::abs (moved.y) >= doubleClickTolerance)
    {
        firstPressFresh = false;
        return;
    }
    UacLib::debugLine ("Tray icon: double click with the second press on the program's other window");
    doubleClicked();
}

void ZoSystemTrayIcon::pressWhileBlocked (const juce::MouseEvent& event)
{
    // Every press of the program passes here; only the icon's own that a box held back
    // counts (JUCE has brought the box to the front already).
    if (event.originalComponent != this || ! isCurrentlyBlockedByAnotherModalComponent())
        return;
    UacLib::debugLine ("Tray icon: press while a box is up");
    if (event.mods.isLeftButtonDown() && event.getNumberOfClicks() == 2)
    {
        doubleClicked();
        return;
    }
    mouseDown (event);
}

void ZoSystemTrayIcon::watchOtherPresses (bool watch)
{
    if (watch == watchingOtherPresses)
        return;
    watchingOtherPresses = watch;
    if (watch)
        juce::Desktop::getInstance().addGlobalMouseListener (&otherPresses);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&otherPresses);
}

void ZoSystemTrayIcon::timerCallback()
{
    stopTimer();
    scheduledMs = 0;

    switch (pendingAction)
    {
        case bringToFront:
            process->activate();
            pendingAction = nothingPending;
            break;

        case removeDockIcon:
            dockIconShown = false;
            process->hideDockIcon();
            schedule (waitAfterRemoval, waitAfterRemovalMs);
            break;

        case showMenu:
            // The menu opens in front once the program is; a program with no window that
            // could take the focus, or one the window manager keeps behind, opens it anyway.
            if (! process->isActive() && activationSteps < maxActivationSteps && process->activate())
            {
                ++activationSteps;
                startStep (stepMs);
                return;
            }
            pendingAction = nothingPending;
            openMenu();
            break;

        case waitAfterRemoval:
        case nothingPending:
            pendingAction = nothingPending;
            break;
    }
}

//==============================================================================
juce::PopupMenu ZoSystemTrayIcon::buildMenu() const
{
    juce::PopupMenu result;
    MenuAssembler menu (marquen::getApplicationCommandManager(), result);

    if (productDefinition != nullptr && productDefinition->providesGui())
    {
        menu.command (ids::showMixer);
        menu.separator();
    }

    menu.command (ids::quit);
    menu.separator();

    menu.command (ids::aboutLyrel);
    menu.command (ids::visitKnowledgeBase);
    menu.command (ids::checkForUpdates);
    menu.separator();

    if (productDefinition != nullptr)
    {
        if (productDefinition->getNumberOfOpticalInputs() != 0)
            menu.subMenu (TRANS ("Set Clock Source"),
                          { ids::clockSourceInternal, ids::clockSourceOptical1, ids::clockSourceOptical2 });

        if (productDefinition->mixerRequiresOverride())
        {
            menu.separator();
            menu.command (ids::softwareControlledMixerMode);
        }

        if (productDefinition->hasHardwareLoopback())
        {
            if (productDefinition->getNumberOfAnalogueOutputs() >= 3)
                menu.subMenu (TRANS ("Set Loopback Source"), { ids::loopbackMainOutput, ids::loopbackDaw34, ids::loopbackSend });
            else
                menu.subMenu (TRANS ("Set Loopback Source"), { ids::loopbackMainOutput, ids::loopbackSend });
        }
    }
    return result;
}

void ZoSystemTrayIcon::openMenu()
{
    UacLib::debugLine ("Tray icon: menu opens, program active: " + juce::String (process->isActive() ? "yes" : "no"));
    menu = std::make_unique<juce::PopupMenu> (buildMenu());

    // A menu with no item never opens, so nothing would report its end.
    if (menu->getNumItems() == 0)
    {
        ZoSystemTrayIconPopupMenuFinishedCallback (0, this);
        return;
    }

    menu->showMenuAsync ({}, [icon = juce::Component::SafePointer<ZoSystemTrayIcon> (this)] (int result) {
        ZoSystemTrayIconPopupMenuFinishedCallback (result, icon.getComponent());
    });
}

void ZoSystemTrayIcon::menuFinished (int result)
{
    UacLib::debugLine ("Tray icon: menu closed with " + juce::String (result));
    menu.reset();
    watchOtherPresses (false);
    process->release();

    // These bring up a window or a box of their own, which decides about the Dock icon.
    if (result == ids::showMixer || result == ids::checkForUpdates || result == ids::aboutLyrel)
        return;

    if (dockIconShown == dockIconWanted)
        return;
    if (dockIconWanted)
        showDockIconNow();
    else
        schedule (removeDockIcon, stepMs);
}

void ZoSystemTrayIconPopupMenuFinishedCallback (int result, ZoSystemTrayIcon* icon)
{
    if (icon != nullptr)
        icon->menuFinished (result);
}
