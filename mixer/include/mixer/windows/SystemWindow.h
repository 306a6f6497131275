#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

/** The separate window of the system panel. It owns the panel, places itself where it was
    last closed when that is still well inside a display (else centred on the main display),
    and writes its position back into the window manager's "system" element when it goes. */
class SystemWindow : public juce::DocumentWindow
{
public:
    /** `settings` (may be null) must outlive the window; `onClose` runs on the close button. */
    SystemWindow (std::unique_ptr<juce::Component> panel, juce::XmlElement* settings, std::function<void()> onClose);
    ~SystemWindow() override;

    void closeButtonPressed() override;

    juce::Component* getPanel() const noexcept { return content.get(); }

    struct DisplayArea
    {
        juce::Rectangle<int> totalArea;
        juce::Rectangle<int> userArea;
    };

    /** The panel centred in the main display's user area inset by 20 pixels a side; (0, 0)
        for an empty panel. */
    static juce::Point<int> defaultPosition (juce::Point<int> panelSize, juce::Rectangle<int> mainUserArea);
    /** The stored position when it lies inside the user area of its display (the one holding
        it, else the one whose centre is nearest) with 24 pixels to spare right and below;
        otherwise the default. */
    static juce::Point<int> choosePosition (const juce::XmlElement* settings, juce::Point<int> panelSize,
                                            const std::vector<DisplayArea>& displays, juce::Rectangle<int> mainUserArea);
    /** choosePosition() on the desktop's displays. */
    static juce::Point<int> choosePosition (const juce::XmlElement* settings, juce::Point<int> panelSize);

private:
    std::unique_ptr<juce::Component> content;
    juce::XmlElement* settings;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemWindow)
};
