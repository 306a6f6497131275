#pragma once

#include <VxOrrinet/DravonSession.h>

#include <VxGUI/lists/TableListBoxBase.h>
#include <VxGUI/menus/MenuNavigator.h>

#include <VxDravonHardware/PresetManager.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <map>
#include <memory>

namespace remote
{
/** The name of the unit's current preset, announced whenever it may have changed. When the
    unit switches to its star preset, the name is first fetched from the unit: the unit needs a
    moment to settle after the switch, so the fetch waits 300 ms (a further switch to the star
    slot within that time restarts the wait). Message thread only. */
class PresetHandler
{
public:
    /** Observers ask the handler for the name. */
    struct CurrentPresetNameChangedEvent
    {
        PresetHandler* handler;
    };

    static constexpr int starNameDelayMs = 300;
    static constexpr int starNameTimeoutMs = 10000;

    /** current: the unit model's "preset/current"; when null it is looked up in the model. */
    PresetHandler (DravonSession& session, model::Model& model, dravon::PresetManager& presetManager,
                   model::NumericalParameter<int>* current = nullptr);
    ~PresetHandler();

    PresetHandler (const PresetHandler&) = delete;
    PresetHandler& operator= (const PresetHandler&) = delete;

    /** The session's builder of its preset handler. */
    static std::shared_ptr<PresetHandler> build (DravonSession& session, model::Model& model, dravon::PresetManager& presetManager,
                                                 model::NumericalParameter<int>* current);

    /** The star preset's name while the star slot is current (on an Orvel whatever slot is
        current) and that name is not empty; else the name of the current slot, empty when the
        unit lists no preset there. */
    juce::String getCurrentPresetName() const;

    common::Subject<CurrentPresetNameChangedEvent>& getCurrentPresetNameChangedSubject() noexcept
    {
        return currentPresetNameChangedSubject_;
    }

    /** Whether a fetch of the star preset's name is waiting. */
    bool isWaitingForStarName() const { return nameTimer_.isTimerRunning(); }

private:
    int getStarSlotIndex() const;
    void presetChanged();
    void nameTimerTick();
    void notifyNameChanged();

    DravonSession& session_;
    model::Model& model_;
    dravon::PresetManager& presetManager_;
    model::NumericalParameter<int>* currentPreset_;
    common::Subject<CurrentPresetNameChangedEvent> currentPresetNameChangedSubject_;
    common::ObserverFunction<dravon::PresetManager::StarPresetNameChangedEvent> starPresetNameChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> presetChangedCallback_;
    common::Timer nameTimer_;
};

/** The popup menu of the unit's presets: one item per slot, "<id> - <name>", and, when the unit
    holds an edited copy of a preset, the star item "<id of its source> * - <star name>" right
    under its source. Every menu built records which slot each of its ids stands for, so that a
    chosen id maps to the slot the user saw. */
class DravonPresetMenuHelper
{
public:
    /** presetSet: the unit model's "preset" set ("current", "modified-source",
        "star-preset-available"); starSlotIndex: the unit's star slot index. */
    DravonPresetMenuHelper (const dravon::PresetManager& presetManager, const model::ParameterSet& presetSet, int starSlotIndex);

    juce::PopupMenu getDravonMenu();

    /** The id of the star item in the last menu built; -1 when it had none. */
    int getStarItemId() const noexcept { return starItemId_; }
    int getStarSlotIndex() const noexcept { return starSlotIndex_; }

    /** The slot an id of the last menu built stands for (the star slot index for the star
        item); -1 for an id that menu did not have. */
    int getSlotForItemId (int itemId) const;

private:
    const dravon::PresetManager& presetManager_;
    model::NumericalParameter<int>* modifiedSource_;
    model::NumericalParameter<int>* current_;
    model::NumericalParameter<int>* starPresetAvailable_;
    int starSlotIndex_;
    int starItemId_ = -1;
    std::map<int, int> slotsByItemId_;
};

/** The full-window menu of touch hosts: the unit's presets, and the preset files of the user's
    preset folder. The chosen item switches the unit to that slot or file. */
class PresetMenuProvider : public gui::MenuProviderBase
{
public:
    static constexpr const char* messageGroup = "Dialogs/PresetManager";

    PresetMenuProvider (const model::ParameterSet& presetSet, const dravon::PresetManager& presetManager, int starSlotIndex);
    ~PresetMenuProvider() override;

    /** Back at the root, with the unit's presets as they are now; the computer branch can be
        entered only when enabled. Called before each showing of the navigator. */
    void refresh (bool computerPresetsEnabled);

    std::unique_ptr<MenuBrowser> createRootBrowser() const override;

    /** Switches the unit to the item chosen in the current level (a negative id does nothing). */
    void setPreset (int itemId, DravonSession& session);

    const juce::PopupMenu& getDravonMenu() const noexcept { return menu_; }
    const DravonPresetMenuHelper& getHelper() const noexcept { return helper_; }

private:
    DravonPresetMenuHelper helper_;
    juce::PopupMenu menu_;
    bool computerPresetsEnabled_ = false;
};

/** The table of the unit's presets: identifier, name and play mode. */
class PresetListModel : public gui::ListModelBase
{
public:
    PresetListModel (juce::StringRef listName, const dravon::PresetManager& presetManager);

    int getNumRows() override;
    /** Identifier 50, name 200, play mode 100, any other column 150. */
    int getColumnAutoSizeWidth (int columnId) override;
    juce::String getTextAt (int row, int columnId) const override;

    /** "Simulation", "Arcade", "IR Loader"; empty for any other kind. */
    static juce::String getKindText (int kind);

private:
    const dravon::PresetManager& presetManager_;
};
} // namespace remote
