#pragma once

#include <VxCommon/ProductUpdate.h>

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ecosystem
{
class VelaruneWebService;
}

namespace remote
{
/** Keeps the firmware folder supplied with the packages of the maker's firmware feed.

    A thread of its own reads the feed at start and then once per period, downloads each
    offered package that the folder lacks or holds with another MD5 sum, checks the sum and
    that the bytes open as a firmware package, and stores it under the feed's file name,
    unless the folder holds a package of that name with a higher version. Nothing is shown:
    the checker only writes files and log lines.

    Feed data is outside input: a file name must be a bare name ending in ".vxf" or ".vxfc",
    a package comes only from an https address (http only to this computer), at most
    maxDownloadBytes of it, and is written beside its target and renamed over it.

    start, stop and the destructor belong to one thread (the message thread); the worker never
    touches GUI objects. */
class FirmwarePackageUpdateChecker
{
public:
    static constexpr juce::int64 maxDownloadBytes = 64 * 1024 * 1024;
    /** The longest the worker sleeps before it looks at the stop flag and the clock again. */
    static constexpr std::chrono::milliseconds idleStep { 500 };

    /** The checker of that folder; no thread yet. */
    explicit FirmwarePackageUpdateChecker (juce::File firmwareFolder);

    /** Stops the thread as stop() does. */
    ~FirmwarePackageUpdateChecker();

    FirmwarePackageUpdateChecker (const FirmwarePackageUpdateChecker&) = delete;
    FirmwarePackageUpdateChecker& operator= (const FirmwarePackageUpdateChecker&) = delete;

    /** Starts the thread with this period between two checks (the first check runs at once);
        does nothing while a thread exists. The web service is taken from the service
        "ecosystem::VelaruneWebServiceProvider" here, on the caller's thread; without it the
        thread logs "Web service not found" and ends. Throws std::system_error when the
        thread cannot be made. */
    void start (std::chrono::milliseconds period);

    /** Asks the thread to end and waits for it: at most one idle step, or the check that is
        running. Does nothing without a thread. */
    void stop();

    /** Whether a thread exists (it may have ended by itself without a web service). */
    bool isStarted() const noexcept { return thread_ != nullptr; }
    std::chrono::milliseconds getPeriod() const noexcept { return period_; }
    const juce::File& getFirmwareFolder() const noexcept { return firmwareFolder_; }

    /** One download pass over the feed's entries; fails when the folder cannot be made or a
        firmware entry has other than one "firmware" download (the pass stops there). A
        download that fails is logged and the pass goes on. */
    juce::Result update (const std::vector<common::ProductUpdate>& updates);

    /** The files written by the running or last pass. */
    std::list<juce::File> getDownloadedFiles() const;

    /** Whether the feed may name a stored file so: letters, digits, ".", "_" and "-" only,
        ending in ".vxf" or ".vxfc". */
    static bool isAcceptedFileName (const juce::String& fileName);

private:
    void run (std::unique_ptr<ecosystem::VelaruneWebService> webService);
    void check (ecosystem::VelaruneWebService& webService);
    /** The reason the download failed, or empty. */
    juce::String downloadFileIfNeeded (const common::ProductUpdate::Download& download);

    const juce::File firmwareFolder_;
    std::list<juce::File> downloadedFiles_;
    mutable std::mutex mutex_;
    std::unique_ptr<std::thread> thread_;
    std::atomic<bool> stopRequested_ { false };
    std::chrono::milliseconds period_ { 0 };
    // Wakes the worker's idle wait as soon as a stop is asked.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};
} // namespace remote
