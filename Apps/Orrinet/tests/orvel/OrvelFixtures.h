#pragma once

#include "../PlayModeViewFixture.h"

namespace orveltest
{
/** A simulated Orvel (type 6, two channels) opened as the rack opens it, with the unit's own
    model, the cabinet bank and library of the cabinet sessions, the program's whole "ui"
    (pictures, layouts, fonts) and component templates, and the unit window's menu factory, so
    that views build as the program builds them. */
struct OrvelSession : playmodetest::PlayModeViewFixture
{
    /** The unit's bank listing as given; an empty one leaves the simulated unit's own. */
    explicit OrvelSession (const Bank& bank = defaultBank()) { opened = openUnit ("orvel", vx::MenuFactory::defaultStartPosition, bank); }

    bool opened = false;
};
} // namespace orveltest
