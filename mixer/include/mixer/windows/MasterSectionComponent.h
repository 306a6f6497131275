#pragma once

#include <mixer/gui/utility/FlexBoxAnimated.h>
#include <mixer/gui/utility/FlexItemAnimator.h>
#include <mixer/windows/MixMasterComponent.h>

class MarquenInterface;
class ModernWindowContent;

/** The modern window's column of mix master strips, one per stereo pair of mixer outputs
    (an odd last output gets none). Exactly one strip, the mix the channel strips show, is
    expanded; selecting another animates the heights and tells the window content. */
class MasterSectionComponent : public juce::Component
{
public:
    static constexpr int width = 220;
    static constexpr int height = 653;
    static constexpr int selectAnimationMs = 250;

    /** `content` may be null (nobody is told about a selection). */
    MasterSectionComponent (MarquenInterface*, ModernWindowContent* content);
    ~MasterSectionComponent() override;

    /** Expands strip `index` to `stripHeight`, collapses the others and tells the content. */
    void selectMix (int index, int stripHeight);

    int getNumStrips() const noexcept { return strips.size(); }
    MixMasterComponent* getStrip (int index) const noexcept { return strips[index]; }
    utility::FlexBoxAnimated& getFlexBox() noexcept { return flexBox; }
    utility::FlexItemAnimator& getItemAnimator() noexcept { return itemAnimator; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Array<MixerOutputChannelModel*> outputs;
    juce::OwnedArray<MixMasterComponent> strips;
    utility::FlexBoxAnimated flexBox;
    utility::FlexItemAnimator itemAnimator;
    ModernWindowContent* content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterSectionComponent)
};
