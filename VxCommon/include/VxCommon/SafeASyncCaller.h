#pragma once

#include <JuceHeader.h>
#include <functional>

namespace common
{
/** Posts functions to the message thread on behalf of its owner. A posted function is
    dropped, not run, when this object has been destroyed before the message thread gets
    to it, so owners may post calls that use `this` and still be deleted at any time (on the
    message thread).

    Copying an owner gives the copy an anchor of its own: calls posted by the original stay
    tied to the original. */
class SafeASyncCaller
{
public:
    SafeASyncCaller();
    SafeASyncCaller (const SafeASyncCaller&);
    SafeASyncCaller& operator= (const SafeASyncCaller&) noexcept { return *this; }
    ~SafeASyncCaller();

    /** May be called from any thread; returns without waiting. Calls run on the message
        thread in the order they were posted. When the message manager refuses the message,
        the call is lost. */
    void call (std::function<void()> function);

private:
    struct Anchor : public juce::WeakReference<SafeASyncCaller>::Master
    {
        ~Anchor() { clear(); }
    };
    Anchor masterReference;
    friend class juce::WeakReference<SafeASyncCaller>;
};
} // namespace common
