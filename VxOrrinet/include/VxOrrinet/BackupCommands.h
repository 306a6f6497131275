#pragma once

#include <VxOrrinet/DravonBackup.h>

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/PresetDescription.h>
#include <VxDravonHardware/QueryMessages.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <vector>

namespace remote
{
/** Records the cabinets of the unit's cabinet bank listing (as the unit object holds it) in
    the backup details of the work folder. */
class BackupCabinetsCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    explicit BackupCabinetsCommand (const juce::File& folder);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    juce::File folder_;
};

/** Records the values of the unit's setup parameters ("dravon-setup" of the session's model)
    as "model"/"parameters" named "setup" in the backup details. */
class BackupSetupParametersCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    explicit BackupSetupParametersCommand (const juce::File& folder);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    juce::File folder_;
};

/** Reads presets of the unit one after the other and keeps each as "Presets/007-Name.kop"
    with a "preset" entry in the backup details; the details are saved after the last. The
    "overall" bar counts the presets. */
class BackupDravonPresetsCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int defaultTimeoutMs = 60000;

    /** An empty list of positions means every position of the descriptors. */
    BackupDravonPresetsCommand (const juce::File& folder, const std::vector<dravon::PresetDescriptor>& descriptors,
                                const std::list<int>& positions = {}, int timeoutMs = defaultTimeoutMs);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status saveNextPreset();
    Status presetRead (const dravon::protocol::preset::PresetQueryStrategy::Result* reply);

    std::vector<dravon::PresetDescriptor> descriptors_;
    std::list<int> positions_;
    DravonBackup backup_;
    juce::File presetsFolder_;
    int timeout_;
    common::ProgressBar* bar_ = nullptr;
};

/** Reads the impulse responses of one user-IR bank back from the unit and keeps each as a KIB
    record in "UserIRs" with an "ir" entry in the backup details; the details are saved after
    the last. Names repeat only across banks: a record whose file another bank's record took
    already is kept as "<bank>-<name>.kib" and named by the entry's "file" attribute. The
    "overall" bar counts the impulse responses. */
class BackupDravonUserIRsCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int defaultTimeoutMs = 60000;

    struct Entry
    {
        int slot = 0;
        juce::String name;
    };

    /** Reads the bank's listing from the unit first. */
    BackupDravonUserIRsCommand (const juce::File& folder, dravon::Banks bank, const juce::String& progressGroup,
                                int timeoutMs = defaultTimeoutMs);
    /** Backs up the given entries (from the listing the unit object holds). */
    BackupDravonUserIRsCommand (const juce::File& folder, dravon::Banks bank, const std::list<Entry>& entries,
                                const juce::String& progressGroup, int timeoutMs = defaultTimeoutMs);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status entriesKnown();
    Status saveNextIR();
    Status irRead (const dravon::protocol::UploadAudioDataCommand::Result* result, const juce::String& listedName);
    /** The record file for the impulse response: "<name>.kib", or "<bank>-<name>.kib" (then
        also set as the entry's "file") when another entry took that file already. */
    juce::String recordFileFor (const dravon::protocol::UploadAudioDataCommand::Result& result, juce::XmlElement& ir) const;

    juce::File irFolder_;
    dravon::Banks bank_;
    std::list<Entry> entries_;
    common::UserMessageAccessor progressTexts_;
    DravonBackup backup_;
    bool reload_;
    int timeout_;
    common::ProgressBar* bar_ = nullptr;
};
} // namespace remote
