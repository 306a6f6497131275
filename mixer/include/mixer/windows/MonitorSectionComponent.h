#pragma once

#include <mixer/ApplicationCommands.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/ChannelFilterButton.h>
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/windows/LyrelMonitorControls.h>

class MarquenInterface;

/** The modern window's monitor column ("ChannelView-master"): the "MIC", "OPT" and "DAW"
    buttons that show and hide the analogue inputs, the digital inputs and the DAW returns,
    over the monitor controller panel. It is the command target of the three show commands,
    between the window manager and the interface object; while the pointer is over a show
    button the channel strips show their kind line. */
class MonitorSectionComponent : public juce::Component,
                                public juce::Button::Listener,
                                public ComponentMouseEvent::Listener,
                                public juce::ApplicationCommandTarget,
                                public WindowContentListener
{
public:
    static constexpr int width = 200;
    static constexpr int height = 640;

    /** Takes the controls; `content` is the window content the section belongs to. */
    MonitorSectionComponent (MarquenInterface*, std::unique_ptr<lyrelMonitorControls> controls, WindowContent* content);
    ~MonitorSectionComponent() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void componentMouseEnter (const juce::MouseEvent&) override;
    void componentMouseExit (const juce::MouseEvent&) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;
    void WindowContentVisibilityChanged() override;

    bool hasAnalogueButton() const noexcept { return hasAnalogueInputs; }
    bool hasDigitalButton() const noexcept { return hasDigitalInputs; }
    ChannelFilterButton& getAnalogueButton() noexcept { return analogueButton; }
    ChannelFilterButton& getDigitalButton() noexcept { return digitalButton; }
    ChannelFilterButton& getDawButton() noexcept { return dawButton; }
    lyrelMonitorControls& getControls() noexcept { return *controls; }

private:
    void showContentVisibility();
    /** The button and window-content property of a show command; null for other commands. */
    juce::Button* buttonFor (juce::CommandID, WindowContent::GuiProperty&);

    MarquenInterface* interface;
    std::unique_ptr<lyrelMonitorControls> controls;
    ComponentMouseEvent mouseRelay;
    ChannelFilterButton analogueButton { "Mic View Button" };
    ChannelFilterButton digitalButton { "Optical View Button" };
    ChannelFilterButton dawButton { "Daw View Buitton" };
    WindowContent* content;
    bool hasAnalogueInputs = false;
    bool hasDigitalInputs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorSectionComponent)
};
