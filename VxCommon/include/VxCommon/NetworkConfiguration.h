#pragma once

#include <VxCommon/Configuration.h>

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <optional>

namespace common::network
{
/** Optional service: when one is registered under serviceKey it alone decides whether this
    computer is on the maker's office network. */
class VelaruneLocalNetworkChecker
{
public:
    static constexpr const char* serviceKey = "common::network::VelaruneLocalNetworkChecker";

    virtual ~VelaruneLocalNetworkChecker() = default;
    virtual bool isOnVelaruneLocalNetwork() = 0;
};

/** Tells whether this computer is on the maker's office network, from which usage reports are
    not sent. Without a registered checker, the answer is whether one of the computer's IPv4
    addresses starts with the office prefix; it is computed once per run. No prefix (the
    default) means there is no office network: the answer is false. */
class NetworkConfiguration
{
public:
    /** The app.config section and value holding the office prefix (three octets and a dot). */
    static constexpr const char* settingsSection = "network";
    static constexpr const char* prefixSetting = "office-network-prefix";

    /** The IPv4 addresses of the computer's interfaces in dotted decimal, in the platform's
        order, each once; nothing when the interface list cannot be read. */
    using AddressLister = std::function<std::optional<juce::StringArray>()>;

    static NetworkConfiguration& instance();

    bool isOnVelaruneLocalNetwork();

    /** Takes the office prefix from the configuration's settings section (empty when absent). */
    static void readSettings (const Configuration& configuration);
    static void setVelaruneLocalNetwork (const juce::String& prefix);
    static juce::String getVelaruneLocalNetwork();

    /** Replaces the platform's interface list (tests); an empty function restores it. */
    void setAddressLister (AddressLister lister);

    /** Forgets the address-based answer, so that the next question computes it again. */
    void forgetAnswer() noexcept { checked_ = false; }

    /** The platform's interface list. */
    static std::optional<juce::StringArray> listInterfaceAddresses();

private:
    NetworkConfiguration() = default;

    std::atomic<bool> checked_ { false };
    std::atomic<bool> onLocalNetwork_ { false };
    AddressLister lister_;
};
} // namespace common::network
