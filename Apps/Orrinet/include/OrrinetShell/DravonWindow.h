#pragma once

#include <OrrinetShell/DravonWindowDeviceCustomization.h>

#include <VxGUI/ComponentConfiguration.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/menus/MenuBarModel.h>
#include <VxGUI/windows/TabbedDocumentWindow.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <map>
#include <memory>

namespace remote
{
class DravonSession;
}

namespace vx
{
class MenuFactory;

/** The window of one connected unit: a view per play mode the unit's family supports, then
    the cabinet memory, presets and (with the flag) user impulse-response tabs, picked from the
    row of labels every view carries, with the unit's menu bar above. It keeps the session's
    "active-menu" and the unit's "play-mode" in step: choosing a play-mode label asks the unit
    to change (the view follows once the unit has its new mode), a change made on the unit
    switches the shown play-mode view but leaves a tab alone. The bounds are remembered per
    unit serial. Built complete and visible; the close button only hides it. */
class DravonWindow : public gui::TabbedDocumentWindow
{
public:
    /** The ids of the menu entries and tabs. */
    enum MenuId
    {
        arcadeMenu = 0,
        simulationMenu = 1,
        userIRMenu = 2,
        memoryMenu = 3,
        presetsMenu = 4,
        userIRsMenu = 5
    };

    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 640;
    static constexpr int minimumContentWidth = 640;

    DravonWindow (const juce::String& name, remote::DravonSession& session);
    ~DravonWindow() override;

    void closeButtonPressed() override;

    remote::DravonSession& getSession() const noexcept { return session_; }
    const DravonWindowDeviceCustomization& getCustomization() const noexcept { return *customization_; }
    gui::MenuBarModel& getMainMenu() const noexcept { return *mainMenu_; }
    const gui::WindowContentBoundsConstrainer& getContentConstrainer() const noexcept { return constrainer_; }
    /** The bar's section of the configuration: "dravon-window-" and the unit's serial. */
    static juce::String configurationSectionFor (const juce::String& serialNumber);

private:
    void setupWindowTabs();
    void addMenuEntryFor (gui::IntParameterMenubar::MenuDescription& description, int id);
    void addPlayModeComponent (int id, const MenuFactory& factory);
    void updateWindowAccordingToPlayMode();
    void updateWindowTitle();
    void initializeDravon();
    void activeMenuChanged();
    void placeAtDefaultBounds();

    model::NumericalParameter<int>* activeMenuParameter() const;
    model::NumericalParameter<int>* playModeParameter() const;

    remote::DravonSession& session_;
    juce::String name_;
    std::unique_ptr<gui::MenuBarModel> mainMenu_;
    gui::ComponentConfiguration boundsConfiguration_;
    common::ObserverFunction<model::ParameterValueChangedEvent> playModeObserver_;
    common::ObserverFunction<model::ParameterValueChangedEvent> activeMenuObserver_;
    gui::OpenGLActivator openGLActivator_;
    const std::map<int, dravon::Dravon::PlayMode> menuToPlayMode_;
    const std::map<int, int> playModeToMenu_;
    bool following_ = false;
    /** Play-mode changes launched and not ended yet: only the last one's end brings the window
        in line, so that an older change cannot undo a newer choice. */
    int pendingPlayModeChanges_ = 0;
    std::unique_ptr<DravonWindowDeviceCustomization> customization_;
    gui::WindowContentBoundsConstrainer constrainer_;
    /** The window opens 1200 pixels wide, or where it was left: on a smaller screen it is
        fitted to the work area, and again once its frame is known. */
    gui::WorkAreaKeeper workAreaKeeper_ { *this };

    JUCE_DECLARE_NON_COPYABLE (DravonWindow)
};
} // namespace vx
