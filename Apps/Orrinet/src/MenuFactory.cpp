/*
 * Builds a menu bar for an integer parameter from a stored list of items, so that views can each
 * get a bar of their own with the same entries and look.
 */
#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/UITheme.h>

namespace vx
{
MenuFactory::MenuFactory (model::NumericalParameter<int>& parameter, std::vector<Item> items, int startPosition)
    : parameter_ (parameter), items_ (std::move (items)), startPosition_ (startPosition)
{
}

std::unique_ptr<gui::IntParameterMenubar> MenuFactory::create() const
{
    auto bar = std::make_unique<gui::IntParameterMenubar> (parameter_);
    bar->setLabelFont (gui::UITheme::getInstance().getBoldFont().withHeight (fontHeight));
    bar->setBounds (0, 0, barWidth, barHeight);
    bar->setFirstLabelX (startPosition_);

    for (const auto& item : items_)
    {
        auto& label = bar->addMenu (item.label, item.tooltip, item.value);
        label.setJustificationType (juce::Justification::centred);
        bar->switchTo (parameter_.getValue());
    }
    // Also covers an empty item list, for which the loop never selects the parameter's value.
    bar->switchTo (parameter_.getValue());
    return bar;
}
} // namespace vx
