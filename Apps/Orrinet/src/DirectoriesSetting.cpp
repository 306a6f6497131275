/*
 * Keeps three folder properties (user presets, user impulse responses, backups) equal to the
 * runtime environment's paths, and stores them in the configuration. A changed property travels
 * through observe and pushToEnvironment; a changed environment comes back through
 * environmentChanged. Both directions share updating_, which keeps one from answering the other.
 * The constructor reads the environment first, then the stored values, and only then watches its
 * own properties.
 */
#include <OrrinetShell/DirectoriesSetting.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/UserIRManager.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/StateSaver.h>

namespace vx
{
namespace
{
// On null the constructor neither loads stored folders nor watches its properties.
common::Configuration* findConfiguration()
{
    return common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration");
}
} // namespace

DirectoriesSetting::DirectoriesSetting()
    : environmentChanged_ ([this] (const common::RuntimeEnvironment::ChangedEvent&) { environmentChanged(); })
{
    auto& environment = common::RuntimeEnvironment::instance();
    const std::pair<const char*, common::PropertyImpl<juce::String>*> folders[] = {
        { presetProperty, &userPresetDirectory }, { impulseProperty, &userIRDirectory }, { backupProperty, &userBackupDirectory }
    };
    for (const auto& [name, property] : folders)
        properties_.registerProperty (name, *property, typeName);
    // These values stay when the configuration has no section for the folders.
    userPresetDirectory.set (environment.getPresetsDirectoryPath());
    userIRDirectory.set (environment.getImpulsesDirectoryPath());
    userBackupDirectory.set (environment.getBackupDirectoryPath());

    environment.getChangedSubject().registerObserver (&environmentChanged_);

    if (auto* configuration = findConfiguration())
    {
        // Loading comes before the registration below, so it does not call observe for each
        // folder; it pushes the result itself.
        initializeFromConfiguration (*configuration);
        properties_.getChangeSubject().registerObserver (static_cast<common::Observer<common::PropertyChangeEvent>*> (this));
        observingProperties_ = true;
    }
}

DirectoriesSetting::~DirectoriesSetting()
{
    if (observingProperties_)
        properties_.getChangeSubject().unregisterObserver (static_cast<common::Observer<common::PropertyChangeEvent>*> (this));
}

void DirectoriesSetting::initializeFromConfiguration (const common::Configuration& configuration)
{
    if (! configuration.hasSection (sectionName))
        return;

    if (const auto* value = configuration.getSection (sectionName).findElement ("properties"))
        if (const auto* stored = value->getFirstChildElement())
        {
            // updateConfiguration deletes the children of this element; the copy stays whole if
            // that happens while the properties report their new values.
            const juce::XmlElement copy (*stored);
            properties_.setFromXmlElement (copy);
        }

    // Without the flag, a notice sent on the first path would make environmentChanged copy the
    // environment's old second and third paths over the values just loaded.
    const common::StateSaver<bool> guard (updating_, true);
    pushToEnvironment();
}

void DirectoriesSetting::updateConfiguration (common::Configuration& configuration) const
{
    auto& value = configuration.getSection (sectionName).getElement ("properties");
    // initializeFromConfiguration reads only the first child, so an older one left in front would
    // win over the new values.
    value.deleteAllChildElements();
    value.addChildElement (properties_.getXmlElement().release());
}

common::observer::ObserveResult DirectoriesSetting::observe (const common::ConfigurationResetEvent& event)
{
    initializeFromConfiguration (event.configuration);
    return {};
}

common::observer::ObserveResult DirectoriesSetting::observe (const common::PropertyChangeEvent&)
{
    if (! updating_)
    {
        const common::StateSaver<bool> guard (updating_, true);
        pushToEnvironment();
    }
    return {};
}

// Callers raise updating_ first. An empty property leaves the environment's path alone: with
// presets empty and impulses "/a", the impulses path is set and the presets path stays.
void DirectoriesSetting::pushToEnvironment()
{
    auto& environment = common::RuntimeEnvironment::instance();
    if (userPresetDirectory.get().isNotEmpty())
        environment.setPresetsDirectoryPath (userPresetDirectory.get());
    if (userIRDirectory.get().isNotEmpty())
        environment.setImpulsesDirectoryPath (userIRDirectory.get());
    if (userBackupDirectory.get().isNotEmpty())
        environment.setBackupDirectoryPath (userBackupDirectory.get());
}

// Returns at once for changes that pushToEnvironment caused. Otherwise the flag is raised before
// the first set, since observe would push all three properties and write two outdated paths back.
void DirectoriesSetting::environmentChanged()
{
    if (updating_)
        return;

    // The saver puts the flag back also when an observer of a property throws.
    const common::StateSaver<bool> guard (updating_, true);
    const auto& environment = common::RuntimeEnvironment::instance();
    userPresetDirectory.set (environment.getPresetsDirectoryPath());
    userIRDirectory.set (environment.getImpulsesDirectoryPath());
    userBackupDirectory.set (environment.getBackupDirectoryPath());
}

//==============================================================================
void RuntimeEnvironmentEditor::changeImpulsesDirectory()
{
    UserIRManager::changeIRDirectory();
}

void RuntimeEnvironmentEditor::changePresetsDirectory()
{
    PresetManager::changePresetDirectory();
}
} // namespace vx
