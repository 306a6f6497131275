#pragma once

#include <VxCommon/ProgressBar.h>

#include <memory>

namespace orrinettest
{
/** A bar that keeps every message it shows, in order (a reset's clearing is not kept); its
    steps and mode are read from the bar itself. */
struct RecordingBar : common::ProgressBar
{
    juce::StringArray messages;

protected:
    void stepChanged() override {}
    void minMaxChanged() override {}
    void enableChanged() override {}
    void modeChanged() override {}
    void setMessage (MessageType, const juce::String& text, MessageFormat) override
    {
        if (text.isNotEmpty())
            messages.add (text);
    }
};

/** Hands out one recording bar for the context (any other context gets a silent bar). */
struct RecordingProvider : common::DefaultProgressBarProvider
{
    explicit RecordingProvider (const common::ProgressBarContext& context)
    {
        auto owned = std::make_unique<RecordingBar>();
        bar = owned.get();
        registerProgressBar (context, std::move (owned));
    }
    RecordingBar* bar;
};
} // namespace orrinettest
