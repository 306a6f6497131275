#pragma once

#include <VxGUI/dialogs/ProgressComponents.h>

namespace orrinettest
{
/** The names of the progress windows showing on the desktop now, as the user sees them. */
inline juce::StringArray visibleProgressWindowNames()
{
    juce::StringArray shown;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<gui::ProgressWindow*> (desktop.getComponent (i)); window != nullptr && window->isVisible())
            shown.add (window->getName());
    return shown;
}
} // namespace orrinettest
