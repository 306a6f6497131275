#pragma once

#include "../PlayModeViewFixture.h"

namespace vostreltest
{
/** A play-mode view fixture on the simulated Vostrel (type 9, embedded product 8), whose menu
    row starts at x 0 as the Vostrel family's does. */
struct VostrelViewFixture : playmodetest::PlayModeViewFixture
{
    VostrelViewFixture() { opened_ = openUnit ("vostrel", 0); }

    bool isOpen() const { return opened_ && session->getCabinetHandler (0) != nullptr; }

private:
    bool opened_ = false;
};
} // namespace vostreltest
