#pragma once

#include <VxGUI/ResourceLoader.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/UserMessages.h>

#include <testsupport/TempFolder.h>

#include <JuceHeader.h>

#include <map>
#include <mutex>
#include <vector>

namespace guitest
{
/** Feature flags set by a test. */
class TestFeatureFlags : public common::FeatureFlagChecker
{
public:
    void set (const juce::String& name, const juce::String& value = {}) { flags_[name] = value; }
    void remove (const juce::String& name) { flags_.erase (name); }

    bool hasFeature (const juce::String& name) const override { return flags_.count (name) != 0; }
    const juce::String& getFeatureValue (const juce::String& name) const override;
    bool featureHasOption (const juce::String&, const juce::String&) const override { return false; }
    const juce::String& getFeatureOptionValue (const juce::String&, const juce::String&) const override { return empty_; }

private:
    std::map<juce::String, juce::String> flags_;
    const juce::String empty_;
};

/** What a GUI test of Orrinet stands on, undone when it goes:
    - a resource folder of its own (a temporary folder) installed as the program's resources;
    - the fallback service with the program's two strategies (fonts in "common/fonts", pictures
      in "common/images");
    - the user-message library, read from the folder's "config/usermessages.xml" on demand;
    - feature flags the test sets;
    - a record of the error and warning lines logged while it lives;
    all registered in a service scope of their own, and the skin "default".

    The theme is a process-wide object: initialiseTheme() initialises it once per process from
    the fonts written by writeThemeFonts() (ctest runs each test case in its own process). */
class GuiTestEnvironment
{
public:
    GuiTestEnvironment();
    ~GuiTestEnvironment();

    GuiTestEnvironment (const GuiTestEnvironment&) = delete;
    GuiTestEnvironment& operator= (const GuiTestEnvironment&) = delete;

    /** The resource root. */
    const juce::File& getResourceFolder() const noexcept { return folder_.getFolder(); }

    /** Writes a resource below the root ("ui/default/x.png", "config/...") and returns it. */
    juce::File writeResource (const juce::String& path, const juce::MemoryBlock& data) const;
    juce::File writeResource (const juce::String& path, const juce::String& text) const;

    /** Writes a PNG resource. */
    juce::File writeImage (const juce::String& path, const juce::Image& image) const;

    /** The four theme fonts as free fonts, in "ui/default/common/fonts"; `except` names one
        theme font file to leave out. */
    void writeThemeFonts (const juce::String& except = {}) const;

    /** Writes the fonts (unless written already), initialises the theme and makes its
        look-and-feel the default one, as the application does (undone with the environment). */
    void initialiseTheme() const;

    /** Writes "config/usermessages.xml" and loads it into the user-message library. */
    void setUserMessages (const juce::String& xml);

    TestFeatureFlags& getFeatureFlags() noexcept { return flags_; }
    gui::DefaultResourceLoaderFallbackService& getFallbackService() noexcept { return fallback_; }
    common::DefaultUserMessageLibrary& getUserMessages() noexcept { return *userMessages_; }

    /** The error messages logged since the environment was made (without time and tag). */
    std::vector<juce::String> getLoggedErrors() const;
    /** The same for warnings. */
    std::vector<juce::String> getLoggedWarnings() const;
    void clearLoggedErrors();

    /** The free font that stands for a theme font file ("futura_lt_bold.ttf" ->
        "DejaVuSans-Bold.ttf"). */
    static juce::String freeFontFor (const juce::String& themeFontFile);

private:
    struct ErrorRecorder : common::Observer<common::Logger::Event>
    {
        common::observer::ObserveResult observe (const common::Logger::Event& event) override;
        mutable std::mutex lock;
        std::vector<juce::String> errors;
        std::vector<juce::String> warnings;
    };

    testsupport::TempFolder folder_;
    ErrorRecorder errors_;
    TestFeatureFlags flags_;
    gui::DefaultResourceLoaderFallbackService fallback_;
    std::unique_ptr<common::DefaultUserMessageLibrary> userMessages_;
};

/** The names of the packages the runtime environment lists, in its order. */
std::vector<juce::String> packageNames();
} // namespace guitest
