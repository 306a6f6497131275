#pragma once

#include <VxOrrinet/PresetHandler.h>
#include <VxOrrinet/PresetPopupMenu.h>

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

namespace remote
{
class SavePresetComponent;

/** The preset section of a unit's front panel: the current preset's name and slot on two
    screens laid exactly over placeholders of a mockup, stepping with the wheel (and a swipe
    on touch hosts), the preset menu for the host (a click on the name screen or the "select"
    button) and the save dialog (the "save" button). The screens follow the unit through its
    events, never through the calls that switch it. Message thread only.

    The mockup holds "screens/name-screen", "screens/slot-screen", the buttons "select" and
    "save", and, for a panel that builds its own mockup, "background"; the resource folder
    holds "screen_font.ttf". */
class PresetPanel : public gui::ParameterSetComponent, public common::Observer<dravon::PresetsChangedEvent>
{
public:
    static constexpr juce::uint32 highlightColour = 0xccc4c4ff;
    static constexpr const char* screenFontFile = "screen_font.ttf";

    /** Shows a preset name cut to what fits, with the longer name as its tooltip; stepping
        with the wheel or a swipe, a tap opens the menu. */
    class PresetNameScreen : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        static constexpr int maxShownCharacters = 22;
        static constexpr int maxTooltipCharacters = 32;
        static constexpr int verticalMargin = 15;

        PresetNameScreen (PresetPanel& owner, const juce::Font& screenFont);

        /** The notification type is not used: the label never notifies. */
        void setText (const juce::String& name, juce::NotificationType);

        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void resized() override;

        juce::Label& getLabel() noexcept { return nameLabel_; }
        gui::TapAndClickGestureRecognizer& getClickRecognizer() noexcept { return clickGestureRecognizer_; }
        gui::HorizontalSwipeGestureRecognizer& getSwipeRecognizer() noexcept { return swipeGestureRecognizer_; }

    private:
        juce::Label nameLabel_;
        juce::Font screenFont_;
        juce::String tooltipText_;
        PresetPanel* owner_;
        gui::TapAndClickGestureRecognizer clickGestureRecognizer_;
        gui::HorizontalSwipeGestureRecognizer swipeGestureRecognizer_;
    };

    /** The current slot's short id; the star slot shows its source's id over a "*". */
    class PresetSlotScreen : public juce::Label
    {
    };

    /** The placeholders are looked up in host, a composite of the creating view's mockup; the
        panel takes the host's position so that, added to the host's parent, it covers them. */
    PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder,
                 gui::CompositeComponent& host);

    /** The panel builds the mockup at that path into itself and takes its "background"'s bounds. */
    PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder,
                 const juce::String& layout);

    ~PresetPanel() override;

    common::observer::ObserveResult observe (const dravon::PresetsChangedEvent& event) override;

    void toPreviousPreset();
    void toNextPreset();

    /** Switches the unit to the slot; a negative index does nothing. */
    void setPreset (int index);

    /** What an item of the desktop menu switches to: a unit slot as the menu showed it, or a
        preset file. Ids the last menu did not have do nothing. */
    void setPresetFromPopup (int id);

    void showPresetMenu();
    void showSavePresetDialog();

    /** The dialog's answer: saves on the unit or the computer as the dialog says; a unit save
        is refused while a cabinet or user IR is previewed. */
    void onSaveSelection (int result, SavePresetComponent* content);

    void updatePresetSlotScreen();

    PresetNameScreen& getNameScreen() const noexcept { return *nameScreen_; }
    PresetSlotScreen& getSlotScreen() const noexcept { return *slotScreen_; }
    PresetPopupMenu& getPopupMenu() noexcept { return presetPopupMenu_; }
    PresetMenuProvider& getMenuProvider() noexcept { return presetMenuProvider_; }

    /** The unit's star slot index (S) and preset slot count (N). */
    int getStarSlotIndex() const;
    int getPresetSlotCount() const;

private:
    PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder);

    /** What stepping reads: current slot, the edited copy's source, star slot index, slot
        count, and whether the edited copy exists. */
    struct Cycle
    {
        int c, s, S, N;
        bool A;
    };

    Cycle readCycle() const;
    void init (gui::CompositeComponent& host);
    void updateNameScreen();
    bool isPreviewing() const;
    void launchSaveOnDravon (int slot, const juce::String& name);
    void launchSaveOnComputer (const juce::File& file);
    int valueOf (const model::NumericalParameter<int>* parameter) const;

    DravonSession& session_;
    dravon::PresetManager& presetManager_;
    PresetPopupMenu presetPopupMenu_;
    PresetMenuProvider presetMenuProvider_;
    model::NumericalParameter<int>* currentPreset_ = nullptr;
    model::NumericalParameter<int>* modifiedSource_ = nullptr;
    model::NumericalParameter<int>* starPresetAvailable_ = nullptr;
    common::ObserverFunction<PresetHandler::CurrentPresetNameChangedEvent> nameObserver_;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterObserver_;
    PresetNameScreen* nameScreen_ = nullptr;
    PresetSlotScreen* slotScreen_ = nullptr;
    juce::Font screenFont_;
    /** The touch hosts' preset navigator while it shows: it browses the menu provider above,
        so it closes when the panel goes (with its unit's window). */
    juce::Component::SafePointer<juce::Component> navigator_;
};
} // namespace remote
