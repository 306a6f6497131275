/*
 * Converts a window's stored settings between XML attributes, a plain structure and the live
 * visibility map. Saving goes through of and then write, and restoring through read, so a new
 * setting has to be added to all three.
 */
#include <mixer/WindowContent.h>

namespace
{
// These names are the stored format: renaming one makes settings saved earlier read as the
// default.
const juce::Identifier analogueAttribute ("analogue-inputs-visible");
const juce::Identifier digitalAttribute ("digital-inputs-visible");
const juce::Identifier dawAttribute ("daw-inputs-visible");
const juce::Identifier systemAttribute ("system-visible");
const juce::Identifier xAttribute ("window-pos-x");
const juce::Identifier yAttribute ("window-pos-y");
const juce::Identifier widthAttribute ("window-width");
} // namespace

WindowContent::Settings WindowContent::Settings::read (const juce::XmlElement& element)
{
    Settings s;
    // Each missing attribute gets its own default, so an empty element shows the analogue and DAW
    // inputs and hides the digital inputs and the system panel.
    s.analogueInputsVisible = element.getBoolAttribute (analogueAttribute, true);
    s.digitalInputsVisible = element.getBoolAttribute (digitalAttribute, false);
    s.dawInputsVisible = element.getBoolAttribute (dawAttribute, true);
    s.systemVisible = element.getBoolAttribute (systemAttribute, false);
    s.windowX = element.getIntAttribute (xAttribute, 0);
    s.windowY = element.getIntAttribute (yAttribute, 0);
    s.windowWidth = element.getIntAttribute (widthAttribute, defaultWindowWidth);
    return s;
}

WindowContent::Settings WindowContent::Settings::of (const std::map<GuiProperty, bool>& visibility,
                                                    juce::Point<int> windowPosition, int contentWidth)
{
    const auto flag = [&visibility] (GuiProperty property) {
        const auto found = visibility.find (property);
        // A property that the map does not hold counts as hidden, and the lookup adds no entry.
        return found != visibility.end() && found->second;
    };
    Settings s;
    s.analogueInputsVisible = flag (WindowContent::analogueInputsVisible);
    s.digitalInputsVisible = flag (WindowContent::digitalInputsVisible);
    s.dawInputsVisible = flag (WindowContent::dawInputsVisible);
    s.systemVisible = flag (WindowContent::systemVisible);
    s.windowX = windowPosition.x;
    s.windowY = windowPosition.y;
    s.windowWidth = contentWidth;
    return s;
}

void WindowContent::Settings::write (juce::XmlElement& element, bool withSystemVisible) const
{
    // Flags are written as 1 or 0, which getBoolAttribute reads back as true or false.
    element.setAttribute (analogueAttribute, analogueInputsVisible ? 1 : 0);
    element.setAttribute (digitalAttribute, digitalInputsVisible ? 1 : 0);
    element.setAttribute (dawAttribute, dawInputsVisible ? 1 : 0);
    // Without the flag, a system attribute already in the element is left as it was, not removed.
    if (withSystemVisible)
        element.setAttribute (systemAttribute, systemVisible ? 1 : 0);
    element.setAttribute (xAttribute, windowX);
    element.setAttribute (yAttribute, windowY);
    element.setAttribute (widthAttribute, windowWidth);
}
