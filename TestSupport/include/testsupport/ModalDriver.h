#pragma once

#include <testsupport/InputInjector.h>

#include <JuceHeader.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport
{
/** What a test sees of one modal component, and what it can do to it as a user would (input
    goes through the window's peer, see InputInjector). Texts and controls are looked up among
    the visible descendants, depth first in child order. */
class ModalView
{
public:
    ModalView (juce::Component& modal, InputInjector& input);

    juce::Component& getComponent() const noexcept { return *modal_; }

    /** The window's title (its name). */
    juce::String getTitle() const;

    /** The message of an alert window; empty for other components. */
    juce::String getMessage() const;

    /** Every visible text: labels, text editors and button captions. */
    juce::StringArray getTexts() const;

    bool showsText (const juce::String& text) const { return getTexts().contains (text); }

    /** A visible button whose caption or component name is the text; null when none. */
    juce::Button* findButton (const juce::String& textOrName) const;

    /** The visible component to click for the text: a button by caption or name, any component
        by name, else a label (a link) by its text; null when none. */
    juce::Component* findClickable (const juce::String& textOrName) const;

    /** A visible text editor by component name; null when none. */
    juce::TextEditor* findTextEditor (const juce::String& name) const;

    /** The visible text editors, in order. */
    std::vector<juce::TextEditor*> getTextEditors() const;

    /** The file browser of a JUCE file chooser; null when the modal has none. */
    juce::FileBrowserComponent* findFileBrowser() const;

    //==============================================================================
    // Actions. Each throws std::runtime_error when its control is missing; the driver turns
    // that into a test failure.

    void click (const juce::String& textOrName, juce::ModifierKeys modifiers = {});

    /** Types into the editor with the keyboard focus (the first editor when none has it). */
    void type (const juce::String& text);
    void typeInto (const juce::String& editorName, const juce::String& text);
    void typeInto (int editorIndex, const juce::String& text);

    void pressKey (const juce::KeyPress& key);
    void pressEscape() { pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); }

    /** Asks the window to close, as its title bar's close button does. */
    void close();

    /** In a JUCE file chooser: goes to the file's folder, names the file and clicks the
        chooser's action button (Open, Save, ...). */
    void pickFile (const juce::File& file);

    /** In a JUCE file chooser: clicks Cancel. */
    void cancelFileChooser();

private:
    juce::Component::SafePointer<juce::Component> modal_;
    InputInjector& input_;
};

/** What a modal component showed when the driver answered it. */
struct ModalRecord
{
    juce::String title;
    juce::String message;
    juce::StringArray texts;
};

/** Answers modal components as they come to the top, with answers scripted in advance.

    Each modal component that comes, and each that comes to the top of the modal stack again
    once a modal above it has gone, gets the next scripted answer, in the order they came; the
    driver notes what it showed first. Modals that came between two looks of the driver (one
    covered by the next at once) are answered oldest first, so each answer reaches the modal it
    was scripted for, whatever the timing; the answer to a modal that was covered so runs while
    it is covered, where only checks and ignore() make sense. Answers run from the message loop, so a dialog shown asynchronously and one
    shown in a nested modal loop (runModalLoop) are answered alike, and an answer may itself
    start a nested modal loop. The test must run the message loop (runUntilAnswered()).

    A scripted answer whose modal never comes fails the test (in runUntilAnswered(), or when
    the driver goes). A modal that comes when no answer is left fails the test and is
    dismissed with result 0, unless the driver was told to ignore it. Modals already on the
    stack when the driver is made are never answered.

    Message thread only; needs the test's own display (see InputInjector). */
class ModalDriver
{
public:
    using Action = std::function<void (ModalView&)>;

    /** One scripted answer: actions run in order on one modal component. */
    class Answer
    {
    public:
        Answer& click (const juce::String& textOrName, juce::ModifierKeys modifiers = {});
        Answer& type (const juce::String& text);
        Answer& typeInto (const juce::String& editorName, const juce::String& text);
        Answer& typeInto (int editorIndex, const juce::String& text);
        Answer& pressKey (const juce::KeyPress& key);
        Answer& pressEscape();
        Answer& close();
        Answer& pickFile (const juce::File& file);
        Answer& cancelFileChooser();
        /** Anything else, e.g. checks on the view. */
        Answer& then (Action action);

        const juce::String& describe() const noexcept { return description_; }

    private:
        friend class ModalDriver;
        Answer& add (const juce::String& what, Action action);

        std::vector<Action> actions_;
        juce::String description_;
    };

    ModalDriver();
    ~ModalDriver();

    ModalDriver (const ModalDriver&) = delete;
    ModalDriver& operator= (const ModalDriver&) = delete;

    /** Scripts the answer to the next modal that comes to the top. */
    Answer& answer();

    /** Never answers this component (a window the test drives itself). */
    void ignore (juce::Component& component);

    /** Runs the message loop until every scripted answer was used and its work dispatched;
        a bound passing first fails the test, naming the answer whose modal never came. */
    bool runUntilAnswered (int maxMilliseconds = 10000);

    /** The number of scripted answers not used yet. */
    size_t getNumPendingAnswers() const noexcept { return answers_.size(); }

    /** What each answered modal showed, in answer order. */
    const std::vector<ModalRecord>& getRecords() const noexcept { return records_; }

    /** The topmost modal component, or null. */
    static juce::Component* getTopModal();

private:
    struct Poller;

    void poll();
    void handOut (juce::Component& modal);
    static bool contains (const std::vector<juce::Component::SafePointer<juce::Component>>& list, juce::Component* component);
    void run (juce::Component::SafePointer<juce::Component> modal, Answer answer);
    InputInjector& getInput();

    std::unique_ptr<Poller> poller_;
    std::unique_ptr<InputInjector> input_;
    std::deque<Answer> answers_;
    std::vector<ModalRecord> records_;
    std::vector<juce::Component::SafePointer<juce::Component>> ignored_;
    std::vector<juce::Component::SafePointer<juce::Component>> answering_; // answers running on these
    std::vector<juce::Component::SafePointer<juce::Component>> seen_;      // answered or dismissed once
    juce::Component::SafePointer<juce::Component> lastTop_;
    int postedAnswers_ = 0;
    int answersNotStarted_ = 0; // posted, their message not run yet
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};

/** The framework's pop-up menu windows showing on the desktop. Message thread only. */
int countShownMenus();
} // namespace testsupport
