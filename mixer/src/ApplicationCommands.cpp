#include <mixer/ApplicationCommands.h>

namespace marquen
{
namespace
{
// Set and read on the message thread only.
juce::ApplicationCommandManager* applicationCommandManager = nullptr;
} // namespace

juce::ApplicationCommandManager* getApplicationCommandManager() noexcept
{
    return applicationCommandManager;
}

void setApplicationCommandManager (juce::ApplicationCommandManager* manager) noexcept
{
    applicationCommandManager = manager;
}
} // namespace marquen
