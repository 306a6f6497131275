#pragma once

#include <OrrinetShell/TabAlerts.h>
#include <OrrinetShell/user_ir_manager/UserIROptionComponent.h>
#include <OrrinetShell/user_ir_manager/UserIRSlotList.h>

#include <VxOrrinet/SetupComponents.h>

#include <VxGUI/desktop/FileBrowsing.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace gui
{
class ResizableComponent;
}

namespace vx
{
class MenuFactory;

/** The unit window's user impulse-response tab: the transfer options, a browser of the local
    impulse-response folder, a trash and the unit's slot list. Files dropped on the slot list
    are sent into the shown bank after its last entry; slots released over the browser are
    written into the folder under the point; slots dropped on the trash are deleted. Every
    transfer runs as a command of the unit model behind a modal progress window.

    The slot list's drags name rows of the listing; the tab turns each into its entry's slot
    before it builds a command. */
class UserIRManager : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr const char* folderMessageGroup = "Dialogs/UserIRDirectory";
    static constexpr const char* messageGroup = "Windows/DravonWindow/UserIRManager";
    static constexpr const char* sendGroup = "Windows/DravonWindow/UserIRManager/SendCommand";
    static constexpr const char* noSpaceGroup = "Windows/DravonWindow/MemoryManager/SendCommand";
    static constexpr const char* deleteGroup = "Windows/DravonWindow/UserIRManager/DeleteCommand";
    static constexpr const char* writeGroup = "Commands/Remote/WriteDravonIRToDiskCommand/Progress";
    static constexpr const char* fileDragDescription = "UserIRFile";
    static constexpr const char* deletionTitle = "IR deletion";
    static constexpr const char* deletionFailure = "Failed to delete IR: ";
    static constexpr int bankSlots = 128;
    static constexpr int sendTimeoutMs = 10000;
    static constexpr int deleteTimeoutMs = 5000;

    /** Unit slots one IR of each definition takes. */
    static const std::map<remote::SendIROptions::Definition, int> numberOfSlotPerIR_;

    /** Where a batch of IRs goes in a bank: the slot it starts from, numbered from 0 as the
        transfer numbers them (0 for an empty listing, else the first slot past the entry with
        the highest slot: its slot + its count), the slots in use and the slots needed with
        the batch. */
    struct Placement
    {
        int start = 0;
        juce::int64 used = 0;
        juce::int64 needed = 0;
        bool fits() const noexcept { return needed <= bankSlots; }
    };
    static Placement placeBatch (const std::vector<dravon::UserIRSlot>& listing, int slotsPerIR, size_t count);

    /** A slot drag "UserIRSlot[b]:r, r" read as the trash reads it: the bank, then the rows
        (each token read as atoi does, 0 for one without a number). */
    static std::pair<dravon::Banks, std::vector<int>> parseSlotDescription (const juce::String& description);

    UserIRManager (remote::DravonSession& session, const MenuFactory& menuFactory);
    ~UserIRManager() override;

    /** Lets the user choose the local user impulse-response folder. */
    static void changeIRDirectory();

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Writes the selected slots of the shown bank into the folder. */
    void retrieveUserIRs (const juce::File& folder);
    /** Sends the files selected in the local browser into the bank, from its first free slot. */
    void senduserIR (dravon::Banks bank, int row, const std::list<juce::String>& files);
    /** Deletes the listing entries at these rows of the bank. */
    void trash (const std::pair<dravon::Banks, std::vector<int>>& slots);

    UserIRSlotList& getSlotList() noexcept { return slotList_; }
    UserIROptionComponent& getOptions() noexcept { return options_; }
    bool showsOptions() const noexcept { return options_.getParentComponent() == this; }
    gui::DragAndDropTargetFileBrowser& getBrowser() noexcept { return *browser_; }
    remote::TrashComponent& getTrash() noexcept { return trash_; }
    juce::Component& getMenuBar() noexcept;
    juce::Label& getUnitHeading() noexcept { return unitHeading_; }
    juce::Label& getLocalHeading() noexcept { return localHeading_; }
    const juce::String& getIRFolder() const noexcept { return irFolder_; }

private:
    /** The slots of the shown bank's entries at these rows; rows past the listing are left out. */
    std::vector<int> slotsOfRows (dravon::Banks bank, const std::vector<int>& rows) const;
    void bindTransferPreferences();
    void followImpulsesDirectory();
    /** Shows a warning over the tab while the unit model holds its commands. */
    void showHeldAlert (const juce::String& title, const juce::String& text);

    juce::String dragPrefix_ { "UserIRSlot" };
    remote::DravonSession& session_;
    juce::Label unitHeading_;
    juce::Label localHeading_;
    UserIRSlotList slotList_;
    UserIROptionComponent options_;
    juce::WildcardFileFilter fileFilter_;
    std::unique_ptr<gui::DragAndDropTargetFileBrowser> browser_;
    remote::TrashComponent trash_;
    juce::String irFolder_;
    std::unique_ptr<gui::ResizableComponent> menuBar_;
    common::ObserverFunction<common::RuntimeEnvironment::ChangedEvent> environmentChanged_;
    std::unique_ptr<gui::FileBrowserRefresher> refresher_;
    const model::Parameter* boundDefinition_ = nullptr;
    std::unique_ptr<TabAlerts> alerts_;
    JUCE_DECLARE_WEAK_REFERENCEABLE (UserIRManager)
};
} // namespace vx
