#pragma once

#include <mixer/gui/utility/FlexItemAnimator.h>
#include <mixer/windows/ChannelStripContainer.h>
#include <mixer/windows/StripRowWindowContent.h>
#include <mixer/windows/ZoLookAndFeel.h>

#include <functional>

class ConsoleWindow;

extern template class StripRowWindowContent<ChannelStripContainer>;

/** The mixer window's content in the classic style: a horizontally scrolling row of input
    strip containers, then the product's classic master section and its system panel (both
    from the product factory; their sizes fix the content's height and minimum width). It
    shows and hides strips per input kind and the system panel (sliding it in and out), keeps
    the window's width between limits that follow the strips and the screens, rebuilds the
    digital strips when the rate or an optical port's format changes, raises the clock-error
    notices, and opens the classic preset dialogues. Its classic look and feel is JUCE's
    default while it exists. */
/** Makes its classic look JUCE's default from before the content builds anything (its
    notices and sections are made with it) until after the last of its components is gone. */
class ClassicDefaultLook
{
protected:
    ClassicDefaultLook();
    ~ClassicDefaultLook();

    ZoLookAndFeel classicLook;

private:
    juce::WeakReference<juce::LookAndFeel> previousLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (ClassicDefaultLook)
};

class ClassicWindowContent : private ClassicDefaultLook, public StripRowWindowContent<ChannelStripContainer>
{
public:
    static constexpr int animationMs = 800;

    /** `window` may be null (the content then sizes only itself); `onPresetName` is told the
        name of a preset just loaded or saved by name. */
    ClassicWindowContent (ConsoleWindow* window, MarquenInterface*, ProductFactory*,
                          std::function<void (const juce::String&)> onPresetName = {});
    ~ClassicWindowContent() override;

    //==============================================================================
    void initialise() override;
    bool setVisibility (GuiProperty, bool) override;
    void showLoadPresetUI() override;
    void showSavePresetUI() override;

    //==============================================================================
    std::unique_ptr<ChannelStripContainer> buildInputChannelsContainer (InputChannelModel* model,
                                                                        InputChannelModel* partner) override;

    juce::Component* getMasterSection() const noexcept { return masterSection.get(); }
    juce::Component* getSystemPanel() const noexcept { return systemPanel.get(); }
    utility::FlexItemAnimator& getFlexAnimator() noexcept { return flexAnimator; }
    ZoLookAndFeel& getClassicLookAndFeel() noexcept { return classicLook; }

    //==============================================================================
    void resized() override;

private:
    void updateWidthLimits() override;
    int followingWidth (juce::Component& sized) override;
    /** Whenever a digital input is the clock source, that is unless the internal clock is. */
    bool isClockErrorShownFor (int port) const override;

    int masterWidth = 0;
    int systemPanelWidth = 0;
    std::unique_ptr<juce::Component> masterSection;
    std::unique_ptr<juce::Component> systemPanel;
    utility::FlexItemAnimator flexAnimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClassicWindowContent)
};
