/*
 * Shows the impulse responses of one bank of the unit in a table, with buttons to switch bank and,
 * where the unit allows it, to defragment. The model reads its rows from the bank manager and adds
 * one more at the end as a drop target. Dropped files are passed to the sendUserIRs_ callback, and
 * dragged rows leave as a text naming bank and rows. The shown bank is kept both in the list and
 * in its model, so it should change only through selectBank.
 */
#include <OrrinetShell/user_ir_manager/UserIRSlotList.h>

#include <VxOrrinet/DefragmentDravonMemoryCommand.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>

#include <VxDravonHardware/Dravon.h>

namespace vx
{
namespace
{
// Only the Orvel family keeps its impulse responses where they cannot be moved about.
bool canDefragment (const remote::DravonSession& session)
{
    // With no unit the button is still offered; defragment itself stops when there is no model.
    const auto* unit = session.getDravon();
    return unit == nullptr || unit->getHardwareDescription().type != dravon::Dravon::Orvel.type;
}

std::vector<dravon::Banks> unitBanks (const remote::DravonSession& session)
{
    if (const auto* unit = session.getDravon())
        return unit->getHardwareDescription().banks;
    return {};
}
} // namespace

//==============================================================================
UserIRSlotListModel::UserIRSlotListModel (dravon::UserIRBankManager& manager) : gui::ListModelBase (modelName), manager_ (manager) {}

int UserIRSlotListModel::getNumRows()
{
    // The extra row is the drop row, so a row equal to the number of entries is valid but has no
    // entry behind it.
    return (int) getEntries().size() + 1;
}

int UserIRSlotListModel::getColumnAutoSizeWidth (int columnId)
{
    // Column ids start at 1 and the widths at index 0. An unknown column gives 0.
    const auto index = (size_t) (columnId - 1);
    return columnId >= 1 && index < widths_.size() ? widths_[index] : 0;
}

// Lists the selected rows that have an entry. Rows 0 and 4 of bank 3 give the model name followed
// by "[3]:0, 4", the form UserIRManager::parseSlotDescription takes apart, so the format must
// change in both places.
juce::var UserIRSlotListModel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    const auto entries = (int) getEntries().size();
    juce::StringArray rows;
    for (int i = 0; i < selectedRows.size(); ++i)
        if (selectedRows[i] < entries)
            rows.add (juce::String (selectedRows[i]));

    // The drop row alone starts no drag.
    if (rows.isEmpty())
        return {};
    return juce::String (modelName) + "[" + juce::String (shownBank_) + "]:" + rows.joinIntoString (", ");
}

// The counts are those of UserIRManager::numberOfSlotPerIR_; an entry with any other count is
// still listed, as "Unknown".
juce::String UserIRSlotListModel::lengthText (int slotCount)
{
    switch (slotCount)
    {
        case 1: return "20ms";
        case 2: return "40ms";
        case 6: return "100ms";
        case 11: return "200ms";
        default: return "Unknown";
    }
}

juce::String UserIRSlotListModel::getTextAt (int row, int columnId) const
{
    const auto& entries = getEntries();
    // Rows past the entries show the drop hint in the name column and stay blank elsewhere.
    if (row < 0 || row >= (int) entries.size())
        return columnId == 2 ? messages_ ("drop_here") : juce::String();

    const auto& entry = entries[(size_t) row];
    switch (columnId)
    {
        // Slots are counted from 0 inside and from 1 on screen, so slot 0 reads "1".
        case 1: return juce::String (entry.slot + 1);
        case 2: return entry.name;
        case 3: return lengthText (entry.lengthCode);
        default: return {};
    }
}

//==============================================================================
UserIRSlotList::UserIRSlotList (dravon::UserIRBankManager& manager, remote::DravonSession& session)
    : manager_ (manager),
      session_ (session),
      model_ (manager),
      table_ (tableName, &model_, { acceptedPrefix }, {}, { "Slot", "Name", "Length" },
              [this] (int row, bool, juce::String, std::list<juce::String>& items)
              {
                  // The callback is assigned by the owner after construction, so it may still be
                  // empty.
                  if (sendUserIRs_)
                      sendUserIRs_ (shownBank_, row, items);
              }),
      defragmentationButton_ (defragmentationMessages_ ("Button"))
{
    managerChanged_.setFunction ([this] (const dravon::UserIRBankManager::UserIRBankChangedEvent&)
    {
        // updateContent picks up a changed row count; the repaint covers a change that leaves the
        // count as it was, such as a new name.
        table_.updateContent();
        table_.repaint();
    });
    manager_.getChangedSubject().registerObserver (&managerChanged_);

    table_.setMultipleSelectionEnabled (true);
    table_.setVisible (true);
    addAndMakeVisible (table_);

    noDefragmentation_ = ! canDefragment (session_);
    if (! noDefragmentation_)
    {
        addAndMakeVisible (defragmentationButton_);
        defragmentationButton_.onClick = [this] { defragment(); };
    }

    const common::UserMessageAccessor bankMessages (bankGroup);
    const auto banks = unitBanks (session_);
    for (size_t i = 0; i < banks.size(); ++i)
    {
        auto button = std::make_unique<gui::DialogButton> (juce::String());
        auto& ref = *button;
        // Where the row is not laid out its buttons would sit over the table's header.
        addChildComponent (ref);
        ref.setVisible (! noDefragmentation_);
        ref.setClickingTogglesState (true);
        ref.setRadioGroupId (1);
        // The caption follows the position in the unit's list of banks, while the click uses the
        // bank value itself; the two need not be equal.
        ref.setButtonText (bankMessages ("Bank" + juce::String ((int) i)));
        const auto off = ref.findColour (juce::TextButton::textColourOffId);
        // Scales each colour channel to about 71 percent, so 255 becomes 182, and keeps the alpha.
        // Buttons that are off thus look dimmer than the chosen one.
        const auto dim = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
        ref.setColour (juce::TextButton::textColourOffId,
                       juce::Colour (dim (off.getRed()), dim (off.getGreen()), dim (off.getBlue()), off.getAlpha()));
        const auto bank = banks[i];
        ref.onClick = [this, bank] { selectBank (bank); };
        bankButtons_.emplace_back (std::move (button), bank);
    }

    if (bankButtons_.size() == 1)
    {
        bankButtons_.front().first->setConnectedEdges (juce::Button::ConnectedOnBottom);
    }
    else if (! bankButtons_.empty())
    {
        for (auto& entry : bankButtons_)
            entry.first->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom);
        // The first and last buttons replace the setting made in the loop, leaving the outer ends
        // of the row unconnected.
        bankButtons_.front().first->setConnectedEdges (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom);
        bankButtons_.back().first->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom);
    }

    // The synchronous notification runs the button's onClick, and so selectBank for the first
    // bank. It has to come after the table and the click handlers are set up.
    if (! bankButtons_.empty())
        bankButtons_.front().first->setToggleState (true, juce::sendNotificationSync);
}

UserIRSlotList::~UserIRSlotList() = default;

void UserIRSlotList::selectBank (dravon::Banks bank)
{
    shownBank_ = bank;
    model_.setShownBank (bank);
    // Selected rows belong to the bank shown before; kept, they would point at unrelated entries
    // of the new one. The model is told with -1, meaning no row.
    if (table_.getNumSelectedRows() > 0)
    {
        table_.deselectAllRows();
        model_.selectedRowsChanged (-1);
    }
    table_.updateContent();
    table_.repaint();
}

// Leaves out the drop row, which can be selected like any other but has no entry.
std::vector<int> UserIRSlotList::getSelectedEntryRows() const
{
    const auto entries = (int) model_.getEntries().size();
    std::vector<int> rows;
    const auto selected = table_.getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        if (selected[i] < entries)
            rows.push_back (selected[i]);
    return rows;
}

void UserIRSlotList::defragment()
{
    auto* model = session_.getDravonModel();
    if (model == nullptr)
        return;
    using remote::defragmentation::DefragmentDravonMemoryCommand;
    auto* context = new remote::ModalExecutionContext (*model, DefragmentDravonMemoryCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = defragmentationMessages_ ("Title");
    // Works on the bank shown at the moment of the click, and passes no completion callback.
    context->launch<DefragmentDravonMemoryCommand> (option, {}, shownBank_, defragmentationMessages_);
}

void UserIRSlotList::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Units that cannot defragment show neither the button nor the bank row, so the table takes
    // the whole area.
    if (noDefragmentation_)
    {
        table_.setBounds (0, 0, w, h);
        return;
    }

    // The button takes the bottom right corner, the banks the top row and the table what lies
    // between. Each height is cut to what is left, so in a very low component the button keeps its
    // place and the others shrink to nothing.
    const int dw = juce::jmin (w, defragmentationWidth);
    const int dh = juce::jmin (h, rowHeight);
    defragmentationButton_.setBounds (w - dw, h - dh, dw, dh);

    const int remaining = h - dh;
    const int bh = juce::jmin (remaining, rowHeight);
    juce::FlexBox banks;
    banks.flexDirection = juce::FlexBox::Direction::row;
    banks.flexWrap = juce::FlexBox::Wrap::wrap;
    banks.alignItems = juce::FlexBox::AlignItems::stretch;
    for (auto& entry : bankButtons_)
        banks.items.add (juce::FlexItem (*entry.first).withFlex (1.0f, 1.0f, 0.0f));
    banks.performLayout (juce::Rectangle<int> (0, 0, w, bh));

    juce::FlexBox list;
    list.flexDirection = juce::FlexBox::Direction::row;
    list.alignItems = juce::FlexBox::AlignItems::stretch;
    list.items.add (juce::FlexItem (table_).withFlex (5.0f));
    list.performLayout (juce::Rectangle<int> (0, bh, w, remaining - bh));
}
} // namespace vx
