/*
 * Builds the dialog that asks where a preset should be saved, with one page for the unit's slots
 * and one for a file on the computer. The two tab buttons swap the pages, and the page that is
 * visible decides what Save means. Save checks the input, puts the choice into resultKind_, file_,
 * slot_ and name_, and ends the modal state. Nothing is written here; whoever opened the dialog
 * acts on those members.
 */
#include <VxOrrinet/SavePresetComponent.h>

#include <VxGUI/UITheme.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
constexpr int typeColumn = 3;

common::UserMessageAccessor saveMessages()
{
    return common::UserMessageAccessor (SavePresetComponent::messageGroup);
}

// The selector starts in the presets directory with the preset's name plus ".kop" as its proposal.
std::unique_ptr<gui::FileSelectorComponent> createFileSelector (const juce::String& name)
{
    const common::UserMessageAccessor presetMessages ("Dialogs/PresetManager");
    const auto* service = common::ServiceLocator::instance().getServiceInstance<gui::FileSelectorService> (gui::FileSelectorService::serviceKey);
    // Without a registered service the computer's own browser serves.
    const gui::ComputerFileSelectorService computer;
    if (service == nullptr)
        service = &computer;
    return service->createSaveFileSelector (common::RuntimeEnvironment::instance().getPresetsDirectory(), name + ".kop",
                                            presetMessages ("Computer"), saveMessages() ("PresetName"), "*.kop",
                                            saveMessages() ("PresetFiles"));
}
} // namespace

//==============================================================================
DravonSavePresetComponent::DravonSavePresetComponent (dravon::PresetManager& presetManager, int slot)
    : presetManager_ (presetManager),
      presetListModel_ ({}, presetManager),
      slotTable_ ("Presets", &presetListModel_, {}, {}, { "Id", "Name", "Type" }, nullptr)
{
    const auto font = gui::UITheme::getInstance().getMediumFont();
    const auto caption = saveMessages() ("PresetName");
    nameLabel_.setText (caption, juce::dontSendNotification);
    nameLabel_.setFont (font);
    // The width follows the translated caption plus ten pixels, so that a longer language does not
    // cut it off.
    nameLabel_.setSize ((int) std::ceil (font.getStringWidthFloat (caption)) + 10, 20);

    nameEditor_.setSelectAllWhenFocused (true);
    // Return only takes the focus away from the editor; it does not save or close the dialog.
    nameEditor_.onReturnKey = [] { juce::Component::unfocusAllComponents(); };

    slotTable_.setMultipleSelectionEnabled (false);
    // The rows are refreshed first, so that the proposed slot exists when it is selected below.
    slotTable_.updateContent();
    // A slot outside the list, such as -1, leaves no row selected and the name empty. save() then
    // asks for a name first and for a slot after that.
    if (slot >= 0 && slot < (int) presetManager_.getPresets().size())
    {
        slotTable_.selectRow (slot, false, true);
        // Only the row chosen for the user proposes its name; later choices keep what was typed.
        nameEditor_.setText (presetManager_.getPresets()[(size_t) slot].name, false);
    }

    addAndMakeVisible (slotTable_);
    addAndMakeVisible (nameEditor_);
    addAndMakeVisible (nameLabel_);
}

DravonSavePresetComponent::~DravonSavePresetComponent() = default;

// Each part takes what is left of the height, so a tiny page gives empty areas and no negative
// ones. At a height of 200 the editor fills 5 to 25 and the table starts at 30 with a height of
// 170. At a height of 28 the table starts at 28 and has no height.
void DravonSavePresetComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = juce::jmin (h, 5);

    nameLabel_.setTopLeftPosition (0, m);
    const int x = juce::jmin (nameLabel_.getWidth(), w);
    const int editorHeight = juce::jmax (0, juce::jmin (h - m, 20));
    nameEditor_.setBounds (x, m, juce::jmax (0, w - x), editorHeight);

    // The play mode is the first thing to go when the page is narrow.
    auto& header = slotTable_.getHeader();
    if (header.getTotalWidth() > w - 10)
    {
        header.setColumnVisible (typeColumn, false);
        header.setStretchToFitActive (true);
    }
    else
    {
        header.setColumnVisible (typeColumn, true);
        header.setStretchToFitActive (false);
    }

    const int below = m + editorHeight;
    const int y = below + juce::jmin (juce::jmax (0, h - below), 5);
    slotTable_.setBounds (0, y, w, juce::jmax (0, h - y));
}

//==============================================================================
SavePresetComponent::SavePresetComponent (dravon::PresetManager& presetManager, int slot, const juce::String& name,
                                          bool computerTabEnabled)
    : gui::CompositeComponent (""), dravonPage_ (presetManager, slot), fileSelector_ (createFileSelector (name))
{
    addAndMakeVisible (dravonPage_);
    addAndMakeVisible (*fileSelector_);

    const common::UserMessageAccessor presetMessages ("Dialogs/PresetManager");
    dravonTab_ = &addChild<gui::DialogButton> (presetMessages ("Dravon"));
    computerTab_ = &addChild<gui::DialogButton> (presetMessages ("Computer"));
    computerTab_->setEnabled (computerTabEnabled);
    for (auto* tab : { dravonTab_, computerTab_ })
    {
        // The shared group makes choosing one tab release the other, so at most one of them is on.
        tab->setRadioGroupId (tabRadioGroup);
        tab->setClickingTogglesState (true);
    }
    // No notification is sent, so the click handlers do not run and the pages are shown and hidden
    // by hand to match the tab.
    dravonTab_->setToggleState (true, juce::dontSendNotification);
    fileSelector_->setVisible (false);
    dravonPage_.setVisible (true);

    dravonTab_->onClick = [this]
    {
        fileSelector_->setVisible (false);
        dravonPage_.setVisible (true);
    };
    computerTab_->onClick = [this]
    {
        dravonPage_.setVisible (false);
        fileSelector_->setVisible (true);
    };

    saveButton_ = &addChild<gui::DialogButton> (saveMessages() ("Save"));
    saveButton_->onClick = [this] { save(); };
    closeButton_ = &addChild<gui::DialogButton> (saveMessages() ("Close"));
    closeButton_->onClick = [this] { endDialog(); };
}

SavePresetComponent::~SavePresetComponent() = default;

void SavePresetComponent::paint (juce::Graphics& g)
{
    g.fillAll (gui::getWindowBackground (*this));
}

// The tabs take up to 42 pixels at the top with their margin, the buttons up to 40 at the bottom,
// and the page gets the rest. For 400 by 300, Save runs from 185 to 275 and Close from 285 to 375,
// both from 264 to 296 in height. The page then runs from 47 to 255.
void SavePresetComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto atLeast0 = [] (int v) { return juce::jmax (0, v); };

    const int t = juce::jmin (h, 10);
    const int r = atLeast0 (juce::jmin (h - t, 32));
    juce::FlexBox tabs (juce::FlexBox::Direction::row, juce::FlexBox::Wrap::wrap, juce::FlexBox::AlignContent::stretch,
                        juce::FlexBox::AlignItems::stretch, juce::FlexBox::JustifyContent::flexStart);
    tabs.items.add (juce::FlexItem (*dravonTab_).withFlex (5.0f));
    tabs.items.add (juce::FlexItem (*computerTab_).withFlex (5.0f));
    tabs.performLayout (juce::Rectangle<int> (20, t, atLeast0 (w - 40), r));

    const int b = atLeast0 (juce::jmin (h - t - r, 40));
    const int buttonY = h + 4 - b;
    const int buttonHeight = atLeast0 (b - 8);
    const int a = w - 40;
    const int closeSlot = juce::jmin (a, 100);
    closeButton_->setBounds (a + 25 - closeSlot, buttonY, atLeast0 (closeSlot - 10), buttonHeight);
    const int a2 = a - closeSlot;
    const int saveSlot = juce::jmin (a2, 100);
    saveButton_->setBounds (a2 + 25 - saveSlot, buttonY, atLeast0 (saveSlot - 10), buttonHeight);

    const juce::Rectangle<int> page (10, t + r + 5, atLeast0 (w - 20), atLeast0 (h - t - r - b - 10));
    // Both pages get the same area, the hidden one too, so switching tabs needs no new layout.
    dravonPage_.setBounds (page);
    fileSelector_->setBounds (page);
}

void SavePresetComponent::save()
{
    // Clears what an earlier attempt left behind, since a refused save keeps the dialog open and
    // can be followed by another on the other tab.
    resultKind_ = nothing;
    file_ = juce::File();
    slot_ = -1;
    name_ = {};

    // The visible page is the criterion, so the tab handlers must always show one page and hide
    // the other.
    resultKind_ = dravonPage_.isVisible() ? toDravon : toComputer;

    if (resultKind_ == toComputer)
    {
        auto file = fileSelector_->getSelectedFileName();
        // The extension is compared with its case, so "name.KOP" is saved as "name.KOP.kop".
        if (! file.isDirectory() && file.getFileExtension() != ".kop")
            file = file.getSiblingFile (file.getFileName() + ".kop");
        file_ = file;
        endDialog();
        return;
    }

    const auto& rows = dravonPage_.getSlotTable().getSelectedRows();
    // The table allows a single selection, so the first selected row is the only one, and its
    // number is used as the slot.
    slot_ = rows.isEmpty() ? -1 : rows[0];
    name_ = dravonPage_.getNameEditor().getText();

    if (name_.isEmpty())
    {
        showInformation ("NoPresetName");
        return;
    }
    // The user may have deselected the proposed row: saving then has no slot to go to.
    if (slot_ < 0)
    {
        showInformation ("NoPresetSlot");
        return;
    }
    endDialog();
}

void SavePresetComponent::showInformation (const juce::String& messageId)
{
    // The dialog stays open; a later Close must save nothing.
    resultKind_ = nothing;
    // The box is asynchronous: this returns at once, and save() must leave right after calling it.
    gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, saveMessages() ("Title"), saveMessages() (messageId),
                                            common::UserMessageAccessor ("Words") ("Ok"),
                                            findParentComponentOfClass<juce::TopLevelWindow>(), nullptr);
}

// Save and Close both end with the code 1, so the code does not tell them apart; resultKind_ does.
void SavePresetComponent::endDialog()
{
    if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
        window->exitModalState (1);
}
} // namespace remote
