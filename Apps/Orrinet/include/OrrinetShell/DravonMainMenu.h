#pragma once

#include <VxGUI/menus/MenuBarModel.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace remote
{
class DravonSession;
}

namespace vx
{
/** The menu bar of a unit window: Edit (the setup dialog), Backup (full backup, load a
    backup file) and Firmware (update, install from a package, move back to version 3,
    factory reset), the Firmware menu only with at least one item the unit allows.

    The menus are built the first time the bar asks for them and never rebuilt. The items
    only start the flows; the backup, restore and firmware managers and commands of the
    window's session do the work. The window owns the model and the unit's boxes and dialogs
    go over it. Message thread only. */
class DravonMainMenu : public gui::MenuBarModel
{
public:
    static constexpr const char* editGroup = "Menus/DravonWindow/Edit";
    static constexpr const char* backupGroup = "Menus/DravonWindow/Backup";
    static constexpr const char* firmwareGroup = "Menus/DravonWindow/Firmware";
    /** Set, Lunet and Tessel units may be moved back to firmware version 3. */
    static constexpr const char* downgradeFeatureFlag = "EnableLunetAndTesselDowngrade";
    /** Where firmware packages are chosen from: any package, ciphered or not. */
    static constexpr const char* packagePattern = "*.vxf;*.vxfc";
    static constexpr int chooserWidth = 600;
    static constexpr int chooserHeight = 500;

    /** @p window is the unit window, the parent of the unit's boxes and of the setup dialog. */
    DravonMainMenu (remote::DravonSession& session, juce::Component& window);
    ~DravonMainMenu() override;

    void initializeMenu() override;

    //==============================================================================
    // The items' actions, as the menu runs them.

    void showSetup();
    void backUp();
    void loadBackup();
    void upgradeFirmware();
    void installFromPackage();
    void downgradeFirmware();
    void factoryReset();

private:
    /** The file the user picked in a modal chooser opened on the folder; none when cancelled,
        or when the choice is not an existing file. The menu's own choosers go with the unit
        window as its pop-up menus do; this one belongs to no window. */
    static juce::File chooseFile (const juce::String& title, const juce::String& instructions, const juce::File& folder,
                                  const juce::String& pattern, const juce::String& description);

    remote::DravonSession& session_;
    juce::Component& window_;
    /** Goes with the menu: an action that ran a modal loop checks it before going on, as the
        window may have closed meanwhile. */
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};
} // namespace vx
