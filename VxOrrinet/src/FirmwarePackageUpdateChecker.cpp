/*
 * Keeps a local folder of firmware packages up to date from a web feed, on a worker thread of its
 * own. Each round reads the feed, skips files whose MD5 already matches, and stores a download
 * only after its name, address, checksum and content have passed. start() and stop() control the
 * worker through an atomic flag and a condition variable, and stop() waits for a running round to
 * end. The list of stored files starts empty in each round and has its own mutex, so other threads
 * can read it meanwhile.
 */
#include <VxOrrinet/FirmwarePackageUpdateChecker.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxEcosystem/VelaruneWebService.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URILoader.h>

namespace remote
{
namespace
{
// Gives each log line its origin: "run" and 12 become "run@12: ".
juce::String at (const char* function, int line)
{
    return juce::String (function) + "@" + juce::String (line) + ": ";
}

void log (common::Logger::LogType type, const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (type, at (function, line) + text);
}

/** The secret part names download addresses: they go without their query, as every logged one. */
void cipherLog (common::Logger::LogType type, const char* function, int line, const juce::String& clearText,
                const juce::String& secretText)
{
    common::Logger::instance().cipherLog (type, at (function, line) + clearText,
                                          common::LogRedaction::redact (common::LogRedaction::withoutQueries (secretText)));
}

juce::String md5Of (const juce::MemoryBlock& data)
{
    return juce::MD5 (data).toHexString(); // lower-case digits
}

/** The package in the bytes, read as a ciphered package first, then as a plain one. */
bool opensAsFirmwarePackage (const juce::File& name, const juce::MemoryBlock& data, common::VersionNumber& version)
{
    // Each attempt gets a fresh package object, so nothing from the failed ciphered attempt
    // reaches the plain one. The version is written only on success; after a false result the
    // caller's value is unchanged.
    for (const auto ciphered : { true, false })
    {
        dravon::FirmwarePackage package (name, data, ciphered);
        if (package.open().wasOk() && package.isValid() && package.getMainHeader() != nullptr)
        {
            version = package.getMainHeader()->firmwareVersion;
            return true;
        }
    }
    return false;
}
} // namespace

FirmwarePackageUpdateChecker::FirmwarePackageUpdateChecker (juce::File firmwareFolder)
    : firmwareFolder_ (std::move (firmwareFolder))
{
}

// The worker uses this object through a captured this, and destroying a std::thread that is still
// joinable ends the program, so the thread is joined first.
FirmwarePackageUpdateChecker::~FirmwarePackageUpdateChecker()
{
    stop();
}

void FirmwarePackageUpdateChecker::start (std::chrono::milliseconds period)
{
    // A second call while a thread exists changes nothing, and its period is ignored. To change
    // the period, call stop() first.
    if (thread_ != nullptr)
        return;

    // The service registry takes no lock, so the provider is asked here, on the thread that
    // registers services, and the worker only owns the web service it was given.
    std::unique_ptr<ecosystem::VelaruneWebService> webService;
    auto* provider = common::ServiceLocator::instance().getServiceInstance<ecosystem::VelaruneWebServiceProvider> (
        ecosystem::VelaruneWebServiceProvider::serviceKey);
    if (provider != nullptr)
        webService = provider->getWebService();

    // Stored before the thread is created, so the worker reads the period without a lock.
    period_ = period;
    thread_ = std::make_unique<std::thread> ([this, service = std::move (webService)]() mutable { run (std::move (service)); });
}

void FirmwarePackageUpdateChecker::stop()
{
    // The exchange lets only the first of several overlapping calls go on to the join. The flag is
    // cleared after the join, which makes a later start() possible; clearing it earlier could let
    // the worker miss the request.
    if (thread_ == nullptr || stopRequested_.exchange (true))
        return;

    {
        // The flag is set before this lock is taken. The worker therefore either sees it when it
        // tests its condition or is already waiting and gets the notification; without the lock
        // the signal could fall between the two, and the worker would sleep for a full idleStep.
        const std::lock_guard<std::mutex> lock (wakeMutex_);
        wake_.notify_all();
    }
    thread_->join();
    thread_.reset();
    stopRequested_ = false;
}

void FirmwarePackageUpdateChecker::run (std::unique_ptr<ecosystem::VelaruneWebService> webService)
{
    if (webService == nullptr)
    {
        log (common::Logger::Error, "run", __LINE__, "Web service not found");
        return;
    }

    using Clock = std::chrono::system_clock;
    // Set one period back so that the first check is due at once. With a period of one hour and a
    // start at 10:00, lastCheck is 09:00 and the check runs as soon as the clock has passed 10:00.
    auto lastCheck = Clock::now() - period_;
    while (! stopRequested_)
    {
        if (Clock::now() > lastCheck + period_)
        {
            // Taken before the check, so the period counts from the start of one check to the
            // start of the next, however long a download takes.
            lastCheck = Clock::now();
            check (*webService);
            continue;
        }

        std::unique_lock<std::mutex> lock (wakeMutex_);
        // Sleeps for at most idleStep and then looks at the time again, so a check can be late by
        // about that much. A stop request ends the wait early.
        wake_.wait_for (lock, idleStep, [this] { return stopRequested_.load(); });
    }
}

void FirmwarePackageUpdateChecker::check (ecosystem::VelaruneWebService& webService)
{
    common::ProductUpdateChecker feed;
    feed.check (webService.getProductUpdatesURI());

    // A failed result means that the folder or the feed's structure was unusable. Errors of single
    // downloads are logged inside update() and do not arrive here.
    const auto result = update (feed.getLastProductUpdates());
    if (result.failed())
    {
        cipherLog (common::Logger::Error, "run", __LINE__, "Failed to get firmware update:", result.getErrorMessage());
        return;
    }

    const auto downloaded = getDownloadedFiles();
    if (downloaded.empty())
        return;

    log (common::Logger::Information, "run", __LINE__, "New firmware files downloaded:");
    for (const auto& file : downloaded)
        log (common::Logger::Information, "run", __LINE__, " - " + file.getFileName());
}

// Returns a copy made under the lock, so the caller can walk it while the worker fills or clears
// the list.
std::list<juce::File> FirmwarePackageUpdateChecker::getDownloadedFiles() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return downloadedFiles_;
}

// Accepts a non-empty stem of ASCII letters, digits, dot, underscore and hyphen before either
// ending. "fw_4.1.vxfc" passes; ".vxf" has an empty stem, and "../a.vxf" contains a slash, so both
// are refused. The endings are case-sensitive.
bool FirmwarePackageUpdateChecker::isAcceptedFileName (const juce::String& fileName)
{
    const auto stem = fileName.endsWith (".vxfc") ? fileName.dropLastCharacters (5)
                    : fileName.endsWith (".vxf")  ? fileName.dropLastCharacters (4)
                                                  : juce::String();
    return stem.isNotEmpty() && stem.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-");
}

juce::Result FirmwarePackageUpdateChecker::update (const std::vector<common::ProductUpdate>& updates)
{
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        downloadedFiles_.clear();
    }

    if (! firmwareFolder_.isDirectory() && firmwareFolder_.createDirectory().failed())
        return juce::Result::fail ("Cannot create " + firmwareFolder_.getFullPathName());

    for (const auto& entry : updates)
    {
        if (entry.kind != common::ProductUpdate::firmwareKind)
            continue;

        // An entry of the wrong shape ends the whole update, whereas a failed download below is
        // logged and the loop goes on with the next entry. Files stored before such an entry stay
        // in place and in the list.
        if (entry.downloads.size() != 1 || entry.downloads.front().platform != "firmware")
            return juce::Result::fail ("Firmware update should contain only one download of type 'firmware'");

        const auto error = downloadFileIfNeeded (entry.downloads.front());
        if (error.isNotEmpty())
            cipherLog (common::Logger::Error, "update", __LINE__, "Update download failed:", error);
    }
    return juce::Result::ok();
}

// Returns an empty string both when the file was stored and when there was nothing to do; any
// other text is an error. The cheap local tests come before the network is used, and the file is
// written last.
juce::String FirmwarePackageUpdateChecker::downloadFileIfNeeded (const common::ProductUpdate::Download& download)
{
    const auto url = download.url.getURI();
    if (download.filename.isEmpty())
        return "Download " + url + " does not have a filename";

    // The name comes from the network and becomes a path in the user's folder.
    if (! isAcceptedFileName (download.filename))
        return "Download " + url + " has an invalid filename: " + download.filename;

    const auto target = firmwareFolder_.getChildFile (download.filename);
    // The digest is compared as text, so the feed has to give it in lower-case digits to match.
    // Equal content ends here without a download.
    if (target.existsAsFile() && juce::MD5 (target).toHexString() == download.md5)
        return {};

    if (! common::URILoader::isAllowedExternalAddress (download.url))
        return "Failed to open " + url + ": only https addresses are downloaded";

    common::URILoader loader (download.url);
    loader.setUseCache (false);
    loader.setMaxContentBytes (maxDownloadBytes);
    if (! loader.open())
        return "Failed to open " + url + ": " + loader.getLastError();

    const auto& data = loader.loadAll();
    if (data.getSize() == 0 || loader.isOnError())
        return "Failed to load " + url;

    const auto md5 = md5Of (data);
    if (md5 != download.md5)
        return "Invalid MD5 for " + url + ": " + md5 + ", expected:" + download.md5;

    common::VersionNumber downloadedVersion;
    if (! opensAsFirmwarePackage (target, data, downloadedVersion))
        return url + " is not a valid firmware package";

    if (target.existsAsFile())
    {
        dravon::FirmwarePackage stored (target);
        if (stored.open().failed() || ! stored.isValid() || stored.getMainHeader() == nullptr)
            return target.getFullPathName() + " is not a valid firmware package";

        // Only a strictly higher stored version is kept, and that is no error. With 4.3 stored, a
        // 4.2 from the server is skipped; with 4.2 stored, a different file of version 4.2
        // replaces it.
        if (stored.getMainHeader()->firmwareVersion.getComparisonKey() > downloadedVersion.getComparisonKey())
        {
            cipherLog (common::Logger::Warning, "downloadFileIfNeeded", __LINE__,
                       target.getFullPathName() + " not updated because its version number is greater than the server one:", url);
            return {};
        }
    }

    // Written beside the target and renamed over it: a failed write leaves the old package.
    if (! common::replaceFileThroughTemporary (target, [&data] (juce::OutputStream& out) { return out.write (data.getData(), data.getSize()); }))
        return "Failed to save " + target.getFullPathName();

    // The lock is taken only now, so readers of the list never wait for a download. A file is
    // listed once the rename has succeeded.
    const std::lock_guard<std::mutex> lock (mutex_);
    downloadedFiles_.push_back (target);
    return {};
}
} // namespace remote
