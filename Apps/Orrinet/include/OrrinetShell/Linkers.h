#pragma once

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

namespace vx
{
/** Keeps the two channel levels of a two-channel mixer moving together while the link switch
    is on (value 1; any other value is off): a move of one level moves the other by the same
    amount, keeping the distance the two had when the link was last switched on. The moved
    level is clamped into its own range; a clamp leaves the remembered distance alone.

    A link already on when the linker is made has a distance of 0 until it is switched off
    and on again. Message thread, or whichever thread changes the parameters. */
class VolumeLinker
{
public:
    /** All three must outlive the linker. */
    VolumeLinker (model::NumericalParameter<int>& link, model::NumericalParameter<int>& first, model::NumericalParameter<int>& second);

    VolumeLinker (const VolumeLinker&) = delete;
    VolumeLinker& operator= (const VolumeLinker&) = delete;

    /** first − second when the link was last switched on. */
    int getOffset() const noexcept { return offset_; }

private:
    void linkChanged();
    void volumeChanged (const model::ParameterValueChangedEvent& event);

    model::NumericalParameter<int>& link_;
    model::NumericalParameter<int>& first_;
    model::NumericalParameter<int>& second_;
    common::ObserverFunction<model::ParameterValueChangedEvent> linkChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> volumeChangedCallback_;
    int offset_ = 0;
    bool updating_ = false;
};

/** Mirrors the two channel pans of a two-channel mixer while the link switch is on (value 1):
    a pan moved to v puts the other at its maximum − v, clamped into its range. Switching the
    link on moves nothing; the next pan move aligns the other. */
class PanLinker
{
public:
    /** All three must outlive the linker. */
    PanLinker (model::NumericalParameter<int>& link, model::NumericalParameter<int>& first, model::NumericalParameter<int>& second);

    PanLinker (const PanLinker&) = delete;
    PanLinker& operator= (const PanLinker&) = delete;

private:
    void panChanged (const model::ParameterValueChangedEvent& event);

    model::NumericalParameter<int>& link_;
    model::NumericalParameter<int>& first_;
    model::NumericalParameter<int>& second_;
    common::ObserverFunction<model::ParameterValueChangedEvent> volumeChangedCallback_;
    bool updating_ = false;
};
} // namespace vx
