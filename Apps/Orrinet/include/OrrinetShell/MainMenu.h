#pragma once

#include <VxGUI/menus/MenuBarModel.h>

#include <JuceHeader.h>

#include <memory>

namespace vx
{
/** The menu bar of the main window: File (quit), User (sign in and out, the account page),
    Folder (the preset, impulse-response and backup folders) and Help (knowledge base,
    support ticket, saving the log, the online store, about).

    "Login" is enabled only while the user is not logged in and "Logout" only while they are;
    both are worked out each time the menu opens. The boxes of the actions go over the owner
    window. Message thread only. */
class MainMenu : public gui::MenuBarModel
{
public:
    static constexpr const char* messageGroup = "Menus/MainWindow";
    static constexpr const char* saveLogsGroup = "Menus/MainWindow/SaveLogs";
    /** The name the saved log is proposed under, on the user's desktop. */
    static constexpr const char* logFileName = "dravon.log";
    /** The look of the account dialogs. */
    static constexpr const char* loginResourceFolder = "dialogs/common";

    explicit MainMenu (juce::Component& ownerWindow);
    ~MainMenu() override;

    void initializeMenu() override;

    //==============================================================================
    // The items' actions, as the menu runs them.

    static void quit();
    void login();
    void logout();
    static void openAccountPage();
    static void chooseBackupFolder();
    static void openKnowledgeBase();
    static void createTicket();
    void saveLogs();
    static void openStore();
    void showAbout();

    /** Copies the current log file to the target while the logger's lock is held, so that
        no record is written meanwhile and the copy ends with a whole record. The target is
        replaced only by a complete copy; the log file itself is never touched. False when
        there is no log file or the copy failed. */
    static bool copyLog (const juce::File& target);

    /** The home page of the maker's online store. */
    static juce::String getStorePage();

    /** Whether the user of the "ecosystem::UserSession" service is logged in (false when
        there is none). */
    static bool isUserLogged();

private:
    juce::Component& owner_;
    /** Goes with the menu: an action that ran a modal loop checks it before going on. */
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};
} // namespace vx
