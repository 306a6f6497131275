#pragma once

#include <mixer/ExtensionUnitModels.h>
#include <mixer/ProductDefinition.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/utility/FlexBoxAnimated.h>
#include <mixer/gui/utility/FlexItemAnimator.h>

#include <functional>
#include <memory>
#include <vector>

class SystemModel;

/** One output's line of source buttons: the output number, then one round toggle per routing
    source of the product. The toggles only follow the routing model; a click asks the owner
    through the selection callback (after a loudness warning for the computer's playback). */
class MonoRoutingComponent : public juce::Component, public juce::Button::Listener
{
public:
    MonoRoutingComponent (int outputNumber, const std::vector<RoutingDefinition>& definitions,
                          std::function<void (int, ZoTypes::RoutingSource)> onSelect);
    ~MonoRoutingComponent() override;

    /** Switches on the one source button of `source`, without notification. */
    void setRoute (ZoTypes::RoutingSource source);
    /** RoutingModel::Mono shows only the sources that may feed one output alone. */
    void setMode (int mode);

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    /** Asks whether the computer's playback may go straight to the outputs; true for OK.
        The question is centred on the row that asks, and goes (as Cancel) with that row or
        its window. */
    static bool displayLoudnessWarning (juce::Component* row);

    IlluminatedButton& getNumberButton() noexcept { return numberButton; }
    int getNumSourceButtons() const noexcept { return sourceButtons.size(); }
    juce::ToggleButton* getSourceButton (int i) const noexcept { return sourceButtons[i]; }
    int getNumberButtonWidth() const noexcept { return numberButtonWidth; }
    int getSourceButtonWidth() const noexcept { return sourceButtonWidth; }

private:
    int outputNumber;
    int numberButtonWidth = 0;
    int sourceButtonWidth = 0;
    int mode = 1;
    const std::vector<RoutingDefinition>& routingDefinitions;
    IlluminatedButton numberButton;
    juce::OwnedArray<juce::ToggleButton> sourceButtons;
    std::function<void (int, ZoTypes::RoutingSource)> onSelect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoRoutingComponent)
};

/** One output pair: a STEREO/MONO button (an icon on headphone pairs, whose mode is fixed)
    beside one line of sources in the stereo view (40 high) or two in the mono view (80). */
class StereoRoutingComponent : public juce::Component,
                               public ModifierKeyButton::Listener,
                               public RoutingModel::Listener
{
public:
    enum ViewMode
    {
        stereoView = 0,
        monoView = 1
    };

    StereoRoutingComponent (std::function<void (StereoRoutingComponent*, float)> sizeCallback, RoutingModel*,
                            int leftNumber, int rightNumber);
    ~StereoRoutingComponent() override;

    void setViewMode (ViewMode);
    void routingChanged (RoutingModel*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    float getRowHeight() const noexcept { return height; }
    int getViewMode() const noexcept { return viewMode; }
    IlluminatedButton& getModeButton() noexcept { return modeButton; }
    MonoRoutingComponent* getMonoRow (int i) const noexcept { return monoRows[i]; }
    juce::Drawable* getIcon() const noexcept { return icon.get(); }
    RoutingModel* getRoutingModel() const noexcept { return routingModel; }

private:
    void sourceSelected (int outputNumber, ZoTypes::RoutingSource source);

    RoutingModel* routingModel;
    int connectorStartX = 0;
    int connectorEndX = 0;
    std::function<void (StereoRoutingComponent*, float)> sizeCallback;
    int viewMode = 2;
    IlluminatedButton modeButton;
    int leftNumber, rightNumber;
    float height = 0.0f;
    juce::OwnedArray<MonoRoutingComponent> monoRows;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoRoutingComponent)
};

/** One routing tab: a row per output pair of the given output types (and, when the filter is
    not empty, whose offset among those outputs it lists), under headings naming the sources.
    Rows grow and shrink over 500 ms when their pair changes between stereo and mono. */
class OutputRoutingComponent : public juce::Component
{
public:
    OutputRoutingComponent (SystemModel*, std::vector<ZoTypes::OutputChannelType>& types, std::vector<int>& filter);
    ~OutputRoutingComponent() override;

    void resized() override;

    int getNumRows() const noexcept { return rows.size(); }
    StereoRoutingComponent* getRow (int i) const noexcept { return rows[i]; }
    int getNumHeadings() const noexcept { return headings.size(); }
    juce::Label* getHeading (int i) const noexcept { return headings[i]; }
    const std::vector<int>& getFilter() const noexcept { return filter; }
    utility::FlexItemAnimator& getAnimator() noexcept { return animator; }
    utility::FlexBoxAnimated& getFlexBox() noexcept { return flexBox; }

private:
    void rowSizeChanged (StereoRoutingComponent*, float newHeight);

    utility::FlexItemAnimator animator;
    utility::FlexBoxAnimated flexBox;
    juce::OwnedArray<juce::Label> headings;
    juce::OwnedArray<StereoRoutingComponent> rows;
    std::vector<int> filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputRoutingComponent)
};
