#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

/** How the mixer's dialogues put their contents on screen: a dialog with the native title
    bar, closed by Escape or its close button (result 0), not resizable unless asked, the
    content not owned by it. */
namespace dialogue
{
/** Blocks in a modal dialog centred on `centreAround` (the screen when null); gives its
    result. When `centreAround` or the window holding it is deleted meanwhile, the dialog goes
    with result 0. */
int runModal (const juce::String& title, juce::Component& content, juce::Component* centreAround,
              bool resizable = false);

/** Opens a dialog centred on the screen, modal for input, and returns at once; the dialog
    deletes itself when it is dismissed. */
juce::DialogWindow* launchAsync (const juce::String& title, juce::Component& content);

/** The dialog showing `content`: `kept` while it is open, else the nearest dialog among the
    content's parents; null when none is open. */
juce::DialogWindow* find (juce::DialogWindow* kept, const juce::Component* content);

/** Takes the dialog off the screen at once and deletes it; its content, which it does not
    own, stays. Null is ignored. */
void dismiss (juce::DialogWindow*);

/** Calls `onGone` once, when the component or the window that held it as the watch began
    (its top-level component) is deleted: a question or a chooser opened for a window has
    nothing left to act on once that window is closed, and must not stay on screen without it.
    Nothing is watched for a null component. Message thread only. */
class GoesWithWindow : private juce::ComponentListener
{
public:
    GoesWithWindow (juce::Component* owner, std::function<void()> onGone);
    ~GoesWithWindow() override;

private:
    void componentBeingDeleted (juce::Component&) override;
    void stopWatching();

    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::function<void()> onGone;

    JUCE_DECLARE_NON_COPYABLE (GoesWithWindow)
};

/** Ends the dialog's modal state with `result` (it then deletes itself). Null is ignored. */
void finish (juce::DialogWindow*, int result);
} // namespace dialogue
