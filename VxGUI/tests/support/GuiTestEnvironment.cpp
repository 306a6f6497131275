/*
 * Sets up the process-wide state a GUI test needs and takes it down again. The constructor hooks
 * into the logger, installs a temporary folder as the resources and registers its own members as
 * services in a fresh scope; the destructor undoes this while those members still exist. The write
 * methods put files in that folder, where later lookups through the resource manager can find
 * them. Log lines flow into two lists that share one mutex with the getters.
 */
#include "GuiTestEnvironment.h"

#include <VxCommon/RuntimeEnvironment.h>

#include <VxGUI/ImageCache.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/VxCommonLibrary.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/ImageFixtures.h>

namespace guitest
{
const juce::String& TestFeatureFlags::getFeatureValue (const juce::String& name) const
{
    // A flag set without a value and a flag that is not set both give an empty string here;
    // hasFeature() tells them apart. The result is a reference into the map or to empty_, so it
    // must not be kept past the removal of the flag.
    const auto found = flags_.find (name);
    return found == flags_.end() ? empty_ : found->second;
}

juce::String GuiTestEnvironment::freeFontFor (const juce::String& themeFontFile)
{
    // The program's free stand-ins for the theme's fonts.
    static const std::map<juce::String, juce::String> fonts {
        { gui::UITheme::mediumFontFile, "DejaVuSans.ttf" },
        { gui::UITheme::boldFontFile, "DejaVuSans-Bold.ttf" },
        { gui::UITheme::lightFontFile, "DejaVuSans-ExtraLight.ttf" },
        { gui::UITheme::mediumObliqueFontFile, "DejaVuSans-Oblique.ttf" },
    };
    const auto found = fonts.find (themeFontFile);
    // An unlisted name gives an empty string, so a font added to the theme needs an entry here as
    // well as in the loop of writeThemeFonts().
    return found == fonts.end() ? juce::String() : found->second;
}

common::observer::ObserveResult GuiTestEnvironment::ErrorRecorder::observe (const common::Logger::Event& event)
{
    // Log lines may come from another thread while the test reads the lists. Types other than
    // error and warning are dropped.
    const std::lock_guard<std::mutex> guard (lock);
    if (event.type == common::Logger::Error)
        errors.push_back (event.message);
    else if (event.type == common::Logger::Warning)
        warnings.push_back (event.message);
    return {};
}

std::vector<juce::String> GuiTestEnvironment::getLoggedErrors() const
{
    // The list is copied under the lock, so the caller can walk it while logging goes on.
    const std::lock_guard<std::mutex> guard (errors_.lock);
    return errors_.errors;
}

std::vector<juce::String> GuiTestEnvironment::getLoggedWarnings() const
{
    const std::lock_guard<std::mutex> guard (errors_.lock);
    return errors_.warnings;
}

void GuiTestEnvironment::clearLoggedErrors()
{
    const std::lock_guard<std::mutex> guard (errors_.lock);
    errors_.errors.clear();
    errors_.warnings.clear();
}

GuiTestEnvironment::GuiTestEnvironment()
    : userMessages_ (std::make_unique<common::DefaultUserMessageLibrary>())
{
    VxCommonLibrary::use();
    // Registered before the rest of the setup, so errors logged by the steps below are recorded
    // too.
    common::Logger::instance().registerObserver (&errors_);

    auto handler = std::make_unique<common::FolderResourceHandler> (folder_.getFolder());
    common::ResourceManager::instance().setHandler (std::move (handler));
    // The process's picture caches are keyed by resource path and outlive the resources of an
    // earlier test: each test starts from empty caches, as a program does.
    gui::ResourceImageCache::getInstance().clear();
    gui::CabinetImageCache::getInstance().clear();

    fallback_.addStrategy<gui::FolderForTypeFallbackStrategy> ("common/fonts", std::list<juce::String> { "ttf", "otf" });
    fallback_.addStrategy<gui::FolderForTypeFallbackStrategy> ("common/images", std::list<juce::String> { "png", "jpeg", "jpg" });

    auto& locator = common::ServiceLocator::instance();
    // The registrations below go into this scope, so the single popScope() in the destructor
    // removes them together.
    locator.pushScope();
    locator.registerServiceInstance<gui::ResourceLoaderFallbackService> (gui::ResourceLoaderFallbackService::serviceKey, &fallback_, false);
    locator.registerServiceInstance<common::FeatureFlagChecker> (common::FeatureFlagCheckerAccessor::serviceKey, &flags_, false);
    locator.registerServiceInstance<common::UserMessageLibrary> (common::UserMessageLibrary::serviceKey, userMessages_.get(), false);

    gui::UITheme::getInstance().setSkin ("default");
}

GuiTestEnvironment::~GuiTestEnvironment()
{
    common::Logger::instance().unregisterObserver (&errors_);
    gui::UITheme::getInstance().setSkin ("default");
    // Only the theme's look-and-feel is taken back; one that a test installed itself stays. With
    // null, JUCE returns to its built-in default.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == gui::UITheme::getInstance().getLookAndFeel())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    common::ServiceLocator::instance().popScope();
    common::ResourceManager::instance().setHandler (nullptr);
}

juce::File GuiTestEnvironment::writeResource (const juce::String& path, const juce::MemoryBlock& data) const
{
    return folder_.writeFile (path, data);
}

juce::File GuiTestEnvironment::writeResource (const juce::String& path, const juce::String& text) const
{
    return folder_.writeFile (path, text);
}

juce::File GuiTestEnvironment::writeImage (const juce::String& path, const juce::Image& image) const
{
    return testsupport::writePng (folder_.getChildFile (path), image);
}

void GuiTestEnvironment::writeThemeFonts (const juce::String& except) const
{
    // Each free font is stored under the theme's file name, so the theme finds it where it looks.
    // With except equal to boldFontFile, the other three are written.
    for (const char* file : { gui::UITheme::mediumFontFile, gui::UITheme::boldFontFile, gui::UITheme::lightFontFile,
                              gui::UITheme::mediumObliqueFontFile })
        if (except != file)
            testsupport::writeFontFixture (freeFontFor (file), folder_.getChildFile ("ui/default/common/fonts").getChildFile (file));
}

void GuiTestEnvironment::initialiseTheme() const
{
    // The check is for the folder, not for each font: after writeThemeFonts() with an exception,
    // the left-out font stays missing here.
    if (! folder_.getChildFile ("ui/default/common/fonts").isDirectory())
        writeThemeFonts();
    gui::UITheme::getInstance().initialize();
    juce::LookAndFeel::setDefaultLookAndFeel (gui::UITheme::getInstance().getLookAndFeel());
}

void GuiTestEnvironment::setUserMessages (const juce::String& xml)
{
    // The file must be written before the load, which reads it back through the installed
    // resources.
    writeResource (common::DefaultUserMessageLibrary::resourcePath, xml);
    userMessages_->loadFromResources();
}

std::vector<juce::String> packageNames()
{
    std::vector<juce::String> names;
    for (const auto* package : common::RuntimeEnvironment::instance().getPackages())
        names.push_back (package->getName());
    return names;
}
} // namespace guitest
