#pragma once

#include "CabinetFixtures.h"
#include "ProgramLayouts.h"

#include "DeclarativeTestSupport.h"

#include <VxDravonSim/MemoryUnit.h>

#include <VxModel/ParameterSet.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace orveltest
{
/** A simulated Orvel (type 6, two channels) opened as the rack opens it, with the unit's own
    model, the cabinet bank and library of the cabinet sessions, and the program's whole "ui"
    (pictures, layouts, fonts) and component templates, so that views build as the program
    builds them. */
struct OrvelSession : cabinettest::CabinetSession
{
    OrvelSession()
    {
        guitest::registerDeclarativeBuilders();
        opened = open ("orvel");
    }

    const model::ParameterSet& unitSet() const { return *unitModel->getParameterSet(); }

    const model::ParameterSet& set (const juce::String& path) const
    {
        auto found = unitSet().getParameterSetReference (path);
        if (found == nullptr)
            throw std::runtime_error (("no set " + path).toStdString());
        return *found;
    }

    /** The reports the unit received of the mode-4 command with this code. */
    int commandsReceived (int code) const
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == code)
                ++count;
        return count;
    }

    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
    bool opened = false;
};
} // namespace orveltest
