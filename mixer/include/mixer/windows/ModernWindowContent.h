#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/SystemModel.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/FileManagementComponent.h>
#include <mixer/gui/utility/FlexBoxAnimated.h>
#include <mixer/windows/ClockErrorDialogues.h>
#include <mixer/windows/ModernChannelStripContainer.h>

#include <functional>
#include <map>
#include <memory>

class ConsoleWindow;

/** The mixer window's content in the modern style: a horizontally scrolling row of input
    strip containers, then the product's master and monitor sections. It shows and hides
    strips per input kind, keeps the window's width between limits that follow the strips and
    the screens, rebuilds the digital strips when the rate or an optical port's mode changes,
    raises the clock-error notices, switches every strip to the mix the master shows, and shows
    the preset pages over itself. */
class ModernWindowContent : public WindowContent,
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

    /** The dark fade over the right end of the strip row; it lets clicks through. */
    class ViewPortFadeOverlay : public juce::Component
    {
    public:
        static constexpr int fadeWidth = 25;
        ViewPortFadeOverlay();
        void paint (juce::Graphics&) override;

    private:
        juce::ColourGradient gradient;
    };

    static constexpr int stripHeight = 640;
    static constexpr int fixedHeight = stripHeight + 13;
    static constexpr int stripWidth = 100;
    static constexpr int initialMaximumWidth = 1800;
    static constexpr int positionMargin = 24;

    /** `window` may be null (the content then sizes only itself); `onPresetName` is told the
        name of a preset just loaded or saved. */
    ModernWindowContent (ConsoleWindow* window, MarquenInterface*, ProductFactory*,
                         std::function<void (const juce::String&)> onPresetName);
    ~ModernWindowContent() override;

    //==============================================================================
    void initialise() override;
    void serialiseSettings (juce::XmlElement*) override;
    void restoreSerialisedSettings (juce::XmlElement) override;
    int getMinimumWidth() const override { return minimumWidth; }
    int getMaximumWidth() const override { return maximumWidth; }
    int getFixedHeight() const override { return fixedHeight; }
    bool setVisibility (GuiProperty, bool) override;
    bool getVisibility (GuiProperty) override;
    void addListener (WindowContentListener*) override;
    void removeListener (WindowContentListener*) override;
    void showLoadPresetUI() override;
    void showSavePresetUI() override;

    //==============================================================================
    void setChannelTypeVisibility (ZoTypes::ChannelType, bool visible);
    std::unique_ptr<ModernChannelStripContainer> buildInputChannelsContainer (InputChannelModel* model,
                                                                              InputChannelModel* partner);
    void addChannelContainer (ZoTypes::ChannelType, unsigned index, std::unique_ptr<ModernChannelStripContainer>);
    void updateInputsViewport();
    void updateWindowConstraintsAndSize();
    void setMixMasterView (int view);

    /** masterWidth + monitorWidth + the widths of all containers. */
    int getNaturalWidth() const;
    int getCustomWidth() const noexcept { return customWidth; }
    int getMixMasterView() const noexcept { return mixMasterView; }

    /** The containers shown, in key order. */
    const std::map<channlStripKey, std::unique_ptr<ModernChannelStripContainer>>& getContainers() const noexcept
    {
        return containers;
    }
    juce::Viewport& getInputsViewport() noexcept { return inputsViewport; }
    juce::Component& getSectionsComponent() noexcept { return sectionsComponent; }
    ViewPortFadeOverlay& getFadeOverlay() noexcept { return fadeOverlay; }
    juce::Component* getMasterSection() const noexcept { return masterSection.get(); }
    juce::Component* getMonitorSection() const noexcept { return monitorSection.get(); }
    ClockErrorDialogues& getClockErrorDialogues() noexcept { return clockErrors; }
    FileManagementComponent& getFileManagement() noexcept { return fileManagement; }

    //==============================================================================
    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    using MonitorControllerModel::Listener::parameterChanged;

    void resynchroniseDigitalStrips();
    void showClockStatus (int port);
    bool isInActiveDigitalRange (unsigned index) const;
    void forEachStrip (const std::function<void (ModernChannelStripContainer&, ModernChannelStripComponent&)>&);
    /** Takes the content's width as the user's, unless it is the natural one or the window
        is still moving towards a width of the content's choosing. */
    void updateCustomWidth();
    /** The window (or, without one, this content) the sizing works on. */
    juce::Component& sizedComponent();
    void setSizedBounds (juce::Rectangle<int>, bool animate);
    int windowHeight() const;

    std::map<GuiProperty, bool> visibility;
    std::map<channlStripKey, std::unique_ptr<ModernChannelStripContainer>> containers;
    int masterWidth = 0;
    int monitorWidth = 0;
    ConsoleWindow* window;
    std::unique_ptr<juce::Component> masterSection;
    std::unique_ptr<juce::Component> monitorSection;
    ProductFactory* factory;
    MarquenInterface* interface;
    MixerModel* mixerModel;
    SystemModel* systemModel;
    MonitorControllerModel* monitorController;
    juce::Component inputsComponent;
    juce::Viewport inputsViewport { "Input Channels Viewport" };
    utility::FlexBoxAnimated layout;
    ClockErrorDialogues clockErrors;
    juce::Array<WindowContentListener*> listeners;
    int minimumWidth = 0;
    int maximumWidth = initialMaximumWidth;
    int totalDisplayWidth = 0;
    int customWidth = 0;
    bool initialised = false;
    int mixMasterView = 0;
    juce::Component sectionsComponent;
    std::function<void (const juce::String&)> presetNameChanged;
    FileManagementComponent fileManagement;
    ViewPortFadeOverlay fadeOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernWindowContent)
};
