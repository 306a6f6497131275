#pragma once

#include "OrvelFixtures.h"

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/FontFixtures.h>

namespace orveltest
{
/** An Orvel session for whole views: the screen font their displays draw with and a preset
    folder for the preset panel. */
struct OrvelViewFixture : OrvelSession
{
    explicit OrvelViewFixture (const Bank& bank = defaultBank()) : OrvelSession (bank)
    {
        testsupport::writeFontFixture ("DejaVuSansMono-Bold.ttf",
                                       environment.getGui().getResourceFolder().getChildFile ("ui/default/common/fonts/screen_font.ttf"));
        const auto presets = environment.getTemp().getFolder().getChildFile ("Presets");
        presets.createDirectory();
        common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presets.getFullPathName());
    }

    bool isOpen() const { return opened && session->getCabinetHandler (1) != nullptr; }
};
} // namespace orveltest
