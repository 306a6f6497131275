#pragma once

#include <mixer/gui/CancelButton.h>
#include <mixer/gui/OkButton.h>

/** The classic content of the message dialogue: a title over a message on the classic
    panel (with a round sign at its left, and a command to copy below it, when asked for), with
    the Cancel (or Later) and OK picture buttons.
    400 x 300; with a command, the panel and its layout drawn half as large again. */
class GenericDialogueComponent : public juce::Component,
                                 public ModifierKeyButton::Listener,
                                 public juce::Button::Listener
{
public:
    /** Hears the dialogue's buttons; the modern content tells the same listeners. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cancelClicked() = 0;
        /** With the modifier keys held at the click. */
        virtual void okClicked (const juce::ModifierKeys&) = 0;
    };

    /** Named after the title; both texts are shown as they are given. */
    GenericDialogueComponent (const juce::String& title, const juce::String& message);
    ~GenericDialogueComponent() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getBodyLabel() noexcept { return bodyLabel; }
    /** Cancel, or Later once offerLater() has been called. */
    CancelButton& getCancelButton() noexcept { return *cancelButton; }
    OkButton& getOkButton() noexcept { return okButton; }

    /** Puts LATER in the place of CANCEL (a notice declined for now); it tells the listeners
        as Cancel does. */
    void offerLater();
    /** Shows the round information sign at the left of the message. */
    void showInformationSign();
    /** The sign; null without one. */
    juce::Component* getInformationSign() const noexcept { return informationSign.get(); }

    /** Shows `command` below the message, whole, in a field where it can be selected and
        copied; the content grows to 600 x 450 to hold both. */
    void showCommand (const juce::String& command);
    /** The command's field; null without one. */
    juce::TextEditor* getCommandField() const noexcept { return commandField.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::Label titleLabel { "Title Label" };
    std::unique_ptr<CancelButton> cancelButton;
    OkButton okButton;
    juce::Label bodyLabel { "Body Label" };
    juce::Image background;
    std::unique_ptr<juce::TextEditor> commandField;
    std::unique_ptr<juce::Component> informationSign;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericDialogueComponent)
};
