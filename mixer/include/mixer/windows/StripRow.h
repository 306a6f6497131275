#pragma once

#include <mixer/MixerModel.h>

#include <functional>

/** What both window contents do with their row of input strip containers. */
namespace striprow
{
/** Calls `visit (model, partner, index)` for each channel of the type in the mixer's order:
    a stereo-capable channel takes the next one as its partner and two indices, any other
    channel (or a stereo-capable last one) has no partner and takes one. */
void forEachChannelGroup (const MixerModel&, ZoTypes::ChannelType,
                          const std::function<void (InputChannelModel* model, InputChannelModel* partner, unsigned index)>& visit);

/** Lines the containers of an ordered map up from x 0 inside `row`, each `stripHeight` high
    and shown; the row becomes as wide as they are together. */
template <typename ContainerMap>
void lineUp (ContainerMap& containers, juce::Component& row, int stripHeight)
{
    int x = 0;
    for (auto& entry : containers)
    {
        auto& container = *entry.second;
        row.addAndMakeVisible (container);
        container.setBounds (x, 0, container.getWidth(), stripHeight);
        x += container.getWidth();
    }
    row.setBounds (0, 0, x, stripHeight);
}

/** The containers' widths together. */
template <typename ContainerMap>
int totalWidth (const ContainerMap& containers)
{
    int width = 0;
    for (auto& entry : containers)
        width += entry.second->getWidth();
    return width;
}
} // namespace striprow
