#include <VxCommon/RuntimeEnvironment.h>

#include <algorithm>
#include <mutex>

namespace common
{
std::atomic<RuntimeEnvironment*> RuntimeEnvironment::instance_ { nullptr };

RuntimeEnvironment& RuntimeEnvironment::instance()
{
    static std::once_flag created;
    std::call_once (created, [] { instance_.store (new RuntimeEnvironment()); });
    return *instance_.load();
}

RuntimeEnvironment* RuntimeEnvironment::getInstanceWithoutCreating() noexcept
{
    return instance_.load();
}

RuntimeEnvironment::RuntimeEnvironment() = default;

void RuntimeEnvironment::addPackage (const Package* package)
{
    if (package == nullptr || std::find (packages_.begin(), packages_.end(), package) != packages_.end())
        return;
    packages_.push_back (package);
}

void RuntimeEnvironment::removePackage (const Package* package)
{
    packages_.erase (std::remove (packages_.begin(), packages_.end(), package), packages_.end());
}
} // namespace common
