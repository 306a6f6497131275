/*
 * Tells whether this machine has an IPv4 address that starts with a configured prefix. The prefix
 * is kept in one mutex-guarded string; a registered checker service, if there is one, answers
 * instead of the comparison. Otherwise the first answer is kept until setAddressLister() clears
 * it, so the prefix has to be set before the first question.
 */
#include <VxCommon/NetworkConfiguration.h>

#include <VxCommon/ServiceLocator.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <mutex>

namespace common::network
{
namespace
{
std::mutex prefixMutex;
juce::String velaruneLocalNetwork_;
} // namespace

NetworkConfiguration& NetworkConfiguration::instance()
{
    static NetworkConfiguration* const instance_ = new NetworkConfiguration();
    return *instance_;
}

void NetworkConfiguration::readSettings (const Configuration& configuration)
{
    setVelaruneLocalNetwork (configuration.getSection (settingsSection).getValue<juce::String> (prefixSetting, {}).trim());
}

void NetworkConfiguration::setVelaruneLocalNetwork (const juce::String& prefix)
{
    const std::lock_guard<std::mutex> lock (prefixMutex);
    velaruneLocalNetwork_ = prefix;
}

juce::String NetworkConfiguration::getVelaruneLocalNetwork()
{
    const std::lock_guard<std::mutex> lock (prefixMutex);
    return velaruneLocalNetwork_;
}

void NetworkConfiguration::setAddressLister (AddressLister lister)
{
    lister_ = std::move (lister);
    checked_ = false;
}

// No value means that the system call failed, while an empty list means that no IPv4 address was
// found.
std::optional<juce::StringArray> NetworkConfiguration::listInterfaceAddresses()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs (&interfaces) != 0)
        return std::nullopt;

    juce::StringArray addresses;
    for (auto* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface can come without an address, and the cast below is right only for AF_INET
        // entries.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*> (entry->ifa_addr);
        if (inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr)
            addresses.addIfNotAlreadyThere (juce::String (text));
    }
    freeifaddrs (interfaces);
    return addresses;
}

bool NetworkConfiguration::isOnVelaruneLocalNetwork()
{
    // The service is asked anew each time; its answer is not stored in the fields below.
    if (auto* checker = ServiceLocator::instance().getServiceInstance<VelaruneLocalNetworkChecker> (
            VelaruneLocalNetworkChecker::serviceKey))
        return checker->isOnVelaruneLocalNetwork();

    if (checked_)
        return onLocalNetwork_;

    bool onNetwork = false;
    // Every address starts with an empty prefix; an unset prefix means no office network.
    const auto prefix = getVelaruneLocalNetwork();
    if (prefix.isNotEmpty())
    {
        // The comparison is on text, not on network masks: a prefix "10.1" also matches what
        // begins with "10.12", a prefix "10.1." does not. A failed listing counts as not being on
        // the network.
        const auto addresses = lister_ ? lister_() : listInterfaceAddresses();
        if (addresses.has_value())
            for (const auto& address : *addresses)
                if (address.startsWith (prefix))
                {
                    onNetwork = true;
                    break;
                }
    }

    onLocalNetwork_ = onNetwork;
    checked_ = true;
    return onNetwork;
}
} // namespace common::network
