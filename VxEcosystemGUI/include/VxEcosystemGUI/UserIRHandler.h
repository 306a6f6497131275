#pragma once

#include <VxEcosystemGUI/ImpulseResponseHandler.h>

#include <list>
#include <vector>

namespace ecosystem
{
class UserIR;
class UserIRLibrary;
} // namespace ecosystem

namespace ecosystemgui
{
/** A source of the user's own impulse responses: files of the computer's library and slots
    of the unit's banks. When the current IR changes the session's handler sends
    UserIRChangedEvent, then ImpulseResponseChangedEvent. */
class UserIRHandler : public ImpulseResponseHandler
{
public:
    /** Where a user IR is stored. Not the numbering of ecosystem::Cabinet::Location. */
    enum Location : int
    {
        None = 0,     // nowhere that can be named (for example while the unit previews)
        Computer = 1, // a file of the computer's user-IR library
        Device = 2    // a slot of the unit's IR banks
    };

    struct UserIR
    {
        Location location = None;
        juce::String name;        // display name; favourites and searches match it
        juce::String description; // the file's path, the unit's bank and slot, or empty
        const ecosystem::UserIR* libraryIR = nullptr; // the library entry of a computer IR

        /** A computer IR: the unit's short name of the entry's file, its path and the entry. */
        static UserIR buildFromLibraryIR (const ecosystem::UserIR* libraryIR);
    };

    struct UserIRChangedEvent
    {
        UserIRHandler& handler;
    };

    struct IRWaveformReceivedEvent
    {
        /** Where the samples came from, or why there are none. */
        enum IRSource : int
        {
            NoIR = 0,           // there is no IR to show
            FromComputer = 1,   // read from a file on the computer
            FromDevice = 2,     // read from the unit
            OnMemoryCard = 3,   // the IR lies on the unit's memory card
            NoDataOnDevice = 4  // the unit holds no data for it
        };

        int tag;                  // supplied by the session with the samples
        std::vector<int> samples; // at 48 kHz
        IRSource source;
    };

    /** The IR now playing, or one with location None when none can be named. */
    virtual UserIR getCurrentIR() const = 0;
    virtual void setCurrentIR (const UserIR& ir) = 0;

    /** The samples of the current IR arrive later, on the message thread, as an
        IRWaveformReceivedEvent. */
    virtual void requestIRData() = 0;

    virtual ecosystem::UserIRLibrary* getUserIRLibrary() = 0;

    /** The IRs that pass the filter, in the handler's order; waits for a running search. */
    virtual std::list<UserIR> getIRs() const = 0;

    virtual common::Subject<UserIRChangedEvent>& getUserIRChangedSubject() = 0;
    virtual common::Subject<IRWaveformReceivedEvent>& getIRWaveformReceivedSubject() = 0;
};
} // namespace ecosystemgui
