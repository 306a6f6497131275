#pragma once

#include <VxUSB/HIDBackend.h>
#include <VxUSB/HIDEnumerator.h>
#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/SimulatedBus.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/ServiceLocator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace usbtest
{
/** The simulated backend, counting what is asked of it and able to refuse opens. */
class CountingBackend : public usb::SimulatedHIDBackend
{
public:
    using SimulatedHIDBackend::SimulatedHIDBackend;

    std::vector<usb::HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            enumerations.emplace_back (vendorId, productId);
        }
        return SimulatedHIDBackend::enumerate (vendorId, productId);
    }

    std::unique_ptr<usb::HIDHandle> open (const juce::String& path) override
    {
        ++opens;
        return failOpens ? nullptr : SimulatedHIDBackend::open (path);
    }

    /** Scans of the known units made so far (each is four enumerations). */
    size_t knownUnitScans() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return enumerations.size() / usb::HIDEnumerator::knownUnitIds.size();
    }

    std::vector<std::pair<juce::uint16, juce::uint16>> getEnumerations() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return enumerations;
    }

    std::atomic<bool> failOpens { false };
    std::atomic<int> opens { 0 };

private:
    mutable std::mutex mutex;
    std::vector<std::pair<juce::uint16, juce::uint16>> enumerations;
};

/** Feature flags set by the test (value only, no options unless given). */
class FlagsFake : public common::FeatureFlagChecker
{
public:
    std::map<juce::String, juce::String> values;

    bool hasFeature (const juce::String& name) const override { return values.count (name) > 0; }
    const juce::String& getFeatureValue (const juce::String& name) const override
    {
        const auto found = values.find (name);
        return found != values.end() ? found->second : empty;
    }
    std::map<juce::String, juce::String> options; // "flag/option" to text

    bool featureHasOption (const juce::String& name, const juce::String& option) const override
    {
        return hasFeature (name) && options.count (name + "/" + option) > 0;
    }
    const juce::String& getFeatureOptionValue (const juce::String& name, const juce::String& option) const override
    {
        const auto found = options.find (name + "/" + option);
        return found != options.end() ? found->second : empty;
    }

private:
    juce::String empty;
};

/** Registers a checker as the feature-flag service for its lifetime. */
struct RegisteredFlags
{
    explicit RegisteredFlags (common::FeatureFlagChecker& checker)
    {
        common::ServiceLocator::instance().registerServiceInstance<common::FeatureFlagChecker> (
            common::FeatureFlagCheckerAccessor::serviceKey, &checker, false);
    }
    ~RegisteredFlags() { common::ServiceLocator::instance().unregisterService (common::FeatureFlagCheckerAccessor::serviceKey); }
};

/** Puts a fresh simulated bus under the enumerator for the length of a test. */
struct SimulatedUnitsFixture : ::testing::Test
{
    SimulatedUnitsFixture()
    {
        usb::HIDBackend::setInstance (backend);
        usb::HIDEnumerator::getInstance().start();
    }

    ~SimulatedUnitsFixture() override
    {
        usb::HIDBackend::setInstance (nullptr);
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend> (bus);
};
} // namespace usbtest
