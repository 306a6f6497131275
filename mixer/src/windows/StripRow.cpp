#include <mixer/windows/StripRow.h>

namespace striprow
{
void forEachChannelGroup (const MixerModel& mixer, ZoTypes::ChannelType type,
                          const std::function<void (InputChannelModel*, InputChannelModel*, unsigned)>& visit)
{
    unsigned index = 0;
    const auto count = mixer.getNumInputChannels();
    for (int i = 0; i < count; ++i)
    {
        auto* model = mixer.getInputChannel (i);
        if (model->getType() != type)
            continue;

        // A pair flag on the last channel makes a single channel: the walk never reads past it.
        InputChannelModel* partner = nullptr;
        if (model->isLinkable() && i + 1 < count)
            partner = mixer.getInputChannel (++i);

        visit (model, partner, index);
        index += partner != nullptr ? 2u : 1u;
    }
}
} // namespace striprow
