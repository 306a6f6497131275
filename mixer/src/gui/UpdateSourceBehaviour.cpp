#include <mixer/MarquenUpdate.h>
#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/UpdateSourceBehaviour.h>

void UpdateSourceBehaviour::setUpPathEditor (juce::TextEditor& editor)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (true);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (true);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    editor.setText ({}, true);

    // The editor keeps Escape for itself; in the dialogue it closes the dialog as it does
    // everywhere else.
    editor.onEscapeKey = [&editor]
    {
        if (auto* dialog = editor.findParentComponentOfClass<juce::DialogWindow>())
            dialog->escapeKeyPressed();
    };
}

void UpdateSourceBehaviour::chooseInitialOption (juce::Button& webOption, juce::Button& fileOption,
                                                 juce::Label& versionLabel, const juce::String& productName,
                                                 const juce::String& componentName)
{
    for (auto* option : { &webOption, &fileOption })
    {
        option->setClickingTogglesState (true);
        option->setRadioGroupId (1);
    }

    versionLabel.setText (MarquenUpdate::getLatestVersionString (productName, componentName), juce::dontSendNotification);

    if (versionLabel.getText().isNotEmpty())
    {
        webOption.setToggleState (true, juce::sendNotification);
    }
    else
    {
        webOption.setEnabled (false);
        fileOption.setToggleState (true, juce::sendNotification);
    }
}

void UpdateSourceBehaviour::browse (juce::Button& browseButton, juce::Button& fileOption, juce::TextEditor& pathEditor)
{
    if (! fileOption.getToggleState())
        fileOption.setToggleState (true, juce::sendNotification);

    juce::Component::SafePointer<juce::Component> editor (&pathEditor), button (&browseButton);
    const auto file = FileChooserHelper::choose (chooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                 "*.bin", FileChooserHelper::Mode::openFile, &browseButton);

    // The dialogue may have gone while the chooser was up.
    if (file.has_value() && editor != nullptr)
        pathEditor.setText (file->getFullPathName(), true);
    if (button != nullptr)
        browseButton.setState (juce::Button::buttonNormal);
}

juce::String UpdateSourceBehaviour::next (const juce::Button& webOption, const juce::TextEditor& pathEditor,
                                          const juce::String& productName, const juce::String& componentName,
                                          const juce::String& current)
{
    if (webOption.getToggleState())
        return MarquenUpdate::downloadLatestVersion (productName, componentName, {});

    const auto typed = pathEditor.getText();
    if (typed.isNotEmpty() && juce::File::isAbsolutePath (typed) && juce::File (typed).existsAsFile())
        return typed;
    return current;
}
