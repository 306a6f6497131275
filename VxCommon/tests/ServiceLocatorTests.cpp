/*
 * Drives the process-wide service registry, where named entries carry an interface type and an
 * ownership flag and sit in a stack of scopes. A look-up goes from the front scope to the back and
 * needs both the trimmed key and the registered type to match, while registration and removal work
 * on the front scope. Services count themselves alive, which shows when the registry deletes one:
 * on replacement, removal or the popping of a scope, and only if it was registered as owned. The
 * tests share the registry, so pushes and pops must balance.
 */
#include <VxCommon/ServiceLocator.h>

#include <gtest/gtest.h>

namespace
{
struct Greeter
{
    virtual ~Greeter() = default;
    virtual juce::String greet() const = 0;
};

// Unrelated to Greeter, but CountedGreeter implements both, so a look-up under the wrong type can
// be tried on an object that really has that type.
struct OtherInterface
{
    virtual ~OtherInterface() = default;
};

/** Counts its live instances, so a test can see whether the registry deleted it. */
struct CountedGreeter : Greeter, OtherInterface
{
    explicit CountedGreeter (juce::String text, int& alive) : text_ (std::move (text)), alive_ (alive) { ++alive_; }
    ~CountedGreeter() override { --alive_; }
    juce::String greet() const override { return text_; }

    juce::String text_;
    int& alive_;
};

/** Every test works in a scope of its own, so the process-wide registry is left as found. */
class ServiceLocatorTest : public ::testing::Test
{
protected:
    // Pushing first puts a test's registrations into a scope of its own in front; popping drops
    // whatever it left there.
    void SetUp() override { locator().pushScope(); }
    void TearDown() override { locator().popScope(); }

    static common::ServiceLocator& locator() { return common::ServiceLocator::instance(); }
};

TEST_F (ServiceLocatorTest, KeysAreTrimmedOnRegistrationAndLookUp)
{
    int alive = 0;
    locator().registerServiceInstance<Greeter> ("  common::Configuration \t\n", new CountedGreeter ("a", alive), true);
    ASSERT_NE (locator().getServiceInstance<Greeter> ("common::Configuration"), nullptr);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("common::Configuration")->greet(), "a");

    locator().registerServiceInstance<Greeter> ("common::Other", new CountedGreeter ("b", alive), true);
    ASSERT_NE (locator().getServiceInstance<Greeter> ("   common::Other  "), nullptr);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("   common::Other  ")->greet(), "b");

    // Trimming is all: case and inner spaces still count.
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("common::configuration"), nullptr);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("common:: Other"), nullptr);
}

TEST_F (ServiceLocatorTest, ReplacingAnEntryDeletesItsServiceOnlyWhenOwned)
{
    struct Case
    {
        bool firstOwned;
        int aliveAfterReplacement;
    };
    // An owned first service is deleted when its key is registered again, so 0 stay alive; one
    // that is not owned survives, leaving 1.
    for (const auto& c : { Case { true, 0 }, Case { false, 1 } })
    {
        SCOPED_TRACE (c.firstOwned ? "owned" : "not owned");
        int firstAlive = 0, secondAlive = 0;
        auto* first = new CountedGreeter ("first", firstAlive);
        locator().registerServiceInstance<Greeter> ("k", first, c.firstOwned);
        locator().registerServiceInstance<Greeter> ("k", new CountedGreeter ("second", secondAlive), true);

        EXPECT_EQ (firstAlive, c.aliveAfterReplacement);
        ASSERT_NE (locator().getServiceInstance<Greeter> ("k"), nullptr);
        EXPECT_EQ (locator().getServiceInstance<Greeter> ("k")->greet(), "second");

        locator().unregisterService ("k");
        EXPECT_EQ (secondAlive, 0);
        // The registry dropped its entry without deleting this one, so the test frees it. In the
        // owned round the pointer already dangles.
        if (! c.firstOwned)
            delete first;
    }
}

TEST_F (ServiceLocatorTest, LookUpWithAnotherInterfaceTypeFindsNothing)
{
    int alive = 0;
    CountedGreeter greeter ("x", alive);
    locator().registerServiceInstance<Greeter> ("svc", &greeter, false);

    // The object does implement OtherInterface, yet nothing is found: the type named at
    // registration must match exactly, with no cast to a related type.
    EXPECT_EQ (locator().getServiceInstance<OtherInterface> ("svc"), nullptr);
    // Even the implementation type itself is another type than the one registered.
    EXPECT_EQ (locator().getServiceInstance<CountedGreeter> ("svc"), nullptr);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("svc"), &greeter);

    locator().unregisterService ("svc");
    EXPECT_EQ (alive, 1);
}

TEST_F (ServiceLocatorTest, UnregisteredKeyIsGoneAndUnknownKeyChangesNothing)
{
    int alive = 0;
    locator().registerServiceInstance<Greeter> ("svc", new CountedGreeter ("x", alive), true);
    locator().registerServiceInstance<Greeter> ("kept", new CountedGreeter ("y", alive), true);
    ASSERT_EQ (alive, 2);

    locator().unregisterService ("never registered");
    EXPECT_EQ (alive, 2);

    // Removal trims the key as well, so the padded form hits the entry.
    locator().unregisterService (" svc ");
    EXPECT_EQ (alive, 1);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("svc"), nullptr);
    EXPECT_NE (locator().getServiceInstance<Greeter> ("kept"), nullptr);

    locator().unregisterService ("kept");
    EXPECT_EQ (alive, 0);
}

TEST_F (ServiceLocatorTest, LookUpSearchesScopesFromTheFrontAndSkipsOtherTypes)
{
    int alive = 0;
    CountedGreeter back ("back", alive), front ("front", alive);
    locator().registerServiceInstance<Greeter> ("svc", &back, false);
    locator().registerServiceInstance<Greeter> ("typed", &back, false);

    locator().pushScope();
    locator().registerServiceInstance<Greeter> ("svc", &front, false);
    // Registered for another interface in the front scope: the back scope's entry answers.
    locator().registerServiceInstance<OtherInterface> ("typed", &front, false);

    EXPECT_EQ (locator().getServiceInstance<Greeter> ("svc"), &front);
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("typed"), &back);
    EXPECT_EQ (locator().getServiceInstance<OtherInterface> ("typed"), &front);

    // Removal acts on the front scope only.
    locator().unregisterService ("svc");
    EXPECT_EQ (locator().getServiceInstance<Greeter> ("svc"), &back);

    locator().popScope();
    // The only OtherInterface entry went with the front scope. The back scope still has this key,
    // but as Greeter, so the result is null.
    EXPECT_EQ (locator().getServiceInstance<OtherInterface> ("typed"), nullptr);
    // Both greeters live on the stack and were registered as not owned, so dropping the scope must
    // not delete them.
    EXPECT_EQ (alive, 2);
}

TEST_F (ServiceLocatorTest, DroppingAScopeDeletesItsOwnedServicesAndKeepsTheLastScope)
{
    int alive = 0;
    const auto scopesBefore = locator().getNumScopes();
    locator().pushScope();
    locator().registerServiceInstance<Greeter> ("svc", new CountedGreeter ("x", alive), true);
    locator().popScope();
    EXPECT_EQ (alive, 0);
    EXPECT_EQ (locator().getNumScopes(), scopesBefore);
}

TEST (ServiceLocator, IsOneRegistryWithOneScopeToStartWith)
{
    auto& locator = common::ServiceLocator::instance();
    EXPECT_EQ (&locator, &common::ServiceLocator::instance());
    // Runs without the fixture and expects the starting state, so it depends on other tests
    // popping each scope they push. Popping the last scope leaves it in place.
    EXPECT_EQ (locator.getNumScopes(), 1u);
    locator.popScope();
    EXPECT_EQ (locator.getNumScopes(), 1u);
}
} // namespace
