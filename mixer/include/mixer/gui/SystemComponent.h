/*
 * Declares the panel that sits between the user's controls and two models, passing changes both
 * ways. Button, slider and combo box callbacks carry the user's input towards the models, and the
 * parameterChanged() overloads bring the models' state back to the controls. The port, format and
 * clock controls live in arrays because their number depends on the interface, while the other
 * controls are plain members. Section heights and rectangles are kept as state between building
 * the controls and laying them out.
 */
#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/SystemModel.h>
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/IndicatorLED.h>
#include <mixer/gui/ModernSlider.h>
#include <mixer/gui/TalkbackSetupComponent.h>

#include <memory>

/** The system panel: a sidebar with the optical port formats, the preferred clock source and
    its lock lamps, the mono mode, the function key's mode and the DIM and ALT knobs, beside
    the ROUTING tabs (analogue outputs, one tab per eight digital outputs, talkback). Which
    sections exist is decided once from the product definition and the interface's models: the
    system model must exist; without a monitor controller the mono mode, function key, trims
    and talkback page are left out. Clicks go to the system and monitor-controller models,
    whose notifications alone move the controls. */
class SystemComponent : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public SystemModel::Listener,
                        public MonitorControllerModel::Listener,
                        public ComponentMouseEvent::Listener,
                        public juce::ComboBox::Listener
{
public:
    /* The panel keeps the interface as a plain pointer without owning it, so the interface has to
       outlive the panel. */
    explicit SystemComponent (MarquenInterface*);
    ~SystemComponent() override;

    /** (Re)builds the routing tabs, keeping the selected tab's position. */
    void initTabbedComponents();
    void setClockStatusLED();

    void paint (juce::Graphics&) override;
    void resized() override;
    /* Both knobs report here, so the pointer is what tells DIM from ALT. */
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    /* A control updated in answer to a model should be set without sending its own notification,
       or the change would come back through the control callbacks as if the user had made it. */
    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;
    using MonitorControllerModel::Listener::parameterChanged;
    /* Declaring parameterChanged in this class hides every inherited overload of that name; the
       using declaration above keeps the monitor listener's other overloads callable on the panel. */
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;
    /* The event's eventComponent tells which component was clicked, since one callback serves them
       all. */
    void componentClicked (const juce::MouseEvent&) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** The preferred clock source each clock-source button stands for. */
    static constexpr int clockSourceIds[] = { 0x29, 0x2C, 0x2D };
    /** The function-key box's item that shows a mode. */
    static int itemForFunctionKeyMode (int mode);
    /** The function-key mode an item of the box stands for. */
    static int functionKeyModeForItem (int itemId);

    juce::Rectangle<int> getSidebarBounds() const noexcept { return sidebar; }
    juce::Rectangle<int> getTabAreaBounds() const noexcept { return tabArea; }
    juce::GroupComponent& getDigitalInGroup() noexcept { return digitalInGroup; }
    juce::GroupComponent& getDigitalOutGroup() noexcept { return digitalOutGroup; }
    juce::GroupComponent& getClockSourceGroup() noexcept { return clockSourceGroup; }
    /* Gives a real object even when the section is left out, because the groups are value members.
       A valid reference therefore does not prove that the section is on screen. */
    juce::GroupComponent& getMonoModeGroup() noexcept { return monoModeGroup; }
    juce::GroupComponent& getFunctionKeyGroup() noexcept { return functionKeyGroup; }
    juce::GroupComponent& getTrimGroup() noexcept { return trimGroup; }
    juce::ComboBox& getFunctionKeyBox() noexcept { return functionKeyBox; }
    ModernSlider& getDimSlider() noexcept { return dimSlider; }
    ModernSlider& getAltSlider() noexcept { return altSlider; }
    juce::Label& getDimLabel() noexcept { return dimLabel; }
    juce::Label& getAltLabel() noexcept { return altLabel; }
    /* The array is read-only but its elements are not. Indexing past the end yields null, so check
       the result when the port count is uncertain. */
    const juce::OwnedArray<juce::Label>& getInputPortLabels() const noexcept { return inputPortLabels; }
    const juce::OwnedArray<juce::ToggleButton>& getInputFormatButtons() const noexcept { return inputFormatButtons; }
    const juce::OwnedArray<juce::Label>& getOutputPortLabels() const noexcept { return outputPortLabels; }
    const juce::OwnedArray<juce::ToggleButton>& getOutputFormatButtons() const noexcept { return outputFormatButtons; }
    const juce::OwnedArray<juce::ToggleButton>& getClockSourceButtons() const noexcept { return clockSourceButtons; }
    const juce::OwnedArray<IndicatorLED>& getClockStatusLEDs() const noexcept { return clockStatusLEDs; }
    /* Columns run 0 left, 1 centre, 2 right. Others are clamped instead of failing: -1 gives the
       left button and 5 the right one. */
    juce::ToggleButton& getMonoButton (int column) noexcept { return *monoButtons[juce::jlimit (0, 2, column)]; }
    juce::Label& getInputAdatHeading() noexcept { return inputAdatHeading; }
    juce::Label& getInputSpdifHeading() noexcept { return inputSpdifHeading; }
    juce::Label& getRoutingHeading() noexcept { return routingHeading; }
    /** Null for an interface without a monitor controller. */
    TalkbackSetupComponent* getTalkbackSetup() const noexcept { return talkbackSetup.get(); }
    /* Do not hold on to this pointer across initTabbedComponents(), which may replace the object. */
    juce::TabbedComponent* getTabbedComponent() const noexcept { return tabbedComponent.get(); }
    int getSampleRateFactor() const noexcept { return sampleRateFactor; }

private:
    /* Serves the input and the output section alike, which is why the group, headings and arrays
       are passed in. `height` is a reference through which the section's height gets back to the
       caller. */
    void addPortRows (int ports, juce::GroupComponent&, juce::Label& adatHeading, juce::Label& spdifHeading,
                      juce::OwnedArray<juce::Label>& labels, juce::OwnedArray<juce::ToggleButton>& buttons,
                      const juce::String& labelName, int& height);
    /* `section` is a copy, so slicing rows off it leaves the caller's rectangle untouched. */
    void layOutDigitalSection (juce::Rectangle<int> section, juce::GroupComponent&, juce::Label& adatHeading,
                               juce::Label& spdifHeading, juce::OwnedArray<juce::Label>& labels,
                               juce::OwnedArray<juce::ToggleButton>& buttons);
    void showFormat (juce::OwnedArray<juce::ToggleButton>& buttons, int port, int mode);
    /* Being const, it only works the factor out; storing it in sampleRateFactor is left to the
       caller. */
    int computeSampleRateFactor() const;

    int numOpticalInputs = 0;
    int numOpticalOutputs = 0;
    int numAltTrims = 0;
    bool hasDimAttenuation = false;
    /* Empty rectangles until a layout sets them, and the bounds getters return them as they are. */
    juce::Rectangle<int> sidebar, content, tabArea;
    MarquenInterface* interface;
    SystemModel* systemModel;
    /* Depends on the interface having a monitor controller, so check it before use. */
    MonitorControllerModel* monitorModel;
    /* In these initialisers the first string is the component's name and the second the text
       shown, so renaming a component does not alter what the user reads. */
    juce::GroupComponent digitalInGroup { "Digital In Group", "DIGITAL IN" };
    juce::GroupComponent digitalOutGroup { "Digital Out Group", "DIGITAL OUT" };
    /* The title holds a line break, so its drawing needs room for two lines. */
    juce::GroupComponent clockSourceGroup { "Clock Source Group", "PREFERRED\nCLOCK SOURCE" };
    juce::GroupComponent monoModeGroup { "Mono Mode Group", "MONO MODE" };
    juce::GroupComponent functionKeyGroup { "Func Key Group", "Zo MODE" };
    juce::GroupComponent trimGroup { "Trim Label", "TRIM" };
    /* JUCE uses item id 0 for "nothing selected", so modes and item ids are converted by the two
       static functions rather than mixed. */
    juce::ComboBox functionKeyBox;
    ModernSlider dimSlider { "DIM Level Slider", ModernSlider::levelStyle };
    juce::Label dimLabel { "Dim Label", "DIM" };
    ModernSlider altSlider { "ALT Trim Slider", ModernSlider::trimStyle };
    juce::Label altLabel { "Alt Label", "ALT" };
    juce::Label inputAdatHeading { "Input ADAT Heading", "ADAT" };
    juce::Label inputSpdifHeading { "Input SPDIF Heading", "S/PDIF" };
    /* The array owns its labels. A JUCE component leaves its parent when deleted, so clearing the
       array also takes them off the panel. */
    juce::OwnedArray<juce::Label> inputPortLabels;
    juce::OwnedArray<juce::ToggleButton> inputFormatButtons;
    juce::Label outputAdatHeading { "Output ADAT Heading", "ADAT" };
    juce::Label outputSpdifHeading { "Output SPDIF Heading", "S/PDIF" };
    juce::OwnedArray<juce::Label> outputPortLabels;
    juce::OwnedArray<juce::ToggleButton> outputFormatButtons;
    juce::OwnedArray<juce::ToggleButton> clockSourceButtons;
    juce::OwnedArray<IndicatorLED> clockStatusLEDs;
    juce::Label monoLeftLabel { "Mono Left Label", "L" };
    juce::Label monoCentreLabel { "Mono Centre Label", "C" };
    juce::Label monoRightLabel { "Mono Right Label", "R" };
    juce::ToggleButton monoLeftButton, monoCentreButton, monoRightButton;
    /* Lets the buttons be reached by column. The addresses stay valid because the panel cannot be
       copied. */
    juce::ToggleButton* const monoButtons[3] = { &monoLeftButton, &monoCentreButton, &monoRightButton };
    juce::Label routingHeading { "System Heading Label", "ROUTING" };
    /* Owned here, so a tab showing this page must not be told to delete it as well. */
    std::unique_ptr<TalkbackSetupComponent> talkbackSetup;
    /* Declared after talkbackSetup and so destroyed before it: the tabs go while the page they may
       show still exists. Keep this order. */
    std::unique_ptr<juce::TabbedComponent> tabbedComponent;
    ComponentMouseEvent mouseRelay;
    int digitalInHeight = 0, digitalOutHeight = 0, clockSourceHeight = 0, monoModeHeight = 0,
        functionKeyHeight = 0, trimHeight = 0;
    int sampleRateFactor = 1;
    int selectedClockButton = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemComponent)
};
