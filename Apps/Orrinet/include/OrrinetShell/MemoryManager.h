#pragma once

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/TabAlerts.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/SetupComponents.h>

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/lists/TableListBoxBase.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/Observer.h>
#include <VxCommon/UserMessages.h>

#include <JuceHeader.h>

#include <list>
#include <memory>
#include <vector>

namespace vx
{
/** The unit's cabinet slots as the memory tab lists them (slot numbers shown from 1), closed
    by one extra row that invites a drop. */
class SlotListModel : public gui::ListModelBase
{
public:
    static constexpr const char* modelName = "MemorySlot";
    static constexpr const char* messageGroup = "Windows/DravonWindow/MemoryManager/SlotList";

    /** slots: the listing of the unit's cabinet bank manager, which outlives the model. */
    explicit SlotListModel (const std::vector<dravon::CabinetSlot>& slots);

    /** The slots and the drop row. */
    int getNumRows() override;
    /** 50 for the slot column, 350 for the others. */
    int getColumnAutoSizeWidth (int columnId) override;
    juce::String getTextAt (int row, int columnId) const override;

    int getNumSlots() const noexcept { return (int) slots_.size(); }
    const std::vector<dravon::CabinetSlot>& getSlots() const noexcept { return slots_; }

private:
    const std::vector<dravon::CabinetSlot>& slots_;
    common::UserMessageAccessor messages_ { messageGroup };
};

/** The cabinets of the computer's library that can be copied to the unit: on the computer,
    Ready, sorted by name code point by code point, upper and lower case distinct. Rows drag
    as the cabinets' identifiers. */
class CopyableCabinetListModel : public gui::ListModelBase
{
public:
    static constexpr const char* modelName = "VelaruneCabinet";

    /** Lists nothing until buildCabinetList(). */
    explicit CopyableCabinetListModel (remote::DravonSession& session);

    int getNumRows() override;
    /** 250 for every column. */
    int getColumnAutoSizeWidth (int columnId) override;
    /** "VelaruneCabinet:" and the identifiers of the cabinets in the rows, in row order. */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    juce::String getTextAt (int row, int columnId) const override;

    void buildCabinetList();

    const std::vector<const ecosystem::Cabinet*>& getCabinets() const noexcept { return cabinets_; }

private:
    remote::DravonSession& session_;
    std::vector<const ecosystem::Cabinet*> cabinets_;
};

/** The unit window's cabinet memory tab: the computer's copyable cabinets on the left, the
    trash in the middle and the unit's cabinet slots on the right. Cabinets dropped on the
    slot list are sent after the unit's highest used slot; slots dropped on the trash are
    deleted. Both run behind a modal progress window on the unit model. */
class MemoryManager : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr const char* messageGroup = "Windows/DravonWindow/MemoryManager";
    static constexpr const char* sendMessageGroup = "Windows/DravonWindow/MemoryManager/SendCommand";
    static constexpr const char* deleteMessageGroup = "Windows/DravonWindow/MemoryManager/DeleteCommand";
    /** How long the unit may take to close a batch of cabinets. */
    static constexpr int sendTimeoutMs = 80000;

    /** The session is initialised and outlives the tab; the factory is only used here. */
    MemoryManager (remote::DravonSession& session, const MenuFactory& menuFactory);
    ~MemoryManager() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Sends the cabinets named by the identifiers after the bank's highest used slot (the
        row is not used); cabinets the library no longer knows are left out. */
    void sendCabinet (int row, const std::list<juce::String>& tokens);

    /** Deletes the cabinets of the dropped slot rows; the drop row is left out. */
    void trash_ (const juce::DragAndDropTarget::SourceDetails& details);

    SlotListModel& getSlotModel() noexcept { return slotModel_; }
    CopyableCabinetListModel& getCabinetModel() noexcept { return cabinetModel_; }
    gui::TableListBoxBase& getSlotList() noexcept { return slotList_; }
    gui::TableListBoxBase& getLocalList() noexcept { return localList_; }
    remote::TrashComponent& getTrash() noexcept { return trashCan_; }
    juce::Label& getLocalHeading() noexcept { return localHeading_; }
    juce::Label& getUnitHeading() noexcept { return unitHeading_; }
    juce::Component* getMenuBar() const noexcept { return menuBar_.get(); }

private:
    void showWarning (const juce::String& title, const juce::String& message);
    void refreshLists();

    remote::DravonSession& session_;
    SlotListModel slotModel_;
    CopyableCabinetListModel cabinetModel_;
    juce::Label localHeading_;
    juce::Label unitHeading_;
    gui::TableListBoxBase slotList_;
    gui::TableListBoxBase localList_;
    remote::TrashComponent trashCan_;
    std::unique_ptr<gui::ResizableComponent> menuBar_;
    common::ObserverFunction<dravon::CabinetBankChangedEvent> bankObserver_;
    common::ObserverFunction<ecosystem::CabinetLibrary::LibraryUpdatedEvent> libraryObserver_;
    TabAlerts alerts_;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MemoryManager)
};
} // namespace vx
