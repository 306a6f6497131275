#include <VxGUI/UITheme.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/VelaruneLookAndFeel.h>

#include <VxCommon/FeatureFlags.h>

namespace gui
{
UITheme* UITheme::instance_ = nullptr;

UITheme& UITheme::getInstance()
{
    if (instance_ == nullptr)
        instance_ = new UITheme(); // never deleted: components keep pointers to its look-and-feel
    return *instance_;
}

void UITheme::initialize()
{
    if (initialized_)
        return;

    lightFont_ = FontBuilder::createFont (lightFontFile, fontPointHeight);
    mediumFont_ = FontBuilder::createFont (mediumFontFile, fontPointHeight);
    boldFont_ = FontBuilder::createFont (boldFontFile, fontPointHeight);
    mediumObliqueFont_ = FontBuilder::createFont (mediumObliqueFontFile, fontPointHeight);

    auto lookAndFeel = std::make_unique<VelaruneLookAndFeel>();
    const auto titleFont = mediumFont_.withPointHeight (30.0f);
    lookAndFeel->setAlertWindowTitleFont (titleFont);
    lookAndFeel->setAlertWindowMessageFont (titleFont.withPointHeight (15.0f));

    lookAndFeel_ = std::move (lookAndFeel);
    initialized_ = true;
}

MouseCursorHandler& UITheme::getMouseCursorHandler()
{
    if (mouseCursorHandler_ == nullptr)
        mouseCursorHandler_ = std::make_unique<MouseCursorHandler>();
    return *mouseCursorHandler_;
}

//==============================================================================
juce::Font FontBuilder::createFont (const juce::String& fileName, float pointHeight)
{
    const auto data = ResourceLoader().load (fileName);
    // JUCE's FreeType typefaces cannot be made from no data (it crashes): a missing file, logged
    // by the loader, leaves the framework's default font at that height.
    if (data.isEmpty())
        return juce::Font().withPointHeight (pointHeight);
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return juce::Font (typeface).withPointHeight (pointHeight);
}

//==============================================================================
OpenGLActivator::OpenGLActivator (juce::Component& component)
{
    if (! common::FeatureFlagCheckerAccessor::hasFeature ("DisableOpenGL"))
        context_.attachTo (component);
}

OpenGLActivator::~OpenGLActivator()
{
    if (context_.isAttached())
        context_.detach();
}
} // namespace gui
