#pragma once

#include <VxModel/Command.h>
#include <VxModel/ExecutionContext.h>

#include <VxCommon/ProgressBar.h>

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace dravon
{
class Dravon;
}

namespace remote
{
class DravonSession;
class ModalExecutionContext;

/** Moves a Lunet or Tessel between firmware generations 3 and 4 with its content kept.

    The upgrade backs the unit up into "Legacy/<serial>-<YYYYmmdd-HHMM>.klb" of the backup
    folder (cabinets and presets before the flashing, user impulse responses after it) and
    flashes the newest generation-4 package of the firmware folder. The downgrade flashes the
    two shipped generation-3 files one after the other and then writes back what the newest
    backup of that unit holds: its cabinets (from the local library), its user impulse
    responses and its presets.

    Each start asks and checks on the message thread, then launches at most one command
    batch in a modal execution context; the batch outlives the manager. The backup folders
    stay. Message thread only. */
class Firmware3To4UpgradeManager
{
public:
    using Done = std::function<void (const model::Command&)>;
    using Clock = std::function<juce::Time()>;

    static const common::ProgressBarContext overallProgressContextName_;
    static const common::ProgressBarContext irProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int unitReadTimeoutMs = 10000;
    static constexpr int cabinetSendTimeoutMs = 60000;

    explicit Firmware3To4UpgradeManager (DravonSession& session);

    /** @p firmwareFolder is searched for the generation-4 package. */
    void startUpgrade (juce::File firmwareFolder, const model::ExecutionContext::LaunchOption& option, Done done);
    /** @p legacyFirmwareFolder holds the shipped generation-3 files. */
    void startDowngrade (juce::File legacyFirmwareFolder, const model::ExecutionContext::LaunchOption& option, Done done);

    /** Chooses the newest backup folder of this unit in the work folder; true when found. */
    bool setBackupToOpen();

    /** "Dravon_Tessel_v3_29.kfu" (type 4) or "Dravon_Lunet_v3_29.kfu" (any other type). */
    static juce::String legacyFirmwareFileName (const dravon::Dravon& unit, int minor);
    /** "<serial>-20210305-1407.klb", the serial made safe for a file name. */
    static juce::String backupFolderName (const juce::String& serial, juce::Time time);

    const juce::File& getWorkFolder() const noexcept { return workFolder_; }
    const juce::File& getBackupFolder() const noexcept { return backupFolder_; }

    /** The time the upgrade's backup is named after; tests set their own (empty: the clock). */
    static void setClock (Clock clock);

private:
    void launch (std::vector<std::unique_ptr<model::Command>> commands, const model::ExecutionContext::LaunchOption& option, Done done,
                 bool upgrade, ModalExecutionContext* context);
    static bool ask (const juce::String& group, const juce::String& message, juce::Component* parent);

    DravonSession& session_;
    juce::File workFolder_;
    juce::File backupFolder_;
};
} // namespace remote
