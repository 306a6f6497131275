/*
 * Builds a unit's window and keeps its tabs in step with two parameters, the session's
 * "active-menu" and the unit's "play-mode". A newly chosen menu entry reaches activeMenuChanged,
 * which shows a manager tab at once but for a play mode launches a command and waits for the unit.
 * When the unit changes its own mode, an observer moves the menu with following_ raised, so no
 * command goes back. Both play-mode paths end in updateWindowAccordingToPlayMode, which reads the
 * unit's value and sets menu, tab, proportions and title from it.
 */
#include <OrrinetShell/DravonWindow.h>

#include <OrrinetShell/DravonMainMenu.h>
#include <OrrinetShell/MemoryManager.h>
#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/main_flight_case/MainFlightCase.h>
#include <OrrinetShell/user_ir_manager/UserIRManager.h>

#include <VxOrrinet/ChangePlayModeCommand.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>

#include <VxGUI/OverlayComponents.h>

#include <VxModel/ParameterSet.h>
#include <VxModel/Command.h>

#include <VxCommon/Logger.h>
#include <VxCommon/UserMessages.h>

namespace vx
{
namespace
{
using PlayMode = dravon::Dravon::PlayMode;

void logError (const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Error, "DravonWindow: " + text);
}

// Null when the model, its parameter set or the parameter is missing, or when the parameter is not
// an int one. The caller does not own the result.
model::NumericalParameter<int>* intParameterOf (const model::Model* model, const char* name)
{
    if (model == nullptr || model->getParameterSet() == nullptr)
        return nullptr;
    return dynamic_cast<model::NumericalParameter<int>*> (model->getParameterSet()->getParameter (name).get());
}

/** The content's height limit: the box around every display's user area. */
int displaysHeight()
{
    // The box spans displays that are stacked: two user areas of 1000 pixels, one above the other,
    // allow a height of 2000.
    const auto area = juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds();
    // With no display known the limit is practically none, yet small enough that adding a border
    // cannot overflow an int.
    return area.getHeight() > 0 ? area.getHeight() : std::numeric_limits<int>::max() / 4;
}

// Empty when there is no primary display; the constructor then sets a size without choosing a
// position.
juce::Rectangle<int> mainUserArea()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        return main->userArea;
    return {};
}
} // namespace

DravonWindow::DravonWindow (const juce::String& name, remote::DravonSession& session)
    : gui::TabbedDocumentWindow (name),
      session_ (session),
      name_ (name),
      mainMenu_ (std::make_unique<DravonMainMenu> (session, *this)),
      boundsConfiguration_ (*this),
      openGLActivator_ (*this),
      menuToPlayMode_ { { arcadeMenu, dravon::Dravon::arcade },
                        { simulationMenu, dravon::Dravon::simulation },
                        { userIRMenu, dravon::Dravon::userImpulseResponse } },
      playModeToMenu_ { { dravon::Dravon::simulation, simulationMenu },
                        { dravon::Dravon::arcade, arcadeMenu },
                        { dravon::Dravon::userImpulseResponse, userIRMenu } }
{
    // Without a unit this default description is used, so the customization and the configuration
    // section below still get one.
    static const dravon::Dravon::HardwareDescription noUnit;
    const auto& description = session_.getDravon() != nullptr ? session_.getDravon()->getHardwareDescription() : noUnit;
    customization_ = DravonWindowDeviceCustomization::create (description);

    constrainer_.setMinimumWidth (minimumContentWidth);
    constrainer_.setMaximumHeight (displaysHeight());
    // A ratio of 0 leaves the proportions free until a play-mode view sets them.
    constrainer_.setFixedAspectRatio (0.0);
    setConstrainer (&constrainer_);
    setUsingNativeTitleBar (true);
    setResizable (true, true);

    setMenuBar (mainMenu_.get());
    resized();

    // The frame belongs to the native window, so it is asked for after the native title bar is
    // chosen; it counts as zero when the platform does not know it yet.
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    const auto content = getContentComponentBorder();
    // The limits are meant for the content, so the constrainer learns what surrounds it: a frame
    // top of 30 and a content top of 24 make 54.
    constrainer_.setBorder ({ frame.getTop() + content.getTop(), frame.getLeft() + content.getLeft(),
                              frame.getBottom() + content.getBottom(), frame.getRight() + content.getRight() });

    const auto area = mainUserArea();
    if (area.isEmpty())
        setSize (defaultWidth, defaultHeight);
    else
        setBounds (area.withSizeKeepingCentre (defaultWidth, defaultHeight));

    // The section name contains the serial number, so units with different numbers keep separate
    // bounds. The default bounds are set before this.
    boundsConfiguration_.initialize (configurationSectionFor (description.serialNumber));

    // The tabs must exist before one can be selected, and the window is shown last, when tab,
    // title and position are settled.
    setupWindowTabs();
    initializeDravon();
    updateWindowAccordingToPlayMode();
    updateWindowTitle();
    workAreaKeeper_.keepInside();
    setVisible (true);
}

DravonWindow::~DravonWindow()
{
    // The bar refers to the menu, which goes before the base.
    setMenuBar (nullptr);
    resized();
    // Off the desktop first, so that dropping the constrainer does not make a new platform window.
    removeFromDesktop();
    // The constrainer is a member and is destroyed before the base class, which must not keep a
    // pointer to it.
    setConstrainer (nullptr);
}

juce::String DravonWindow::configurationSectionFor (const juce::String& serialNumber) { return "dravon-window-" + serialNumber; }

// Closing only hides the window: its tabs and observers stay, and the unit goes on being followed.
void DravonWindow::closeButtonPressed() { setVisible (false); }

model::NumericalParameter<int>* DravonWindow::activeMenuParameter() const
{
    return intParameterOf (session_.getSessionModel(), "active-menu");
}

// Looked up on each call instead of being kept, so callers must check for null each time.
model::NumericalParameter<int>* DravonWindow::playModeParameter() const { return intParameterOf (session_.getDravonModel(), "play-mode"); }

// The ids serve as menu entries, as tab ids and as values of "active-menu", so the three must
// agree. The user impulse-response manager gets both its entry and its tab only when the unit
// supports it.
void DravonWindow::setupWindowTabs()
{
    const common::UserMessageAccessor messages (DravonWindowDeviceCustomization::messageGroup);
    const auto* unit = session_.getDravon();
    const bool hasUserIRs = unit != nullptr && unit->getHardwareDescription().hasUserIRs;

    gui::IntParameterMenubar::MenuDescription description;
    addMenuEntryFor (description, arcadeMenu);
    addMenuEntryFor (description, simulationMenu);
    addMenuEntryFor (description, userIRMenu);
    description.addItem ({ presetsMenu, messages ("PresetManager/Name"), messages ("PresetManager/Tooltip") });
    description.addItem ({ memoryMenu, messages ("MemoryManager/Name"), messages ("MemoryManager/Tooltip") });
    if (hasUserIRs)
        description.addItem ({ userIRsMenu, messages ("UserIRManager/Name"), messages ("UserIRManager/Tooltip") });

    auto* activeMenu = activeMenuParameter();
    if (activeMenu == nullptr)
    {
        logError ("the session has no \"active-menu\"; the window shows no view");
        return;
    }

    // Made after the last entry is added, because it receives the item list here.
    const MenuFactory factory (*activeMenu, description.items, customization_->getMenuBarStartPosition());
    addPlayModeComponent (arcadeMenu, factory);
    addPlayModeComponent (simulationMenu, factory);
    addPlayModeComponent (userIRMenu, factory);

    auto& tabs = getTabbedContent();
    tabs.addTab<PresetManager> (presetsMenu, false, session_, factory);
    tabs.addTab<MemoryManager> (memoryMenu, false, session_, factory);
    if (hasUserIRs)
        tabs.addTab<UserIRManager> (userIRsMenu, false, session_, factory);
}

// The id must be one of the three play-mode menus, as at() throws for others. The test for a
// component is repeated in addPlayModeComponent, so a mode the customization lacks gets neither
// entry nor tab.
void DravonWindow::addMenuEntryFor (gui::IntParameterMenubar::MenuDescription& description, int id)
{
    const auto playMode = menuToPlayMode_.at (id);
    if (! customization_->hasComponentFor (playMode))
        return;
    description.addItem ({ id, customization_->getPlayModeMenuName (playMode), customization_->getPlayModeTooltip (playMode) });
}

void DravonWindow::addPlayModeComponent (int id, const MenuFactory& factory)
{
    const auto playMode = menuToPlayMode_.at (id);
    if (! customization_->hasComponentFor (playMode))
        return;

    auto view = customization_->createPlayModeComponent (playMode, session_, factory);
    if (view == nullptr)
        return;
    // The wrapper takes the view's size, so the tab keeps the view's proportions.
    getTabbedContent().addTab<gui::ResizableComponent> (id, true, view.release(), true);
}

// The unit's value decides, not the menu's: if the unit still reports arcade after simulation was
// picked, the menu returns to arcade. A missing parameter or unknown mode is logged and leaves the
// window as it is.
void DravonWindow::updateWindowAccordingToPlayMode()
{
    auto* playMode = playModeParameter();
    auto* activeMenu = activeMenuParameter();
    if (playMode == nullptr || activeMenu == nullptr)
    {
        logError ("the unit's \"play-mode\" or the session's \"active-menu\" is missing");
        return;
    }
    const auto entry = playModeToMenu_.find (playMode->getValue());
    if (entry == playModeToMenu_.end())
    {
        logError ("the unit reports the unknown play mode " + juce::String (playMode->getValue()));
        return;
    }

    const int menu = entry->second;
    activeMenu->setValue (menu);

    // The old view's ratio is lifted first, so that it does not constrain the switch to the new
    // tab.
    constrainer_.setFixedAspectRatio (0.0);
    setCurrentTab (menu);
    auto& content = getTabbedContent();
    const int bestHeight = content.getBestHeightForWidth();
    // A content width of 1200 with a best height of 800 fixes the ratio at 1.5; a best height of 0
    // leaves it free and avoids the division.
    constrainer_.setFixedAspectRatio (bestHeight > 0 ? (double) content.getWidth() / (double) bestHeight : 0.0);
    updateWindowTitle();
}

// Tabs that are not play modes, such as the preset manager, show the plain window name.
void DravonWindow::updateWindowTitle()
{
    const auto current = menuToPlayMode_.find (getTabbedContent().getCurrentTab());
    setName (current != menuToPlayMode_.end() ? customization_->getPlayModeWindowTitle (current->second, name_) : name_);
}

void DravonWindow::initializeDravon()
{
    auto* playMode = playModeParameter();
    auto* activeMenu = activeMenuParameter();

    // The functions are set before either observer is registered, so the first event already finds
    // its handler.
    playModeObserver_.setFunction ([this] (const model::ParameterValueChangedEvent& event)
    {
        auto* menu = activeMenuParameter();
        auto* mode = dynamic_cast<model::NumericalParameter<int>*> (&event.parameter);
        // A tab stays when the unit changes its play mode.
        if (menu == nullptr || mode == nullptr || menuToPlayMode_.count (menu->getValue()) == 0)
            return;
        const auto entry = playModeToMenu_.find (mode->getValue());
        if (entry == playModeToMenu_.end())
        {
            logError ("the unit reports the unknown play mode " + juce::String (mode->getValue()));
            return;
        }
        // setValue leads to activeMenuChanged, which sees the flag and only updates the window;
        // without it, the unit would be sent the mode it has just reported. The previous value is
        // put back, not false, so a nested call does not clear the flag early.
        const bool previous = std::exchange (following_, true);
        menu->setValue (entry->second);
        following_ = previous;
    });
    activeMenuObserver_.setFunction ([this] (const model::ParameterValueChangedEvent&) { activeMenuChanged(); });

    if (playMode != nullptr)
        playMode->registerObserver (&playModeObserver_);
    if (activeMenu != nullptr)
        activeMenu->registerObserver (&activeMenuObserver_);
}

void DravonWindow::activeMenuChanged()
{
    auto* activeMenu = activeMenuParameter();
    if (activeMenu == nullptr)
        return;
    const int entry = activeMenu->getValue();
    const auto playMode = menuToPlayMode_.find (entry);

    // Manager entries do not touch the unit's play mode. The tab changes at once, a running
    // preview is asked to end, and the window may take any proportions.
    if (playMode == menuToPlayMode_.end())
    {
        setCurrentTab (entry);
        updateWindowTitle();
        session_.requestEndOfPreview();
        constrainer_.setFixedAspectRatio (0.0);
        return;
    }

    if (following_)
    {
        updateWindowAccordingToPlayMode();
        return;
    }

    auto* playModeParam = playModeParameter();
    auto* unitModel = session_.getDravonModel();
    if (playModeParam == nullptr || unitModel == nullptr)
    {
        logError ("the unit has no \"play-mode\"; the play mode cannot change");
        return;
    }

    // The window may be gone when the change ends: the unit's owner may close it meanwhile.
    juce::Component::SafePointer<DravonWindow> window (this);
    auto* context = new remote::ExecutionContext (*unitModel, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    // Counted before the launch, in case the command ends within it. With two quick picks the
    // count is 2: the first end leaves 1 and changes nothing, the second reaches 0 and shows the
    // mode the unit finally has. The window thus does not jump to a mode already replaced.
    ++pendingPlayModeChanges_;
    context->launch<remote::ChangePlayModeCommand> (option, [window] (const remote::ChangePlayModeCommand&)
    {
        if (window == nullptr)
            return;
        if (--window->pendingPlayModeChanges_ == 0)
            window->updateWindowAccordingToPlayMode();
    }, session_, *playModeParam, (int) playMode->second);
}
} // namespace vx
