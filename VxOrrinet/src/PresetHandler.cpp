/*
 * Tracks the unit's current preset and offers the presets in a menu and a list. Besides the listed
 * slots there is a star slot, whose index is the unit's preset count and whose name is requested
 * separately. A change of the current preset notifies listeners at once or, for the star slot,
 * starts a timer that posts the name request; the manager's name event notifies them then. The
 * menu records which slot each item id means, and setPreset uses that record to launch the switch.
 * Call refresh before browsing, as the browsers show what it stored.
 */
#include <VxOrrinet/PresetHandler.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SwitchToPresetCommand.h>

#include <VxDravonModel/PresetCommands.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
model::NumericalParameter<int>* intParameterOf (const model::ParameterSet& set, const juce::String& path)
{
    return dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (path).get());
}

// The fallback lets the caller choose what a missing parameter means: -1 matches no listed slot,
// while 0 reads as the first preset or as "not available".
int valueOf (const model::NumericalParameter<int>* parameter, int fallback = 0)
{
    return parameter != nullptr ? parameter->getValue() : fallback;
}
} // namespace

//==============================================================================
PresetHandler::PresetHandler (DravonSession& session, model::Model& model, dravon::PresetManager& presetManager,
                              model::NumericalParameter<int>* current)
    : session_ (session),
      model_ (model),
      presetManager_ (presetManager),
      currentPreset_ (current),
      nameTimer_ ([this] { nameTimerTick(); })
{
    // A parameter passed in by the caller takes precedence. The pointer is kept after the local
    // set goes out of scope, so the model must keep the parameter alive.
    if (currentPreset_ == nullptr)
        if (auto set = model_.getParameterSet())
            currentPreset_ = intParameterOf (*set, "preset/current");

    starPresetNameChanged_.setFunction ([this] (const dravon::PresetManager::StarPresetNameChangedEvent&) { notifyNameChanged(); });
    presetManager_.getStarPresetNameChangedSubject().registerObserver (&starPresetNameChanged_);
    presetChangedCallback_.setFunction ([this] (const model::ParameterValueChangedEvent&) { presetChanged(); });
    if (currentPreset_ != nullptr)
        currentPreset_->registerObserver (&presetChangedCallback_);
}

PresetHandler::~PresetHandler()
{
    // The timer goes first, because its tick reads currentPreset_ and posts to the model. The
    // observers are members registered by address, so both subjects must drop them before they are
    // destroyed.
    nameTimer_.stopTimer();
    presetManager_.getStarPresetNameChangedSubject().unregisterObserver (&starPresetNameChanged_);
    if (currentPreset_ != nullptr)
        currentPreset_->unregisterObserver (&presetChangedCallback_);
}

std::shared_ptr<PresetHandler> PresetHandler::build (DravonSession& session, model::Model& model, dravon::PresetManager& presetManager,
                                                     model::NumericalParameter<int>* current)
{
    return std::make_shared<PresetHandler> (session, model, presetManager, current);
}

int PresetHandler::getStarSlotIndex() const
{
    const auto* dravon = session_.getDravon();
    // Slots count from 0: a unit with 128 presets lists 0 to 127 and its star slot is 128. Without
    // a unit the result is -1.
    return dravon != nullptr ? (int) dravon->getHardwareDescription().presetCount : -1;
}

juce::String PresetHandler::getCurrentPresetName() const
{
    const int index = valueOf (currentPreset_);
    const auto* dravon = session_.getDravon();
    // For hardware type 6 a non-empty star name wins at every index; for other types the star slot
    // must be current.
    const bool orvel = dravon != nullptr && dravon->getHardwareDescription().type == 6;
    const auto& starName = presetManager_.getStarPresetName();
    if ((index == getStarSlotIndex() || orvel) && starName.isNotEmpty())
        return starName;

    // The star slot with an empty name, or any index the unit does not list, has no name.
    const auto& presets = presetManager_.getPresets();
    if (index < 0 || index >= (int) presets.size())
        return {};
    return presets[(size_t) index].name;
}

void PresetHandler::presetChanged()
{
    if (valueOf (currentPreset_, -1) == getStarSlotIndex())
    {
        // The unit settles before it can name its star preset: fetch it a moment later.
        nameTimer_.startTimer (starNameDelayMs);
        // No notification yet: listeners hear of the change through starPresetNameChanged_, when
        // the manager reports the name.
        return;
    }
    notifyNameChanged();
}

void PresetHandler::nameTimerTick()
{
    if (valueOf (currentPreset_, -1) != getStarSlotIndex())
        return;
    // Stopped before posting, so that one start of the timer sends one request.
    nameTimer_.stopTimer();
    auto command = std::make_unique<dravonmodel::GetStarPresetNameCommand>();
    command->setTimeoutMs (starNameTimeoutMs);
    model::Editor editor (model_);
    editor.post (std::move (command));
}

void PresetHandler::notifyNameChanged()
{
    currentPresetNameChangedSubject_.notifyObservers (CurrentPresetNameChangedEvent { this });
}

//==============================================================================
DravonPresetMenuHelper::DravonPresetMenuHelper (const dravon::PresetManager& presetManager, const model::ParameterSet& presetSet,
                                                int starSlotIndex)
    : presetManager_ (presetManager),
      modifiedSource_ (intParameterOf (presetSet, "modified-source")),
      current_ (intParameterOf (presetSet, "current")),
      starPresetAvailable_ (intParameterOf (presetSet, "star-preset-available")),
      starSlotIndex_ (starSlotIndex)
{
}

juce::PopupMenu DravonPresetMenuHelper::getDravonMenu()
{
    juce::PopupMenu menu;
    starItemId_ = -1;
    slotsByItemId_.clear();
    // Ids start at 1 because JUCE gives 0 for a dismissed menu. They hold only until the next
    // call, which clears the map.
    int nextId = 1;

    const auto& presets = presetManager_.getPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        const int current = valueOf (current_, -1);
        const auto id = presetManager_.getIdName (i);
        menu.addItem (nextId, id + " - " + presets[(size_t) i].name, true, i == current);
        // Ids and slots drift apart once the star entry is added, hence the map. With three
        // presets, modified source 1 and star slot 128, ids 1 to 4 mean slots 0, 1, 128 and 2.
        slotsByItemId_[nextId++] = i;

        // Puts the star entry right below the preset it derives from. If either parameter is
        // missing the entry is left out: availability reads as 0, and source -1 equals no index.
        if (valueOf (starPresetAvailable_) == 1 && i == valueOf (modifiedSource_, -1))
        {
            menu.addItem (nextId, id + " * - " + presetManager_.getStarPresetName(), true, current == starSlotIndex_);
            starItemId_ = nextId;
            slotsByItemId_[nextId++] = starSlotIndex_;
        }
    }
    return menu;
}

int DravonPresetMenuHelper::getSlotForItemId (int itemId) const
{
    // The -1 also covers the 0 of a dismissed menu; setPreset stops on it.
    const auto found = slotsByItemId_.find (itemId);
    return found != slotsByItemId_.end() ? found->second : -1;
}

//==============================================================================
PresetMenuProvider::PresetMenuProvider (const model::ParameterSet& presetSet, const dravon::PresetManager& presetManager, int starSlotIndex)
    : helper_ (presetManager, presetSet, starSlotIndex)
{
}

PresetMenuProvider::~PresetMenuProvider() = default;

void PresetMenuProvider::refresh (bool computerPresetsEnabled)
{
    // The browsers go first: the one for the unit is built on menu_, which the next line replaces.
    resetBrowsers();
    menu_ = helper_.getDravonMenu();
    computerPresetsEnabled_ = computerPresetsEnabled;
}

std::unique_ptr<gui::MenuProvider::MenuBrowser> PresetMenuProvider::createRootBrowser() const
{
    const common::UserMessageAccessor messages (messageGroup);

    // Only there so that an entry shows as a level that can be entered.
    juce::PopupMenu placeholder;
    placeholder.addItem (1, {}, false);

    juce::PopupMenu root;
    std::vector<gui::GenericMenuBrowser::ChildBuilder> children;

    root.addSubMenu (messages ("Dravon"), placeholder, true);
    // The builder runs after this method has returned, so it captures the address of the member; a
    // browser made from it must not outlive this provider.
    const auto* unitMenu = &menu_;
    children.push_back ([unitMenu] { return std::make_unique<gui::PopupMenuMenuBrowser> (*unitMenu); });

    if (computerPresetsEnabled_)
    {
        root.addSubMenu (messages ("Computer"), placeholder, true);
        const auto folder = common::RuntimeEnvironment::instance().getPresetsDirectory();
        children.push_back ([folder] { return std::make_unique<gui::FileMenuBrowser> (folder, "*.kop"); });
    }
    else
    {
        // JUCE disables an entry whose submenu is empty, whatever the flag says. The empty builder
        // keeps children in step with the root's entries, so index 1 still belongs to this one.
        root.addSubMenu (messages ("Computer"), juce::PopupMenu(), true);
        children.push_back ({});
    }
    return std::make_unique<gui::GenericMenuBrowser> (std::move (root), std::move (children));
}

void PresetMenuProvider::setPreset (int itemId, DravonSession& session)
{
    if (itemId < 0 || session.getDravonModel() == nullptr)
        return;

    juce::String path;
    int slot = -1;
    auto* browser = getCurrentBrowser();
    // What itemId means depends on the open browser: a key of the slot map in the unit's menu, an
    // entry of the listing in the file browser. Any other level has nothing to load.
    if (dynamic_cast<gui::PopupMenuMenuBrowser*> (browser) != nullptr)
    {
        slot = helper_.getSlotForItemId (itemId);
        if (slot < 0)
            return;
    }
    else if (auto* files = dynamic_cast<gui::FileMenuBrowser*> (browser))
    {
        const auto file = files->getFile (itemId);
        // The file may have been removed since the menu listed it.
        if (! file.existsAsFile())
            return;
        path = file.getFullPathName();
    }
    else
    {
        return;
    }
    // Just one of the two is set: a unit preset goes with an empty path, a file with slot -1.
    SwitchToPresetCommand::launch (session, path, slot);
}

//==============================================================================
PresetListModel::PresetListModel (juce::StringRef listName, const dravon::PresetManager& presetManager)
    : gui::ListModelBase (listName), presetManager_ (presetManager)
{
}

int PresetListModel::getNumRows()
{
    return (int) presetManager_.getPresets().size();
}

// Widths are fixed for each column and not measured from the text. Ids 1 to 3 are the columns
// getTextAt fills.
int PresetListModel::getColumnAutoSizeWidth (int columnId)
{
    switch (columnId)
    {
        case 1: return 50;
        case 2: return 200;
        case 3: return 100;
        default: return 150;
    }
}

// An unknown kind gives an empty cell instead of a wrong label.
juce::String PresetListModel::getKindText (int kind)
{
    switch (kind)
    {
        case 0: return "Simulation";
        case 1: return "Arcade";
        case 2: return "IR Loader";
        default: return {};
    }
}

juce::String PresetListModel::getTextAt (int row, int columnId) const
{
    const auto& presets = presetManager_.getPresets();
    // Covers a view that still asks for a row after the preset list has become shorter.
    if (row < 0 || row >= (int) presets.size())
        return {};
    switch (columnId)
    {
        case 1: return presetManager_.getIdName (row);
        case 2: return presets[(size_t) row].name;
        case 3: return getKindText (presets[(size_t) row].mode);
        default: return {};
    }
}
} // namespace remote
