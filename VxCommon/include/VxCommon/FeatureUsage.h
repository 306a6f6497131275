#pragma once

#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>

namespace common::feature
{
/** One feature (a play mode) used on one unit. Times are microseconds; startTime is since
    the epoch. */
struct FeatureUsage
{
    juce::String device;
    juce::String product;
    juce::String feature;
    bool inUse = false;
    juce::int64 startTime = 0;
    juce::int64 accumulated = 0; // finished intervals not yet counted in minutes
};

/** The whole minutes a feature of a product was used: properties "duration" (vx::uint64),
    "product" and "feature" (vx::String). */
class UsageDuration : public PropertySet
{
public:
    UsageDuration (const juce::String& product, const juce::String& feature);

    juce::uint64 getMinutes() const noexcept { return duration_.get(); }
    void setMinutes (juce::uint64 minutes) { duration_.set (minutes); }
    const juce::String& getProduct() const noexcept { return product_.get(); }
    const juce::String& getFeature() const noexcept { return feature_.get(); }

private:
    PropertyImpl<juce::uint64> duration_ { 0 };
    PropertyImpl<juce::String> product_;
    PropertyImpl<juce::String> feature_;
};

/** How long each play mode of each unit model is used, in whole minutes, as the
    "features-usage" document:

        <features-usage>
          <product name="Orvel"> <feature name="Simulation"> <usage unit="minutes">12</usage> </feature> </product>
        </features-usage> */
class FeatureUsageService
{
public:
    static constexpr const char* serviceKey = "common::feature::FeatureUsageService";

    virtual ~FeatureUsageService() = default;

    /** The device now uses the feature; the feature it used before stops. */
    virtual void startUsing (const juce::String& product, const juce::String& device, const juce::String& feature) = 0;
    virtual void stopUsing (const juce::String& device) = 0;
    virtual juce::XmlElement toXml() = 0;
    virtual juce::Result fromXml (const juce::XmlElement& element) = 0;
};

/** Message thread only. */
class DefaultFeatureUsageService : public FeatureUsageService
{
public:
    /** Microseconds since the epoch. */
    using Clock = std::function<juce::int64()>;

    struct DeviceFeatures
    {
        juce::String currentFeature;
        std::map<juce::String, std::unique_ptr<FeatureUsage>> features;
    };

    /** Without a clock the system clock is used. */
    explicit DefaultFeatureUsageService (Clock clock = {});

    void startUsing (const juce::String& product, const juce::String& device, const juce::String& feature) override;
    void stopUsing (const juce::String& device) override;

    /** Adds the time used since the last call to the minutes (whole minutes; the rest of a
        minute is dropped) and writes every product and feature. Each interval is counted by
        one call only. */
    juce::XmlElement toXml() override;

    /** Replaces the minutes of every listed product and feature; "Invalid file format" when
        the root is not "features-usage". A usage that is not a number is skipped. */
    juce::Result fromXml (const juce::XmlElement& element) override;

    /** The duration of the pair, created at 0 when missing. */
    UsageDuration& getUsageDuration (const juce::String& product, const juce::String& feature);

    const std::map<juce::String, DeviceFeatures>& getDevices() const noexcept { return devices_; }

private:
    juce::int64 now() const;
    void closeInterval (FeatureUsage& usage, juce::int64 time);

    Clock clock_;
    std::map<juce::String, DeviceFeatures> devices_;
    std::map<juce::String, std::map<juce::String, std::unique_ptr<UsageDuration>>> durations_;
};
} // namespace common::feature
