#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/SystemModel.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/utility/FlexBoxAnimated.h>
#include <mixer/gui/utility/FlexItemAnimator.h>
#include <mixer/windows/ChannelStripContainer.h>
#include <mixer/windows/ClockErrorDialogues.h>
#include <mixer/windows/ZoLookAndFeel.h>

#include <functional>
#include <map>
#include <memory>

class ConsoleWindow;

/** The mixer window's content in the classic style: a horizontally scrolling row of input
    strip containers, then the product's classic master section and its system panel (both
    from the product factory; their sizes fix the content's height and minimum width). It
    shows and hides strips per input kind and the system panel (sliding it in and out), keeps
    the window's width between limits that follow the strips and the screens, rebuilds the
    digital strips when the rate or an optical port's format changes, raises the clock-error
    notices, and opens the classic preset dialogues. Its classic look and feel is JUCE's
    default while it exists. */
class ClassicWindowContent : public WindowContent,
                             public juce::Component,
                             public SystemModel::Listener,
                             public MonitorControllerModel::Listener
{
public:
    /** Orders containers by channel type, then by the index of their first channel among the
        channels of that type. */
    struct channlStripKey
    {
        int32_t type;
        uint32_t index;

        bool operator< (const channlStripKey& other) const noexcept
        {
            return type != other.type ? type < other.type : index < other.index;
        }
    };

    static constexpr int scrollBarThickness = 13;
    static constexpr int stripWidth = 100;
    static constexpr int initialMaximumWidth = 1800;
    static constexpr int animationMs = 800;

    /** `window` may be null (the content then sizes only itself); `onPresetName` is told the
        name of a preset just loaded or saved by name. */
    ClassicWindowContent (ConsoleWindow* window, MarquenInterface*, ProductFactory*,
                          std::function<void (const juce::String&)> onPresetName = {});
    ~ClassicWindowContent() override;

    //==============================================================================
    void initialise() override;
    void serialiseSettings (juce::XmlElement*) override;
    void restoreSerialisedSettings (juce::XmlElement) override;
    int getMinimumWidth() const override { return minimumWidth; }
    int getMaximumWidth() const override { return maximumWidth; }
    int getFixedHeight() const override { return stripHeight + scrollBarThickness; }
    bool setVisibility (GuiProperty, bool) override;
    bool getVisibility (GuiProperty) override;
    void addListener (WindowContentListener*) override;
    void removeListener (WindowContentListener*) override;
    void showLoadPresetUI() override;
    void showSavePresetUI() override;

    //==============================================================================
    void setChannelTypeVisibility (ZoTypes::ChannelType, bool visible);
    std::unique_ptr<ChannelStripContainer> buildInputChannelsContainer (InputChannelModel* model,
                                                                        InputChannelModel* partner);
    void addChannelContainer (ZoTypes::ChannelType, unsigned index, std::unique_ptr<ChannelStripContainer>);
    void updateInputsViewport();
    void updateWindowConstraintsAndSize();

    /** masterWidth + the widths of all containers (the system panel does not count). */
    int getNaturalWidth() const;
    int getCustomWidth() const noexcept { return customWidth; }
    int getStripHeight() const noexcept { return stripHeight; }

    const std::map<channlStripKey, std::unique_ptr<ChannelStripContainer>>& getContainers() const noexcept
    {
        return containers;
    }
    juce::Viewport& getInputsViewport() noexcept { return inputsViewport; }
    juce::Component& getInputsComponent() noexcept { return inputsComponent; }
    juce::Component* getMasterSection() const noexcept { return masterSection.get(); }
    juce::Component* getSystemPanel() const noexcept { return systemPanel.get(); }
    utility::FlexBoxAnimated& getLayout() noexcept { return layout; }
    utility::FlexItemAnimator& getFlexAnimator() noexcept { return flexAnimator; }
    ClockErrorDialogues& getClockErrorDialogues() noexcept { return clockErrors; }
    ZoLookAndFeel& getClassicLookAndFeel() noexcept { return lookAndFeel; }

    //==============================================================================
    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;
    void resized() override;

private:
    using MonitorControllerModel::Listener::parameterChanged;

    void resynchroniseDigitalStrips();
    void showClockStatus (int port);
    void updateCustomWidth();
    void notifyListeners();
    /** The window (or, without one, this content) the sizing works on. */
    juce::Component& sizedComponent();
    int windowHeight() const;
    void setSizedBounds (juce::Rectangle<int>, bool animate);

    // Declared first, so that it outlives every component that may still paint with it.
    ZoLookAndFeel lookAndFeel;
    juce::WeakReference<juce::LookAndFeel> previousLookAndFeel;

    std::map<GuiProperty, bool> visibility;
    std::map<channlStripKey, std::unique_ptr<ChannelStripContainer>> containers;
    int stripHeight = 0;
    int masterWidth = 0;
    int systemPanelWidth = 0;
    ConsoleWindow* window;
    std::unique_ptr<juce::Component> masterSection;
    std::unique_ptr<juce::Component> systemPanel;
    ProductFactory* factory;
    MarquenInterface* interface;
    MixerModel* mixerModel;
    SystemModel* systemModel;
    MonitorControllerModel* monitorController;
    juce::Component inputsComponent;
    juce::Viewport inputsViewport { "Input Channels Viewport" };
    utility::FlexBoxAnimated layout;
    utility::FlexItemAnimator flexAnimator;
    ClockErrorDialogues clockErrors;
    juce::Array<WindowContentListener*> listeners;
    int minimumWidth = 0;
    int maximumWidth = initialMaximumWidth;
    int totalDisplayWidth = 0;
    int customWidth = 0;
    bool initialised = false;
    std::function<void (const juce::String&)> presetNameChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClassicWindowContent)
};
