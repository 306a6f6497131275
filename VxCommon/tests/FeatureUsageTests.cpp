/*
 * Checks how use of features is timed per device and reported in whole minutes per product and
 * feature. UsageFixture gives the service a clock that moves only when a test advances it, and
 * flattens the XML report into short lines for comparison. The tests follow intervals from start
 * to stop, through repeated reports, and back in from a stored document.
 */
#include <VxCommon/FeatureUsage.h>

#include <gtest/gtest.h>

using common::feature::DefaultFeatureUsageService;

namespace
{
// The clock counts in microseconds, so one second is 1,000,000 ticks.
constexpr juce::int64 second = 1000 * 1000;

/** A service on a clock the test moves. */
struct UsageFixture
{
    // Declared before the service so that it has its value before the service can call the clock.
    // The clock captures this, so a copied fixture would go on reading the time of the original.
    juce::int64 now = 1700000000LL * second;
    DefaultFeatureUsageService service { [this] { return now; } };

    void advance (juce::int64 seconds) { now += seconds * second; }

    /** product/feature=minutes, in document order. */
    juce::StringArray minutes()
    {
        juce::StringArray lines;
        // Building the report also counts the time of features that are still running, so it can
        // be taken without stopping them.
        const auto xml = service.toXml();
        for (const auto* product : xml.getChildIterator())
            for (const auto* feature : product->getChildIterator())
            {
                const auto* usage = feature->getChildByName ("usage");
                lines.add (product->getStringAttribute ("name") + "/" + feature->getStringAttribute ("name") + "="
                           + usage->getAllSubText() + " " + usage->getStringAttribute ("unit"));
            }
        return lines;
    }
};
} // namespace

TEST (FeatureUsage, CountsWholeMinutesPerProductAndFeature)
{
    struct Case { juce::int64 seconds; const char* expected; };
    // Minutes are cut off, not rounded: 59 s gives 0, 61 s gives 1, and 239 s gives 3.
    for (const auto& c : { Case { 59, "Orvel/Simulation=0 minutes" }, Case { 61, "Orvel/Simulation=1 minutes" },
                           Case { 3 * 60 + 59, "Orvel/Simulation=3 minutes" } })
    {
        UsageFixture f;
        f.service.startUsing ("Orvel", "dev1", "Simulation");
        f.advance (c.seconds);
        f.service.stopUsing ("dev1");
        EXPECT_EQ (f.minutes(), juce::StringArray (c.expected)) << c.seconds;
    }
}

TEST (FeatureUsage, SwitchingFeaturesClosesTheRunningOneAndDevicesAddUp)
{
    UsageFixture f;
    f.service.startUsing ("Orvel", "dev1", "Simulation");
    // Intervals are kept per device, so a second device on the same feature runs beside the first
    // and its time is added.
    f.service.startUsing ("Orvel", "dev2", "Simulation");
    f.advance (120);
    f.service.startUsing ("Orvel", "dev1", "IRLoader"); // Simulation of dev1 stops
    f.advance (60);
    f.service.startUsing ("Lunet", "dev3", "Arcade");
    f.service.stopUsing ("dev2");
    f.advance (180);
    // Stopping a device that was never started changes nothing.
    f.service.stopUsing ("unknown");

    // dev1: Simulation 2, IRLoader 1 + 3 (still running); dev2: Simulation 3; dev3: Arcade 3.
    EXPECT_EQ (f.minutes(), juce::StringArray ({ "Lunet/Arcade=3 minutes", "Orvel/IRLoader=4 minutes", "Orvel/Simulation=5 minutes" }));
}

TEST (FeatureUsage, ASecondReportAddsOnlyTheNewTime)
{
    UsageFixture f;
    f.service.startUsing ("Orvel", "dev1", "Simulation");
    f.advance (90);
    // The 90 s before this call and the 60 s after it make 150 s, which reads as 2 minutes.
    f.service.startUsing ("Orvel", "dev1", "Simulation"); // the same feature: one interval closes, one opens
    f.advance (60);
    EXPECT_EQ (f.minutes(), juce::StringArray ("Orvel/Simulation=2 minutes"));
    // The clock has not moved since the last report, so the running interval must not be counted a
    // second time.
    EXPECT_EQ (f.minutes(), juce::StringArray ("Orvel/Simulation=2 minutes"));
    f.advance (60);
    // 90 + 60 + 60 = 210 s, which is 3 whole minutes and 30 s.
    EXPECT_EQ (f.minutes(), juce::StringArray ("Orvel/Simulation=3 minutes"));

    UsageFixture empty;
    const auto xml = empty.service.toXml();
    EXPECT_EQ (xml.getTagName(), "features-usage");
    EXPECT_EQ (xml.getNumChildElements(), 0);
}

TEST (FeatureUsage, ReadsTheDocumentBackAndRejectsOtherRoots)
{
    UsageFixture f;
    // Asking for a pair that is not there yet creates its entry, so the 99 minutes show up in the
    // report below.
    f.service.getUsageDuration ("Orvel", "Simulation").setMinutes (99);

    // Differs from the accepted root by one letter, feature instead of features.
    juce::XmlElement wrong ("feature-usage");
    const auto refused = f.service.fromXml (wrong);
    EXPECT_EQ (refused.getErrorMessage(), "Invalid file format");
    // The refusal comes before anything is changed, so the 99 minutes survive.
    EXPECT_EQ (f.minutes(), juce::StringArray ("Orvel/Simulation=99 minutes"));

    const auto document = juce::parseXML ("<features-usage>"
                                          "<Product name=\"Orvel\"><FEATURE name=\"Simulation\"><Usage unit=\"minutes\">7</Usage></FEATURE>"
                                          "<feature name=\"Arcade\"/><feature name=\"IRLoader\"><usage>lots</usage></feature></Product>"
                                          "<product name=\"Lunet\"><feature name=\"Arcade\"><usage unit=\"minutes\">12</usage></feature></product>"
                                          "</features-usage>");
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (f.service.fromXml (*document).wasOk());
    // The 7 minutes replace the 99 instead of adding to them. Tags match in either case. Orvel's
    // Arcade has no usage element and the usage of IRLoader is not a number, so neither gets an
    // entry.
    EXPECT_EQ (f.minutes(), juce::StringArray ({ "Lunet/Arcade=12 minutes", "Orvel/Simulation=7 minutes" }));

    // The entry is also a set of properties that can be asked for by name, each carrying its own
    // type name.
    auto& duration = f.service.getUsageDuration ("Lunet", "Arcade");
    const auto properties = duration.getXmlElement();
    EXPECT_EQ (properties->getNumChildElements(), 3);
    EXPECT_EQ (duration.getProperty ("duration")->getTypeName(), "vx::uint64");
    EXPECT_EQ (duration.getProperty ("product")->toString(), "Lunet");
    EXPECT_EQ (duration.getProperty ("feature")->getTypeName(), "vx::String");
}
