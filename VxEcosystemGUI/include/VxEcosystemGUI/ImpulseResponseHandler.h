#pragma once

#include <VxCommon/Subject.h>

#include <JuceHeader.h>

namespace ecosystemgui
{
/** What any source of impulse responses offers the catalogue views: stepping through its
    items, the current item's names, the size of its filtered set, and two events. The device
    session implements it; views keep references and are destroyed before it.

    Message thread only. */
class ImpulseResponseHandler
{
public:
    /** The current item, or what is known about it, changed. Observers re-read the state
        through the handler the event names. */
    struct ImpulseResponseChangedEvent
    {
        ImpulseResponseHandler& handler;
    };

    /** The handler's filtered set changed: a search started or its result is in. Handlers
        notify the one shared instance below; observers ask isFiltering() which of the two. */
    struct FilterChangedEvent
    {
    };

    static const FilterChangedEvent filterChangedEvent;

    virtual ~ImpulseResponseHandler() = default;

    /** Steps to the next (previous) item in the implementation's order and makes it current;
        with nothing to step from, nothing happens. */
    virtual void toNext() = 0;
    virtual void toPrevious() = 0;

    /** The kind of handler: cabinetType or userIRType. */
    virtual int currentType() const = 0;

    /** Display name of the current item; empty when there is none. */
    virtual juce::String currentName() const = 0;
    /** The name identifying the current item. */
    virtual juce::String uniqueName() const = 0;

    /** Number of items that pass the current search filter. */
    virtual int getFilteredCount() const = 0;
    virtual bool hasCurrentItem() const = 0;

    /** True from the start of a search of the filtered set until its result is in, so an
        observer of FilterChangedEvent can tell a start from an end. Handlers that search
        synchronously never are. */
    virtual bool isFiltering() const { return false; }

    virtual common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() = 0;
    virtual common::Subject<FilterChangedEvent>& getFilterChangedSubject() = 0;

    /** Values of currentType(). Not the numbering of "hp-type" nor of the type getter. */
    static constexpr int userIRType = 1;
    static constexpr int cabinetType = 2;
};
} // namespace ecosystemgui
