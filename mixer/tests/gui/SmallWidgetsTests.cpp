/*
 * Drives three small widgets with injected input inside a plain parent component: a text editor
 * with a grey placeholder, a label whose editor filters what is typed, and a relay that passes
 * mouse events on to listeners. Focus, keys and clicks go through InputInjector, and the result is
 * read back from the widget or, for the relay, from a log both recorders share. The widgets are
 * declared after their window and so are destroyed before it.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/RestrictableLabel.h>
#include <mixer/gui/TextEditorWithPlaceholder.h>
#include <testsupport/InputInjector.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;

namespace
{
struct Window : juce::Component
{
    Window() { setBounds (100, 100, 300, 120); }
};
} // namespace

TEST_F (ModernLookAndFeelTest, PlaceholderLeavesOnFocusAndComesBackWhenLeftEmpty)
{
    Window window;
    TextEditorWithPlaceholder editor ("Name Editor", "Name");
    juce::TextEditor other;
    editor.setBounds (10, 10, 200, 30);
    other.setBounds (10, 60, 200, 30);
    window.addAndMakeVisible (editor);
    window.addAndMakeVisible (other);
    InputInjector input (window);

    EXPECT_EQ (editor.getName(), "Name Editor");
    EXPECT_EQ (editor.getText(), "Name");
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::grey);

    ASSERT_TRUE (input.focus (editor));
    EXPECT_EQ (editor.getText(), "");
    ASSERT_TRUE (input.focus (other));
    EXPECT_EQ (editor.getText(), "Name");

    // Typed text stays; the placeholder typed as text is taken for the placeholder.
    input.typeText (editor, "Mix 2");
    input.focus (other);
    EXPECT_EQ (editor.getText(), "Mix 2");

    // The box is emptied first so that "Name" becomes its whole text. On losing focus that text
    // equals the placeholder, so the next focus clears it as though nothing had been typed.
    editor.setText ({});
    input.typeText (editor, "Name");
    input.focus (other);
    EXPECT_EQ (editor.getText(), "Name");
    input.focus (editor);
    EXPECT_EQ (editor.getText(), "");
}

TEST_F (ModernLookAndFeelTest, RestrictableLabelEditorKeepsToItsLimits)
{
    Window window;
    RestrictableLabel label ("Name", "MIX");
    label.setBounds (10, 10, 200, 30);
    label.setEditable (false, true);
    window.addAndMakeVisible (label);
    InputInjector input (window);

    EXPECT_EQ (label.maxLength, 0);
    EXPECT_TRUE (label.allowedCharacters.isEmpty());

    // Opens the label's editor, types over its selected content and returns what the editor kept.
    // The text is read before hideEditor (false), which commits it to the label and closes the
    // editor.
    const auto edit = [&] (const juce::String& typed) {
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        if (editor == nullptr)
            return juce::String ("(no editor)");
        editor->selectAll();
        input.typeText (*editor, typed);
        const auto text = editor->getText();
        label.hideEditor (false);
        return text;
    };

    label.allowedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
    label.maxLength = 16;
    // The refused "#" still replaces the selection, so the old "MIX" goes and nothing is left.
    EXPECT_EQ (edit ("#"), "");
    EXPECT_EQ (edit ("ab#cd"), "abcd");
    EXPECT_EQ (edit ("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ (label.getText(), "ABCDEFGHIJKLMNOP");

    // Without allowed characters any goes; without a length, any length.
    label.allowedCharacters = {};
    label.maxLength = 0;
    // The bytes c3 a9 are one accented letter in UTF-8; CharPointer_UTF8 is needed because a plain
    // char literal is taken as ASCII.
    const juce::String free (juce::CharPointer_UTF8 ("#\xc3\xa9 and a text longer than sixteen"));
    EXPECT_EQ (edit (free), free);
}

TEST_F (ModernLookAndFeelTest, MouseRelayReportsEachComponentItIsAttachedTo)
{
    struct Recorder : ComponentMouseEvent::Listener
    {
        Recorder (const char* nameToUse, std::vector<juce::String>& logToUse) : name (nameToUse), log (logToUse) {}
        void componentClicked (const juce::MouseEvent& e) override { log.push_back (name + " click " + e.eventComponent->getName()); }
        void componentMouseEnter (const juce::MouseEvent& e) override { log.push_back (name + " enter " + e.eventComponent->getName()); }
        void componentMouseExit (const juce::MouseEvent& e) override { log.push_back (name + " exit " + e.eventComponent->getName()); }
        juce::String name;
        std::vector<juce::String>& log;
    };

    Window window;
    juce::Component a, b;
    a.setName ("a");
    b.setName ("b");
    a.setBounds (10, 10, 100, 50);
    b.setBounds (150, 10, 100, 50);
    window.addAndMakeVisible (a);
    window.addAndMakeVisible (b);

    std::vector<juce::String> log;
    Recorder first ("1", log), second ("2", log);
    ComponentMouseEvent relay;
    relay.addListener (&first);
    relay.addListener (&second);
    relay.addListener (&first);
    relay.addListener (nullptr);
    a.addMouseListener (&relay, false);
    b.addMouseListener (&relay, false);

    InputInjector input (window);
    input.click (a);
    input.advanceClock (1000);
    input.click (b);

    // The listener added last is told first. Adding the first one again neither doubles its
    // entries nor moves it ahead of "2", and the null listener leaves no trace.
    const std::vector<juce::String> expected { "2 enter a", "1 enter a", "2 click a", "1 click a",
                                               "2 exit a",  "1 exit a",  "2 enter b", "1 enter b",
                                               "2 click b", "1 click b" };
    EXPECT_EQ (log, expected);

    // The relay is declared after a and b and so is destroyed before them; it is detached here so
    // that they don't keep a pointer to it.
    a.removeMouseListener (&relay);
    b.removeMouseListener (&relay);
}
