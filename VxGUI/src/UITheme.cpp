#include <VxGUI/UITheme.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/VelaruneLookAndFeel.h>

#include <VxCommon/FeatureFlags.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <dlfcn.h>
 #include <link.h>

 #include <string>
 #include <vector>
#endif

namespace gui
{
namespace
{
#if defined(__SANITIZE_ADDRESS__)
/** The leak checker runs at exit, after the X display has closed and with it the GL driver
    (Mesa's "*_dri.so", loaded by the GL library for the display) has been unloaded. The driver
    keeps a few blocks to the end, reached only from its own data: once it is gone they read as
    leaks allocated on a nameless frame, which no suppression can name. Kept loaded, its data
    still reach them and the checker passes them, as it does a library's blocks kept for good. */
void keepGLDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* found)
    {
        const std::string name (info->dlpi_name != nullptr ? info->dlpi_name : "");
        const std::string suffix ("_dri.so");
        if (name.size() > suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0)
            static_cast<std::vector<std::string>*> (found)->push_back (name);
        return 0;
    }, &drivers);
    // Outside the walk, which holds the loader's lock. The handles are never closed.
    for (const auto& driver : drivers)
        dlopen (driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif
} // namespace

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
    {
        context_.setRenderer (this);
        context_.attachTo (component);
    }
}

void OpenGLActivator::newOpenGLContextCreated()
{
    // JUCE makes a new context current on its render thread and leaves it so until a first
    // frame is drawn, as each frame makes it current for itself and releases it after. A
    // component detached before that (a window closed as it opened) has its context shut down
    // from the message thread, which cannot take a context another thread still holds: GLX puts
    // the destroy off until that thread lets go, which it never does, and the context and its
    // drawable's buffers stay to the end of the process. Let go here, it is only ever held
    // while a frame draws, and the shutdown destroys it.
    juce::OpenGLContext::deactivateCurrentContext();
}

OpenGLActivator::~OpenGLActivator()
{
    if (context_.isAttached())
        context_.detach();
   #if defined(__SANITIZE_ADDRESS__)
    // Only a context that was made loaded the driver; it stays loaded until the display closes.
    keepGLDriverLoaded();
   #endif
}
} // namespace gui
