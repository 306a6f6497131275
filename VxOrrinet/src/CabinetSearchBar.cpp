/*
 * Builds the text field for the cabinet search on a background image, and fills and styles the
 * line that tells how many cabinets passed the filter. The field is tied to the search text
 * parameter, so typing changes that parameter directly. The two functions for the count line keep
 * no state and work on the label they are given.
 */
#include <VxOrrinet/CabinetSearchBar.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/UserMessages.h>

namespace remote
{
CabinetSearchBar::CabinetSearchBar (model::StringParameter& searchText, juce::StringRef folder)
    : gui::CompositeComponent (folder)
{
    auto& background = addChild<gui::BackgroundImage> (getResource (backgroundFile));
    background.setTopLeftPosition (0, 0);
    // The bar takes its size from the image, and this must come before the label is made, as the
    // label's width is worked out from getWidth().
    setSize (background.getWidth(), background.getHeight());

    // jmax keeps the width at 0 when the image is narrower than rightMargin.
    label_ = &addChild<gui::StringParameterLabel> (juce::Rectangle<int> (0, 0, juce::jmax (0, getWidth() - rightMargin), labelHeight),
                                                   searchText);
    // Leaving the editor keeps what was typed: the filter already follows every keystroke.
    label_->setEditable (true, false, false);
    label_->setFont (gui::UITheme::getInstance().getMediumFont().withHeight (fontHeight));
    label_->setColour (juce::Label::textColourId, juce::Colours::black);
    label_->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label_->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label_->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    label_->setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    label_->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
}

void showFilteredCount (juce::Label& line, const ecosystemgui::ImpulseResponseHandler& handler)
{
    const common::UserMessageAccessor messages ("UIComponents/CabinetSelector/CabinetFilter");
    if (handler.isFiltering())
    {
        line.setText (messages ("InProgress"), juce::sendNotification);
        return;
    }
    const int count = handler.getFilteredCount();
    // The plural ending is added from 2 upwards: a count of 2 passes "s", while 1 and 0 pass an
    // empty text.
    line.setText (messages ("ItemsAvailable", juce::String (count), count > 1 ? "s" : ""), juce::sendNotification);
}

void styleFilteredCountLine (juce::Label& line)
{
    line.setEnabled (false);
    line.setFont (gui::UITheme::getInstance().getMediumFont().withHeight (20.0f));
}
} // namespace remote
