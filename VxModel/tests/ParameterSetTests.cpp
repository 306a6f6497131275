/*
 * Checks how a tree of parameter sets resolves paths, holds its content and acts as a view on
 * another set. The path tests walk a small fixed tree and compare pointers, so a hit must be the
 * very object and not an equal one. The view tests wrap one set in a view and switch it to
 * another: checkViewSwitch judges the shape, doViewSwitch retargets and returns the notifications,
 * and the caller runs these afterwards.
 */
#include <VxModel/ParameterSet.h>

#include <gtest/gtest.h>

using namespace model;

namespace
{
std::shared_ptr<IntParameter> intParameter (const char* name, int value = 0)
{
    auto p = std::make_shared<IntParameter> (name, "int", "");
    // Assigned even for 0, because a fresh IntParameter holds INT_MIN.
    p->setValue (value);
    return p;
}

/** root { top, a { b { deep } , x }, c } */
struct Tree
{
    Tree()
    {
        root->addParameter (top);
        root->addParameterSet (a);
        // b goes in before x, so a listing in plain insertion order would give deep before x; the
        // getAllParameters test depends on that difference.
        a->addParameterSet (b);
        b->addParameter (deep);
        a->addParameter (x);
        root->addParameterSet (c);
    }

    std::shared_ptr<ParameterSet> root = std::make_shared<ParameterSet> ("root", "");
    std::shared_ptr<ParameterSet> a = std::make_shared<ParameterSet> ("a", "");
    std::shared_ptr<ParameterSet> b = std::make_shared<ParameterSet> ("b", "");
    std::shared_ptr<ParameterSet> c = std::make_shared<ParameterSet> ("c", "");
    std::shared_ptr<IntParameter> top = intParameter ("top");
    std::shared_ptr<IntParameter> deep = intParameter ("deep");
    std::shared_ptr<IntParameter> x = intParameter ("x");
};
} // namespace

TEST (ParameterSetPaths, LookupTable)
{
    Tree t;
    struct Case
    {
        ParameterSet* from;
        const char* path;
        Parameter* expected;
    };
    // A relative path starts at the set asked and a leading slash starts at the root. So
    // "a/b/deep" asked of a looks for a set a inside a and finds nothing.
    const Case cases[] = {
        { t.root.get(), "top", t.top.get() },
        { t.root.get(), "a/b/deep", t.deep.get() },
        { t.b.get(), "/a/b/deep", t.deep.get() }, // absolute from a deep child
        { t.b.get(), "/top", t.top.get() },
        { t.a.get(), "b/deep", t.deep.get() },
        { t.a.get(), "a/b/deep", nullptr },
        { t.root.get(), "a/", nullptr }, // the empty name in a
        { t.root.get(), "a//deep", nullptr },
        { t.root.get(), "", nullptr },
        { t.root.get(), "missing/top", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (c.from->getParameter (c.path).get(), c.expected);
    }

    // For sets the empty path means the set itself, while for parameters it finds nothing. A
    // trailing slash still asks for a child with an empty name and fails, and "b" fails because
    // the lookup does not search below direct children.
    EXPECT_TRUE (t.root->hasParameterSet (""));
    EXPECT_TRUE (t.root->hasParameterSet ("a/b"));
    EXPECT_TRUE (t.b->hasParameterSet ("/c"));
    EXPECT_FALSE (t.root->hasParameterSet ("a/"));
    EXPECT_FALSE (t.root->hasParameterSet ("b"));
}

TEST (ParameterSetPaths, SplitKeepsEmptyNamesAndStartsAtRootForSlash)
{
    Tree t;
    // The leading slash is used up by moving the start to the root; the remaining "a//b/" splits
    // into four names, two of them empty. Keeping the empty ones is what makes lookups such as
    // "a//deep" fail.
    auto [names, start] = t.b->getParameterSetForPath ("/a//b/");
    EXPECT_EQ (start, t.root.get());
    EXPECT_EQ (names, juce::StringArray ({ "a", "", "b", "" }));

    auto [none, self] = t.b->getParameterSetForPath ("");
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (self, t.b.get());

    EXPECT_EQ (&t.root->getParameterSetFromArray ({ "a", "b" }), t.b.get());
    // The result is a reference and cannot be null, so an empty array yields the starting set.
    EXPECT_EQ (&t.root->getParameterSetFromArray ({}), t.root.get());
    // A missing name stops the walk at the last set that exists instead of reading nothing.
    EXPECT_EQ (&t.root->getParameterSetFromArray ({ "a", "zzz", "b" }), t.a.get());
}

TEST (ParameterSetPaths, SetReferenceDropsEmptyPiecesAndStaysRelative)
{
    Tree t;
    // Dropping empty pieces turns "/a//b/" into a, b. The leading slash vanishes the same way, so
    // the walk starts at the set asked, and "/a/b" on a looks for a child a that does not exist.
    EXPECT_EQ (t.root->getParameterSetReference (juce::String ("/a//b/")), t.b);
    EXPECT_EQ (t.root->getParameterSetReference (juce::StringArray ({ "a", "b" })), t.b);
    EXPECT_EQ (t.a->getParameterSetReference (juce::String ("/a/b")), nullptr); // no jump to the root
    EXPECT_EQ (t.a->getParameterSetReference (juce::String ("b")), t.b);
    // x exists in a but is a parameter, and this lookup finds sets.
    EXPECT_EQ (t.root->getParameterSetReference (juce::String ("a/x")), nullptr);
}

TEST (ParameterSetContent, FirstNameWinsAndDuplicatesAreLeftOut)
{
    ParameterSet set ("s", "");
    auto first = intParameter ("p", 1);
    auto second = intParameter ("p", 2);
    EXPECT_TRUE (set.addParameter (first));
    // A taken name is reported by false, and the set keeps the first object with its value 1.
    EXPECT_FALSE (set.addParameter (second));
    EXPECT_EQ (set.getParameter ("p"), first);
    EXPECT_EQ (set.getParameters().size(), 1u);

    auto child = std::make_shared<ParameterSet> ("c", "");
    auto other = std::make_shared<ParameterSet> ("c", "");
    EXPECT_TRUE (set.addParameterSet (child));
    EXPECT_FALSE (set.addParameterSet (other));
    EXPECT_TRUE (set.addParameterSet (child, "alias")); // one object under two names, listed once
    EXPECT_EQ (set.getParameterSets().size(), 1u);
    EXPECT_EQ (set.getParameterSetReference (juce::String ("alias")), child);
    EXPECT_EQ (child->getParent(), &set);
}

TEST (ParameterSetContent, AllParametersListsSharedOnesPerOwningSet)
{
    Tree t;
    // top is now reached twice, through root and through c. Each set lists its own parameters
    // before going down into its child sets, which gives top from root, x from a, deep from b, and
    // top again from c.
    t.c->addParameter (t.top); // shared by reference
    const auto all = t.root->getAllParameters();
    const std::vector<Parameter*> expected { t.top.get(), t.x.get(), t.deep.get(), t.top.get() };
    EXPECT_EQ (all, expected);
    EXPECT_EQ (t.c->getParent(), t.root.get());
}

TEST (ParameterSetContent, ChildOutlivingItsParentForgetsIt)
{
    auto child = std::make_shared<ParameterSet> ("child", "");
    child->addParameter (intParameter ("p"));
    {
        auto parent = std::make_shared<ParameterSet> ("parent", "");
        parent->addParameterSet (child);
        EXPECT_EQ (child->getParent(), parent.get());
    }
    // The child is shared and lives on, so its link to the destroyed parent has to be cleared or
    // it would dangle. Without a parent the child is its own root, which is why "/p" now resolves
    // inside it.
    EXPECT_EQ (child->getParent(), nullptr);
    EXPECT_NE (child->getParameter ("/p"), nullptr);
}

//==============================================================================
namespace
{
// Builds { level, optional hidden, eq { low } } with low ten times level. Level 2 gives low 20, so
// a value seen through a view tells both the source set and the parameter it came from.
std::shared_ptr<ParameterSet> channel (const char* name, int level, bool withPrivate)
{
    auto set = std::make_shared<ParameterSet> (name, "channel");
    set->addParameter (intParameter ("level", level));
    if (withPrivate)
    {
        auto hidden = intParameter ("hidden");
        hidden->setPrivate (true);
        set->addParameter (hidden);
    }
    auto eq = std::make_shared<ParameterSet> ("eq", "");
    eq->addParameter (intParameter ("low", level * 10));
    set->addParameterSet (eq);
    return set;
}
} // namespace

TEST (ParameterSetView, ViewLeavesOutPrivateParametersAndIndexesUnderRealNames)
{
    auto source = channel ("left", 1, true);
    // Constructing a set from another set makes a view on it, not an independent copy. Its
    // parameters are views as well, and so is the content of the nested eq.
    auto view = std::make_shared<ParameterSet> (*source);

    EXPECT_EQ (source->getParameters().size(), 2u);
    EXPECT_EQ (view->getParameters().size(), 1u);
    EXPECT_TRUE (view->isView());
    EXPECT_EQ (view->getSource(), source.get());
    EXPECT_EQ (view->getRootName(), "left");

    auto level = view->getParameter ("level");
    ASSERT_NE (level, nullptr);
    EXPECT_TRUE (level->isView());
    EXPECT_EQ (dynamic_cast<NumericalParameter<int>&> (*level).getValue(), 1);
    EXPECT_EQ (view->getParameter ("eq/low")->getParameterValueReference().toString(), "10");
    EXPECT_EQ (view->getParameter ("hidden"), nullptr);
}

TEST (ParameterSetView, SwitchRetargetsEveryViewThenNotifiesOncePerViewParameter)
{
    auto left = channel ("left", 1, true);
    auto right = channel ("right", 2, false); // private parameters do not count for the shape
    auto view = std::make_shared<ParameterSet> (*left);
    auto level = view->getParameter ("level");
    auto low = view->getParameter ("eq/low");

    std::vector<std::pair<Parameter*, juce::String>> seen;
    // Takes the text during the call, so the test sees what an observer would read at that moment.
    auto record = [&seen] (const ParameterValueChangedEvent& e)
    { seen.emplace_back (&e.parameter, e.parameter.getParameterValueReference().toString()); };
    common::ObserverFunction<ParameterValueChangedEvent> onLevel (*level, record), onLow (*low, record);

    ASSERT_TRUE (view->checkViewSwitch (*right).wasOk());
    // Retargets level and low at once but only returns their notifications. When the first one
    // runs, both already show right, so an observer that reads the other parameter never meets a
    // mix of left and right.
    auto notifications = view->doViewSwitch (*right);
    EXPECT_TRUE (seen.empty());
    ASSERT_EQ (notifications.size(), 2u);
    EXPECT_EQ (view->getRootName(), "right");

    for (auto& notify : notifications)
        notify();
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], std::make_pair (level.get(), juce::String ("2")));
    EXPECT_EQ (seen[1], std::make_pair (low.get(), juce::String ("20")));

    // Writing through the view reaches the new source; left keeps its 1.
    dynamic_cast<NumericalParameter<int>&> (*level).setValue (5);
    EXPECT_EQ (dynamic_cast<IntParameter&> (*right->getParameter ("level")).getValue(), 5);
    EXPECT_EQ (dynamic_cast<IntParameter&> (*left->getParameter ("level")).getValue(), 1);
}

TEST (ParameterSetView, DifferentShapesAreRefusedWithoutSwitchingAnything)
{
    auto left = channel ("left", 1, false);
    auto view = std::make_shared<ParameterSet> (*left);

    // Differs by one additional parameter at the top level.
    auto extra = channel ("extra", 3, false);
    extra->addParameter (intParameter ("more"));

    // Has the same names as left, level and eq/low, but level holds a string, so comparing names
    // alone would accept it.
    auto otherKind = std::make_shared<ParameterSet> ("strings", "");
    otherKind->addParameter (std::make_shared<PlainStringParameter> ("level", "string", ""));
    auto eq = std::make_shared<ParameterSet> ("eq", "");
    eq->addParameter (intParameter ("low"));
    otherKind->addParameterSet (eq);

    // Matches at the top level and differs only inside eq, so the check has to go down into child
    // sets.
    auto deeper = channel ("deeper", 4, false);
    deeper->getParameterSetReference (juce::String ("eq"))->addParameter (intParameter ("high"));

    for (auto* candidate : { extra.get(), otherKind.get(), deeper.get() })
    {
        SCOPED_TRACE (candidate->getName());
        auto check = view->checkViewSwitch (*candidate);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains ("cannot show")) << check.getErrorMessage();
        // Even when called despite the failed check, doViewSwitch must change nothing. Both levels
        // are tested because a switch done step by step could already have moved level before
        // finding the difference in eq of deeper.
        EXPECT_TRUE (view->doViewSwitch (*candidate).empty());
        EXPECT_EQ (view->getParameter ("level")->getSource(), left->getParameter ("level").get());
        EXPECT_EQ (view->getParameter ("eq/low")->getSource(), left->getParameter ("eq/low").get());
    }

    EXPECT_TRUE (left->checkViewSwitch (*extra).failed()); // a real set is no view
}
