/*
 * Drives the volume and pan linkers with plain integer parameters, with no session or view behind
 * them. A fixture holds a link switch and two channel values; a test builds a linker over the
 * three, moves one value and reads what the other became. The linkers act on change notifications,
 * so whether the link is switched before or after the linker is built decides what distance is
 * held. Linkers are created in the test body, so they go before the parameters they listen to.
 */
#include <OrrinetShell/Linkers.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** An int parameter of the mixer with its range, counting its change notifications. */
struct MixerInt : model::NumericalParameterImpl<int>
{
    MixerInt (const char* name, int minimum, int maximum, int value) : model::NumericalParameterImpl<int> (name, "int", "")
    {
        // The range goes in before the value, so the value is set against its real limits. The
        // observer is registered last, so the count starts at 0 and leaves this set-up out.
        value_.setMin (minimum);
        value_.setMax (maximum);
        value_.set (value);
        registerObserver (&counter);
    }

    int notifications = 0;
    common::ObserverFunction<model::ParameterValueChangedEvent> counter { [this] (const auto&) { ++notifications; } };
};

/** The mixer's link switch and two channel levels of −120 to 0 dB. */
struct VolumeLinkerTest : ::testing::Test
{
    MixerInt link { "link-volume", 0, 2, 0 };
    MixerInt first { "channel-0/output-level", -120, 0, -60 };
    MixerInt second { "channel-1/output-level", -120, 0, -100 };
};

TEST_F (VolumeLinkerTest, SwitchingTheLinkOnKeepsTheDistanceTheLevelsHadThen)
{
    // The offset is first minus second at the moment the link becomes 1: −60 − (−100) = 40. Later
    // moves give second = first − 40 or first = second + 40.
    vx::VolumeLinker linker (link, first, second);
    link.setValue (1);
    EXPECT_EQ (linker.getOffset(), 40);
    EXPECT_EQ (first.getValue(), -60) << "switching the link on moves no level";
    EXPECT_EQ (second.getValue(), -100);

    first.setValue (-50);
    EXPECT_EQ (second.getValue(), -90);
    second.setValue (-80);
    EXPECT_EQ (first.getValue(), -40);
    EXPECT_EQ (first.notifications, 2) << "-50, then -40 from the link: the echo changes nothing";
    EXPECT_EQ (second.notifications, 2);
}

TEST_F (VolumeLinkerTest, AMovedLevelIsClampedIntoItsRangeAndTheDistanceStays)
{
    vx::VolumeLinker linker (link, first, second);
    link.setValue (1);

    first.setValue (-110);
    EXPECT_EQ (second.getValue(), -120) << "-150 lies below the minimum";
    EXPECT_EQ (linker.getOffset(), 40);

    second.setValue (-10);
    EXPECT_EQ (first.getValue(), 0) << "30 lies above the maximum";
    EXPECT_EQ (linker.getOffset(), 40);

    first.setValue (-70);
    EXPECT_EQ (second.getValue(), -110) << "the old distance again";
}

TEST_F (VolumeLinkerTest, ALinkOnAtConstructionCopiesTheFirstMoveUntilSwitchedOffAndOn)
{
    // Built while the link is already 1, the linker sees no change to 1 and captures nothing; its
    // offset of 0 makes the other level an exact copy.
    link.setValue (1);
    vx::VolumeLinker linker (link, first, second);
    EXPECT_EQ (linker.getOffset(), 0);

    first.setValue (-50);
    EXPECT_EQ (second.getValue(), -50);

    link.setValue (0);
    second.setValue (-70);
    EXPECT_EQ (first.getValue(), -50) << "off: the levels move alone";
    link.setValue (1);
    EXPECT_EQ (linker.getOffset(), 20);
    second.setValue (-80);
    EXPECT_EQ (first.getValue(), -60);
}

TEST_F (VolumeLinkerTest, AnyLinkValueButOneCountsAsOff)
{
    vx::VolumeLinker linker (link, first, second);
    link.setValue (1);
    link.setValue (0);
    EXPECT_EQ (linker.getOffset(), 40) << "switching off keeps the old distance";

    // This unlinked move leaves the levels 70 apart (−30 and −100), so a capture at 2 would show
    // as 70 instead of 40.
    first.setValue (-30);
    link.setValue (2);
    EXPECT_EQ (linker.getOffset(), 40) << "2 captures nothing";
    first.setValue (-20);
    second.setValue (-110);
    EXPECT_EQ (first.getValue(), -20);
    EXPECT_EQ (second.getValue(), -110);
}

TEST_F (VolumeLinkerTest, ADestroyedLinkerNoLongerListens)
{
    auto linker = std::make_unique<vx::VolumeLinker> (link, first, second);
    link.setValue (1);
    linker.reset();
    first.setValue (-10);
    link.setValue (0);
    link.setValue (1);
    EXPECT_EQ (second.getValue(), -100);
}

/** The mixer's pan link and two pans of 0 (left) to 100 (right). */
struct PanLinkerTest : ::testing::Test
{
    MixerInt link { "link-pan", 0, 2, 0 };
    MixerInt first { "channel-0/pan", 0, 100, 50 };
    MixerInt second { "channel-1/pan", 0, 100, 40 };
};

TEST_F (PanLinkerTest, AMovedPanPutsTheOtherAtTheMirroredPosition)
{
    vx::PanLinker linker (link, first, second);
    link.setValue (1);
    EXPECT_EQ (first.getValue(), 50) << "switching the link on moves no pan";
    EXPECT_EQ (second.getValue(), 40);

    first.setValue (30);
    EXPECT_EQ (second.getValue(), 70);
    second.setValue (100);
    EXPECT_EQ (first.getValue(), 0);
    EXPECT_EQ (second.getValue(), 100) << "the echo of the linker's own change moves nothing back";
}

TEST_F (PanLinkerTest, TheLinkSwitchNeverMovesAPanAndOnlyOneLinks)
{
    vx::PanLinker linker (link, first, second);
    // Goes through on, off, 2, and on again straight from 2. The pans start at 50 and 40, which do
    // not mirror each other, so aligning them at the switch would be counted.
    for (const int value : { 1, 0, 2, 1, 0 })
    {
        link.setValue (value);
        EXPECT_EQ (first.notifications, 0) << value;
        EXPECT_EQ (second.notifications, 0) << value;
    }

    link.setValue (2);
    first.setValue (20);
    EXPECT_EQ (second.getValue(), 40) << "2 counts as off";
}

TEST_F (PanLinkerTest, TheMirrorUsesOnlyTheOtherPansMaximumAndIsClamped)
{
    // The value 40 lies inside 10 to 80, so narrowing the range leaves it alone. The mirror is 80
    // − 20 = 60; one that counted the minimum in would give 70.
    second.getValueObject().setMin (10);
    second.getValueObject().setMax (80);
    vx::PanLinker linker (link, first, second);
    link.setValue (1);

    first.setValue (20);
    EXPECT_EQ (second.getValue(), 60);
    first.setValue (90);
    EXPECT_EQ (second.getValue(), 10) << "80 − 90 lies below the minimum";
    first.setValue (0);
    EXPECT_EQ (second.getValue(), 80);
}
} // namespace
