/*
 * Builds a strip from an XML layout and places a small screen in it that names the current user
 * IR. The screen follows the handler's IR change event for the text and the mute parameter for the
 * brightness. Its selector turns gestures into IR changes, but is given a condition that refuses
 * them while muted.
 */
#include <VxEcosystemGUI/UserIRStrip.h>

#include <VxGUI/ResourceLoader.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

namespace ecosystemgui
{
namespace
{
constexpr float mutedAlpha = 0.3f;

juce::Font loadScreenFont (const juce::String& folder)
{
    const auto data = gui::ResourceLoader (folder).load ("screen_font.ttf");
    // A missing font, logged by the loader, leaves the framework's font.
    if (data.isEmpty())
        return juce::Font (15.0f);
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize())).withHeight (15.0f);
}
} // namespace

UserIRStrip::UserIRStrip (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, UserIRHandler& handler,
                          std::unique_ptr<UserIRMenuBuilder> builder, const juce::String& mockupFile)
    : CompositeComponent (resourceFolder)
{
    gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, parameterSet, getResourceFolder(),
                                                                             getResource (mockupFile));

    // Take the background's size before measuring the screen's place.
    if (const auto* background = findChildByName ("background"))
        setBounds (background->getBounds());

    juce::Rectangle<int> screenBounds;
    // The place may be nested in a group, so its bounds are converted from its parent's
    // coordinates to the strip's. Without such an element the screen gets an empty rectangle.
    if (const auto* place = findChildByName ("main-group/screen"))
        screenBounds = getLocalArea (place->getParentComponent(), place->getBounds());

    screen_ = &addChild<Screen> (screenBounds, resourceFolder, parameterSet, handler, std::move (builder));
}

//==============================================================================
UserIRStrip::Screen::Screen (juce::StringRef resourceFolder, const model::ParameterSet& parameterSet, UserIRHandler& handler,
                             std::unique_ptr<UserIRMenuBuilder> builder)
    : CompositeComponent (resourceFolder),
      parameterSet_ (parameterSet),
      handler_ (handler),
      mute_ (dynamic_cast<model::NumericalParameter<int>*> (parameterSet.getParameter ("mute").get())),
      parameterValueChanged_ (mute_, [this] (const model::ParameterValueChangedEvent&) { showMute(); }),
      irChanged_ (handler.getUserIRChangedSubject(),
                  [this] (const UserIRHandler::UserIRChangedEvent&)
                  { label_.setText (handler_.getCurrentIR().name, juce::dontSendNotification); }),
      selector_ (handler, *this, std::move (builder), [this] { return ! isMuted(); })
{
    font_ = loadScreenFont (getResourceFolder());
    label_.setFont (font_);
    label_.setJustificationType (juce::Justification::centred);
    label_.setText (handler_.getCurrentIR().name, juce::dontSendNotification);
    // Clicks fall through the label to the screen, the component the selector listens to.
    label_.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label_);
    // Sets the initial brightness, as the observer only reports changes.
    showMute();
}

void UserIRStrip::Screen::resized()
{
    label_.setBounds (getLocalBounds());
}

void UserIRStrip::Screen::showMute()
{
    label_.setColour (juce::Label::textColourId, juce::Colours::white);
    const float alpha = isMuted() ? mutedAlpha : 1.0f;
    // The component keeps its alpha in 8 bits.
    if (std::abs (label_.getAlpha() - alpha) > 0.01f)
        label_.setAlpha (alpha);
}
} // namespace ecosystemgui
