#pragma once

#include <memory>
#include <utility>

namespace remote
{
/** One live preview command counted in a count its handler shares with the commands it
    launches. The handler may be rebuilt while a command still runs, so the command never
    writes into the handler itself: it holds the count, adds itself when made and takes itself
    away when it goes. Previews overlap (a newer choice comes while an older one still sends),
    so a count, not a saved flag, says whether any of them is still alive. */
class SharedCountToken
{
public:
    SharedCountToken() = default;

    explicit SharedCountToken (std::shared_ptr<int> count) : count_ (std::move (count))
    {
        if (count_ != nullptr)
            ++*count_;
    }

    SharedCountToken (SharedCountToken&& other) noexcept : count_ (std::move (other.count_)) {}

    SharedCountToken& operator= (SharedCountToken&& other) noexcept
    {
        if (this != &other)
        {
            release();
            count_ = std::move (other.count_);
        }
        return *this;
    }

    SharedCountToken (const SharedCountToken&) = delete;
    SharedCountToken& operator= (const SharedCountToken&) = delete;

    ~SharedCountToken() { release(); }

    /** Takes this command out of the count now; nothing is taken away afterwards. */
    void release()
    {
        if (count_ != nullptr && *count_ > 0)
            --*count_;
        count_.reset();
    }

private:
    std::shared_ptr<int> count_;
};
} // namespace remote
