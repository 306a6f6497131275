/*
 * Exercises a container component that prefixes resource names, adopts children, finds them by
 * path and fits its size to them. Each test builds its own composite and needs no fixture.
 * Children arrive either through the composite's own add calls, which make it their owner, or
 * through JUCE's addAndMakeVisible, which leaves ownership with the caller; the sizing and
 * deletion tests turn on that difference. The helper components log their destruction or set their
 * own size, so results can be read from a list or from bounds.
 */
#include <VxGUI/CompositeComponent.h>

#include <gtest/gtest.h>

#include <vector>

using gui::CompositeComponent;

namespace
{
/** Records its own deletion in a shared list. */
struct Instrumented : juce::Component
{
    Instrumented (std::vector<juce::String>& log, juce::String name) : log_ (log), name_ (std::move (name)) {}
    ~Instrumented() override { log_.push_back (name_); }

    // Held by reference, so the list must outlive the component: the destructor still writes to
    // it.
    std::vector<juce::String>& log_;
    juce::String name_;
};

struct Sized : juce::Component
{
    // Sizing in the constructor lets a test tell whether a later placement kept that size or
    // replaced it.
    Sized (int w, int h) { setSize (w, h); }
};
} // namespace

TEST (CompositeComponent, PutsItsFolderInFrontOfResourceNames)
{
    EXPECT_EQ (CompositeComponent().getResource ("close.png"), "close.png");
    EXPECT_EQ (CompositeComponent ("dialogs/common").getResource ("close.png"), "dialogs/common/close.png");
    // The separator is added without checking for one, hence the double slash.
    EXPECT_EQ (CompositeComponent ("dialogs/").getResource ("close.png"), "dialogs//close.png");
}

TEST (CompositeComponent, ChildrenAreShownPlacedAndOwnedAsAsked)
{
    CompositeComponent composite;
    auto& plain = composite.addChild<Sized> (30, 10);
    // Here 10, 20 is the position and 30, 10 goes to the constructor; in the call above both
    // numbers are constructor arguments.
    auto& moved = composite.addChild<Sized> (10, 20, 30, 10);
    // The rectangle wins over the constructor's size: 7 by 8, not 30 by 10.
    auto& bounded = composite.addChild<Sized> (juce::Rectangle<int> (5, 6, 7, 8), 30, 10);
    auto& hidden = composite.addChildNotVisible<Sized> (30, 10);

    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 30, 10));
    EXPECT_EQ (moved.getBounds(), juce::Rectangle<int> (10, 20, 30, 10));
    EXPECT_EQ (bounded.getBounds(), juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_TRUE (plain.isVisible() && moved.isVisible() && bounded.isVisible());
    EXPECT_FALSE (hidden.isVisible());

    // In z-order of arrival, each one in front of the earlier ones.
    ASSERT_EQ (composite.getNumChildComponents(), 4);
    EXPECT_EQ (composite.getChildComponent (0), &plain);
    EXPECT_EQ (composite.getChildComponent (3), &hidden);
    EXPECT_EQ (composite.getOwnedChildren().size(), 4u);
}

TEST (CompositeComponent, NamedChildrenAreFoundByPathThroughNamedComposites)
{
    CompositeComponent root;
    // The composite it is added to becomes its owner, so the test must not delete it.
    auto* panel = new CompositeComponent();
    root.addNamedChild ("panel", panel);
    auto* knob = new juce::Slider();
    panel->addNamedChild ("knob", knob);
    auto* label = new juce::Label();
    root.addNamedChild ("label", label);
    auto* second = new juce::Slider();
    root.addNamedChild ("label", second); // the name is taken: owned and shown, not found
    auto* unnamed = root.addUnnamedChild (new juce::Slider());

    // An empty rest after a slash gives the composite reached so far, while an empty first name
    // finds nothing.
    struct Case { const char* path; juce::Component* found; };
    const Case cases[] = {
        { "panel", panel }, { "panel/knob", knob }, { "label", label }, { "panel/", panel },
        { "label/x", nullptr }, // a label is not a composite: paths stop there
        { "panel/missing", nullptr }, { "Panel", nullptr },
        { "", nullptr }, { "/panel", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (root.findChildByName (c.path), c.found) << c.path;

    EXPECT_EQ (root.findChildByName<juce::Slider> ("panel/knob"), knob);
    EXPECT_EQ (root.findChildByName<juce::Slider> ("label"), nullptr); // wrong class
    EXPECT_EQ (root.findChildByName<CompositeComponent> ("panel"), panel);
    EXPECT_TRUE (second->isVisible() && unnamed->isVisible());
    EXPECT_EQ (second->getParentComponent(), &root);
    // These are panel, label, second and unnamed; knob belongs to panel and is not counted here.
    EXPECT_EQ (root.getOwnedChildren().size(), 4u);
}

TEST (CompositeComponent, SizesItselfToItsChildrenFromTheOrigin)
{
    struct Case { std::vector<juce::Rectangle<int>> children; juce::Rectangle<int> expected; };
    // The position stays at (100, 50). Width runs from 0, or a left edge below it, to the furthest
    // right edge: -10 to 10 gives 20, and a lone child from 30 to 40 gives 40. Children without
    // area are ignored, and 1 by 1 is the least size.
    const Case cases[] = {
        { { { 0, 0, 40, 10 }, { 20, 30, 50, 5 } }, { 100, 50, 70, 35 } },
        { {}, { 100, 50, 1, 1 } },
        { { { 10, 10, 0, 20 }, { 10, 10, 20, 0 } }, { 100, 50, 1, 1 } },
        { { { -10, 0, 20, 20 } }, { 100, 50, 20, 20 } },
        { { { 30, 40, 10, 10 } }, { 100, 50, 40, 50 } },
    };
    for (const auto& c : cases)
    {
        CompositeComponent composite;
        composite.setBounds (100, 50, 500, 500);
        for (auto& r : c.children)
            composite.addChildNotVisible<juce::Component>().setBounds (r); // hidden ones count
        // A child the composite does not own does not count.
        juce::Component own;
        own.setBounds (0, 0, 400, 400);
        composite.addAndMakeVisible (own);

        composite.setBoundsToChildrenBounds();
        EXPECT_EQ (composite.getBounds(), c.expected);
        composite.removeChildComponent (&own);
    }
}

TEST (CompositeComponent, DeletesItsOwnedChildrenFirstAddedFirst)
{
    std::vector<juce::String> deleted;
    juce::Component notOwned;
    {
        // The inner scope destroys the composite before the log is compared, while the list and
        // notOwned live on.
        CompositeComponent composite;
        composite.addChild<Instrumented> (deleted, "a");
        composite.addNamedChild ("b", new Instrumented (deleted, "b"));
        composite.addChildNotVisible<Instrumented> (deleted, "c");
        composite.addUnnamedChild (new Instrumented (deleted, "d"));
        composite.addAndMakeVisible (notOwned);
    }
    EXPECT_EQ (deleted, (std::vector<juce::String> { "a", "b", "c", "d" }));
    EXPECT_EQ (notOwned.getParentComponent(), nullptr);
}
