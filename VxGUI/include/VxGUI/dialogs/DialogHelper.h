#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace gui
{
/** Menus and dialogs that never block: each operation returns at once and reports later, on
    the message thread, through the functions given (any of which may be empty). A modal
    result of 0 means dismissed without a choice. */
class DialogHelper
{
public:
    /** Shows a menu with its options and calls back once with the chosen id (0: dismissed). */
    using MenuPresenter = std::function<void (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                              std::function<void (int)> onResult)>;

    /** The display area of the component (of the first window, or the main display, for none)
        shrunk to nine tenths each way and centred in it. */
    static juce::Rectangle<int> getDialogArea (const juce::Component* component);

    /** Shows the menu beside the screen area, at least as wide as it, in one column. A menu of
        separators only is not shown and calls nothing. While it is open the component (which
        may be null) takes no mouse clicks; it gets its click flags back when the menu closes.
        A choice calls onItem, a dismissal onDismiss.

        The menu belongs to the component it was opened from: when that component, or its
        window, is deleted or hidden, the menu is dismissed; once the component is gone
        neither function is called (they are released uncalled), so they may reach whatever
        lives as long as it. Without a component the caller keeps what they reach alive. */
    static void showMenu (juce::PopupMenu& menu, const juce::Rectangle<int>& screenArea, std::function<void (int)> onItem,
                          std::function<void()> onDismiss, juce::Component* component);

    /** Replaces the way menus are shown (tests pick an item or dismiss); an empty presenter
        brings back the framework's popup menu. */
    static void setMenuPresenter (MenuPresenter presenter);

    /** Shows the content in a modal dialog window (resource folder "dialogs/common") that
        closes on a click outside it, owns the content and deletes itself when dismissed. A
        window larger than the dialog area is cut to it and centred on the dialog area of the
        window itself. onClose gets the modal result. */
    static void showModalDialogAsync (const juce::String& title, std::unique_ptr<juce::Component> content,
                                      std::function<void (int)> onClose, juce::Component* parent);

    /** The same, with a content the caller keeps valid until onClose has run. */
    static void showModalDialogAsync (const juce::String& title, juce::Component* content,
                                      std::function<void (int)> onClose, juce::Component* parent);

    /** A window larger than the dialog area (for no component) is cut to the least of its
        size, that area and the dialog area of the window itself, and centred on the latter; a
        window that fits keeps its bounds. */
    static void fitToDialogArea (juce::Component& window);

    /** Gives the keyboard focus to the first empty text field of the dialog that can be typed
        into (in the order Tab goes through them), or to the first such field when none is
        empty; false when the dialog shows none. */
    static bool focusFirstEmptyField (juce::Component& dialog);

    /** The framework's message box, made by the look-and-feel's alert factory; onClose runs
        whatever the result. */
    static void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                     const juce::String& buttonText, juce::Component* associatedComponent,
                                     std::function<void()> onClose);

    /** The framework's OK/Cancel box: onOk for result 1, onCancel for anything else (the
        cancel button, Escape, a close request). */
    static void showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                 const juce::String& okText, const juce::String& cancelText,
                                 juce::Component* associatedComponent, std::function<void()> onOk,
                                 std::function<void()> onCancel);

private:
    static void showDialog (const juce::String& title, juce::Component* content, std::unique_ptr<juce::Component> owned,
                            std::function<void (int)> onClose, juce::Component* parent);
};
} // namespace gui
