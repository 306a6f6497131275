#include <OrrinetShell/DravonMainMenu.h>
#include <OrrinetShell/UnitSetupDialog.h>

#include <VxOrrinet/DravonBackupManager.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>
#include <VxOrrinet/LoadBackupCommand.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxGUI/dialogs/MenuOpenerWatch.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>
#include <VxCommon/WellKnownFileExtension.h>

namespace vx
{
namespace
{
    /** A restore that looks the backed-up cabinets up in the session's own library, the one
        its views show, rather than in a fresh one. */
    class SessionLoadBackupCommand : public remote::LoadBackupCommand
    {
    public:
        SessionLoadBackupCommand (juce::File& file, common::UserMessageAccessor& messages, const ecosystem::CabinetLibrary* library)
            : LoadBackupCommand (file, messages)
        {
            setCabinetLibrary (library);
        }

        SessionLoadBackupCommand (const juce::MemoryBlock& data, common::UserMessageAccessor& messages,
                                  const ecosystem::CabinetLibrary* library)
            : LoadBackupCommand (data, messages)
        {
            setCabinetLibrary (library);
        }
    };

    juce::String word (const char* id)
    {
        return common::UserMessageAccessor ("Words") (id);
    }

    /** The user's desktop, or the home folder on a system without one. */
    juce::File desktopFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    /** The file the user picked in a modal chooser opened on the folder; none when cancelled,
        or when the choice is not an existing file. The chooser belongs to the owner (when one
        is given): it closes, choosing nothing, when the owner or its window is deleted or
        hidden, as the pop-up menus of a unit window go with it. */
    juce::File chooseOwnedFile (const juce::String& title, const juce::String& instructions, const juce::File& folder,
                                const juce::String& pattern, const juce::String& description, juce::Component* owner)
    {
        juce::WildcardFileFilter filter (pattern, {}, description);
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, &filter,
                                            nullptr);
        juce::FileChooserDialogBox dialog (title, instructions, browser, false,
                                           juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::AlertWindow::backgroundColourId));
        // Left open once its window went, the chooser would take a file for nothing: it goes as
        // the window's pop-up menus go.
        gui::MenuOpenerWatch watch (owner);
        watch.setMenuWindow (&dialog);
        const bool accepted = dialog.show (DravonMainMenu::chooserWidth, DravonMainMenu::chooserHeight);
        dialog.setVisible (false);
        if (! accepted)
            return {};

        const auto chosen = browser.getSelectedFile (0);
        return chosen.existsAsFile() ? chosen : juce::File();
    }

    model::ExecutionContext::LaunchOption launchOption (const juce::String& title, juce::Component* parent)
    {
        model::ExecutionContext::LaunchOption option;
        option.text = title;
        option.component = parent;
        option.hideProgressWindow = 0;
        return option;
    }
} // namespace

DravonMainMenu::DravonMainMenu (remote::DravonSession& session, juce::Component& window)
    : session_ (session), window_ (window)
{
}

DravonMainMenu::~DravonMainMenu()
{
    *alive_ = false;
}

void DravonMainMenu::initializeMenu()
{
    const common::UserMessageAccessor edit (editGroup);
    addMenuItem ({ edit ("Title"), { { edit ("Setup"), [this] { showSetup(); }, {} } } });

    const common::UserMessageAccessor backup (backupGroup);
    addMenuItem ({ backup ("Title"), { { backup ("Full"), [this] { backUp(); }, {} }, { backup ("Load"), [this] { loadBackup(); }, {} } } });

    // The menu reflects the unit as it is on first display; it is not built again.
    auto* unit = session_.getDravon();
    if (unit == nullptr)
        return;
    const auto& description = unit->getHardwareDescription();
    const bool hasFactoryReset = remote::LoadBackupCommand::getFactoryResetData (*unit).getSize() > 0;

    const common::UserMessageAccessor firmware (firmwareGroup);
    MenuItem firmwareMenu { firmware ("Title"), {} };
    if (description.canUpgradeFirmware)
    {
        firmwareMenu.items.push_back ({ firmware ("Upgrade"), [this] { upgradeFirmware(); }, {} });
        firmwareMenu.items.push_back ({ firmware ("InstallFromPackage"), [this] { installFromPackage(); }, {} });
        if (common::FeatureFlagCheckerAccessor::hasFeature (downgradeFeatureFlag) && (description.type == 3 || description.type == 4))
            firmwareMenu.items.push_back ({ firmware ("Downgrade"), [this] { downgradeFirmware(); }, {} });
    }
    if (hasFactoryReset)
        firmwareMenu.items.push_back ({ firmware ("FactoryReset"), [this] { factoryReset(); }, {} });

    if (! firmwareMenu.items.empty())
        addMenuItem (std::move (firmwareMenu));
}

//==============================================================================
juce::File DravonMainMenu::chooseFile (const juce::String& title, const juce::String& instructions, const juce::File& folder,
                                       const juce::String& pattern, const juce::String& description)
{
    return chooseOwnedFile (title, instructions, folder, pattern, description, nullptr);
}

void DravonMainMenu::showSetup()
{
    UnitSetupDialog::show (session_, &window_);
}

void DravonMainMenu::backUp()
{
    remote::DravonBackupManager (session_).launch (&window_);
}

void DravonMainMenu::loadBackup()
{
    const common::UserMessageAccessor texts ("Dialogs/DravonBackup/LoadBackupFile");
    const auto& extension = public_file_extension::DravonBackup;
    const auto alive = alive_;
    auto file = chooseOwnedFile (texts ("Title"), texts ("Message"), common::RuntimeEnvironment::instance().getBackupDirectory(),
                            extension.getWildcard(), extension.getDescription(), &window_);
    if (! *alive || file == juce::File())
        return;

    // The next load starts where this one found its file, whatever becomes of the restore.
    common::RuntimeEnvironment::instance().setBackupDirectoryPath (file.getParentDirectory().getFullPathName());

    // The unit may have gone while the chooser was open.
    auto* unitModel = session_.getDravonModel();
    if (session_.getDravon() == nullptr || unitModel == nullptr)
        return;

    common::UserMessageAccessor messages ("Dialogs/LoadBackup");
    auto* context = new remote::ModalExecutionContext (*unitModel, remote::LoadBackupCommand::progressContexts_);
    // The load asks first: its progress shows once the user said yes, never behind the questions.
    context->deferWindow();
    context->launch<SessionLoadBackupCommand> (launchOption (messages ("LoadTitle"), nullptr), {}, file, messages,
                                               &session_.getCabinetLibrary());
}

void DravonMainMenu::upgradeFirmware()
{
    remote::FirmwareUpdateManager manager (session_);
    if (manager.getNewFirmwareForDravon().isValid())
    {
        manager.launchFirmwareUpdate (false);
        return;
    }

    // Over the unit's window, where the user asked: the rack may be a small window far off.
    const common::UserMessageAccessor none ("Dialogs/FirmwareUpgrade/NoNewFirmware");
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, none ("Title"), none ("Message"), word ("Ok"), &window_);
}

void DravonMainMenu::installFromPackage()
{
    const common::UserMessageAccessor texts ("Dialogs/UpdateFirmwareFromPackage");
    const auto alive = alive_;
    const auto file = chooseOwnedFile (texts ("Title"), texts ("Message"), desktopFolder(), packagePattern, texts ("FileType"), &window_);
    if (! *alive || file == juce::File())
        return;

    dravon::FirmwarePackage package (file);
    const auto opened = package.open();
    if (opened.failed())
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"),
                                           texts ("InvalidPackage", opened.getErrorMessage()), word ("OK"), &window_);
        return;
    }

    // The user chose this very package: no question before it goes to the unit.
    remote::FirmwareUpdateManager (session_).launchFirmwareUpdate (std::move (package));
}

void DravonMainMenu::downgradeFirmware()
{
    const auto legacyFolder = common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware").getChildFile ("Legacy");
    const auto title = common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3") ("Title");
    remote::Firmware3To4UpgradeManager (session_).startDowngrade (legacyFolder, launchOption (title, &window_), {});
}

void DravonMainMenu::factoryReset()
{
    auto* unit = session_.getDravon();
    auto* unitModel = session_.getDravonModel();
    if (unit == nullptr || unitModel == nullptr)
        return;

    const auto data = remote::LoadBackupCommand::getFactoryResetData (*unit);
    common::UserMessageAccessor messages ("Dialogs/LoadBackup");
    auto* context = new remote::ModalExecutionContext (*unitModel, remote::LoadBackupCommand::progressContexts_);
    // The reset asks first: its progress shows once the user said yes, never behind the questions.
    context->deferWindow();
    context->launch<SessionLoadBackupCommand> (launchOption (messages ("ResetTitle"), nullptr), {}, data, messages,
                                               &session_.getCabinetLibrary());
}
} // namespace vx
