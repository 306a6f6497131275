#pragma once

#include <mixer/gui/IlluminatedButton.h>
#include <mixer/windows/GenericDialogueComponent.h>

/** The modern content of the message dialogue: a title, the message (with a warning or an
    information sign at its left when asked for, and a command to copy below it when given)
    and CANCEL (or LATER) and OK keys at the bottom corners. 455 x 300, larger with a command. */
class ModernGenericDialogueComponent : public juce::Component, public ModifierKeyButton::Listener
{
public:
    /** Named after the title; both texts are shown as they are given. */
    ModernGenericDialogueComponent (const juce::String& title, const juce::String& message, bool withIcon);
    ~ModernGenericDialogueComponent() override;

    void addListener (GenericDialogueComponent::Listener*);
    void removeListener (GenericDialogueComponent::Listener*);

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getBodyLabel() noexcept { return bodyLabel; }
    IlluminatedButton& getCancelButton() noexcept { return cancelButton; }
    IlluminatedButton& getOkButton() noexcept { return okButton; }
    /** The warning sign; null without one. */
    juce::Drawable* getIcon() const noexcept { return icon.get(); }
    /** Where the sign is fitted; empty without one. */
    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

    /** Puts LATER in the place of CANCEL (a notice declined for now; named "Later Button");
        it tells the listeners as Cancel does. */
    void offerLater();
    /** Shows the round information sign at the left of the message, in place of the warning
        sign. */
    void showInformationSign();
    /** The information sign; null without one. */
    juce::Component* getInformationSign() const noexcept { return informationSign.get(); }

    /** Shows `command` below the message, whole, in a field where it can be selected and
        copied; the content grows to 600 x 380 to hold both. */
    void showCommand (const juce::String& command);
    /** The command's field; null without one. */
    juce::TextEditor* getCommandField() const noexcept { return commandField.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    static constexpr int commandWidth = 600;
    static constexpr int commandHeight = 380;
    static constexpr int commandGap = 12;

    juce::ListenerList<GenericDialogueComponent::Listener> listeners;
    juce::Label titleLabel { "Title Label" };
    IlluminatedButton cancelButton { "Cancel Button", 0 };
    IlluminatedButton okButton { "OK Button", 0 };
    juce::Label bodyLabel { "Body Label" };
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Component> informationSign;
    juce::Rectangle<int> iconArea;
    std::unique_ptr<juce::TextEditor> commandField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernGenericDialogueComponent)
};
