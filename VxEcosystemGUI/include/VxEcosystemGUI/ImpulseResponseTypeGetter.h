#pragma once

#include <VxCommon/Subject.h>

namespace ecosystemgui
{
/** Which kind of impulse response plays. */
class ImpulseResponseTypeGetter
{
public:
    struct TypeChangedEvent
    {
        ImpulseResponseTypeGetter& getter;
    };

    /** Values of getCurrentImpulseType(). Not the numbering of "hp-type" (0 cabinet, 1 user IR). */
    static constexpr int userIR = 0;
    static constexpr int virtualCabinet = 1;

    virtual ~ImpulseResponseTypeGetter() = default;

    virtual int getCurrentImpulseType() const = 0;

    /** Notified only when the type really changes. */
    virtual common::Subject<TypeChangedEvent>& getTypeChangedSubject() = 0;
};
} // namespace ecosystemgui
