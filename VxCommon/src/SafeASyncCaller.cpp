#include <VxCommon/SafeASyncCaller.h>

namespace common
{
// The anchor is made at once rather than on the first call: it is created without a lock,
// and a bar posting its first notification from a worker while the owner posts another
// must not race on it.
SafeASyncCaller::SafeASyncCaller()
{
    masterReference.getSharedPointer (this);
}

SafeASyncCaller::SafeASyncCaller (const SafeASyncCaller&) : SafeASyncCaller() {}

SafeASyncCaller::~SafeASyncCaller()
{
    masterReference.clear();
}

void SafeASyncCaller::call (std::function<void()> function)
{
    juce::WeakReference<SafeASyncCaller> owner (this);

    juce::MessageManager::callAsync ([owner, function = std::move (function)]
    {
        if (owner.get() != nullptr && function)
            function();
    });
}
} // namespace common
