#pragma once

/** Hears the Cancel button of a progress content. */
class GenericProgressInterfaceListener
{
public:
    virtual ~GenericProgressInterfaceListener() = default;

    virtual void cancelClicked() = 0;
};
