/*
 * Opens the simulated Vostrel and checks its type, its two user-IR handlers and the parameter
 * paths its views rely on. A path counts as present when looking it up does not throw, and it is
 * printed when it fails, which separates a gap in the simulated unit from a layout error.
 */
#include "VostrelViewFixture.h"

#include <VxDravonHardware/Dravon.h>

namespace
{
using vostreltest::VostrelViewFixture;
}

TEST (VostrelSession, TheSimulatedVostrelOpensWithEveryParameterItsViewsBindTo)
{
    VostrelViewFixture f;
    ASSERT_TRUE (f.isOpen());
    EXPECT_TRUE (f.session->getDravon()->getHardwareDescription().fullType == dravon::Dravon::Vostrel);
    EXPECT_EQ (f.session->getUserIRHandlerCount (0), 2);

    for (const auto* path : { "mockup", "arcade", "simulation", "simulation/miking", "user-ir/user-ir/user-ir-1", "user-ir/user-ir/user-ir-2" })
        EXPECT_NO_THROW (f.set (path)) << path;
    for (const auto* path : { "arcade/room", "simulation/reverb/room", "simulation/reverb/on-off", "user-ir/reverb/room", "store-silence",
                              "mockup/voicing", "mockup/space" })
        EXPECT_NO_THROW (f.parameter (path)) << path;
    EXPECT_GT (f.set ("mockup").getParameters().size(), 1u) << "the generated editors have more than one parameter to show";
}
