#include <VxOrrinet/FeatureUsageService.h>

#include <VxOrrinet/DravonSession.h>

#include <VxEcosystem/VelaruneWebService.h>

#include <VxDravonHardware/Identification.h>

#include <VxCommon/CipheredFile.h>
#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/NetworkConfiguration.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserFileProblems.h>

#include <sys/stat.h>

#include <cstring>

#include <thread>

namespace remote::feature
{
namespace
{
// For example, prefix ("stop", 42) gives "stop@42: ".
juce::String prefix (const char* function, int line)
{
    return juce::String (function) + "@" + juce::String (line) + ": ";
}

/** The usage record grows with units and modes only; anything larger is not ours. */
constexpr juce::int64 maxUsageBytes = 1024 * 1024;
constexpr juce::int64 maxReplyBytes = 64 * 1024;

/** The default text form: XML declaration, lines wrapped at 60 characters, "\r\n" line ends. */
juce::String usageText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat {});
}
} // namespace

FeatureUsageService::FeatureUsageService()
    : usageFile_ (common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile (fileName))
{
    playModeObserver_.setFunction ([this] (const model::ParameterValueChangedEvent& event) { playModeChanged (event.parameter); });
    // The map is keyed by address. Without this erase, a new parameter at the same address would
    // find the old entry, which emplace() in track() does not replace.
    parameterDeletedObserver_.setFunction ([this] (const model::Parameter::ParameterDeletedEvent& event)
                                           { playModeUnits_.erase (&event.parameter); });
    // The locator gets the address of the usage_ member, not of this object, so the destructor has
    // to take it out before usage_ is destroyed.
    common::ServiceLocator::instance().registerServiceInstance<common::feature::FeatureUsageService> (
        common::feature::FeatureUsageService::serviceKey, &usage_, false);
}

FeatureUsageService::~FeatureUsageService()
{
    auto& locator = common::ServiceLocator::instance();
    // Another instance may hold the key by now; its entry is left alone.
    if (locator.getServiceInstance<common::feature::FeatureUsageService> (common::feature::FeatureUsageService::serviceKey) == &usage_)
        locator.unregisterService (common::feature::FeatureUsageService::serviceKey);

    if (auto upload = pendingUpload_)
    {
        std::unique_lock<std::mutex> lock (upload->mutex);
        // The wait is bounded. The upload thread is detached and owns a share of Upload, so it can
        // finish after this object is gone. An upload that is already done passes at once.
        upload->finished.wait_for (lock, std::chrono::milliseconds (destructionWaitMs), [&] { return upload->done; });
    }
}

void FeatureUsageService::start()
{
    started_ = true;
    // If sendUsage() finds the file unreadable it sets this flag, and the check for writing below
    // is skipped, so the user gets one report instead of two.
    usageFileUnread_ = false;
    if (usageFile_.existsAsFile())
        sendUsage();
    // Told now, while the user can still mend it: the file is written when the program ends.
    if (! usageFileUnread_)
        if (const auto why = common::UserFileProblems::whyUnwritable (usageFile_); why.isNotEmpty())
            common::UserFileProblems::instance().report (common::UserFileProblems::Access::write, usageFile_, why);
}

void FeatureUsageService::stop()
{
    // If the unread file has gone since start(), there is nothing left to keep and this run's
    // totals are written. Without a start(), nothing is written.
    if (started_ && usageFileUnread_ && usageFile_.exists())
    {
        // The totals of earlier runs are in it, still to be sent: this run's do not replace them.
        common::Logger::instance().cipherLog (common::Logger::Warning, prefix ("stop", __LINE__) + "Kept the unread feature usage, not written: ",
                                              usageFile_.getFullPathName());
    }
    else if (started_)
    {
        const auto text = usageText (usage_.toXml());
        juce::MemoryBlock bytes;
        vx::Converter::stringToBytes (text, bytes);
        // The cipher and shift mode must match those in sendUsage(), or the next start cannot read
        // the file back.
        if (! common::CipheredFile::write<common::BitShiftingCiphering> (usageFile_, bytes, common::BitShiftingCiphering::shiftWithLeadByte))
        {
            common::Logger::instance().cipherLog (common::Logger::Warning, prefix ("stop", __LINE__) + "Failed to write feature ",
                                                  usageFile_.getFullPathName());
            // The write can fail even when no reason is found, so an empty answer gets a general
            // text.
            const auto why = common::UserFileProblems::whyUnwritable (usageFile_);
            common::UserFileProblems::instance().report (common::UserFileProblems::Access::write, usageFile_,
                                                         why.isNotEmpty() ? why : juce::String ("the write failed"));
        }
        else
            // Obfuscated, not protected: at least no other user reads it.
            ::chmod (usageFile_.getFullPathName().toRawUTF8(), 0600);
    }
    started_ = false;
}

void FeatureUsageService::track (model::Parameter& playMode, dravon::Dravon& dravon)
{
    // The entry must be in place before playModeChanged() looks it up. The direct call at the end
    // records the mode the unit is already in, for which no change event would come.
    playModeUnits_.emplace (&playMode, &dravon);
    playMode.registerObserver (&playModeObserver_);
    playMode.getDeletedSubject().registerObserver (&parameterDeletedObserver_);
    playModeChanged (playMode);
}

void FeatureUsageService::playModeChanged (const model::Parameter& playMode)
{
    const auto found = playModeUnits_.find (&playMode);
    if (found == playModeUnits_.end() || found->second == nullptr)
        return;
    // A parameter that does not hold an int gives -1 and is recorded as "Unknown", as is a mode
    // such as 7.
    const auto* value = dynamic_cast<const model::NumericalParameter<int>*> (&playMode);
    const auto feature = getFeatureName (value != nullptr ? value->getValue() : -1);
    const auto& dravon = *found->second;
    usage_.startUsing (getProductName (dravon), dravon.getHardwareDescription().serialNumber, feature);
}

juce::String FeatureUsageService::getFeatureName (int playMode)
{
    switch (playMode)
    {
        case 0: return "Simulation";
        case 1: return "Arcade";
        case 2: return "IRLoader";
        default: return "Unknown";
    }
}

juce::String FeatureUsageService::getProductName (const dravon::Dravon& dravon)
{
    const auto& description = dravon.getHardwareDescription();
    return dravon::HardwareDescriptionInitializer::getProductName (description.type, description.embeddedProductType);
}

void FeatureUsageService::sendUsage()
{
    const auto file = usageFile_;
    // A file this user may not read (left to root by a start through sudo) holds totals not
    // sent yet: it is neither deleted nor replaced, and the user hears of it.
    if (const auto why = common::UserFileProblems::whyUnreadable (file); why.isNotEmpty())
    {
        usageFileUnread_ = true;
        common::Logger::instance().cipherLog (common::Logger::Warning, prefix ("sendUsage", __LINE__) + "Failed to read feature ",
                                              file.getFullPathName());
        common::UserFileProblems::instance().report (common::UserFileProblems::Access::read, file, why);
        return;
    }
    usageFileUnread_ = false;

    // Declared after the check for reading, so an unreadable file stays. From here on, each return
    // tries to delete the file: on empty data, bad XML, no web service or a started upload. The
    // outcome of the upload is not awaited, so a failed one is not repeated from the file.
    struct DeleteOnReturn
    {
        juce::File file;
        ~DeleteOnReturn()
        {
            if (file.exists() && ! file.deleteFile())
                common::Logger::instance().cipherLog (common::Logger::Warning, prefix ("operator()", __LINE__) + "Failed to delete feature ",
                                                      file.getFullPathName());
        }
    } deleteOnReturn { file };

    const auto data = common::CipheredFile::read<common::BitShiftingCiphering> (file, common::BitShiftingCiphering::shiftWithLeadByte);
    if (data.isEmpty())
    {
        common::Logger::instance().cipherLog (common::Logger::Warning, prefix ("sendUsage", __LINE__) + "Failed to read feature ",
                                              file.getFullPathName());
        return;
    }

    // The payload is text followed by one zero byte.
    const auto text = juce::String::fromUTF8 ((const char*) data.getData(), (int) strnlen ((const char*) data.getData(), data.getSize()));
    // The strnlen above ends at the block's end if the zero byte is missing, so reading stays
    // inside the block.
    const auto root = common::GuardedXml::parse (text, common::GuardedXml::Options ("feature usage").withMaxBytes (maxUsageBytes).withoutLog());
    if (root == nullptr)
    {
        common::Logger::instance().log (common::Logger::Warning, prefix ("sendUsage", __LINE__) + "Failed to parse feature");
        return;
    }

    auto* provider = common::ServiceLocator::instance().getServiceInstance<ecosystem::VelaruneWebServiceProvider> (
        ecosystem::VelaruneWebServiceProvider::serviceKey);
    auto webService = provider != nullptr ? provider->getWebService() : nullptr;
    if (webService == nullptr)
        return;
    // The parsed tree is written out again, so the request carries the text form of usageText()
    // whatever layout the file had.
    const auto uri = webService->getFeatureUsageURI (usageText (*root));

    auto upload = std::make_shared<Upload>();
    // A later start() may replace this pointer; the destructor and the two queries then follow
    // only the newest upload.
    pendingUpload_ = upload;
    // The thread captures its own copies and not this, since the service may be destroyed while
    // the request runs.
    std::thread ([upload, uri]
    {
        const bool result = callService (uri);
        // Locked only after the request, so isUploadFinished() does not wait for the network. Both
        // fields change under one lock, so a reader that sees done also sees the matching result.
        const std::lock_guard<std::mutex> lock (upload->mutex);
        upload->result = result;
        upload->done = true;
        upload->finished.notify_all();
    }).detach();
}

bool FeatureUsageService::callService (const common::URIInfo& uri)
{
    // Nothing is sent here, yet getUploadResult() will give true.
    if (common::network::NetworkConfiguration::instance().isOnVelaruneLocalNetwork())
    {
        common::Logger::instance().log (common::Logger::Information, "Feature usage ignored due to local network detection");
        return true;
    }

    const bool post = uri.hasPostData();
    // Post data travels as the parameter "data". Without it the URI is used as it stands, with its
    // embedded parameters not split off.
    const auto url = post ? juce::URL (uri.getURI()).withParameter ("data", uri.getPostData()) : juce::URL::createWithoutParsing (uri.getURI());
    juce::WebInputStream stream (url, post);
    stream.withConnectionTimeout (requestTimeoutMs);
    if (! stream.connect (nullptr) || stream.getStatusCode() != 200)
        return false;

    juce::MemoryBlock reply;
    char buffer[1024];
    // The size is tested before a read of at most 1024 bytes, so the reply can reach 65536 + 1024
    // = 66560 bytes and no more.
    while (! stream.isExhausted() && (juce::int64) reply.getSize() <= maxReplyBytes)
    {
        const auto count = stream.read (buffer, (int) sizeof (buffer));
        if (count <= 0)
            break;
        reply.append (buffer, (size_t) count);
    }
    // The match is exact: "OK" followed by a line end counts as a failure.
    return reply.toString() == "OK";
}

bool FeatureUsageService::isUploadFinished() const
{
    // With no upload this gives true while getUploadResult() gives false, the same pair as after a
    // failed upload.
    if (pendingUpload_ == nullptr)
        return true;
    const std::lock_guard<std::mutex> lock (pendingUpload_->mutex);
    return pendingUpload_->done;
}

bool FeatureUsageService::getUploadResult() const
{
    if (pendingUpload_ == nullptr)
        return false;
    const std::lock_guard<std::mutex> lock (pendingUpload_->mutex);
    // False also while the upload still runs; isUploadFinished() tells the two cases apart.
    return pendingUpload_->done && pendingUpload_->result;
}

//==============================================================================
SessionFeatureTracker::~SessionFeatureTracker()
{
    // Looked up at this point because the service may already be gone. The unit must still be
    // there too, as its serial number is what startUsing() was given.
    auto* service = common::ServiceLocator::instance().getServiceInstance<FeatureUsageService> (FeatureUsageService::serviceKey);
    if (service != nullptr && session_.getDravon() != nullptr)
        service->getUsage().stopUsing (session_.getDravon()->getHardwareDescription().serialNumber);
}
} // namespace remote::feature
