#pragma once

#include <VxCommon/Configuration.h>
#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/RuntimeEnvironmentEditor.h>

namespace vx
{
/** The user's preset, impulse-response and backup folders, kept in the configuration's
    "Directories" section so that a folder chosen once is used again at the next start.

    The runtime environment holds the folders the program uses; this setting copies them both
    ways: from the environment into its properties when the environment changes, and from its
    properties into the environment when the configuration is read or a property is set. A
    flag set while it copies stops the copy from bouncing back. Message thread only. */
class DirectoriesSetting : public common::Observer<common::ConfigurationResetEvent>,
                           public common::Observer<common::PropertyChangeEvent>
{
public:
    static constexpr const char* sectionName = "Directories";
    static constexpr const char* presetProperty = "userPresetDirectory";
    static constexpr const char* impulseProperty = "userIRDirectory";
    static constexpr const char* backupProperty = "userBackupDirectory";
    static constexpr const char* typeName = "vx::String";

    /** Takes the environment's folders, then those of the configuration service when one is
        registered (and only then follows changes of its own properties). */
    DirectoriesSetting();
    ~DirectoriesSetting() override;

    DirectoriesSetting (const DirectoriesSetting&) = delete;
    DirectoriesSetting& operator= (const DirectoriesSetting&) = delete;

    /** Reads the folders of the "Directories" section, when there is one, and hands them to
        the runtime environment. */
    void initializeFromConfiguration (const common::Configuration& configuration);

    /** Writes the folders into the "Directories" section, replacing what it held. */
    void updateConfiguration (common::Configuration& configuration) const;

    common::observer::ObserveResult observe (const common::ConfigurationResetEvent& event) override;
    common::observer::ObserveResult observe (const common::PropertyChangeEvent& event) override;

    common::PropertySet& getProperties() noexcept { return properties_; }
    const common::PropertySet& getProperties() const noexcept { return properties_; }

    common::PropertyImpl<juce::String> userPresetDirectory;
    common::PropertyImpl<juce::String> userIRDirectory;
    common::PropertyImpl<juce::String> userBackupDirectory;

private:
    /** Hands the three folders to the runtime environment (an empty one is left out: the
        environment keeps its folder for it). */
    void pushToEnvironment();
    void environmentChanged();

    common::PropertySet properties_;
    bool updating_ = false;
    common::ObserverFunction<common::RuntimeEnvironment::ChangedEvent> environmentChanged_;
    bool observingProperties_ = false;
};

/** The service through which the unit window's menus let the user choose the preset and
    impulse-response folders ("common::RuntimeEnvironmentEditor"). */
class RuntimeEnvironmentEditor : public common::RuntimeEnvironmentEditor
{
public:
    static constexpr const char* serviceKey = "common::RuntimeEnvironmentEditor";

    void changeImpulsesDirectory() override;
    void changePresetsDirectory() override;
};
} // namespace vx
