#pragma once

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/dialogs/DialogFrames.h>

#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace remote
{
/** The body of the unit's setup dialog: a column of rows, each a label and an editing
    component, laid out to a width by fitToWidth (resizing lays nothing out). */
class SetupComponent : public gui::CompositeComponent
{
public:
    static constexpr int rowHeight = 24;

    /** The set whose values the rows edit (the unit model's "dravon-setup"); not owned. */
    explicit SetupComponent (const model::ParameterSet* parameters);

    /** Adds a row: a new label of that text beside the component, which the caller has
        already made an owned child of the panel. */
    void addLabelAndComponent (const juce::String& text, juce::Component& component);

    /** Lays the rows out at that width and takes the size of what they cover. */
    void fitToWidth (int width);

    void resized() override {}

    const model::ParameterSet* getParameters() const noexcept { return parameters_; }
    const std::vector<std::pair<juce::Label*, juce::Component*>>& getRows() const noexcept { return rows_; }

private:
    const model::ParameterSet* parameters_;
    std::vector<std::pair<juce::Label*, juce::Component*>> rows_;
};

/** The setup dialog's content: the setup panel in a vertically scrolling viewport, with a
    close button centred under it that ends the dialog's modal state with 0. */
class ViewportAndCloseButton : public juce::Component
{
public:
    static constexpr int margin = 10;
    static constexpr int buttonGap = 15;

    ViewportAndCloseButton (std::unique_ptr<SetupComponent> setup, const juce::String& closeText);
    ~ViewportAndCloseButton() override;

    void resized() override;

    juce::Viewport& getViewport() noexcept { return viewport_; }
    SetupComponent& getSetup() const noexcept { return *setup_; }
    gui::DialogButton& getCloseButton() noexcept { return closeButton_; }

private:
    juce::Viewport viewport_;
    std::unique_ptr<SetupComponent> setup_;
    gui::DialogButton closeButton_;
};

/** The trash can of the unit window's tabs: lights up ("on" picture) while an item whose drag
    description begins with the accepted prefix hovers over it, and hands a dropped item to
    its owner. */
class TrashComponent : public gui::MultiStateImage, public juce::DragAndDropTarget
{
public:
    using DropAction = std::function<void (const juce::DragAndDropTarget::SourceDetails&)>;

    static constexpr const char* picture = "dialogs/common/trash.png";
    static constexpr const char* onState = "on";

    /** An empty prefix accepts every drag; an empty action ignores drops. */
    TrashComponent (DropAction onDrop, juce::String acceptedPrefix);

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    DropAction onDrop_;
    juce::String acceptedPrefix_;
};
} // namespace remote
