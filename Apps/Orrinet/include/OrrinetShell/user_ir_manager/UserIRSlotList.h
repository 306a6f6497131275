#pragma once

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/lists/TableListBoxBase.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/Observer.h>
#include <VxCommon/UserMessages.h>

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace remote
{
class DravonSession;
}

namespace vx
{
/** The table model of one user impulse-response bank: one row per listing entry (slot
    number from 1, name, length), then the extra row that only takes drops. Selected entry
    rows drag as "UserIRSlot[<bank>]:<rows>" — row positions in the listing, not slot
    numbers. */
class UserIRSlotListModel : public gui::ListModelBase
{
public:
    static constexpr const char* modelName = "UserIRSlot";
    static constexpr const char* messageGroup = "Windows/DravonWindow/UserIRManager/SlotList";

    explicit UserIRSlotListModel (dravon::UserIRBankManager& manager);

    int getNumRows() override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    juce::String getTextAt (int row, int columnId) const override;

    void setShownBank (dravon::Banks bank) noexcept { shownBank_ = bank; }
    dravon::Banks getShownBank() const noexcept { return shownBank_; }

    /** The shown bank's listing. */
    const std::vector<dravon::UserIRSlot>& getEntries() const { return manager_.getSlots (shownBank_); }

    /** "20ms", "40ms", "100ms", "200ms" for 1, 2, 6 and 11 slots; "Unknown" otherwise. */
    static juce::String lengthText (int slotCount);

private:
    dravon::UserIRBankManager& manager_;
    dravon::Banks shownBank_ = 1;
    common::UserMessageAccessor messages_ { messageGroup };
    std::vector<int> widths_ { 50, 350, 50 };
};

/** The unit side of the user impulse-response tab: a row of bank buttons choosing the shown
    bank, the bank's table (drag source of slots, drop target of local files) and the button
    that defragments the shown bank. Units of the Orvel family have neither bank row nor
    defragmentation: the table fills the list and shows bank 1. */
class UserIRSlotList : public juce::Component
{
public:
    using SendCallback = std::function<void (dravon::Banks, int, const std::list<juce::String>&)>;

    static constexpr const char* tableName = "User IR bank";
    static constexpr const char* acceptedPrefix = "UserIRFile";
    static constexpr const char* defragmentationGroup = "Dialogs/Defragmentation";
    static constexpr const char* bankGroup = "Windows/DravonWindow/UserIRManager";
    static constexpr int rowHeight = 32;
    static constexpr int defragmentationWidth = 200;

    UserIRSlotList (dravon::UserIRBankManager& manager, remote::DravonSession& session);
    ~UserIRSlotList() override;

    /** Set by the tab: called with the shown bank, the row under the drop and the dropped items. */
    SendCallback sendUserIRs_;

    void resized() override;

    /** Shows the bank: clears the selection and refreshes the table. */
    void selectBank (dravon::Banks bank);

    dravon::Banks getShownBank() const noexcept { return shownBank_; }
    gui::TableListBoxBase& getTable() noexcept { return table_; }
    UserIRSlotListModel& getModel() noexcept { return model_; }
    const std::vector<std::pair<std::unique_ptr<gui::DialogButton>, dravon::Banks>>& getBankButtons() const noexcept { return bankButtons_; }
    /** Null for units that cannot defragment. */
    gui::DialogButton* getDefragmentationButton() noexcept { return noDefragmentation_ ? nullptr : &defragmentationButton_; }

    /** The rows selected in the table that name listing entries, ascending. */
    std::vector<int> getSelectedEntryRows() const;

private:
    void defragment();

    std::vector<std::pair<std::unique_ptr<gui::DialogButton>, dravon::Banks>> bankButtons_;
    dravon::UserIRBankManager& manager_;
    remote::DravonSession& session_;
    dravon::Banks shownBank_ = 1;
    UserIRSlotListModel model_;
    gui::TableListBoxBase table_;
    common::ObserverFunction<dravon::UserIRBankManager::UserIRBankChangedEvent> managerChanged_;
    common::UserMessageAccessor defragmentationMessages_ { defragmentationGroup };
    gui::DialogButton defragmentationButton_;
    bool noDefragmentation_ = false;
};
} // namespace vx
