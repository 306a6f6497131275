#pragma once

/** What the progress dialogue tells its content, in either style. */
class GenericProgressInterface
{
public:
    virtual ~GenericProgressInterface() = default;

    virtual void setProgressBarPercentageDisplay (bool) = 0;
};
