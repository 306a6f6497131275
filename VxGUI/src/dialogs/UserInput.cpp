/*
 * Wraps a message window in a command that finishes when the user answers. The factory functions
 * all end in userInputWindow(), which packs the creation of the window into a function that
 * start() runs later. When the window closes, its modal result is stored and complete() is called;
 * the completion function then runs the callback at that index. Input and window can each go
 * first: the window reaches the input through a weak handle, and the input dismisses a window that
 * is still open when it is destroyed.
 */
#include <VxGUI/dialogs/UserInput.h>
#include <VxGUI/dialogs/AlertWindow.h>

#include <VxCommon/ServiceLocator.h>
#include <VxModel/ComponentModelService.h>

namespace gui
{
std::unique_ptr<UserInput> UserInput::messageWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                     const juce::String& message, const juce::String& buttonText,
                                                     ButtonFunction function)
{
    return userInputWindow ({ icon, title, message, { { buttonText, std::move (function) } }, {}, {} });
}

std::unique_ptr<UserInput> UserInput::okCancelAlertWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& message, const juce::String& okText,
                                                           const juce::String& cancelText, ButtonFunction onOk,
                                                           ButtonFunction onCancel)
{
    // The order of the buttons matters: the last one answers to result 0, so OK is 1 and Cancel is
    // 0.
    return userInputWindow ({ icon, title, message, { { okText, std::move (onOk) }, { cancelText, std::move (onCancel) } }, {}, {} });
}

std::unique_ptr<UserInput> UserInput::yesNoCancelAlertWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                              const juce::String& message, const juce::String& yesText,
                                                              const juce::String& noText, const juce::String& cancelText,
                                                              ButtonFunction onYes, ButtonFunction onNo,
                                                              ButtonFunction onCancel)
{
    // Yes, No and Cancel answer to the results 1, 2 and 0.
    return userInputWindow ({ icon, title, message,
                              { { yesText, std::move (onYes) }, { noText, std::move (onNo) }, { cancelText, std::move (onCancel) } },
                              {}, {} });
}

std::unique_ptr<UserInput> UserInput::userInputWindow (Options options)
{
    // Copies the options, because the window is built only when start() runs, while the code below
    // still reads the callbacks from the original.
    auto show = [options] (UserInput* input)
    {
        // Looked up when the window is shown, not when the input is created. Without the model
        // service the window has no parent.
        juce::Component* parent = nullptr;
        if (auto* models = common::ServiceLocator::instance().getServiceInstance<model::ComponentModelService> (
                model::ComponentModelService::serviceKey))
            parent = models->getComponent (input->getModel());

        AlertWindow::Options windowOptions;
        windowOptions.title = options.title;
        windowOptions.message = options.message;
        windowOptions.iconType = options.iconType;
        for (const auto& button : options.buttons)
            windowOptions.buttonTexts.push_back (button.text);
        windowOptions.toggleButtonText = options.toggleButtonText;
        windowOptions.toggleButtonCallback = options.toggleButtonCallback;
        windowOptions.associatedComponent = parent;
        windowOptions.resourceFolder = "dialogs/common";

        auto* window = new AlertWindow (std::move (windowOptions));
        DialogWindowPositioner::setWindowPosition (parent, window);
        // Remembered so that the destructor can dismiss a window still waiting for an answer.
        input->window_ = window;

        // The callback finds the input only while it exists.
        std::weak_ptr<UserInput*> target (input->self_);
        // The last argument has the modal manager delete the window after it is dismissed, so
        // nobody here deletes it.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([target] (int result)
        {
            if (auto self = target.lock())
                alertWindowDone (result, *self);
        }), true);
    };

    auto input = std::make_unique<UserInput> (std::move (show), ConstructorTag());
    const auto& buttons = options.buttons;
    if (! buttons.empty())
    {
        // Index 0 belongs to the last button, so a window ended with 0 counts as that button.
        // Buttons Yes, No, Cancel are stored as Cancel, Yes, No; the loop stops before the last
        // one to avoid adding it twice.
        input->callbacks_.push_back (std::make_unique<VoidCallback> (buttons.back().callback));
        for (size_t i = 0; i + 1 < buttons.size(); ++i)
            input->callbacks_.push_back (std::make_unique<VoidCallback> (buttons[i].callback));
    }
    return input;
}

// The shared pointer holds only the address of this object. Locking a weak copy tells whether the
// input still exists but does not keep it alive.
UserInput::UserInput (std::function<void (UserInput*)> showFunction, ConstructorTag)
    : showFunction_ (std::move (showFunction)), self_ (std::make_shared<UserInput*> (this))
{
    setCompletion ([this] { return runChosenCallback(); });
}

UserInput::~UserInput()
{
    // Must come before exitModalState(), or the callback could still find this input and report an
    // answer nobody gave.
    self_.reset();
    if (auto* window = window_.getComponent())
    {
        // Dismissed by the modal manager, which deletes it; its callback finds no input.
        window->setVisible (false);
        window->exitModalState (0);
    }
}

void UserInput::start()
{
    showFunction_ (this);
}

void UserInput::alertWindowDone (int result, UserInput* input)
{
    // The result is set before complete(), since runChosenCallback() reads it. Clearing the window
    // keeps the destructor from dismissing it again.
    input->result_ = result;
    input->window_ = nullptr;
    input->complete();
}

model::Command::Status UserInput::runChosenCallback()
{
    // An unknown result fails instead of indexing past the list; with no buttons that is every
    // result.
    if (result_ < 0 || result_ >= (int) callbacks_.size())
        return model::Command::statusFailed;
    return callbacks_[(size_t) result_]->call();
}
} // namespace gui
