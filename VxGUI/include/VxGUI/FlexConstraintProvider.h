#pragma once

namespace gui
{
/** What a component that takes part in flexible layouts tells them: the weight with which it
    grows into free space. */
class FlexConstraintProvider
{
public:
    virtual ~FlexConstraintProvider() = default;

    virtual float getFlexGrowValue() const = 0;
};
} // namespace gui
