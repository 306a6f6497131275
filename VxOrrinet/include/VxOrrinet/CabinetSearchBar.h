#pragma once

#include <VxGUI/CompositeComponent.h>

#include <VxEcosystemGUI/ImpulseResponseHandler.h>

#include <VxModel/Parameter.h>

#include <JuceHeader.h>

namespace gui
{
class StringParameterLabel;
}

namespace remote
{
/** The search field of the cabinet panels: the folder's "search_bar.png" with a label over its
    left part that edits the search text on a single click. The search itself is the handler's:
    the bar only writes the text parameter, which its filter follows. */
class CabinetSearchBar : public gui::CompositeComponent
{
public:
    static constexpr const char* backgroundFile = "search_bar.png";
    /** The right end of the picture (its magnifier) is not covered by the label. */
    static constexpr int rightMargin = 35;
    static constexpr int labelHeight = 32;
    static constexpr float fontHeight = 28.0f;

    CabinetSearchBar (model::StringParameter& searchText, juce::StringRef folder);

    gui::StringParameterLabel& getLabel() const noexcept { return *label_; }

private:
    gui::StringParameterLabel* label_ = nullptr;
};

/** The line under a search bar that tells how many items pass the filters: "InProgress" while
    the handler searches (asking for the count then would wait for the search), else
    "ItemsAvailable" with the count and a plural "s" above one. */
void showFilteredCount (juce::Label& line, const ecosystemgui::ImpulseResponseHandler& handler);

/** The count line's look: disabled (it takes no mouse input), the theme's font at height 20. */
void styleFilteredCountLine (juce::Label& line);
} // namespace remote
