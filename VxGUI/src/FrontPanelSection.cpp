/*
 * Helps a front panel section build itself from an XML mock-up and find the children and integer
 * parameters it needs. A lookup that finds nothing is logged with the section's name and yields
 * null, so the caller can leave that piece out and go on. Free functions at the end step an
 * integer parameter round its range and measure a swipe.
 */
#include <VxGUI/FrontPanelSection.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxCommon/Logger.h>

#include <cmath>

namespace gui::frontpanel
{
SectionBuilder::SectionBuilder (ParameterSetComponent& component, juce::String section, juce::String mockup)
    : component_ (component), section_ (std::move (section)), mockup_ (std::move (mockup))
{
}

void SectionBuilder::buildMockup()
{
    layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (component_, component_.getParameterSet(),
                                                                        component_.getResourceFolder(),
                                                                        component_.getResource (mockup_));
}

model::NumericalParameter<int>* SectionBuilder::findIntParameter (const juce::String& path) const
{
    auto parameter = component_.getParameterSet().getParameter (path);
    // A parameter of another type gives null here just as an absent one does, and both are logged
    // alike.
    auto* typed = dynamic_cast<model::NumericalParameter<int>*> (parameter.get());
    if (typed == nullptr)
        logMissing ("no integer parameter \"" + path + "\"");
    return typed;
}

juce::Component* SectionBuilder::findChild (const juce::String& path) const
{
    auto* child = component_.findChildByName<juce::Component> (path);
    if (child == nullptr)
        logMissing ("no child \"" + path + "\"");
    return child;
}

BackgroundImage& SectionBuilder::addBackgroundPicture (const juce::String& name)
{
    auto& picture = component_.addChild<BackgroundImage> (component_.getResource (name));
    // Moved to the origin first, because the component then takes over these bounds, position
    // included.
    picture.setTopLeftPosition (0, 0);
    component_.setBounds (picture.getBounds());
    return picture;
}

void SectionBuilder::takeBoundsOfBackground()
{
    if (auto* background = findChild ("background"))
        component_.setBounds (background->getBounds());
}

void SectionBuilder::takeSizeOfBackground()
{
    // Unlike takeBoundsOfBackground(), this drops the picture's offset and puts the component at
    // (0, 0) of its parent.
    if (auto* background = findChild ("background"))
        component_.setBounds (0, 0, background->getWidth(), background->getHeight());
}

void SectionBuilder::logMissing (const juce::String& what) const
{
    auto where = section_;
    if (mockup_.isNotEmpty())
        where << " (" << component_.getResource (mockup_) << ")";
    common::Logger::instance().log (common::Logger::Error, where + ": " + what + "; that piece is left out");
}

int stepWrapped (int value, int min, int max, bool forward) noexcept
{
    // With 0 to 3, forward from 3 gives 0 and back from 0 gives 3. Comparing before adding means
    // value + 1 cannot overflow, even with max at the int limit.
    if (forward)
        return value >= max ? min : value + 1;
    return value <= min ? max : value - 1;
}

void stepParameter (model::NumericalParameter<int>& parameter, bool forward)
{
    parameter.setValue (stepWrapped (parameter.getValue(), parameter.getMin(), parameter.getMax(), forward));
}

int swipeDistance (const juce::MouseEvent& e)
{
    // Negative for a swipe to the left: from 100 to 80 gives -20.
    return juce::roundToInt (e.position.x - e.mouseDownPosition.x);
}
} // namespace gui::frontpanel
