#pragma once

#include <memory>
#include <utility>

namespace remote
{
/** A flag a handler shares with the commands it launches. The handler may be rebuilt while a
    command still runs, so the command never writes into the handler itself: it holds the flag
    and gives it back, when it goes, the value it had when the command was launched. */
class SharedFlagSaver
{
public:
    SharedFlagSaver() = default;

    SharedFlagSaver (std::shared_ptr<bool> flag, bool newValue) : flag_ (std::move (flag))
    {
        if (flag_ != nullptr)
        {
            oldValue_ = *flag_;
            *flag_ = newValue;
        }
    }

    SharedFlagSaver (SharedFlagSaver&& other) noexcept : flag_ (std::move (other.flag_)), oldValue_ (other.oldValue_) {}

    SharedFlagSaver& operator= (SharedFlagSaver&& other) noexcept
    {
        if (this != &other)
        {
            restore();
            flag_ = std::move (other.flag_);
            oldValue_ = other.oldValue_;
        }
        return *this;
    }

    SharedFlagSaver (const SharedFlagSaver&) = delete;
    SharedFlagSaver& operator= (const SharedFlagSaver&) = delete;

    ~SharedFlagSaver() { restore(); }

    /** Gives the flag back its former value now; nothing is restored afterwards. */
    void restore()
    {
        if (flag_ != nullptr)
            *flag_ = oldValue_;
        flag_.reset();
    }

private:
    std::shared_ptr<bool> flag_;
    bool oldValue_ = false;
};
} // namespace remote
