/*
 * Checks feature flags read from an XML file and their lookup through a static accessor. A test
 * writes a document into a temporary folder and loads it into a FileBasedFeatureFlagChecker, then
 * asks for flags, their text and their options. Loads add up in one checker and its last error
 * stays, so tests of failure use a fresh checker per case. The last tests cover where the file is
 * looked for and how the accessor finds a checker through the process-wide ServiceLocator.
 */
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/HostileInput.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using common::FeatureFlagCheckerAccessor;
using common::FileBasedFeatureFlagChecker;

namespace
{
class FeatureFlagsTest : public ::testing::Test
{
protected:
    // Reuses one file name, so a second call writes over the file on disk, while the checker keeps
    // the flags it read before.
    bool loadText (const juce::String& xml)
    {
        return checker.load (temp.writeFile ("Orrinet.features", xml));
    }

    // The test framework builds a new fixture for each test, so neither files nor flags carry over
    // to the next.
    testsupport::TempFolder temp;
    FileBasedFeatureFlagChecker checker;
};
} // namespace

TEST_F (FeatureFlagsTest, ReadsFlagsValuesAndOptions)
{
    ASSERT_TRUE (loadText (juce::String::fromUTF8 (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<features>\n"
        "  <feature name=\"WebServiceUrl\" url-extra-parameters=\"a=1&amp;b=2\">http://127.0.0.1:8080/api</feature>\n"
        "  <feature name=\"FastShutdown\"/>\n"
        "  <Feature name=\"DisableOpenGL\">0</Feature>\n"
        "  <FEATURE name=\"Spaces\">   </FEATURE>\n"
        "  <feature name=\"Nested\">a<b>b</b>c</feature>\n"
        "  <feature name=\"Skin\">Cr\xc3\xa8me</feature>\n"
        "  <setting name=\"NotAFlag\"/>\n"
        "</features>\n")));

    EXPECT_EQ (checker.getLastError(), "");
    // Six elements count because the tag name is matched without regard to case; the setting
    // element is passed over, although it has a name.
    EXPECT_EQ (checker.getFeatures().size(), 6u);

    EXPECT_TRUE (checker.hasFeature ("WebServiceUrl"));
    EXPECT_EQ (checker.getFeatureValue ("WebServiceUrl"), "http://127.0.0.1:8080/api");
    EXPECT_TRUE (checker.featureHasOption ("WebServiceUrl", "url-extra-parameters"));
    // The option comes back with its entity decoded, &amp; having become a plain ampersand.
    EXPECT_EQ (checker.getFeatureOptionValue ("WebServiceUrl", "url-extra-parameters"), "a=1&b=2");

    // Presence, not the text, switches a flag; every flag has its name as an option.
    EXPECT_TRUE (checker.hasFeature ("DisableOpenGL"));
    EXPECT_EQ (checker.getFeatureValue ("DisableOpenGL"), "0");
    EXPECT_TRUE (checker.hasFeature ("FastShutdown"));
    EXPECT_EQ (checker.getFeatureValue ("FastShutdown"), "");
    EXPECT_TRUE (checker.featureHasOption ("FastShutdown", "name"));
    EXPECT_EQ (checker.getFeatureOptionValue ("FastShutdown", "name"), "FastShutdown");

    // Text made of blanks is kept as it is, neither trimmed nor dropped.
    EXPECT_EQ (checker.getFeatureValue ("Spaces"), "   ");
    // Text inside child elements is joined in document order: a, then b from the inner element,
    // then c.
    EXPECT_EQ (checker.getFeatureValue ("Nested"), "abc");
    EXPECT_EQ (checker.getFeatureValue ("Skin"), juce::String::fromUTF8 ("Cr\xc3\xa8me"));

    // Absent flags and options, and exact names.
    EXPECT_FALSE (checker.hasFeature ("NotAFlag"));
    // Flag names are compared exactly, unlike the tag names.
    EXPECT_FALSE (checker.hasFeature ("fastshutdown"));
    EXPECT_EQ (checker.getFeatureValue ("Missing"), "");
    EXPECT_FALSE (checker.featureHasOption ("Missing", "name"));
    EXPECT_FALSE (checker.featureHasOption ("WebServiceUrl", "clear"));
    // An absent option, an absent flag and an empty text all read as an empty string; hasFeature
    // and featureHasOption tell them apart.
    EXPECT_EQ (checker.getFeatureOptionValue ("WebServiceUrl", "clear"), "");
    EXPECT_EQ (checker.getFeatureOptionValue ("Missing", "name"), "");
}

TEST_F (FeatureFlagsTest, LaterFlagOfTheSameNameWins)
{
    ASSERT_TRUE (loadText ("<features>"
                           "<feature name=\"Skin\" old=\"1\">dark</feature>"
                           "<feature name=\"Skin\" new=\"2\">light</feature>"
                           "</features>"));

    EXPECT_EQ (checker.getFeatureValue ("Skin"), "light");
    EXPECT_TRUE (checker.featureHasOption ("Skin", "new"));
    // The later flag replaces the earlier one whole. Options are not merged, so old is gone.
    EXPECT_FALSE (checker.featureHasOption ("Skin", "old"));
}

TEST_F (FeatureFlagsTest, FailedLoadsSayWhy)
{
    // flagsKept shows that a failed load is not rolled back. In the last case A is stored, the
    // nameless flag ends the load, and B is never reached, which leaves 1.
    struct Case { const char* what; juce::String xml; juce::String error; size_t flagsKept; };
    const Case cases[] {
        { "root of another case", "<Features><feature name=\"A\"/></Features>", "Cannot find features tag", 0 },
        { "other root", "<remote version=\"1\"/>", "Cannot find features tag", 0 },
        { "flag without a name", "<features><feature name=\"A\"/><feature value=\"x\"/><feature name=\"B\"/></features>",
          "Cannot find 'name' attribute on a feature tag", 1 },
    };

    for (const auto& c : cases)
    {
        // A fresh checker per case, since flags and the error text would otherwise carry over.
        FileBasedFeatureFlagChecker fresh;
        EXPECT_FALSE (fresh.load (temp.writeFile ("case.features", c.xml))) << c.what;
        EXPECT_EQ (fresh.getLastError(), c.error) << c.what;
        EXPECT_EQ (fresh.getFeatures().size(), c.flagsKept) << c.what;
    }

    for (const auto* malformed : { "<features><feature name=\"A\">", "", "not xml at all" })
    {
        FileBasedFeatureFlagChecker fresh;
        EXPECT_FALSE (fresh.load (temp.writeFile ("bad.features", malformed))) << malformed;
        // The reason depends on how the text is broken, so only its presence is checked. Here,
        // unlike the nameless flag above, nothing read before the fault is kept.
        EXPECT_NE (fresh.getLastError(), "") << malformed;
        EXPECT_FALSE (fresh.hasFeature ("A"));
    }
}

TEST_F (FeatureFlagsTest, HostileFilesAreRefusedWithoutTheirFlags)
{
    for (const auto& document : testsupport::hostile::xmlDocuments ("features"))
    {
        FileBasedFeatureFlagChecker fresh;
        EXPECT_FALSE (fresh.load (temp.writeFile ("hostile.features", document.text))) << document.name;
        EXPECT_NE (fresh.getLastError(), "") << document.name;
        // A refused document must leave no flags at all, not even those that stand before the
        // offending part.
        EXPECT_TRUE (fresh.getFeatures().empty()) << document.name;
    }

    FileBasedFeatureFlagChecker fresh;
    // The token alone is asked to be maxFileBytes long, so the tags around it take the file over
    // the limit.
    const auto large = "<features><feature name=\"A\">" + testsupport::hostile::longToken ('x', (int) FileBasedFeatureFlagChecker::maxFileBytes)
                       + "</feature></features>";
    EXPECT_FALSE (fresh.load (temp.writeFile ("large.features", large)));
    EXPECT_TRUE (fresh.getLastError().endsWith (" is too large")) << fresh.getLastError();
}

TEST_F (FeatureFlagsTest, MissingFileOrFolderIsReportedWithItsPath)
{
    // A folder at the given path is reported just like a file that does not exist.
    for (const auto& file : { temp.getChildFile ("none.features"), temp.getFolder() })
    {
        FileBasedFeatureFlagChecker fresh;
        EXPECT_FALSE (fresh.load (file));
        EXPECT_EQ (fresh.getLastError(), "Cannot find " + file.getFullPathName());
        EXPECT_FALSE (fresh.hasFeature ("FastShutdown"));
    }
}

TEST_F (FeatureFlagsTest, LoadingAgainAddsAndOverridesAndKeepsTheLastError)
{
    // Fails first on purpose, to leave an error behind for the last check.
    EXPECT_FALSE (checker.load (temp.getChildFile ("none.features")));
    ASSERT_TRUE (loadText ("<features><feature name=\"A\">1</feature><feature name=\"B\">1</feature></features>"));
    ASSERT_TRUE (loadText ("<features><feature name=\"B\">2</feature><feature name=\"C\">2</feature></features>"));

    // A comes from the first load, B is overridden by the second, and C is new in the second.
    EXPECT_EQ (checker.getFeatureValue ("A"), "1");
    EXPECT_EQ (checker.getFeatureValue ("B"), "2");
    EXPECT_EQ (checker.getFeatureValue ("C"), "2");
    // A successful load does not clear the error, so callers must judge a load by its return value
    // and not by getLastError.
    EXPECT_TRUE (checker.getLastError().startsWith ("Cannot find "));
}

TEST_F (FeatureFlagsTest, FeaturesFileIsLookedForBesideTheExecutableThenInApplicationData)
{
    const auto executable = temp.writeFile ("bin/Orrinet", "");
    const auto appData = temp.getChildFile ("config/Orrinet");

    // Nothing beside the executable: the application-data folder is created and its file chosen.
    EXPECT_EQ (FileBasedFeatureFlagChecker::locateFeaturesFile (executable, appData),
               appData.getChildFile ("Orrinet.features"));
    // The lookup has a side effect: falling back to application data creates that folder, though
    // not the file in it.
    EXPECT_TRUE (appData.isDirectory());

    // A folder of that name beside the executable does not count.
    ASSERT_TRUE (temp.getChildFile ("bin/Orrinet.features").createDirectory());
    EXPECT_EQ (FileBasedFeatureFlagChecker::locateFeaturesFile (executable, appData),
               appData.getChildFile ("Orrinet.features"));
    // The folder has to go before a file of the same name can be written below.
    ASSERT_TRUE (temp.getChildFile ("bin/Orrinet.features").deleteRecursively());

    const auto beside = temp.writeFile ("bin/Orrinet.features", "<features/>");
    // The file beside the executable comes first, even though the application-data folder exists
    // by now.
    EXPECT_EQ (FileBasedFeatureFlagChecker::locateFeaturesFile (executable, appData), beside);

    // The extension of the program file is not part of the name.
    const auto withExtension = temp.writeFile ("bin2/Orrinet.bin", "");
    // The bin2 folder holds no features file, so this goes to application data again. The name is
    // Orrinet.features and not Orrinet.bin.features.
    EXPECT_EQ (FileBasedFeatureFlagChecker::locateFeaturesFile (withExtension, appData).getFileName(), "Orrinet.features");
}

TEST_F (FeatureFlagsTest, AccessorForwardsToTheRegisteredCheckerAndOtherwiseAnswersAbsent)
{
    ASSERT_TRUE (loadText ("<features><feature name=\"Skin\" variant=\"blue\">dark</feature></features>"));
    auto& locator = common::ServiceLocator::instance();

    // Covers all four accessor calls, and is used for each state in which no usable checker is
    // registered.
    const auto expectAbsent = []
    {
        EXPECT_FALSE (FeatureFlagCheckerAccessor::hasFeature ("Skin"));
        EXPECT_EQ (FeatureFlagCheckerAccessor::getFeatureValue ("Skin"), "");
        EXPECT_FALSE (FeatureFlagCheckerAccessor::featureHasOption ("Skin", "variant"));
        EXPECT_EQ (FeatureFlagCheckerAccessor::getFeatureOptionValue ("Skin", "variant"), "");
    };

    // Before registration the accessor must answer absent, although the checker itself has already
    // loaded Skin.
    expectAbsent();

    // The locator outlives this test but the checker is a member of the fixture, so the service
    // must be unregistered before the test ends.
    locator.registerServiceInstance<common::FeatureFlagChecker> ("common::FeatureFlagChecker", &checker, false);
    EXPECT_TRUE (FeatureFlagCheckerAccessor::hasFeature ("Skin"));
    EXPECT_EQ (FeatureFlagCheckerAccessor::getFeatureValue ("Skin"), "dark");
    EXPECT_TRUE (FeatureFlagCheckerAccessor::featureHasOption ("Skin", "variant"));
    EXPECT_EQ (FeatureFlagCheckerAccessor::getFeatureOptionValue ("Skin", "variant"), "blue");
    EXPECT_FALSE (FeatureFlagCheckerAccessor::hasFeature ("FastShutdown"));

    // Registered for the implementation type rather than the interface: not the checker service.
    locator.unregisterService ("common::FeatureFlagChecker");
    // The name is the same but the type differs, which shows that the lookup depends on the
    // registered type as well as on the name.
    locator.registerServiceInstance<FileBasedFeatureFlagChecker> ("common::FeatureFlagChecker", &checker, false);
    expectAbsent();

    // Leaves the shared locator without a pointer to the checker, which is destroyed with the
    // fixture.
    locator.unregisterService ("common::FeatureFlagChecker");
    expectAbsent();
}
