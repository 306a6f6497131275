#pragma once

#include <mixer/gui/FileManagementComponent.h>
#include <mixer/windows/ModernChannelStripContainer.h>
#include <mixer/windows/StripRowWindowContent.h>

#include <functional>

class ConsoleWindow;

extern template class StripRowWindowContent<ModernChannelStripContainer>;

/** The mixer window's content in the modern style: a horizontally scrolling row of input
    strip containers, then the product's master and monitor sections. It shows and hides
    strips per input kind, keeps the window's width between limits that follow the strips and
    the screens, rebuilds the digital strips when the rate or an optical port's mode changes,
    raises the clock-error notices, switches every strip to the mix the master shows, and shows
    the preset pages over itself. */
class ModernWindowContent : public StripRowWindowContent<ModernChannelStripContainer>
{
public:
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

    static constexpr int rowHeight = 640;
    static constexpr int fixedHeight = rowHeight + scrollBarThickness;

    /** `window` may be null (the content then sizes only itself); `onPresetName` is told the
        name of a preset just loaded or saved. */
    ModernWindowContent (ConsoleWindow* window, MarquenInterface*, ProductFactory*,
                         std::function<void (const juce::String&)> onPresetName);
    ~ModernWindowContent() override;

    //==============================================================================
    void initialise() override;
    bool setVisibility (GuiProperty, bool) override;
    void showLoadPresetUI() override;
    void showSavePresetUI() override;

    //==============================================================================
    std::unique_ptr<ModernChannelStripContainer> buildInputChannelsContainer (InputChannelModel* model,
                                                                              InputChannelModel* partner) override;
    void setMixMasterView (int view);
    int getMixMasterView() const noexcept { return mixMasterView; }

    juce::Component& getSectionsComponent() noexcept { return sectionsComponent; }
    ViewPortFadeOverlay& getFadeOverlay() noexcept { return fadeOverlay; }
    juce::Component* getMasterSection() const noexcept { return masterSection.get(); }
    juce::Component* getMonitorSection() const noexcept { return monitorSection.get(); }
    FileManagementComponent& getFileManagement() noexcept { return fileManagement; }

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void updateWidthLimits() override;
    int followingWidth (juce::Component& sized) override;
    /** Only while the port's own input is the clock source. */
    bool isClockErrorShownFor (int port) const override;
    void forEachStrip (const std::function<void (ModernChannelStripContainer&, ModernChannelStripComponent&)>&);

    int masterWidth = 0;
    int monitorWidth = 0;
    std::unique_ptr<juce::Component> masterSection;
    std::unique_ptr<juce::Component> monitorSection;
    int mixMasterView = 0;
    juce::Component sectionsComponent;
    FileManagementComponent fileManagement;
    ViewPortFadeOverlay fadeOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernWindowContent)
};
