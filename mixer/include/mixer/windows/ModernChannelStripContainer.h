#pragma once

#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/ProductDefinition.h>
#include <mixer/gui/ModernLinkButton.h>
#include <mixer/windows/ModernChannelStripComponent.h>

#include <functional>

/** One column of the modern window, for one channel or a pair of neighbours. It shows the
    strips the channels' modes ask for (mono, linked stereo, talkback), gets them from the
    product factory, slides them when the user links or unlinks the pair, and carries the
    pair's link button. Its width follows what it shows (200, 100 or 0); the window content is
    told through the layout callback. */
class ModernChannelStripContainer : public juce::Component,
                                    public ModifierKeyButton::Listener,
                                    public InputChannelModel::Listener
{
public:
    enum ViewFormat
    {
        monoPair = 0,       ///< two mono strips
        stereoPair = 1,     ///< the pair's stereo strip
        talkbackFirst = 2,  ///< talkback strip, then mono strip
        talkbackSecond = 3, ///< mono strip, then talkback strip
        singleTalkback = 4, ///< one channel's talkback strip, width 100
        singleMono = 5,     ///< one channel's mono strip, width 100
        none = 6            ///< no strip, width 0
    };

    static constexpr int animationTime = 600;

    /** `second` is null for a single channel. The link button is offered when the product has
        link controls (asked of the monitor controller's definition). */
    ModernChannelStripContainer (InputChannelModel* first, InputChannelModel* second, MonitorControllerModel* monitor,
                                 ProductFactory* factory, int mixIndex, std::function<void()> onLayoutChanged);
    ~ModernChannelStripContainer() override;

    void setViewFormat (ViewFormat);
    ViewFormat getViewFormat() const noexcept { return viewFormat; }

    /** The window content keeps this in step with the mix it shows. */
    int mixIndex;

    ModernChannelStripComponent* getFirstStrip() const noexcept { return firstStrip.get(); }
    ModernChannelStripComponent* getSecondStrip() const noexcept { return secondStrip.get(); }
    ModernChannelStripComponent* getStereoStrip() const noexcept { return stereoStrip.get(); }
    ModernLinkButton& getLinkHolder() noexcept { return linkHolder; }
    IlluminatedButton& getLinkButton() noexcept { return linkHolder.getButton(); }
    bool isAnimating() const noexcept { return animator.isAnimating(); }

    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;
    void paint (juce::Graphics&) override;

private:
    using InputChannelModel::Listener::parameterChanged;

    /** Places the pair's two strips, sliding them in from the sides after a stereo view. */
    void showPair (ViewFormat previous);
    void showLinkHolder (const juce::Rectangle<int>& previousBounds, const juce::String& text);
    void setWidthAndTell (int width);

    int firstModeSeen;
    int secondModeSeen = InputChannelModel::Mono;
    InputChannelModel* first;
    InputChannelModel* second;
    ProductFactory* factory;
    ModernLinkButton linkHolder;
    ViewFormat viewFormat = monoPair;
    std::unique_ptr<ModernChannelStripComponent> firstStrip, secondStrip, stereoStrip;
    juce::ComponentAnimator animator;
    std::function<void()> layoutChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernChannelStripContainer)
};
