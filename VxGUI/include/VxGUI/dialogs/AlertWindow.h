#pragma once

#include <VxGUI/dialogs/DialogFrames.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

namespace gui
{
/** The application's alert: a title, an optional icon, a read-only message, an optional check
    box and a centred row of dialog buttons inside the dialog frame. With n buttons, button
    k < n ends it with k and the last one with 0, as do Escape and a close request. Created
    laid out and hidden; its creator enters its modal state. */
class AlertWindow : public juce::AlertWindow
{
public:
    static constexpr int contentHeight = 255;

    struct Options
    {
        juce::String title;
        juce::String message;
        juce::MessageBoxIconType iconType = juce::MessageBoxIconType::NoIcon;
        std::vector<juce::String> buttonTexts;
        /** Empty: no check box. */
        juce::String toggleButtonText;
        /** Called with the check box's state after each click; the window stays open. */
        std::function<void (bool)> toggleButtonCallback;
        juce::Component* associatedComponent = nullptr;
        juce::String resourceFolder { "dialogs/common" };
    };

    explicit AlertWindow (Options options);
    ~AlertWindow() override;

    /** The image of the icon type in the folder; empty for no icon. */
    static juce::String getIconPath (const juce::String& resourceFolder, juce::MessageBoxIconType type);

    const Options& getOptions() const noexcept { return options_; }
    BackgroundImage& getIcon() noexcept { return icon_; }
    VelaruneDialogWindowComponent& getFrame() noexcept { return frame_; }
    juce::Label& getTitleLabel() noexcept { return titleLabel_; }
    juce::TextEditor& getMessageEditor() noexcept { return messageEditor_; }
    juce::ToggleButton& getToggleButton() noexcept { return toggleButton_; }
    const std::vector<std::unique_ptr<DialogButton>>& getButtons() const noexcept { return buttons_; }

    void paint (juce::Graphics& g) override;
    /** Keeps the window's own layout when the look-and-feel changes. */
    void lookAndFeelChanged() override;
    /** Keeps the windows of the modal states beneath this one below it. */
    void broughtToFront() override;
    /** Names the window of the associated component as the box's owner to the window manager,
        for each desktop window the box gets. */
    void parentHierarchyChanged() override;
    /** The wheel over the message scrolls it: the message takes no click of its own, so the
        wheel would otherwise end here, unused. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** The desktop's scale, whatever the scale of the component the box speaks over: a box
        over a rack shrunk into a small main window would otherwise shrink with it. */
    float getDesktopScaleFactor() const override { return juce::Desktop::getInstance().getGlobalScaleFactor(); }

private:
    BackgroundImage icon_;
    VelaruneDialogWindowComponent frame_;
    juce::Label titleLabel_;
    juce::TextEditor messageEditor_;
    std::vector<std::unique_ptr<DialogButton>> buttons_;
    juce::ToggleButton toggleButton_;
    Options options_;
    juce::Component::SafePointer<juce::Component> associated_;
    bool forwardingWheel_ = false;
};
} // namespace gui
