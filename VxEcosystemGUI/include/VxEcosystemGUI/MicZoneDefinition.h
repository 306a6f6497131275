#pragma once

#include <VxCommon/Subject.h>

#include <JuceHeader.h>

namespace ecosystemgui
{
struct MicZoneDefinition;

/** Sent after each change of a microphone zone's fields. */
struct MicZoneDefinitionChangedEvent
{
    MicZoneDefinition& definition;
};

/** The floor area of the room picture in which a microphone may stand: a trapezoid whose
    vertical edge runs down from origin (the corner nearest the cabinet, below its microphone
    point) over depth pixels, nearWidth wide at the top and farWidth wide at the bottom, to the
    right of origin when extendsRight is 1 and to the left otherwise. Whoever changes a field
    calls notify(). */
struct MicZoneDefinition
{
    common::Subject<MicZoneDefinitionChangedEvent> subject;
    juce::Point<int> origin { 550, 530 };
    int depth = 160;
    int nearWidth = 50;
    int farWidth = 315;
    int extendsRight = 0;

    /** +1 for a zone to the right of origin, -1 for one to its left. */
    int direction() const noexcept { return extendsRight == 1 ? 1 : -1; }

    void notify() { subject.notifyObservers (MicZoneDefinitionChangedEvent { *this }); }
};
} // namespace ecosystemgui
