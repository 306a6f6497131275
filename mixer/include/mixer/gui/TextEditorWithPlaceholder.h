#pragma once

#include <JuceHeader.h>

/** A text editor that shows a hint (in grey) while it is empty and has no focus. The hint
    is the editor's text then: owners treat a text equal to the placeholder as empty. */
class TextEditorWithPlaceholder : public juce::TextEditor
{
public:
    TextEditorWithPlaceholder (const juce::String& name, const juce::String& placeholder);

    const juce::String& getPlaceholder() const noexcept { return placeholder; }

    void focusGained (juce::Component::FocusChangeType) override;
    void focusLost (juce::Component::FocusChangeType) override;

private:
    juce::String placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditorWithPlaceholder)
};
