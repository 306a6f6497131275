/*
 * Tests two small services: a list of social network pages looked up by name, and the question
 * whether the computer is on the office network. The second is answered by comparing the machine's
 * addresses with a configured prefix, unless a checker registered with the service locator decides
 * instead. The fixture replaces the address list with one the test controls and counts how often
 * it is read. The network object and its prefix are shared by the process, so TearDown puts both
 * back.
 */
#include <VxCommon/NetworkConfiguration.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/SocialNetworks.h>

#include <gtest/gtest.h>

using common::network::NetworkConfiguration;

TEST (SocialNetworks, TheMakerPagesComeInTheirFixedOrder)
{
    common::DefaultSocialNetworkService service (common::DefaultSocialNetworkService::makerPages());
    EXPECT_EQ (service.getSocialNetworkNames(), juce::StringArray ({ "facebook", "youtube", "twitter", "soundcloud" }));
    EXPECT_TRUE (service.hasSocialNetwork ("facebook"));
    // Names are compared with regard to case.
    EXPECT_FALSE (service.hasSocialNetwork ("Facebook"));
    for (const auto& name : service.getSocialNetworkNames())
        EXPECT_TRUE (service.getSocialNetwork (name).second.startsWith ("https://")) << name;

    service.addSocialNetwork ("youtube", "https://example.invalid/second");
    EXPECT_EQ (service.getSocialNetworkNames().size(), 5);
    // A name may be added twice. The list then shows both entries, but a lookup finds the earlier
    // one, so an addition cannot replace a maker page.
    EXPECT_EQ (service.getSocialNetwork ("youtube").second, "https://www.youtube.com/user/velarune");
    EXPECT_EQ (service.getSocialNetwork ("myspace").first, "");
}

namespace
{
struct FixedChecker : common::network::VelaruneLocalNetworkChecker
{
    explicit FixedChecker (bool answer) : answer_ (answer) {}
    bool isOnVelaruneLocalNetwork() override { return answer_; }
    // Open to the test, which changes the answer after the checker has been registered.
    bool answer_;
};

class OfficeNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common::ServiceLocator::instance().pushScope();
        // The function captures the fixture, so TearDown must remove it from the shared object
        // before the fixture is destroyed.
        network().setAddressLister ([this]
                                    {
                                        ++listings;
                                        return addresses;
                                    });
    }

    void TearDown() override
    {
        network().setAddressLister ({});
        NetworkConfiguration::setVelaruneLocalNetwork ({});
        common::ServiceLocator::instance().popScope();
    }

    static NetworkConfiguration& network() { return NetworkConfiguration::instance(); }

    // No value means that the list could not be read, which is different from an empty list.
    std::optional<juce::StringArray> addresses;
    int listings = 0;
};
} // namespace

TEST_F (OfficeNetwork, MatchesTheAddressPrefixOncePerRun)
{
    struct Case { const char* prefix; std::optional<juce::StringArray> addresses; bool expected; };
    const Case cases[] = {
        { "10.20.3.", juce::StringArray ({ "127.0.0.1", "10.20.3.44" }), true },
        { "10.20.3.", juce::StringArray ({ "10.20.33.4" }), false },    // third octet only begins alike
        { "10.20.3.", juce::StringArray ({ "192.168.1.2" }), false },
        { "10.20.3.", std::nullopt, false },                            // unreadable interface list
        { "", juce::StringArray ({ "10.20.3.44" }), false },            // no office network configured
    };
    for (const auto& c : cases)
    {
        NetworkConfiguration::setVelaruneLocalNetwork (c.prefix);
        addresses = c.addresses;
        // Without this, the answer from the previous case would be given again.
        network().forgetAnswer();
        EXPECT_EQ (network().isOnVelaruneLocalNetwork(), c.expected) << c.prefix;
    }

    // The answer is kept: the list is read once.
    NetworkConfiguration::setVelaruneLocalNetwork ("10.20.3.");
    addresses = juce::StringArray ({ "10.20.3.44" });
    network().forgetAnswer();
    listings = 0;
    EXPECT_TRUE (network().isOnVelaruneLocalNetwork());
    addresses = juce::StringArray ({ "192.168.1.2" });
    // Still true although the new address would not match: the kept answer is used and the lister
    // is not called again.
    EXPECT_TRUE (network().isOnVelaruneLocalNetwork());
    EXPECT_EQ (listings, 1);
}

TEST_F (OfficeNetwork, ARegisteredCheckerDecidesWithoutCaching)
{
    NetworkConfiguration::setVelaruneLocalNetwork ("10.20.3.");
    addresses = juce::StringArray ({ "10.20.3.44" });
    // The plain pointer is kept to change the answer later. The locator owns the object, so the
    // test must not delete it.
    auto* checker = new FixedChecker (false);
    common::ServiceLocator::instance().registerServiceInstance<common::network::VelaruneLocalNetworkChecker> (
        common::network::VelaruneLocalNetworkChecker::serviceKey, checker, true);

    EXPECT_FALSE (network().isOnVelaruneLocalNetwork());
    checker->answer_ = true;
    EXPECT_TRUE (network().isOnVelaruneLocalNetwork());
    // Prefix and address would have given true, yet the list was never read: the checker alone
    // decides, and it is asked again on every call.
    EXPECT_EQ (listings, 0);
}

// Reads the real interfaces of the machine running the test, so it checks only what must hold
// anywhere: the loopback address is present, the entries have four parts and none occurs twice.
TEST_F (OfficeNetwork, ThePlatformListHoldsDottedIPv4AddressesOnce)
{
    const auto platform = NetworkConfiguration::listInterfaceAddresses();
    ASSERT_TRUE (platform.has_value());
    EXPECT_TRUE (platform->contains ("127.0.0.1"));
    for (const auto& address : *platform)
    {
        EXPECT_EQ (juce::StringArray::fromTokens (address, ".", "").size(), 4) << address;
        EXPECT_FALSE (address.containsChar (':')) << address;
    }
    auto unique = *platform;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), platform->size());

    // An empty function brings back the platform's own list, and the loopback prefix then matches
    // on any machine.
    network().setAddressLister ({});
    NetworkConfiguration::setVelaruneLocalNetwork ("127.0.0.");
    EXPECT_TRUE (network().isOnVelaruneLocalNetwork());
}

TEST_F (OfficeNetwork, ThePrefixIsASettingWithAnEmptyDefault)
{
    common::ConfigurationFile config ("remote");
    // A prefix is set first, to show that reading a configuration without the setting clears the
    // old value and does not keep it.
    NetworkConfiguration::setVelaruneLocalNetwork ("10.1.1.");
    NetworkConfiguration::readSettings (config);
    EXPECT_EQ (NetworkConfiguration::getVelaruneLocalNetwork(), "");

    // The blanks around the value must be trimmed, since with a leading blank the prefix could not
    // match an address.
    config.getSection (NetworkConfiguration::settingsSection).getElement (NetworkConfiguration::prefixSetting).addTextElement (" 10.20.3. ");
    NetworkConfiguration::readSettings (config);
    EXPECT_EQ (NetworkConfiguration::getVelaruneLocalNetwork(), "10.20.3.");
}
