#pragma once

#include "../PlayModeViewFixture.h"

#include <stdexcept>

namespace vostreltest
{
/** A play-mode view fixture on the simulated Vostrel (type 9, embedded product 8), whose menu
    row starts at x 0 as the Vostrel family's does. */
struct VostrelViewFixture : playmodetest::PlayModeViewFixture
{
    VostrelViewFixture() { opened_ = openUnit ("vostrel", 0); }

    bool isOpen() const { return opened_ && session->getCabinetHandler (0) != nullptr; }

    const vx::MenuFactory& menu() const { return *menus; }

    const model::ParameterSet& set (const juce::String& path) const
    {
        auto found = unitSet().getParameterSetReference (path);
        if (found == nullptr)
            throw std::runtime_error (("no set " + path).toStdString());
        return *found;
    }

    model::NumericalParameter<int>& parameter (const juce::String& path) const
    {
        auto* found = dynamic_cast<model::NumericalParameter<int>*> (unitSet().getParameter (path).get());
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + path).toStdString());
        return *found;
    }

private:
    bool opened_ = false;
};
} // namespace vostreltest
