#pragma once

#include <VxEcosystemGUI/ImpulseResponseHandler.h>

#include <VxEcosystem/Cabinet.h>

#include <VxCommon/Id.h>
#include <VxCommon/URIInfo.h>

#include <list>
#include <vector>

namespace ecosystemgui
{
/** A source of virtual cabinets with their microphones. A handler keeps one microphone per
    slot (slot 0 is microphone A, slot 1 microphone B).

    When the current cabinet changes, the session's handler sends one MicrophoneChangedEvent
    for each slot whose microphone differs under the new cabinet (slots in increasing order),
    then CabinetChangedEvent, then ImpulseResponseChangedEvent; choosing the cabinet that is
    already current sends nothing. */
class CabinetHandler : public ImpulseResponseHandler
{
public:
    struct CabinetChangedEvent
    {
        CabinetHandler& handler;
    };

    struct MicrophoneChangedEvent
    {
        CabinetHandler& handler;
        int slot;
    };

    /** Null when none. */
    virtual const ecosystem::Cabinet* getCurrentCabinet() const = 0;

    /** The cabinet toNext() (toPrevious()) would select: the first one after (before) the
        current one in the library's order, wrapping around, that the filter lets through; the
        current cabinet when no other passes. */
    virtual const ecosystem::Cabinet* getNextCabinet() const = 0;
    virtual const ecosystem::Cabinet* getPreviousCabinet() const = 0;

    /** Makes the cabinet current and starts playing it on the unit. */
    virtual void setCurrentCabinet (const ecosystem::Cabinet& cabinet) = 0;
    /** Looks the cabinet up in the cabinet library and makes it current. */
    virtual void setCurrentCabinet (const common::Id<int, -1>& id) = 0;
    virtual bool hasCurrentCabinet() const = 0;

    /** Moves the current cabinet; only computer to unit is carried out. False when nothing
        was started. */
    virtual bool changeCabinetLocation (ecosystem::Cabinet::Location location) = 0;

    /** The address of a picture of the cabinet; the caller loads it. */
    virtual common::URIInfo getCabinetImage (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image image) const = 0;

    /** The cabinets that pass the filter, in the handler's order; waits for a running search. */
    virtual std::list<const ecosystem::Cabinet*> getFilteredCabinets() const = 0;

    virtual int getCurrentMicrophoneCount() const = 0;
    virtual const ecosystem::Microphone* getCurrentMicrophone (int slot) const = 0;
    /** The microphone after (before) the slot's one in the current cabinet's list, wrapping. */
    virtual const ecosystem::Microphone* getNextMicrophone (int slot) const = 0;
    virtual const ecosystem::Microphone* getPreviousMicrophone (int slot) const = 0;
    /** Sends MicrophoneChangedEvent first (only when the slot's microphone changes), then plays it. */
    virtual void setCurrentMicrophone (const ecosystem::Microphone& microphone, int slot) = 0;

    /** Names of the current cabinet's microphones in its order; empty without a cabinet. */
    virtual std::vector<juce::String> getAvailableMicrophoneNames() const = 0;
    virtual bool isGuestSession() const = 0;

    virtual common::Subject<CabinetChangedEvent>& getCabinetChangedSubject() = 0;
    virtual common::Subject<MicrophoneChangedEvent>& getMicrophoneChangedSubject() = 0;
};
} // namespace ecosystemgui
