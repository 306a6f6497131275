/*
 * Provides a table list that takes drops, and the model base that paints its rows and describes
 * dragged ones as "name:rows". The list matches a description against two sets of prefixes, one
 * for drops onto a row and one for drops between rows. During a drag the position under the
 * pointer is stored in the model, whose row painting shows it. On a drop the position is worked
 * out afresh, the text after the prefix is split at its commas, and the callback receives the
 * pieces.
 */
#include <VxGUI/lists/TableListBoxBase.h>

#include <VxGUI/UITheme.h>
#include <VxGUI/dialogs/DialogHelper.h>

namespace gui
{
namespace
{
/** The table's header, with the framework's column menu (its auto-size items, then a tick per
    column). The menu belongs to the header as every pop-up menu belongs to what opened it: it
    goes when the header's window goes. */
class ListHeader : public juce::TableHeaderComponent
{
public:
    explicit ListHeader (juce::TableListBox& owner) : owner_ (owner) {}

    // The auto-size items go ahead of the framework's own. A column id of 0 means that no column
    // was clicked, so the single-column item is then disabled.
    void addMenuItems (juce::PopupMenu& menu, int columnIdClicked) override
    {
        if (owner_.isAutoSizeMenuOptionShown())
        {
            menu.addItem (autoSizeColumnId, TRANS ("Auto-size this column"), columnIdClicked != 0);
            menu.addItem (autoSizeAllId, TRANS ("Auto-size all columns"), getNumColumns (true) > 0);
            menu.addSeparator();
        }
        juce::TableHeaderComponent::addMenuItems (menu, columnIdClicked);
    }

    // Anything but the two auto-size ids goes to the base class, including 0 for a dismissed menu
    // and the column ids behind the ticks.
    void reactToMenuItem (int menuReturnId, int columnIdClicked) override
    {
        switch (menuReturnId)
        {
            case autoSizeColumnId: owner_.autoSizeColumn (columnIdClicked); break;
            case autoSizeAllId: owner_.autoSizeAllColumns(); break;
            default: juce::TableHeaderComponent::reactToMenuItem (menuReturnId, columnIdClicked); break;
        }
    }

    void showColumnChooserMenu (int columnIdClicked) override
    {
        juce::PopupMenu menu;
        addMenuItems (menu, columnIdClicked);
        menu.setLookAndFeel (&getLookAndFeel());
        // Where the framework puts it: at the pointer.
        const auto pointer = juce::Desktop::getMousePosition();
        // The callback captures the header, so it must not run once the header is gone.
        DialogHelper::showMenu (menu, { pointer.x, pointer.y, 1, 1 },
                                [this, columnIdClicked] (int result) { reactToMenuItem (result, columnIdClicked); }, {}, this);
    }

private:
    // The framework uses column ids as menu ids, so these two must stay clear of the small numbers
    // the columns are given.
    enum
    {
        autoSizeColumnId = 0xf836743,
        autoSizeAllId = 0xf836744
    };

    juce::TableListBox& owner_;
};
} // namespace

ListModelBase::ListModelBase (juce::StringRef name) : name_ (name)
{
    UITheme::getInstance();
}

ListModelBase::~ListModelBase() = default;

void ListModelBase::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    // An onto-row target outranks the selection: the user must see where the drop lands.
    if (rowNumber == dropTargetRow_ && ! dropBetweenRows_)
    {
        g.fillAll (highlightColour_);
        return;
    }
    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour));

    if (dropBetweenRows_)
    {
        // The mark for a gap is split between the two rows beside it. At a height of 20, target 3
        // fills the top 5 pixels of row 3 and the bottom 5 of row 2. A target past the last row
        // shows just the lower strip of that last row.
        const int quarter = height / 4;
        g.setColour (highlightColour_);
        if (rowNumber == dropTargetRow_)
            g.fillRect (0, 0, width, quarter);
        else if (rowNumber == dropTargetRow_ - 1)
            g.fillRect (0, height - quarter, width, quarter);
    }
}

void ListModelBase::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // Keeps getTextAt from being asked for a row the model no longer has.
    if (rowNumber >= getNumRows())
        return;

    auto* lookAndFeel = UITheme::getInstance().getLookAndFeel();
    const auto colour = lookAndFeel != nullptr ? lookAndFeel->findColour (juce::Label::textColourId)
                                               : juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Label::textColourId);
    g.setFont ((float) height * 0.7f);
    g.setColour (colour);
    g.drawText (getTextAt (rowNumber, columnId), 5, 0, width, height, juce::Justification::centredLeft, true);
}

// Column ids start at 1, so the first column is the narrow one. The list's constructor already
// sizes its columns by these widths.
int ListModelBase::getColumnAutoSizeWidth (int columnId)
{
    return columnId == 1 ? 30 : 150;
}

// Rows 1 and 4 of a model named "rows" give "rows:1, 4". An empty name gives a void description,
// for which the framework starts no drag.
juce::var ListModelBase::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    if (name_.isEmpty())
        return {};

    juce::StringArray rows;
    for (int i = 0; i < selectedRows.size(); ++i)
        rows.add (juce::String (selectedRows[i]));
    return name_ + ":" + rows.joinIntoString (", ");
}

//==============================================================================
TableListBoxBase::TableListBoxBase (const juce::String& componentName, ListModelBase* model,
                                    const std::list<juce::String>& onRowPrefixes,
                                    const std::list<juce::String>& betweenRowsPrefixes,
                                    const std::list<juce::String>& columnTitles, DropCallback dropCallback)
    : juce::TableListBox (componentName, model), dropCallback_ (std::move (dropCallback)), model_ (model),
      onRowPrefixes_ (onRowPrefixes), betweenRowsPrefixes_ (betweenRowsPrefixes)
{
    // The header must be replaced before columns are added, since the columns live in it.
    setHeader (std::make_unique<ListHeader> (*this));
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                    | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;
    int columnId = 1;
    for (const auto& title : columnTitles)
        getHeader().addColumn (title, columnId++, 30, 30, -1, flags);
    // This asks the model for widths, so a model passed in must already be fully constructed.
    autoSizeAllColumns();
}

TableListBoxBase::~TableListBoxBase() = default;

// Splits each row into quarters: the top one means before the row, the bottom one after it, and
// the middle half onto it. With rows of 20, 23 gives before row 1, 30 onto row 1 and 36 before row
// 2. Below the last row the answer is onto the last row, which is -1 for an empty list.
TableListBoxBase::DropPosition TableListBoxBase::getDragPosition (int x, int y) const
{
    if (x < 0 || x >= getWidth())
        return {};

    const int h = getRowHeight();
    const int n = model_ != nullptr ? model_->getNumRows() : 0;
    auto* viewport = getViewport();
    // Converts from the list's coordinates to the scrolled content's, taking off the header above
    // the viewport.
    const int yInList = y + (viewport != nullptr ? viewport->getViewPositionY() - viewport->getY() : 0);

    const int r = yInList / h;
    if (r < 0 || r >= n)
        return { n - 1, false };

    // The limit is n, not n - 1, so that the bottom quarter of the last row can mean an insertion
    // at the end.
    const int i = juce::jlimit (0, n, (yInList + h / 4) / h);
    if (i != r)
        return { r + 1, true };

    const int above = yInList - h / 4;
    // Integer division rounds towards zero, so a negative value needs one more taken off. At 3 in
    // row 0, above is -2 and j becomes -1, which gives before row 0; without the step it would
    // count as onto the row.
    const int j = juce::jlimit (-1, n, above / h - (above < 0 ? 1 : 0));
    if (j != r)
        return { r, true };

    return { r, false };
}

const std::list<juce::String>& TableListBoxBase::prefixesFor (bool betweenRows) const noexcept
{
    return betweenRows ? betweenRowsPrefixes_ : onRowPrefixes_;
}

// The first match in list order wins, so a prefix that begins another one hides it if it comes
// earlier. The pointer refers into the list passed in.
const juce::String* TableListBoxBase::findPrefix (const std::list<juce::String>& prefixes, const juce::String& description)
{
    for (const auto& prefix : prefixes)
        if (description.startsWith (prefix))
            return &prefix;
    return nullptr;
}

// Which prefixes count depends on the spot: the same drag may be welcome between rows and not onto
// one.
TableListBoxBase::DropPosition TableListBoxBase::getInterestedDropPosition (const SourceDetails& details) const
{
    const auto position = getDragPosition (details.localPosition.x, details.localPosition.y);
    if (findPrefix (prefixesFor (position.betweenRows), details.description.toString()) == nullptr)
        return {};
    return position;
}

// The base class passes the change to the model first, so the model is up to date when the
// callback runs.
void TableListBoxBase::selectedRowsChanged (int lastRowSelected)
{
    juce::TableListBox::selectedRowsChanged (lastRowSelected);
    if (selectionChangedCallback_)
        selectionChangedCallback_ (lastRowSelected);
}

// Either set is enough here; the spot under the pointer is judged as the drag moves and again on
// the drop.
bool TableListBoxBase::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return findPrefix (onRowPrefixes_, description) != nullptr || findPrefix (betweenRowsPrefixes_, description) != nullptr;
}

// The target is kept in the model, so a list that accepts drags needs one.
void TableListBoxBase::itemDragEnter (const SourceDetails& details)
{
    const auto position = getInterestedDropPosition (details);
    model_->setDropPosition (position.row, position.betweenRows);
}

void TableListBoxBase::itemDragMove (const SourceDetails& details)
{
    itemDragEnter (details);
    // Rows paint the highlight from the model's drop position, so a moved target shows after a
    // repaint.
    repaint();
}

void TableListBoxBase::itemDragExit (const SourceDetails&)
{
    model_->clearDropPosition();
    repaint();
}

void TableListBoxBase::itemDropped (const SourceDetails& details)
{
    if (! dropCallback_)
    {
        model_->clearDropPosition();
        return;
    }

    const auto position = getDragPosition (details.localPosition.x, details.localPosition.y);
    const auto description = details.description.toString();
    const auto* prefix = findPrefix (prefixesFor (position.betweenRows), description);
    // Row -1 comes from an empty list, which therefore takes no drop onto a row.
    if (prefix == nullptr || position.row == -1)
    {
        model_->clearDropPosition();
        return;
    }

    // Items are kept as they are written (no trimming): receivers parse them themselves.
    const auto rest = description.replace (*prefix + ":", {});
    std::list<juce::String> items;
    int start = 0;
    // "1, 4" gives "1" and " 4", blank included. At least one item is always added, so an empty
    // rest yields a single empty string.
    for (;;)
    {
        const int comma = rest.indexOfChar (start, ',');
        items.push_back (rest.substring (start, comma < 0 ? rest.length() : comma));
        if (comma < 0)
            break;
        start = comma + 1;
    }

    const auto matched = *prefix;
    // The model is used again after the callback, so the callback must not destroy the list or its
    // model.
    dropCallback_ (position.row, position.betweenRows, matched, items);
    model_->clearDropPosition();
}
} // namespace gui
