#pragma once

#include <JuceHeader.h>

#include <testsupport/NamedPipe.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mixertest
{
/** Named pipes where the program reads files, each watched (testsupport::NamedPipe): whoever
    opens one to read, and would wait there for good, is let go and counted, so that the test
    fails on `someoneWaited` rather than hanging. */
class PipeWatch
{
public:
    /** Makes a pipe at the place (its folder made when missing); whether it could. */
    bool make (const juce::File& place)
    {
        pipes.push_back (std::make_unique<testsupport::NamedPipe> (place));
        return pipes.back()->isStillThere();
    }

    /** Whether anything opened one of the pipes to read. */
    bool someoneWaited() const
    {
        return std::any_of (pipes.begin(), pipes.end(), [] (const auto& pipe) { return pipe->getReadersLetGo() > 0; });
    }

private:
    std::vector<std::unique_ptr<testsupport::NamedPipe>> pipes;
};
} // namespace mixertest
