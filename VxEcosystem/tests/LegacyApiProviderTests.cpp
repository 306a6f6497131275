/*
 * Checks which address LegacyApiProvider gives a new service: the built-in one, one from a feature
 * flag or one from the environment. A test prepares its sources first and then asks for the
 * service, because the choice is made while the service is created. Flags pass through a features
 * file into the checker, which is registered with the process-wide locator. Environment variables
 * and developer mode are also shared by the whole process, so TearDown puts them back after each
 * test.
 */
#include "WebServiceFixture.h"

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ecosystem;
using ecosystem::testing::LogCapture;

namespace
{
/** Flags from a features file, registered in a scope of their own for one test. */
class ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VxCommonLibrary::use();
        // The scope holds whatever the test registers and is popped in TearDown, so the locator is
        // left without a pointer to this fixture's checker before the fixture is destroyed.
        common::ServiceLocator::instance().pushScope();
    }

    void TearDown() override
    {
        common::ServiceLocator::instance().popScope();
        ::unsetenv ("VX_WEB_SERVICE_URL");
        ::unsetenv ("VX_WEB_SERVICE_URL_EXTRA_PARAMETERS");
        common::RuntimeEnvironment::instance().setDeveloperMode (false);
    }

    // Each call writes the same file name and loads it into the same checker, so the new flags
    // have to replace the old ones. An assertion that fails here leaves this helper but does not
    // stop the test that called it.
    void useFlags (const juce::String& features)
    {
        const auto file = temp.writeFile ("app.features", "<features>" + features + "</features>");
        ASSERT_TRUE (checker.load (file)) << checker.getLastError();
        common::ServiceLocator::instance().registerServiceInstance<common::FeatureFlagChecker> (
            common::FeatureFlagCheckerAccessor::serviceKey, &checker, false);
    }

    // The cast to a reference throws std::bad_cast if the provider ever returns another kind of
    // service, so a wrong type cannot pass as an empty address.
    static juce::String baseOf (const std::unique_ptr<VelaruneWebService>& service)
    {
        return dynamic_cast<LegacyAPI&> (*service).getBaseURI().getURI();
    }

    testsupport::TempFolder temp;
    common::FileBasedFeatureFlagChecker checker;
};
} // namespace

TEST_F (ProviderTest, DefaultAddressWithoutOverrides)
{
    ::setenv ("VX_WEB_SERVICE_URL", "http://127.0.0.1:9/ws/", 1); // ignored outside developer mode
    const auto service = LegacyApiProvider().getWebService();
    EXPECT_EQ (baseOf (service), LegacyAPI::defaultBaseURI);
    EXPECT_EQ (service->getContext(), nullptr);
    EXPECT_TRUE (juce::String (LegacyAPI::defaultBaseURI).startsWith ("https://"));
}

TEST_F (ProviderTest, FeatureFlagMovesTheAddressAndWinsOverTheEnvironment)
{
    useFlags ("<feature name=\"WebServiceUrl\" url-extra-parameters=\"x=1\">http://127.0.0.1:8080/ws/</feature>");
    common::RuntimeEnvironment::instance().setDeveloperMode (true);
    ::setenv ("VX_WEB_SERVICE_URL", "http://localhost:9/other/", 1);

    LogCapture log;
    const auto service = LegacyApiProvider().getWebService();
    EXPECT_EQ (baseOf (service), "http://127.0.0.1:8080/ws/");
    // Shows that the attribute's text reaches the finished requests, in first place after the
    // question mark, and is not just stored.
    EXPECT_EQ (service->getCountryListURI().getURI(), "http://127.0.0.1:8080/ws/api.php?x=1&device=remote&ver=5.0.0&opt=gac");
    EXPECT_TRUE (log.contains ("LegacyAPI@0: Using feature flag for WebService configuration :http://127.0.0.1:8080/ws/ (parameters:x=1)"))
        << log.all();
}

TEST_F (ProviderTest, EnvironmentVariablesServeInDeveloperMode)
{
    // Developer mode must be on before the service is created; without it the variable is ignored,
    // as the first test shows.
    common::RuntimeEnvironment::instance().setDeveloperMode (true);
    ::setenv ("VX_WEB_SERVICE_URL", "http://localhost:9/ws/", 1);
    ::setenv ("VX_WEB_SERVICE_URL_EXTRA_PARAMETERS", "k=v", 1);

    LogCapture log;
    const auto service = LegacyApiProvider().getWebService();
    EXPECT_EQ (baseOf (service), "http://localhost:9/ws/");
    EXPECT_EQ (dynamic_cast<LegacyAPI&> (*service).getExtraParameters(), "k=v");
    EXPECT_TRUE (log.contains ("Using VX_WEB_SERVICE_URL environment variable for WebService configuration :http://localhost:9/ws/ (parameters:k=v)"));

    // The store, the session, the login and the rack each make one: the address is told once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (baseOf (LegacyApiProvider().getWebService()), "http://localhost:9/ws/");
    // First and last position are equal when the text occurs once. They would also be equal at −1
    // if it were absent, but the check above has already found it. Four services have been made by
    // now, so what was told is remembered outside the single object.
    EXPECT_EQ (log.lines().joinIntoString ("\n").indexOf ("Using VX_WEB_SERVICE_URL"),
               log.lines().joinIntoString ("\n").lastIndexOf ("Using VX_WEB_SERVICE_URL"))
        << log.all();
}

TEST_F (ProviderTest, PlainHttpToAnotherHostIsRefused)
{
    // The second address merely begins like the loopback one but names another host, so comparing
    // the start of the text would let it through. The last two show that a loopback host or a
    // local path does not help when the scheme is not http or https.
    const char* refused[] = { "http://example.com/ws/", "http://127.0.0.1.example.com/ws/", "ftp://127.0.0.1/ws/", "file:///tmp/ws/" };
    for (const auto* address : refused)
    {
        SCOPED_TRACE (address);
        // Swaps the scope for an empty one so that each address is registered afresh. Pop and push
        // stay paired, which leaves exactly one scope for TearDown.
        common::ServiceLocator::instance().popScope();
        common::ServiceLocator::instance().pushScope();
        useFlags ("<feature name=\"WebServiceUrl\">" + juce::String (address) + "</feature>");
        LogCapture log;
        const auto service = LegacyApiProvider().getWebService();
        EXPECT_EQ (baseOf (service), LegacyAPI::defaultBaseURI);
        EXPECT_TRUE (log.contains ("Ignoring the WebService address")) << log.all();
    }

    common::ServiceLocator::instance().popScope();
    common::ServiceLocator::instance().pushScope();
    useFlags ("<feature name=\"WebServiceUrl\">https://staging.example.com/ws/</feature>");
    // Another host is accepted as long as the scheme is https.
    EXPECT_EQ (baseOf (LegacyApiProvider().getWebService()), "https://staging.example.com/ws/");
}
