#pragma once

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gui
{
class IntParameterImage;

/** A combo box over an integer parameter: the item whose identifier is value + offset stands
    for the value (identifiers cannot be 0). The owner adds one item per value. */
class IntParameterComboBox : public juce::ComboBox, public common::Observer<model::ParameterValueChangedEvent>
{
public:
    static constexpr int itemOffset = 1;

    explicit IntParameterComboBox (model::NumericalParameter<int>& parameter);

    /** Adds the item of a value (identifier value + offset); the item of the parameter's value
        is selected as it arrives. A value without an identifier (see itemIdFor) gets no item. */
    void addItemForValue (const juce::String& text, int value);

    /** The identifier of a value's item, value + offset, counted without overflow; 0 (no
        item) where that falls outside int or on 0, which JUCE keeps for "nothing chosen". */
    static int itemIdFor (int value) noexcept;

    /** A user's choice, passed on by the combo box after the event: writes its value. */
    void handleAsyncUpdate() override;

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

private:
    void selectParameterValue();

    model::NumericalParameter<int>& parameter_;
    bool updating_ = false;
};

/** A slider over an integer parameter, in steps of 1 between its bounds, with a read-only text
    box on its right showing the value through the parameter's display converter (the plain
    integer without one) followed by the unit. */
class IntParameterSlider : public juce::Slider
{
public:
    explicit IntParameterSlider (model::NumericalParameter<int>& parameter);

    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

private:
    model::NumericalParameter<int>& parameter_;
    bool updating_ = false;
    std::unique_ptr<model::UIConverter<int>> converter_;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterChangedCallback_;
};

/** A film-strip fader: a generic knob whose travel follows the fader curve
    ("FADER_SCREEN_OFFSET_EDITOR_INT"). */
class IntParameterFader : public GenericKnob
{
public:
    IntParameterFader (model::NumericalParameter<int>& parameter, juce::String imagePath);
};

/** A row of clickable labels, one per value of an integer parameter, in value order: a click
    writes its value; the label of the current value is white, the others grey-violet. */
class IntParameterMenubar : public CompositeComponent
{
public:
    static constexpr juce::uint32 selectedColour = 0xffffffff;
    static constexpr juce::uint32 unselectedColour = 0xff746192;
    static constexpr int labelPadding = 50;

    struct MenuDescription
    {
        struct ItemDescription
        {
            int value = 0;
            juce::String label;
            juce::String tooltip;
        };

        void addItem (ItemDescription item) { items.push_back (std::move (item)); }

        std::vector<ItemDescription> items;
    };

    explicit IntParameterMenubar (model::NumericalParameter<int>& parameter);

    /** A label writing value when clicked; a second label of one value is kept as a child but
        the first one stays the value's. Returns the new label, for its owner's finishing. */
    ClickableLabel& addMenu (juce::StringRef text, juce::StringRef tooltip, int value);

    /** Colours the labels for the value. */
    void switchTo (int value);

    void setFirstLabelX (int x);
    int getFirstLabelX() const noexcept { return firstLabelX_; }
    const juce::Font& getLabelFont() const noexcept { return font_; }
    /** The font of the laid-out labels and of those added later; the row is laid out again. */
    void setLabelFont (const juce::Font& font);
    /** The label of a value, or null. */
    ClickableLabel* getLabel (int value) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void resizeAllMenus();

    int firstLabelX_ = 0;
    juce::Font font_;
    model::NumericalParameter<int>& parameter_;
    std::map<int, ClickableLabel*> labels_;
    common::ObserverFunction<model::ParameterValueChangedEvent> valueChanged_;
};

/** A screen whose background picture follows an integer parameter, with a caption in the
    resource folder's "screen_font.ttf" that lights up while the parameter is 1. */
class IntParameterSwitchableScreen : public CompositeComponent
{
public:
    static constexpr const char* fontFile = "screen_font.ttf";
    static constexpr float fontHeight = 19.0f;
    static constexpr float dimmedAlpha = 0.3f;

    IntParameterSwitchableScreen (juce::StringRef folder, model::NumericalParameter<int>& parameter,
                                  std::vector<juce::String> imageNames, juce::StringRef caption);

    /** Called when the caption is clicked. */
    std::function<void()> onClick;
    /** Called with the wheel's movements over the screen. */
    std::function<void (const juce::MouseWheelDetails&)> onWheel;

    ClickableLabel& getCaption() noexcept { return caption_; }
    IntParameterImage& getBackground() const noexcept { return *background_; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;

private:
    void applyLitRule();

    ClickableLabel caption_;
    model::NumericalParameter<int>& parameter_;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterValueChanged_;
    IntParameterImage* background_ = nullptr;
};

/** A label editing a text parameter: while the user types, every keystroke is written to the
    parameter, and the parameter's change does not overwrite the text being typed. The owner
    switches editing on. */
class StringParameterLabel : public juce::Label, public common::Observer<model::ParameterValueChangedEvent>
{
public:
    explicit StringParameterLabel (model::StringParameter& parameter);

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor* editor) override;

private:
    bool updating_ = false;
    model::StringParameter& parameter_;
};
} // namespace gui
