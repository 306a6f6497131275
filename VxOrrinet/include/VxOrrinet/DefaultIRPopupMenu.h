#pragma once

#include <VxEcosystemGUI/UserIRHandler.h>
#include <VxEcosystemGUI/UserIRMenuBuilder.h>

#include <JuceHeader.h>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace common
{
class RuntimeEnvironmentEditor;
}

namespace remote
{
class DravonUserIRHandler;

/** Fills popup menus with the user impulse responses one user-IR handler lists, and plays the
    chosen one through that handler.

    A fill adds a "Unit" sub-menu with the unit's IRs (directly when they all lie in one bank,
    else one sub-menu per bank, in the order of the banks' titles) and, listing all sources, a
    "Computer" sub-menu: an entry to choose another impulse-response folder, then the folder
    tree of the computer's IRs, sub-folders (in case-sensitive name order) before a folder's
    own files. Ids run from the first id given: the folder entry (reserved even when it is not
    offered), the unit's IRs in the handler's order, then the computer's depth first.

    The handler is not owned; once it is gone, fills add nothing and choices do nothing.
    Message thread only. */
class DefaultIRPopupMenuManager
{
public:
    using UserIR = ecosystemgui::UserIRHandler::UserIR;

    enum MenuMode : juce::int32
    {
        AllSources = 0, // the unit's IRs and the computer's
        UnitOnly = 1    // the unit's IRs only
    };

    /** One folder of the computer's tree: the IRs directly in it, in the handler's order, and
        its sub-folders by name. */
    struct FolderAndIRs
    {
        std::vector<const UserIR*> irs;
        std::map<juce::String, FolderAndIRs> folders;
    };

    /** The runtime-environment editor is looked up once, here. */
    DefaultIRPopupMenuManager (DravonUserIRHandler* handler, MenuMode mode);
    ~DefaultIRPopupMenuManager();

    DefaultIRPopupMenuManager (const DefaultIRPopupMenuManager&) = delete;
    DefaultIRPopupMenuManager& operator= (const DefaultIRPopupMenuManager&) = delete;

    /** Adds the unit section and, listing all sources, the computer section to the menu, with
        ids from firstId on. Without a handler the menu is left as it was. */
    void addIRsToMenu (juce::PopupMenu& menu, int firstId);

    /** Acts on an id of the last fill; any other id is ignored. */
    void handleSelection (int id);

    /** Adds the folder's sub-folders as sub-menus, then its IRs as entries numbered on. */
    void buildComputerMenu (juce::PopupMenu& menu, const FolderAndIRs& folder);

    MenuMode getMode() const noexcept { return mode_; }
    int getFirstId() const noexcept { return firstId_; }
    int getNextId() const noexcept { return nextId_; }
    const std::map<int, UserIR>& getIRsById() const noexcept { return irsById_; }

    /** The title of the sub-menu of the bank at that position of the unit's bank list: the
        text of "Bank<position>" for the titled positions, else the position itself. */
    static juce::String bankTitle (const juce::String& position);

private:
    void addEntry (juce::PopupMenu& menu, const UserIR& ir);
    void addUnitSection (const std::list<UserIR>& irs);
    void addComputerSection (const std::list<UserIR>& irs);

    juce::PopupMenu unitMenu_;
    juce::PopupMenu computerMenu_;
    MenuMode mode_;
    std::map<int, UserIR> irsById_;
    int firstId_ = 1;
    int nextId_ = 2;
    common::RuntimeEnvironmentEditor* environmentEditor_ = nullptr;
    // The session owns the handler; a menu may still be open when the session ends.
    juce::WeakReference<DravonUserIRHandler> handler_;
};

/** The user-IR menu of one tap: filled when shown, and playing the chosen IR. Shown with
    deleteAfterUse it deletes itself once the user has chosen or dismissed, or once its menu
    went with the anchor's window (at once when there is nothing to show); otherwise its owner
    keeps it, and a choice reaching it after its deletion is dropped. */
class DefaultIRPopupMenu : public ecosystemgui::UserIRPopupMenu
{
public:
    DefaultIRPopupMenu (DravonUserIRHandler* handler, DefaultIRPopupMenuManager::MenuMode mode);
    ~DefaultIRPopupMenu() override;

    void show (juce::Component& anchor, bool deleteAfterUse) override;

    const DefaultIRPopupMenuManager& getManager() const noexcept { return manager_; }
    const juce::PopupMenu& getMenu() const noexcept { return menu_; }

private:
    DefaultIRPopupMenuManager manager_;
    juce::PopupMenu menu_;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DefaultIRPopupMenu)
};

/** Makes a fresh DefaultIRPopupMenu on one handler per tap; the computer section is offered
    only when allowed (a unit that cannot take a file for preview lists its own IRs only). */
class DravonUserIRMenuBuilder : public ecosystemgui::UserIRMenuBuilder
{
public:
    DravonUserIRMenuBuilder (DravonUserIRHandler* handler, bool allowComputerIRs)
        : handler_ (handler), allowComputerIRs_ (allowComputerIRs)
    {
    }

    std::unique_ptr<ecosystemgui::UserIRPopupMenu> createMenu() const override;

    bool allowsComputerIRs() const noexcept { return allowComputerIRs_; }
    DravonUserIRHandler* getHandler() const noexcept { return handler_; }

private:
    DravonUserIRHandler* handler_;
    bool allowComputerIRs_;
};
} // namespace remote
