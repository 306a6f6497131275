/*
 * Shows the cabinets stored in the unit next to those ready on the computer, and turns drag and
 * drop between them into commands. Dropping local cabinets on the bank list ends in sendCabinet,
 * which looks their ids up again and appends them to the bank; dropping bank rows on the trash can
 * ends in trash_, which maps row numbers back to slots and launches a deletion. Neither edits the
 * lists: the observers registered at the end of the constructor refresh them. The session must
 * already have a unit and its model, because the constructor dereferences both.
 */
#include <OrrinetShell/MemoryManager.h>
#include <OrrinetShell/TabLayout.h>

#include <VxOrrinet/DeleteFromDravonCommands.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/Converter.h>

#include <algorithm>

namespace vx
{
using ecosystem::Cabinet;

//==============================================================================
SlotListModel::SlotListModel (const std::vector<dravon::CabinetSlot>& slots) : gui::ListModelBase (modelName), slots_ (slots)
{
}

// One row more than there are slots, so that even an empty bank offers a place to drop on. With 3
// slots there are 4 rows: 0 to 2 show slots and row 3 shows the hint.
int SlotListModel::getNumRows()
{
    return getNumSlots() + 1;
}

int SlotListModel::getColumnAutoSizeWidth (int columnId)
{
    return columnId == 1 ? 50 : 350;
}

juce::String SlotListModel::getTextAt (int row, int columnId) const
{
    if (row < 0)
        return {};
    if (row < getNumSlots())
    {
        const auto& slot = slots_[(size_t) row];
        // Slot numbers count from 0 and are shown from 1. They come from the entry, not from the
        // row, since a bank may have gaps.
        if (columnId == 1)
            return juce::String (slot.slot + 1);
        return columnId == 2 ? slot.name : juce::String();
    }
    return row == getNumSlots() && columnId == 2 ? messages_ ("drop_here") : juce::String();
}

//==============================================================================
CopyableCabinetListModel::CopyableCabinetListModel (remote::DravonSession& session) : gui::ListModelBase (modelName), session_ (session)
{
}

int CopyableCabinetListModel::getNumRows()
{
    return (int) cabinets_.size();
}

int CopyableCabinetListModel::getColumnAutoSizeWidth (int)
{
    return 250;
}

// Describes the dragged cabinets by library id instead of by row, so a list rebuilt during the
// drag cannot change which cabinets are meant. Rows whose cabinets have ids 12 and 40 give the
// model's name followed by ":12, 40". Rows outside the list are skipped, and an empty selection
// leaves nothing after the colon.
juce::var CopyableCabinetListModel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    juce::StringArray ids;
    for (int i = 0; i < selectedRows.size(); ++i)
    {
        const int row = selectedRows[i];
        if (row >= 0 && row < (int) cabinets_.size())
            ids.add (juce::String (cabinets_[(size_t) row]->id.get().getValue()));
    }
    return getName() + ":" + ids.joinIntoString (", ");
}

juce::String CopyableCabinetListModel::getTextAt (int row, int columnId) const
{
    if (row < 0 || row >= (int) cabinets_.size() || columnId != 1)
        return {};
    return cabinets_[(size_t) row]->name.get();
}

// Collects the cabinets that lie on the computer and are ready, then sorts them by name. The list
// holds plain pointers to the library's entries and owns none of them, so it has to be built again
// when the library changes.
void CopyableCabinetListModel::buildCabinetList()
{
    cabinets_.clear();
    for (const auto* cabinet : session_.getCabinetLibrary().getCabinets())
        if (cabinet->location.get() == Cabinet::Location::Computer && cabinet->status.get() == Cabinet::Status::Ready)
            cabinets_.push_back (cabinet);

    // Code point by code point, so that "Bass" comes before "bass" whatever the locale.
    std::sort (cabinets_.begin(), cabinets_.end(),
               [] (const Cabinet* a, const Cabinet* b) { return a->name.get().compare (b->name.get()) < 0; });
}

//==============================================================================
MemoryManager::MemoryManager (remote::DravonSession& session, const MenuFactory& menuFactory)
    : session_ (session),
      slotModel_ (session.getDravon()->getCabinetBankManager().getSlots()),
      cabinetModel_ (session),
      slotList_ ("Cabinet bank", &slotModel_, { CopyableCabinetListModel::modelName }, {}, { "Slot", "Name" },
                 [this] (int row, bool, juce::String, std::list<juce::String>& tokens) { sendCabinet (row, tokens); }),
      localList_ ("Cabinet list", &cabinetModel_, {}, {}, { "Name" }, {}),
      trashCan_ ([this] (const juce::DragAndDropTarget::SourceDetails& details) { trash_ (details); }, SlotListModel::modelName),
      alerts_ (*session.getDravonModel())
{
    cabinetModel_.buildCabinetList();

    const common::UserMessageAccessor messages (messageGroup);

    slotList_.setMultipleSelectionEnabled (true);
    addAndMakeVisible (slotList_);

    addAndMakeVisible (unitHeading_);
    TabLayout::setUpHeading (unitHeading_, messages ("DravonCabinetsLabel", session.getDravon()->getHardwareDescription().name));

    localList_.setMultipleSelectionEnabled (true);
    TabLayout::setUpHeading (localHeading_, messages ("LocalCabinetsLabel"));

    addAndMakeVisible (localList_);
    addAndMakeVisible (localHeading_);
    addAndMakeVisible (trashCan_);

    menuBar_ = TabLayout::createMenuBar (menuFactory);
    addAndMakeVisible (*menuBar_);

    // setSize calls resized() at once, which dereferences menuBar_, so the menu bar has to exist
    // by now.
    setSize (500, 400);
    setVisible (true);

    bankObserver_.setFunction ([this] (const dravon::CabinetBankChangedEvent&) { refreshLists(); });
    session.getDravon()->getCabinetBankManager().registerObserver (&bankObserver_);

    libraryObserver_.setFunction ([this] (const ecosystem::CabinetLibrary::LibraryUpdatedEvent&)
    {
        // The rebuild comes first, so that the list counts and draws the new entries and not
        // pointers from before the update. The bank list does not depend on the library and is
        // left alone.
        cabinetModel_.buildCabinetList();
        localList_.updateContent();
        localList_.repaint();
    });
    session.getCabinetLibrary().getLibraryUpdatedEventSubject().registerObserver (&libraryObserver_);
}

MemoryManager::~MemoryManager() = default;

void MemoryManager::refreshLists()
{
    cabinetModel_.buildCabinetList();
    localList_.updateContent();
    slotList_.updateContent();
    localList_.repaint();
    slotList_.repaint();
}

// Appends the dropped cabinets behind the last occupied slot. The row they were dropped on is
// ignored, so a drop in the middle of the list neither inserts nor overwrites anything.
void MemoryManager::sendCabinet (int, const std::list<juce::String>& tokens)
{
    auto& library = session_.getCabinetLibrary();
    std::list<const Cabinet*> cabinets;
    for (const auto& token : tokens)
    {
        bool ok = false;
        const int id = Converter::stringToInt (token, ok);
        // A cabinet the library dropped while it was being dragged is left out.
        if (const auto* cabinet = library.getCabinet (ecosystem::EntryId (ok ? id : -1)))
            cabinets.push_back (cabinet);
    }
    if (cabinets.empty())
        return;

    auto* unit = session_.getDravon();
    // The first slot to use is one past the highest occupied one, whatever the order of the
    // entries. Slots 0, 1 and 4 give 5, so the gap at 2 and 3 is not filled; an empty bank gives
    // 0.
    int firstSlot = 0;
    for (const auto& entry : unit->getCabinetBankManager().getSlots())
        firstSlot = std::max (firstSlot, entry.slot + 1);

    const common::UserMessageAccessor messages (sendMessageGroup);
    const int capacity = unit->getHardwareDescription().cabinetSlotCount;
    const int needed = firstSlot + (int) cabinets.size();
    // All or nothing: with 8 slots, a first slot of 5 and 4 cabinets, 9 are needed, so the warning
    // reports 1 too many and not even the 3 that would fit are sent.
    if (needed > capacity)
    {
        showWarning (messages ("Title"), messages ("NoSpaceLeft", juce::String (needed - capacity)));
        return;
    }

    auto* model = session_.getDravonModel();
    auto* context = new remote::ModalExecutionContext (*model, remote::SendCabinetsToDravonCommand::progressContexts_);
    if (auto* bar = context->getBar (remote::SendCabinetsToDravonCommand::overallProgressContextName_))
        bar->putMessage (messages ("Initializing"));

    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = this;
    // The callback may run after this component is gone. The weak reference then reads as null,
    // and the failure is neither marked as reported nor shown here.
    juce::WeakReference<MemoryManager> self (this);
    context->launch<remote::SendCabinetsToDravonCommand> (
        option,
        [self] (const remote::SendCabinetsToDravonCommand& command)
        {
            if (auto* tab = self.get(); tab != nullptr && command.getStatus() == model::Command::statusFailed)
            {
                command.setFailureReported();
                const common::UserMessageAccessor send (sendMessageGroup);
                tab->showWarning (send ("Title"), send ("Error", command.getMessage()));
            }
        },
        messages, cabinets, firstSlot, sendTimeoutMs, false);
}

// Deletes the bank entries whose rows were dropped. The description carries row numbers, not slot
// numbers, so each one indexes the model's list: with slots 0 and 4 in the bank, row 1 means slot
// 4. Once the prefix is removed, "0,2" selects only row 0 in that bank, because row 2 is the drop
// row and lies past the end.
void MemoryManager::trash_ (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto rest = details.description.toString().replace (juce::String (SlotListModel::modelName) + ":", {});
    const auto& slots = slotModel_.getSlots();
    std::list<const dravon::CabinetSlot*> entries;
    for (const auto& token : juce::StringArray::fromTokens (rest, ",", {}))
    {
        // An empty selection is described by no number at all; it must not read as row 0.
        bool ok = false;
        const int row = Converter::stringToInt (token, ok);
        if (ok && row >= 0 && row < (int) slots.size())
            entries.push_back (&slots[(size_t) row]);
    }
    // The drop row alone names no cabinet: there is nothing to delete.
    if (entries.empty())
        return;

    const common::UserMessageAccessor messages (deleteMessageGroup);
    auto* model = session_.getDravonModel();
    auto* context = new remote::ModalExecutionContext (*model, remote::DeleteCabinetsFromDravonCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = this;
    context->launch<remote::DeleteCabinetsFromDravonCommand> (option, {}, messages, entries);
}

void MemoryManager::showWarning (const juce::String& title, const juce::String& message)
{
    alerts_.show (juce::MessageBoxIconType::WarningIcon, title, message, juce::translate ("OK"), this);
}

void MemoryManager::paint (juce::Graphics& g)
{
    TabLayout::paintBackground (*this, g);
}

void MemoryManager::resized()
{
    TabLayout::Row row;
    row.local = { &localHeading_, &localList_ };
    row.unit = { &unitHeading_, &slotList_ };
    row.trash = &trashCan_;
    TabLayout::layOut (getLocalBounds(), *menuBar_, row);
}
} // namespace vx
