/*
 * Measures how long features are in use on each device and keeps totals in whole minutes per
 * product and feature, which travel to and from XML. startUsing and stopUsing open and close
 * intervals in devices_, measured in microseconds, with one current feature per device. toXml
 * moves the time collected there into durations_ and writes those totals out, while fromXml puts
 * stored totals back into durations_ without touching devices_.
 */
#include <VxCommon/FeatureUsage.h>

#include <VxCommon/Converter.h>

#include <algorithm>
#include <chrono>

namespace common::feature
{
namespace
{
constexpr juce::int64 microsecondsPerMinute = 60 * 1000 * 1000;
} // namespace

UsageDuration::UsageDuration (const juce::String& product, const juce::String& feature)
{
    registerProperty ("duration", duration_, "vx::uint64");
    registerProperty ("product", product_, "vx::String");
    registerProperty ("feature", feature_, "vx::String");
    duration_.setDefined (true);
    product_.set (product);
    feature_.set (feature);
}

//==============================================================================
DefaultFeatureUsageService::DefaultFeatureUsageService (Clock clock) : clock_ (std::move (clock))
{
}

// A clock passed to the constructor replaces the system clock. It has to count microseconds too,
// because toXml divides differences between these times by microsecondsPerMinute.
juce::int64 DefaultFeatureUsageService::now() const
{
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}

// The usage must be in use with its startTime set, or an old interval would be added twice.
// Clearing inUse keeps toXml from counting the closed interval again.
void DefaultFeatureUsageService::closeInterval (FeatureUsage& usage, juce::int64 time)
{
    usage.accumulated += time - usage.startTime;
    usage.inUse = false;
}

void DefaultFeatureUsageService::startUsing (const juce::String& product, const juce::String& device, const juce::String& feature)
{
    const auto time = now();
    auto& deviceFeatures = devices_[device];

    // The current feature ends at the very time the new one begins, so the two intervals neither
    // overlap nor leave a gap. Starting the current feature again closes and reopens its interval
    // and keeps the time collected so far.
    if (deviceFeatures.currentFeature.isNotEmpty())
        if (auto& current = deviceFeatures.features[deviceFeatures.currentFeature]; current != nullptr)
            closeInterval (*current, time);

    auto& usage = deviceFeatures.features[feature];
    if (usage == nullptr)
    {
        usage = std::make_unique<FeatureUsage>();
        usage->device = device;
        usage->product = product;
        usage->feature = feature;
    }
    usage->startTime = time;
    usage->inUse = true;
    deviceFeatures.currentFeature = feature;
}

void DefaultFeatureUsageService::stopUsing (const juce::String& device)
{
    const auto found = devices_.find (device);
    // An unknown or idle device is left alone, and looking it up with find avoids creating an
    // entry for it.
    if (found == devices_.end() || found->second.currentFeature.isEmpty())
        return;

    auto& deviceFeatures = found->second;
    if (auto& current = deviceFeatures.features[deviceFeatures.currentFeature]; current != nullptr)
        closeInterval (*current, now());
    deviceFeatures.currentFeature = {};
}

// Creates the total on first request, so the pointer is set before it is dereferenced. The object
// lives on the heap, so the reference stays good while the maps grow.
UsageDuration& DefaultFeatureUsageService::getUsageDuration (const juce::String& product, const juce::String& feature)
{
    auto& duration = durations_[product][feature];
    if (duration == nullptr)
        duration = std::make_unique<UsageDuration> (product, feature);
    return *duration;
}

juce::XmlElement DefaultFeatureUsageService::toXml()
{
    const auto time = now();
    for (auto& [device, deviceFeatures] : devices_)
    {
        for (auto& [name, usage] : deviceFeatures.features)
        {
            auto& duration = getUsageDuration (usage->product, usage->feature);
            auto elapsed = usage->accumulated;
            usage->accumulated = 0; // counted now, never again
            if (usage->inUse)
            {
                // A feature still in use is counted up to now and its interval restarts there, so
                // the next call adds only the time that follows.
                elapsed += time - usage->startTime;
                usage->startTime = time;
            }
            // The same product and feature on several devices share one total: 600,000,000
            // microseconds on one and 300,000,000 on another add 10 and 5 minutes. A clock set
            // back can make elapsed negative; it is raised to 0 because the unsigned cast would
            // turn it into a huge count.
            duration.setMinutes (duration.getMinutes() + static_cast<juce::uint64> (std::max<juce::int64> (0, elapsed) / microsecondsPerMinute));
        }
    }

    juce::XmlElement root ("features-usage");
    for (const auto& [product, features] : durations_)
    {
        auto* productElement = root.createNewChildElement ("product");
        productElement->setAttribute ("name", product);
        for (const auto& [feature, duration] : features)
        {
            auto* featureElement = productElement->createNewChildElement ("feature");
            featureElement->setAttribute ("name", feature);
            auto* usage = featureElement->createNewChildElement ("usage");
            usage->setAttribute ("unit", "minutes");
            usage->addTextElement (juce::String (duration->getMinutes()));
        }
    }
    return root;
}

// Loaded minutes replace the total held for a product and feature rather than adding to it, so
// load before toXml has counted new time. Totals the document doesn't mention stay as they are.
juce::Result DefaultFeatureUsageService::fromXml (const juce::XmlElement& element)
{
    if (element.getTagName() != "features-usage")
        return juce::Result::fail ("Invalid file format");

    for (const auto* product : element.getChildIterator())
    {
        if (! product->getTagName().equalsIgnoreCase ("product"))
            continue;
        for (const auto* feature : product->getChildIterator())
        {
            if (! feature->getTagName().equalsIgnoreCase ("feature"))
                continue;
            const juce::XmlElement* usage = nullptr;
            for (const auto* child : feature->getChildIterator())
                if (child->getTagName().equalsIgnoreCase ("usage"))
                {
                    usage = child;
                    break;
                }
            if (usage == nullptr)
                continue;

            bool ok = false;
            const auto minutes = vx::Converter::stringToUInt64 (usage->getAllSubText(), ok);
            // Text that isn't a number leaves the existing total untouched and doesn't fail the
            // load.
            if (ok)
                getUsageDuration (product->getStringAttribute ("name"), feature->getStringAttribute ("name")).setMinutes (minutes);
        }
    }
    return juce::Result::ok();
}
} // namespace common::feature
