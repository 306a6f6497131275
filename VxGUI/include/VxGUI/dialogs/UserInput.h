#pragma once

#include <VxModel/Input.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

namespace gui
{
/** The command input that asks the user to choose among buttons: started, it shows a modal
    alert (gui::AlertWindow) over the component that shows the command's model; once the user
    has chosen, it is done, and its completion runs the chosen button's function, whose status
    becomes the command's. Escape and a close request choose the last button.

    An input destroyed while its window shows closes the window, which then reports nothing. */
class UserInput : public model::edition::Input
{
    struct ConstructorTag
    {
    };

public:
    using ButtonFunction = std::function<model::Command::Status()>;

    struct Options
    {
        struct Button
        {
            juce::String text;
            ButtonFunction callback;
        };

        juce::MessageBoxIconType iconType = juce::MessageBoxIconType::NoIcon;
        juce::String title;
        juce::String message;
        /** Left to right; at least one. */
        std::vector<Button> buttons;
        /** Empty: no check box. */
        juce::String toggleButtonText;
        std::function<void (bool)> toggleButtonCallback;
    };

    class ComponentCallbackBase
    {
    public:
        virtual ~ComponentCallbackBase() = default;
        virtual model::Command::Status call() = 0;
    };

    class VoidCallback : public ComponentCallbackBase
    {
    public:
        explicit VoidCallback (ButtonFunction function) : function_ (std::move (function)) {}
        model::Command::Status call() override { return function_(); }

    private:
        ButtonFunction function_;
    };

    /** One button, chosen however the window ends. */
    static std::unique_ptr<UserInput> messageWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                     const juce::String& message, const juce::String& buttonText,
                                                     ButtonFunction function);

    /** OK (result 1) and Cancel (0). */
    static std::unique_ptr<UserInput> okCancelAlertWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& message, const juce::String& okText,
                                                           const juce::String& cancelText, ButtonFunction onOk,
                                                           ButtonFunction onCancel);

    /** Yes (1), No (2) and Cancel (0). */
    static std::unique_ptr<UserInput> yesNoCancelAlertWindow (juce::MessageBoxIconType icon, const juce::String& title,
                                                              const juce::String& message, const juce::String& yesText,
                                                              const juce::String& noText, const juce::String& cancelText,
                                                              ButtonFunction onYes, ButtonFunction onNo,
                                                              ButtonFunction onCancel);

    /** The given buttons: 1 to n-1, the last one 0. */
    static std::unique_ptr<UserInput> userInputWindow (Options options);

    UserInput (std::function<void (UserInput*)> showFunction, ConstructorTag);
    ~UserInput() override;

    /** Shows the window. */
    void start() override;

    /** The window's modal callback: records the result and reports the input done. */
    static void alertWindowDone (int result, UserInput* input);

    /** The window's result; -1 until it has ended. */
    int getResult() const noexcept { return result_; }

    /** The button functions by result: the last button's first, then buttons 1 to n-1. */
    const std::vector<std::unique_ptr<ComponentCallbackBase>>& getCallbacks() const noexcept { return callbacks_; }

    /** The window while it shows; null before and after. */
    juce::Component* getWindow() const noexcept { return window_.getComponent(); }

private:
    model::Command::Status runChosenCallback();

    std::function<void (UserInput*)> showFunction_;
    std::vector<std::unique_ptr<ComponentCallbackBase>> callbacks_;
    int result_ = -1;
    juce::Component::SafePointer<juce::Component> window_;
    std::shared_ptr<UserInput*> self_;
};
} // namespace gui
