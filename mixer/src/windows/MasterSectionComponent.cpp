/*
 * Stacks one strip for each pair of output channels in a column, with the first expanded at the
 * start. A click on a collapsed strip comes back through the callback given to it, and selectMix
 * then animates the heights, switches the view states and tells the content which mix to show.
 */
#include <mixer/MarquenInterface.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/MasterSectionComponent.h>
#include <mixer/windows/ModernWindowContent.h>

MasterSectionComponent::MasterSectionComponent (MarquenInterface* interface, ModernWindowContent* contentToTell)
    : juce::Component ("Master Section"), content (contentToTell)
{
    auto* mixer = interface->getMixerModel();
    for (int i = 0; i < mixer->getNumOutputChannels(); ++i)
        outputs.add (mixer->getOutputChannel (i));

    auto& box = flexBox.flexBox;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    setOpaque (true);

    // With an odd number of outputs the last one gets no strip: five outputs give the pairs 0/1
    // and 2/3.
    for (int i = 0; i + 1 < outputs.size(); i += 2)
    {
        const auto index = i / 2;
        auto* strip = strips.add (new MixMasterComponent (outputs[i], outputs[i + 1], mixer->getMonitorController(),
                                                          [this, index] (int h) { selectMix (index, h); }));
        const auto h = (float) (index == 0 ? MixMasterComponent::expandedHeight : MixMasterComponent::collapsedHeight);
        // The height comes from the minimum alone, so that animating the minimum moves it
        // both ways.
        flexBox.items.add (juce::FlexItem (*strip).withWidth ((float) width).withMinWidth ((float) width).withMinHeight (h));
        addAndMakeVisible (strip);
    }

    if (! strips.isEmpty())
        strips.getFirst()->setViewState (MixMasterView::expanded);

    setSize (width, height);
}

MasterSectionComponent::~MasterSectionComponent() = default;

// Must be called for a strip that is still collapsed, as MixMasterComponent::mouseDown ensures.
// The loop collapses the chosen strip too, so an expanded one would fold and open again. For
// strips already collapsed setViewState returns at once.
void MasterSectionComponent::selectMix (int index, int stripHeight)
{
    for (int j = 0; j < strips.size(); ++j)
    {
        itemAnimator.animateFlexItem (&flexBox, j, (float) width,
                                      (float) (j == index ? stripHeight : MixMasterComponent::collapsedHeight),
                                      selectAnimationMs, 0.0, 0.0);
        strips[j]->setViewState (MixMasterView::collapsed);
    }
    if (auto* strip = strips[index])
        strip->setViewState (MixMasterView::expanded);
    // The strip index doubles as the mix index, since both count output pairs.
    if (content != nullptr)
        content->setMixMasterView (index);
}

void MasterSectionComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (ZoModernLookAndFeel::backgroundColourId));
    g.fillRect (g.getClipBounds());
}

void MasterSectionComponent::resized()
{
    flexBox.layoutRectangle = getLocalBounds();
    flexBox.layOut();
}
