/*
 * Fans the outcome of reads and writes out to the registered probes, and tells error observers
 * when a channel goes into error during a guarded scope. The guard compares the error state at its
 * start and end, so the channel must outlive it.
 */
#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/DataLoggingProbe.h>
#include <VxCommon/Logger.h>

namespace common
{
const juce::String CommunicationChannel::loggingFeatureFlag_ ("CommunicationTrafficLog");

CommunicationChannel::ErrorNotifier::ErrorNotifier (CommunicationChannel& channel)
    : channel_ (channel), wasOnError_ (channel.isOnError())
{
}

CommunicationChannel::ErrorNotifier::~ErrorNotifier()
{
    // A channel already in error at the start is not announced again; one that has recovered by
    // the end is not announced at all.
    if (wasOnError_ || ! channel_.isOnError())
        return;

    // This runs as a scope guard, often while a failed transfer unwinds: an observer's
    // exception must not leave it, or the process ends.
    try
    {
        channel_.errorSubject_.notifyObservers (communication_channel::ChannelErrorEvent { channel_ });
    }
    catch (const std::exception& e)
    {
        Logger::instance().log (Logger::Error, "~ErrorNotifier@" + juce::String (__LINE__)
                                                   + ": channel error observer failed: " + e.what());
    }
    catch (...)
    {
        Logger::instance().log (Logger::Error, "~ErrorNotifier@" + juce::String (__LINE__)
                                                   + ": channel error observer failed");
    }
}

void CommunicationChannel::addProbe (std::shared_ptr<CommunicationChannelProbe> probe)
{
    // Null probes are turned away here, which lets the report loops call through the pointers
    // unchecked.
    if (probe != nullptr)
        probes_.push_back (std::move (probe));
}

void CommunicationChannel::reportWrite (const uint8_t* data, size_t size, bool succeeded)
{
    for (auto& probe : probes_)
    {
        if (succeeded)
            probe->dataWritten (data, size);
        else
            probe->failedToWriteData (data, size);
    }
}

void CommunicationChannel::reportRead (uint8_t* buffer, int result)
{
    for (auto& probe : probes_)
    {
        // A result of 0 counts as a failed read, just like a negative one.
        if (result > 0)
            probe->dataRead (buffer, (size_t) result);
        else
            probe->failedToReadData();
    }
}

bool CommunicationChannel::setUpTrafficLogging()
{
    auto probe = probe::DataLoggingProbe::createFromFeatureFlag();
    // Null means that the flag is off or its log file was refused; the channel then works without
    // this probe.
    if (probe == nullptr)
        return false;
    addProbe (std::move (probe));
    return true;
}
} // namespace common
