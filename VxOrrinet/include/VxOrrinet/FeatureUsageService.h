#pragma once

#include <VxCommon/FeatureUsage.h>
#include <VxCommon/URIInfo.h>
#include <VxModel/Parameter.h>

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace dravon
{
class Dravon;
}

namespace remote
{
class DravonSession;

namespace feature
{
/** Counts, per connected unit, how long each play mode is used, keeps the totals of a run in
    "features.dat" (application-data folder; obfuscated, readable by the user only) at
    shut-down, and uploads that file at the next start ("opt=fsts"), then deletes it.

    Registered as "remote::feature::FeatureUsageService"; its record is registered as
    "common::feature::FeatureUsageService". Message thread only, except the upload, which runs
    on a thread of its own that touches only the request's shared state, the logger and the
    network configuration. */
class FeatureUsageService
{
public:
    static constexpr const char* serviceKey = "remote::feature::FeatureUsageService";
    static constexpr const char* fileName = "features.dat";

    /** How long one upload request may take, and how long destruction waits for it. */
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int destructionWaitMs = 2000;

    /** Registers the record under its key (not owned). */
    FeatureUsageService();
    /** Unregisters the record and waits at most 2 s for an upload still running; the upload
        then finishes on its own and nothing of the service is touched. */
    ~FeatureUsageService();

    FeatureUsageService (const FeatureUsageService&) = delete;
    FeatureUsageService& operator= (const FeatureUsageService&) = delete;

    /** Uploads the file of the previous run, when there is one. A file that cannot be read,
        or a folder the file cannot be written in, is reported to common::UserFileProblems. */
    void start();
    /** Saves this run's record into the file; a file that could not be read at start is left
        as it is. */
    void stop();

    /** Follows the unit's "/play-mode" parameter (an entry already present is kept) and
        starts the feature of its current value. */
    void track (model::Parameter& playMode, dravon::Dravon& dravon);

    /** Starts the feature of the parameter's current value for its unit. */
    void playModeChanged (const model::Parameter& playMode);

    /** Uploads and deletes the file of the previous run; one that cannot be read stays. */
    void sendUsage();

    /** One upload, synchronously: true exactly when the reply is "OK". */
    static bool callService (const common::URIInfo& uri);

    /** The feature name of a play mode: "Simulation", "Arcade", "IRLoader" or "Unknown". */
    static juce::String getFeatureName (int playMode);
    /** The product name of the unit: its type's name, else its embedded product's name, else
        "Unknown Dravon Type". */
    static juce::String getProductName (const dravon::Dravon& dravon);

    common::feature::DefaultFeatureUsageService& getUsage() noexcept { return usage_; }
    const juce::File& getUsageFile() const noexcept { return usageFile_; }
    /** Tests put the file elsewhere. */
    void setUsageFile (const juce::File& file) { usageFile_ = file; }

    bool isStarted() const noexcept { return started_; }
    /** Whether the last upload started has ended. */
    bool isUploadFinished() const;
    /** The result of the last upload; false while it runs or when none was started. */
    bool getUploadResult() const;

private:
    /** What the upload thread shares with the service; it outlives the service when the
        upload takes longer than the service's destruction waits. */
    struct Upload
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool result = false;
    };

    juce::File usageFile_;
    bool started_ = false;
    /** The file was there but could not be read: it keeps earlier runs' totals. */
    bool usageFileUnread_ = false;
    common::feature::DefaultFeatureUsageService usage_;
    common::ObserverFunction<model::ParameterValueChangedEvent> playModeObserver_;
    common::ObserverFunction<model::Parameter::ParameterDeletedEvent> parameterDeletedObserver_;
    std::map<const model::Parameter*, dravon::Dravon*> playModeUnits_;
    std::shared_ptr<Upload> pendingUpload_;
};

/** The session's handle on the service: made with every typed model, its destruction tells
    the service that the session's unit stopped being used. */
class SessionFeatureTracker
{
public:
    explicit SessionFeatureTracker (DravonSession& session) : session_ (session) {}
    ~SessionFeatureTracker();

    SessionFeatureTracker (const SessionFeatureTracker&) = delete;
    SessionFeatureTracker& operator= (const SessionFeatureTracker&) = delete;

private:
    DravonSession& session_;
};
} // namespace feature
} // namespace remote
