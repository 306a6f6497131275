/*
 * Opens menus, modal dialogs and message boxes without blocking, and reports the outcome through
 * callbacks. A menu goes to a replaceable presenter, or to the framework when none is set, while
 * the component that opened it takes no clicks. Both ways of opening a dialog meet in showDialog,
 * which wraps the content, fits the window to the display and hands it to the modal manager.
 */
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/dialogs/MenuOpenerWatch.h>

namespace gui
{
namespace
{
// A local static is built on first use, so it is ready however early a caller comes. Empty means
// the framework shows the menus.
DialogHelper::MenuPresenter& menuPresenter()
{
    static DialogHelper::MenuPresenter presenter;
    return presenter;
}

void presentWithFramework (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult)
{
    menu.showMenuAsync (options, std::move (onResult));
}
} // namespace

void DialogHelper::setMenuPresenter (MenuPresenter presenter)
{
    menuPresenter() = std::move (presenter);
}

void DialogHelper::showMenu (juce::PopupMenu& menu, const juce::Rectangle<int>& screenArea, std::function<void (int)> onItem,
                             std::function<void()> onDismiss, juce::Component* component)
{
    // An empty menu ends here: neither callback runs and the component keeps its clicks.
    if (menu.getNumItems() == 0) // separators are not counted
        return;

    juce::Component::SafePointer<juce::Component> blocked (component);
    bool clicksOnSelf = true, clicksOnChildren = true;
    if (component != nullptr)
    {
        component->getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
        component->setInterceptsMouseClicks (false, false);
    }

    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (screenArea)
                             .withMinimumWidth (screenArea.getWidth())
                             .withMaximumNumColumns (1);

    // Shared, because the callback and this function both use it and a std::function needs
    // captures it can copy.
    auto opener = std::make_shared<MenuOpenerWatch> (component);
    auto onResult = [blocked, clicksOnSelf, clicksOnChildren, opener, onItem = std::move (onItem),
                     onDismiss = std::move (onDismiss)] (int result)
    {
        // The functions reach the opener's side: once the opener went, so did what they touch.
        if (! opener->mayAnswer())
            return;

        // 0 means dismissed, anything else is the chosen item's id. Clicks are given back after
        // the callback, which may itself delete the component, hence the null check that follows
        // it.
        if (result != 0)
        {
            if (onItem)
                onItem (result);
        }
        else if (onDismiss)
            onDismiss();

        // The component may have gone while the menu was open.
        if (blocked != nullptr)
            blocked->setInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
    };

    // Read before the menu opens, so that the menu's own modal window can be told from one that
    // was already there.
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    if (auto& presenter = menuPresenter())
        presenter (menu, options, std::move (onResult));
    else
        presentWithFramework (menu, options, std::move (onResult));
    // The framework's menu window is modal from the moment it is shown.
    opener->setMenuWindow (MenuOpenerWatch::modalShownSince (modalBefore));
}

void DialogHelper::showModalDialogAsync (const juce::String& title, std::unique_ptr<juce::Component> content,
                                         std::function<void (int)> onClose, juce::Component* parent)
{
    // Taken before the move, since the order in which call arguments are evaluated could leave
    // content empty first.
    auto* shown = content.get();
    showDialog (title, shown, std::move (content), std::move (onClose), parent);
}

// The caller keeps ownership here: closing the dialog does not delete the content.
void DialogHelper::showModalDialogAsync (const juce::String& title, juce::Component* content,
                                         std::function<void (int)> onClose, juce::Component* parent)
{
    showDialog (title, content, nullptr, std::move (onClose), parent);
}

void DialogHelper::showDialog (const juce::String& title, juce::Component* content, std::unique_ptr<juce::Component> owned,
                               std::function<void (int)> onClose, juce::Component* parent)
{
    auto window = std::make_unique<DialogWindow> ("dialogs/common", title, content, parent, true);
    if (owned != nullptr)
        window->setOwnedContent (std::move (owned));

    fitToDialogArea (*window);
    // From here the modal manager owns the window: the last argument has it deleted after the
    // callback, so owned content still exists while onClose runs.
    window.release()->enterModalState (true, juce::ModalCallbackFunction::create ([onClose = std::move (onClose)] (int result)
    {
        if (onClose)
            onClose (result);
    }), true);
}

void DialogHelper::fitToDialogArea (juce::Component& window)
{
    const auto area = getDialogArea (nullptr);
    if (window.getWidth() > area.getWidth() || window.getHeight() > area.getHeight())
    {
        // Limited by both areas: a window 2000 by 500, with a default area of 1728 by 972 and its
        // own of 1152 by 648, becomes 1152 by 500.
        const auto own = getDialogArea (&window);
        const int width = juce::jmin (window.getWidth(), area.getWidth(), own.getWidth());
        const int height = juce::jmin (window.getHeight(), area.getHeight(), own.getHeight());
        window.setBounds (own.getX() + own.getWidth() / 2 - width / 2, own.getY() + own.getHeight() / 2 - height / 2, width, height);
    }
    WindowPlacement::keepInsideWorkArea (window);
}

bool DialogHelper::focusFirstEmptyField (juce::Component& dialog)
{
    juce::TextEditor* field = nullptr;
    juce::KeyboardFocusTraverser traverser;
    for (auto* component : traverser.getAllComponents (&dialog))
    {
        auto* editor = dynamic_cast<juce::TextEditor*> (component);
        if (editor == nullptr || editor->isReadOnly() || ! editor->isShowing())
            continue;
        // The first usable editor is the fallback, and the first empty one replaces it and ends
        // the search. With A filled and B and C empty, B gets the focus; with none empty, A does.
        if (field == nullptr || editor->isEmpty())
            field = editor;
        if (editor->isEmpty())
            break;
    }
    if (field == nullptr)
        return false;
    field->grabKeyboardFocus();
    return field->hasKeyboardFocus (false);
}

void DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                        const juce::String& buttonText, juce::Component* associatedComponent,
                                        std::function<void()> onClose)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message, buttonText, associatedComponent,
                                            juce::ModalCallbackFunction::create ([onClose = std::move (onClose)] (int)
    {
        if (onClose)
            onClose();
    }));
}

void DialogHelper::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                    const juce::String& okText, const juce::String& cancelText,
                                    juce::Component* associatedComponent, std::function<void()> onOk,
                                    std::function<void()> onCancel)
{
    juce::AlertWindow::showOkCancelBox (icon, title, message, okText, cancelText, associatedComponent,
                                        juce::ModalCallbackFunction::create (
                                            [onOk = std::move (onOk), onCancel = std::move (onCancel)] (int result)
    {
        // The first of two buttons gives 1 and the last gives 0, so closing the box without an
        // answer counts as cancel.
        if (result == 1)
        {
            if (onOk)
                onOk();
        }
        else if (onCancel)
            onCancel();
    }));
}
} // namespace gui
