#pragma once

#include <mixer/windows/ConsoleWindow.h>
#include <testsupport/MessageLoop.h>

#include <utility>
#include <vector>

namespace mixertest
{
/** A strip container's key in a window content: channel type, index. */
using ContainerKey = std::pair<int, unsigned>;

/** The keys of the containers a window content of either style shows, in their order. */
template <typename Content>
std::vector<ContainerKey> containerKeys (const Content& content)
{
    std::vector<ContainerKey> out;
    for (auto& [key, container] : content.getContainers())
        out.emplace_back (key.type, key.index);
    return out;
}

/** Lets the window's bounds animation run to its end, or gives up after a while. */
inline bool finishWindowAnimation (ConsoleWindow& window)
{
    return testsupport::runMessageLoopUntil ([&window] { return ! window.getAnimator().isAnimating(); }, 5000);
}
} // namespace mixertest
