/*
 * Checks how library initializers register with the runtime environment: one object per
 * initializer type, one run of its initialisation, one entry in the package list. The sample
 * initializers count their own registrations, and use() drives them through beginInitialization(),
 * whose false result ends a repeated run. The tests then compare addresses and positions in the
 * environment's list. That list and the static counters belong to the whole process, so entries
 * made by one test are still there in the next, and the checks look at counts, relative positions
 * or a copy taken beforehand, not at absolute contents.
 */
#include <VxCommon/Package.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using common::RuntimeEnvironment;

// Compares addresses, not names, so 0 means not listed and 2 would mean the same object was added
// twice.
long countListed (const common::Package* package)
{
    const auto& packages = RuntimeEnvironment::instance().getPackages();
    return std::count (packages.begin(), packages.end(), package);
}

/** Position of the package in the environment's list, or -1. */
long positionOf (const common::Package* package)
{
    const auto& packages = RuntimeEnvironment::instance().getPackages();
    const auto found = std::find (packages.begin(), packages.end(), package);
    return found == packages.end() ? -1 : (long) (found - packages.begin());
}

/** A library with no dependency that counts its registrations; one per tag. */
template <class Tag>
class CountingLibraryInitializer : public common::SingletonPackage<CountingLibraryInitializer<Tag>>
{
public:
    // The base is written out in full because it depends on Tag, and its short name is not looked
    // up inside a template.
    CountingLibraryInitializer() : common::SingletonPackage<CountingLibraryInitializer<Tag>> (Tag::name) {}

    void initialize()
    {
        // False means the initialisation has already begun, so leaving here keeps the counter at
        // one however often use() is called. The this-> is needed to find a member of a base that
        // depends on Tag.
        if (! this->beginInitialization())
            return;
        ++registrations;
    }

    // Each tag gets its own counter. Nothing resets it, so a test that expects 1 relies on no
    // other test adding to it.
    static inline int registrations = 0;
};

struct BaseTag { static constexpr const char* name = "BaseLibrary"; };
struct LeafTag { static constexpr const char* name = "LeafLibrary"; };
using BaseLibraryInitializer = CountingLibraryInitializer<BaseTag>;
/** Only the dependent library below brings this one up. */
using LeafLibraryInitializer = CountingLibraryInitializer<LeafTag>;

/** A library that depends on the leaf library. */
class DependentLibraryInitializer : public common::SingletonPackage<DependentLibraryInitializer>
{
public:
    DependentLibraryInitializer() : SingletonPackage ("DependentLibrary") {}

    void initialize()
    {
        if (! beginInitialization())
            return;
        // Comes after beginInitialization(), which lists this package; the leaf is therefore
        // listed behind it. Swapping the two would reverse the order the test checks.
        LeafLibraryInitializer::use();
        ++registrations;
    }

    static inline int registrations = 0;
};

/** A library whose initialisation leads back to its own anchor, as a dependency cycle would. */
class CyclicLibraryInitializer : public common::SingletonPackage<CyclicLibraryInitializer>
{
public:
    // Counts constructor runs, which shows whether the nested use() made another object.
    CyclicLibraryInitializer() : SingletonPackage ("CyclicLibrary") { ++created; }

    void initialize()
    {
        if (! beginInitialization())
            return;
        // Re-enters the anchor while the first initialisation is still running. The counter below
        // must still end at 1.
        use();
        ++registrations;
    }

    static inline int created = 0;
    static inline int registrations = 0;
};

TEST (Package, UseInitialisesOnceAndListsThePackageOnce)
{
    auto& first = BaseLibraryInitializer::use();
    auto& second = BaseLibraryInitializer::use();
    BaseLibraryInitializer::use();

    EXPECT_EQ (&first, &second);
    EXPECT_EQ (BaseLibraryInitializer::instance_, &first);
    EXPECT_TRUE (first.isInitialized());
    EXPECT_EQ (first.getName(), "BaseLibrary");
    EXPECT_EQ (BaseLibraryInitializer::registrations, 1);
    EXPECT_EQ (countListed (&first), 1);
}

TEST (Package, DependentLibraryIsListedBeforeTheLibrariesItBringsUp)
{
    auto& dependent = DependentLibraryInitializer::use();
    DependentLibraryInitializer::use();

    // Nothing in this test calls use() on the leaf directly, so a non-null instance shows that the
    // dependent library brought it up.
    ASSERT_NE (LeafLibraryInitializer::instance_, nullptr);
    EXPECT_EQ (DependentLibraryInitializer::registrations, 1);
    EXPECT_EQ (LeafLibraryInitializer::registrations, 1);
    EXPECT_EQ (countListed (&dependent), 1);
    EXPECT_EQ (countListed (LeafLibraryInitializer::instance_), 1);
    // Each initializer lists itself before it brings up its dependencies.
    EXPECT_LT (positionOf (&dependent), positionOf (LeafLibraryInitializer::instance_));
}

TEST (Package, AnchorReachedAgainDuringInitialisationMakesNoSecondInitializer)
{
    CyclicLibraryInitializer::use();
    CyclicLibraryInitializer::use();
    EXPECT_EQ (CyclicLibraryInitializer::created, 1);
    EXPECT_EQ (CyclicLibraryInitializer::registrations, 1);
    EXPECT_EQ (countListed (CyclicLibraryInitializer::instance_), 1);
}

TEST (Package, DestroyedPackageLeavesTheListAndItsInstance)
{
    // Being local to the test, the class has an instance pointer of its own, and deleting its
    // object leaves the other initializers alone.
    class Temporary : public common::SingletonPackage<Temporary>
    {
    public:
        Temporary() : SingletonPackage ("Temporary") {}
        void initialize() { beginInitialization(); }
    };

    auto* package = &Temporary::use();
    EXPECT_EQ (countListed (package), 1);
    // Destroying the object must both clear instance_ and take it off the list; otherwise each
    // would keep a dangling pointer.
    delete package;
    EXPECT_EQ (Temporary::instance_, nullptr);
    EXPECT_EQ (countListed (package), 0);

    // A package never initialised is not listed, and its destruction changes nothing.
    const auto before = RuntimeEnvironment::instance().getPackages();
    {
        Temporary unused;
        EXPECT_FALSE (unused.isInitialized());
    }
    // The copy in before makes this a comparison of the whole list, order included, so an entry
    // wrongly removed would show as well.
    EXPECT_EQ (RuntimeEnvironment::instance().getPackages(), before);
}

TEST (RuntimeEnvironment, KeepsPackagesInTheOrderAddedWithoutDuplicates)
{
    class Plain : public common::Package
    {
    public:
        using Package::Package;
    };

    auto& environment = RuntimeEnvironment::instance();
    // Runs after instance() has created the environment, so the variant that does not create one
    // has something to return.
    EXPECT_EQ (RuntimeEnvironment::getInstanceWithoutCreating(), &environment);
    const auto before = environment.getPackages();

    Plain a ("A"), b ("B");
    environment.addPackage (&a);
    environment.addPackage (&b);
    environment.addPackage (&a);
    environment.addPackage (nullptr);
    EXPECT_EQ (countListed (&a), 1);
    // The second addition of a must not move it to the end: the order stays a, b, not b, a.
    EXPECT_EQ (positionOf (&b), positionOf (&a) + 1);
    // Four calls add two entries, since the repeated a and the null pointer are both ignored.
    EXPECT_EQ (environment.getPackages().size(), before.size() + 2);

    environment.removePackage (&a);
    // Removing a package that is no longer listed has no effect, and b keeps its place.
    environment.removePackage (&a);
    EXPECT_EQ (countListed (&a), 0);
    EXPECT_EQ (countListed (&b), 1);
    // b leaves the list on its own when it is destroyed.
}
} // namespace
