/*
 * Checks the keyed factories, which map a key to a builder and make a new product on each create
 * call. The shared rules run once for each of three factory kinds, which return unique, shared or
 * raw pointers; own() brings the results to one type so that the same checks fit them all. The
 * plain tests after them cover key order, product lifetime, the process-wide instances and
 * builders that carry state.
 */
#include <VxCommon/Factory.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// Products are destroyed through this base type, so the destructor must be virtual.
struct Handler
{
    virtual ~Handler() = default;
    virtual juce::String scheme() const = 0;
};

struct HttpHandler : Handler
{
    juce::String scheme() const override { return "http"; }
};

// Answers with a scheme unlike its key, which shows whether this class or HttpHandler was built
// for "http".
struct OtherHttpHandler : Handler
{
    juce::String scheme() const override { return "other"; }
};

struct FileHandler : Handler
{
    juce::String scheme() const override { return "file"; }
};

/** The same checks for the three kinds of factory: only the pointer kind differs. */
template <class Factory>
class KeyedFactoryTest : public ::testing::Test
{
};

using FactoryKinds = ::testing::Types<common::FactoryOfUnique<juce::String, Handler>,
                                      common::FactoryOfShared<juce::String, Handler>,
                                      common::FactoryOfRaw<juce::String, Handler>>;
// Each TYPED_TEST below is compiled and run once per factory kind, with TypeParam as the factory.
TYPED_TEST_SUITE (KeyedFactoryTest, FactoryKinds);

/** Takes ownership of whatever create returned, so raw products are freed too. */
template <class Pointer>
std::shared_ptr<Handler> own (Pointer p)
{
    // shared_ptr can be built from a unique, shared or raw pointer. A null product gives a null
    // result, which the callers test with ASSERT_NE.
    return std::shared_ptr<Handler> (std::move (p));
}

TYPED_TEST (KeyedFactoryTest, FirstRegistrationOfAKeyWins)
{
    TypeParam factory;
    // The word template is needed because TypeParam is a dependent type; without it the < would be
    // parsed as less-than.
    EXPECT_TRUE (factory.template registerBuilderClass<HttpHandler> ("http"));
    // The refused registration must leave the first builder in place; the scheme read below proves
    // it.
    EXPECT_FALSE (factory.template registerBuilderClass<OtherHttpHandler> ("http"));
    EXPECT_TRUE (factory.template registerBuilderClass<FileHandler> ("file"));

    auto product = own (factory.create ("http"));
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->scheme(), "http");
    EXPECT_EQ (own (factory.create ("file"))->scheme(), "file");
    EXPECT_EQ (factory.size(), 2u);
}

TYPED_TEST (KeyedFactoryTest, EveryCreateMakesAFreshObject)
{
    TypeParam factory;
    factory.template registerBuilderClass<HttpHandler> ("http");
    auto first = own (factory.create ("http"));
    auto second = own (factory.create ("http"));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both products are still alive here, so the second cannot have been given the freed address
    // of the first.
    EXPECT_NE (first.get(), second.get());
}

TYPED_TEST (KeyedFactoryTest, UnknownKeyIsNotRegisteredAndCreatesNothing)
{
    TypeParam factory;
    EXPECT_FALSE (factory.isRegistered ("http"));
    // Comparing with nullptr works for all three pointer kinds, and a null raw result leaves
    // nothing to free.
    EXPECT_EQ (factory.create ("http"), nullptr);
    EXPECT_EQ (factory.getBuilder ("http"), nullptr);

    factory.template registerBuilderClass<HttpHandler> ("http");
    EXPECT_TRUE (factory.isRegistered ("http"));
    // Keys are compared exactly.
    EXPECT_FALSE (factory.isRegistered ("HTTP"));
    EXPECT_FALSE (factory.isRegistered ("http "));
    // Asking with a key that differs in case gives null even though "http" has a builder by now.
    EXPECT_EQ (factory.create ("HTTP"), nullptr);
}

TYPED_TEST (KeyedFactoryTest, AnUnregisteredKeyCreatesNothingAndTakesANewBuilder)
{
    TypeParam factory;
    factory.template registerBuilderClass<HttpHandler> ("http");
    factory.template registerBuilderClass<FileHandler> ("file");
    EXPECT_TRUE (factory.unregisterBuilder ("http"));
    EXPECT_FALSE (factory.unregisterBuilder ("http")) << "gone already";
    EXPECT_FALSE (factory.unregisterBuilder ("ftp"));
    EXPECT_FALSE (factory.isRegistered ("http"));
    EXPECT_EQ (factory.create ("http"), nullptr);
    EXPECT_EQ (factory.size(), 1u);
    EXPECT_EQ (own (factory.create ("file"))->scheme(), "file") << "the other keys stay";

    // Removing the builder freed the key, so the rule that the first registration wins starts over
    // for it.
    EXPECT_TRUE (factory.template registerBuilderClass<OtherHttpHandler> ("http"));
    EXPECT_EQ (own (factory.create ("http"))->scheme(), "other");
}

TEST (KeyedFactory, KeysAreVisitedInKeyOrder)
{
    common::FactoryOfUnique<juce::String, Handler> factory;
    // Registered out of order on purpose, so that insertion order would give a different list from
    // the sorted one expected below.
    for (const auto* key : { "resource", "file", "https", "ftp", "http" })
        factory.registerBuilderClass<HttpHandler> (key);
    juce::StringArray keys;
    factory.forEachKey ([&] (const juce::String& key) { keys.add (key); });
    EXPECT_EQ (keys.joinIntoString (","), "file,ftp,http,https,resource");
}

TEST (KeyedFactory, SharedProductsLiveAsLongAsTheirLastOwner)
{
    struct Counted : Handler
    {
        Counted() { ++alive(); }
        ~Counted() override { --alive(); }
        juce::String scheme() const override { return "counted"; }
        // A local class may not have static data members, so the counter lives inside a static
        // function.
        static int& alive() { static int n = 0; return n; }
    };
    common::FactoryOfShared<int, Handler> factory;
    factory.registerBuilderClass<Counted> (7);
    {
        auto product = factory.create (7);
        auto copy = product;
        // Drops one of two owners. The copy still holds the product, so the count stays 1 until
        // the inner scope ends.
        product.reset();
        EXPECT_EQ (Counted::alive(), 1);
    }
    EXPECT_EQ (Counted::alive(), 0);
}

// Empty types that serve only as template arguments, giving two otherwise equal factory types
// separate instances.
struct TagA {};
struct TagB {};

TEST (KeyedFactory, ProcessWideInstancesAreOnePerKindAndTag)
{
    using FactoryA = common::FactoryOfUnique<juce::String, Handler, TagA>;
    using FactoryB = common::FactoryOfUnique<juce::String, Handler, TagB>;
    EXPECT_EQ (&FactoryA::instance(), &FactoryA::instance());

    // This registration outlasts the test because the instance is process-wide, hence a key that
    // the other tests do not use.
    FactoryA::instance().registerBuilderClass<HttpHandler> ("only-in-a");
    EXPECT_TRUE (FactoryA::instance().isRegistered ("only-in-a"));
    EXPECT_FALSE (FactoryB::instance().isRegistered ("only-in-a"));
}

TEST (KeyedFactory, BuildersWithStateCanBeRegisteredDirectly)
{
    struct Named : Handler
    {
        explicit Named (juce::String n) : name (std::move (n)) {}
        juce::String scheme() const override { return name; }
        juce::String name;
    };
    // Named has no default constructor, so this builder supplies the argument itself.
    struct NamedBuilder : common::factory::UniqueBuilder<Handler>
    {
        std::unique_ptr<Handler> createInstance() const override { return std::make_unique<Named> ("configured"); }
    };
    common::FactoryOfUnique<juce::String, Handler> factory;
    EXPECT_TRUE (factory.registerBuilder ("n", std::make_unique<NamedBuilder>()));
    // A null builder is refused and must not leave its key behind, as the isRegistered check at
    // the end confirms.
    EXPECT_FALSE (factory.registerBuilder ("empty", nullptr));
    EXPECT_EQ (factory.create ("n")->scheme(), "configured");
    EXPECT_FALSE (factory.isRegistered ("empty"));
}
} // namespace
