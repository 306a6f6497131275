#pragma once

#include <VxGUI/IntParameterControls.h>

#include <VxModel/Parameter.h>

#include <memory>
#include <vector>

namespace vx
{
/** The row of menu labels every view of a unit window carries at its top, described once by
    the window and handed to each view, which calls create() and owns the bar it gets. All the
    bars of one factory are bound to the same "active-menu" parameter: a click in any of them
    selects the entry in all of them. */
class MenuFactory
{
public:
    using Item = gui::IntParameterMenubar::MenuDescription::ItemDescription;

    /** The x, in the bar's 2412-pixel width, where the default family's first label starts. */
    static constexpr int defaultStartPosition = 771;
    static constexpr int barWidth = 2412;
    static constexpr int barHeight = 48;
    static constexpr float fontHeight = 30.0f;

    /** parameter: the session's "active-menu", which outlives every bar made. */
    MenuFactory (model::NumericalParameter<int>& parameter, std::vector<Item> items, int startPosition = defaultStartPosition);

    /** A new bar of barWidth × barHeight: one label per item in the theme's bold font, laid
        out by increasing id from the start position, the label of the parameter's value
        highlighted. An id given twice keeps its first label; the later one is shown but
        neither laid out nor highlighted. */
    std::unique_ptr<gui::IntParameterMenubar> create() const;

    model::NumericalParameter<int>& getParameter() const noexcept { return parameter_; }
    const std::vector<Item>& getItems() const noexcept { return items_; }
    int getStartPosition() const noexcept { return startPosition_; }

private:
    model::NumericalParameter<int>& parameter_;
    std::vector<Item> items_;
    int startPosition_;
};
} // namespace vx
