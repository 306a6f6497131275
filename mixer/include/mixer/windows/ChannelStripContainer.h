#pragma once

#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/ProductDefinition.h>
#include <mixer/windows/ChannelLinkButton.h>

#include <functional>
#include <memory>

/** One column of the classic window, for one input channel or a stereo-capable pair. It asks
    the product factory for the classic strips the channels' modes call for (two mono strips,
    one stereo strip, talkback strips, or nothing), slides the mono strips apart over the
    stereo strip when the pair is linked and back when it is unlinked, and carries the pair's
    link button. A pair is 200 wide; a single channel 100 in talkback mode, else 0. */
class ChannelStripContainer : public juce::Component,
                              public juce::Button::Listener,
                              public InputChannelModel::Listener
{
public:
    enum ViewFormat
    {
        unset = -1,         ///< before the first format was set
        monoPair = 0,       ///< two mono strips, link button shown
        stereoPair = 1,     ///< the stereo strip, link button shown
        talkbackFirst = 2,  ///< talkback strip, then mono strip
        talkbackSecond = 3, ///< mono strip, then talkback strip
        singleTalkback = 4, ///< one channel's talkback strip, width 100
        none = 5            ///< one channel not in talkback mode: nothing, width 0
    };

    static constexpr int animationMs = 600;
    static constexpr int height = 640;

    /** `partner` is null for a single channel; `onSizeChanged` is called after the width
        changed (formats 4 and 5). */
    ChannelStripContainer (InputChannelModel* model, InputChannelModel* partner, MonitorControllerModel*,
                           ProductFactory*, std::function<void()> onSizeChanged);
    ~ChannelStripContainer() override;

    /** A format outside 0 to 5 only brings the link button to the front. */
    void setViewFormat (int format);
    int getViewFormat() const noexcept { return viewFormat; }

    /** Builds the stereo strip behind the others and slides the mono strips out of sight. */
    void animateMonoToStereo();

    juce::Component* getLeftStrip() const noexcept { return leftStrip.get(); }
    juce::Component* getRightStrip() const noexcept { return rightStrip.get(); }
    juce::Component* getStereoStrip() const noexcept { return stereoStrip.get(); }
    ChannelLinkButton& getLinkButton() noexcept { return linkButton; }
    MonitorControllerModel* getMonitorController() const noexcept { return monitorController; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    void buttonClicked (juce::Button*) override;
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;

private:
    using InputChannelModel::Listener::parameterChanged;

    void slide (juce::Component& strip, int x);
    /** Puts the link button at the strip's link height (it stays where it is for a strip
        that does not say) and shows it. */
    void showLinkButtonOver (juce::Component* strip);
    void setWidthAndTell (int width);

    int leftMode = 0;
    int rightMode = 0;
    InputChannelModel* model;
    InputChannelModel* partner;
    MonitorControllerModel* monitorController;
    ProductFactory* factory;
    ChannelLinkButton linkButton;
    int viewFormat = unset;
    std::unique_ptr<juce::Component> leftStrip, rightStrip, stereoStrip;
    juce::ComponentAnimator animator;
    std::function<void()> onSizeChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripContainer)
};
