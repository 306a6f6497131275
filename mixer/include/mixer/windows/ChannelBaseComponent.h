#pragma once

#include <mixer/MixerModel.h>
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ModernPolarityButton.h>
#include <mixer/gui/ModernSlider.h>
#include <mixer/windows/CustomScaledFader.h>

/** The controls every modern strip has for one input channel in the mix shown: pan knob,
    level fader, polarity and 10 dB gain-boost buttons. The fader can drive further channels'
    nodes too, which is how a linked stereo pair moves as one. Model changes reach the
    controls without notification, so nothing is written back. */
class ChannelBaseComponent : public juce::Component,
                             public MixerNode::Listener,
                             public InputChannelModel::Listener,
                             public juce::Slider::Listener,
                             public ComponentMouseEvent::Listener,
                             public ModifierKeyButton::Listener
{
public:
    /** The polarity and gain-boost buttons exist only where the channel's feature unit lets
        the host switch them. */
    ChannelBaseComponent (InputChannelModel* channel, bool faderVisible);
    ~ChannelBaseComponent() override;

    /** Binds pan and fader to the channel's node of that mix, and the linked nodes to the
        linked channels' nodes of the same mix. */
    void setMixMasterView (int mixIndex);

    /** A channel whose node of the mix shown follows this fader. */
    void addLinkedChannel (InputChannelModel* channel);

    /** Pixels of the width left of the fader. */
    void setFaderLeftInset (float inset);
    void setFaderVisible (bool shouldBeVisible);
    bool isFaderVisible() const noexcept { return faderVisible; }

    InputChannelModel* getChannel() const noexcept { return channel; }
    MixerNode* getCurrentMixNode() const noexcept { return currentNode; }
    const juce::Array<MixerNode*>& getLinkedMixNodes() const noexcept { return linkedNodes; }

    IlluminatedButton& getGainButton() noexcept { return gainButton; }
    ModernPolarityButton& getPolarityButton() noexcept { return polarityButton; }
    ModernSlider& getPanSlider() noexcept { return pan; }
    CustomScaledFader& getFader() noexcept { return fader; }

    void parameterChanged (MixerNode*, MixerNode::Parameters, const juce::var&) override;
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;
    void sliderValueChanged (juce::Slider*) override;
    void componentClicked (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    using InputChannelModel::Listener::parameterChanged;

    InputChannelModel* channel;
    MixerNode* currentNode = nullptr;
    IlluminatedButton gainButton;
    ModernPolarityButton polarityButton { "Polarity Button" };
    ModernSlider pan { "Pan Slider", ModernSlider::panStyle };
    CustomScaledFader fader;
    ComponentMouseEvent mouseRelay;
    bool faderVisible;
    float faderLeftInset = 0.0f;
    juce::Array<InputChannelModel*> linkedChannels;
    juce::Array<MixerNode*> linkedNodes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelBaseComponent)
};
