/*
 * Shows the system panel in a window of its own that reopens where it was last left. The
 * constructor chooses a position from the settings element and the destructor writes the current
 * one back, so the element has to outlive the window. One overload of choosePosition collects the
 * desktop's displays, and the other decides from plain values alone. Closing runs a callback that
 * takes care of the deletion.
 */
#include <mixer/windows/SystemWindow.h>
#include <mixer/windows/WindowPlacement.h>

namespace
{
constexpr const char* xAttribute = "window-pos-x";
constexpr const char* yAttribute = "window-pos-y";
constexpr int edgeMargin = 24;
} // namespace

SystemWindow::SystemWindow (std::unique_ptr<juce::Component> panel, juce::XmlElement* settingsToUse,
                            std::function<void()> closeCallback)
    : juce::DocumentWindow ("SYSTEM PANEL", juce::Colours::grey, juce::DocumentWindow::closeButton, true),
      content (std::move (panel)),
      settings (settingsToUse),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);

    // A missing panel gives a size of 0 by 0, for which defaultPosition answers with the origin.
    const juce::Point<int> size (content != nullptr ? content->getWidth() : 0, content != nullptr ? content->getHeight() : 0);
    const auto position = choosePosition (settings, size);
    setSize (size.x, size.y);
    // The position is that of the frame, title bar included, as is the one saved in the
    // destructor. Mixing it with the content's position would shift the window at each reopening.
    windowplacement::placeFrameAt (*this, position);
    if (content != nullptr)
        setContentNonOwned (content.get(), false);
    setVisible (true);
}

SystemWindow::~SystemWindow()
{
    // The position is read before anything is taken down, while the window still has its frame.
    if (settings != nullptr)
    {
        const auto frame = windowplacement::framePosition (*this);
        settings->setAttribute (xAttribute, frame.x);
        settings->setAttribute (yAttribute, frame.y);
    }
    onClose = nullptr;
    // The window does not own its content, so it must let go of the panel before the panel is
    // destroyed.
    clearContentComponent();
    content.reset();
}

void SystemWindow::closeButtonPressed()
{
    // The callback deletes this window; nothing may touch it afterwards.
    if (onClose != nullptr)
    {
        // The call goes through a copy because the destructor clears onClose while the function is
        // still running.
        auto callback = onClose;
        callback();
    }
}

juce::Point<int> SystemWindow::defaultPosition (juce::Point<int> size, juce::Rectangle<int> area)
{
    if (size.x == 0 || size.y == 0)
        return {};
    // The panel is centred in the area less a border of 20 on each side. For 400 by 300 in 1920 by
    // 1080 at the origin, left is 20 + (1880 - 400) / 2 = 760 and top is 20 + (1040 - 300) / 2 =
    // 390.
    const auto left = (double) area.getX() + 20.0 + ((double) juce::jmax (0, area.getWidth() - 40) - size.x) / 2.0;
    const auto top = (double) area.getY() + 20.0 + ((double) juce::jmax (0, area.getHeight() - 40) - size.y) / 2.0;
    return { (int) left, (int) top };
}

juce::Point<int> SystemWindow::choosePosition (const juce::XmlElement* stored, juce::Point<int> size,
                                               const std::vector<DisplayArea>& displays,
                                               juce::Rectangle<int> mainUserArea)
{
    const auto fallback = defaultPosition (size, mainUserArea);
    if (stored == nullptr || displays.empty())
        return fallback;

    // Each coordinate falls back by itself when its attribute is missing.
    const juce::Point<int> point (stored->getIntAttribute (xAttribute, fallback.x),
                                  stored->getIntAttribute (yAttribute, fallback.y));

    const DisplayArea* display = nullptr;
    for (auto& d : displays)
        if (d.totalArea.contains (point))
        {
            display = &d;
            break;
        }
    // The list is not empty here, so the search by nearest centre leaves a display to work with
    // below.
    if (display == nullptr)
    {
        auto nearest = std::numeric_limits<double>::max();
        for (auto& d : displays)
        {
            const auto distance = d.totalArea.getCentre().toDouble().getDistanceFrom (point.toDouble());
            if (distance < nearest)
            {
                nearest = distance;
                display = &d;
            }
        }
    }

    const auto& area = display->userArea;
    // The comparisons are strict. In a user area of 1920 by 1040 at the origin, x may run from 1
    // to 1895 and y from 1 to 1015, so a corner of the window stays within reach.
    const bool inside = point.x > area.getX() && point.y > area.getY() && point.x < area.getRight() - edgeMargin
                        && point.y < area.getBottom() - edgeMargin;
    return inside ? point : fallback;
}

juce::Point<int> SystemWindow::choosePosition (const juce::XmlElement* stored, juce::Point<int> size)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::vector<DisplayArea> areas;
    for (auto& d : displays.displays)
        areas.push_back ({ d.totalArea, d.userArea });
    const auto* main = displays.getPrimaryDisplay();
    return choosePosition (stored, size, areas, main != nullptr ? main->userArea : juce::Rectangle<int>());
}
