#pragma once

#include <utility>

namespace common
{
/** Sets a variable for the lifetime of the saver and gives it back its former value when
    the saver goes. A moved-from saver restores nothing; assigning over an armed saver
    restores its variable first. */
template <typename T>
class StateSaver
{
public:
    StateSaver() = default;

    StateSaver (T& target, T newValue) : target_ (&target), oldValue_ (target), armed_ (true)
    {
        target = std::move (newValue);
    }

    StateSaver (StateSaver&& other) noexcept
        : target_ (other.target_), oldValue_ (std::move (other.oldValue_)), armed_ (std::exchange (other.armed_, false))
    {
    }

    StateSaver& operator= (StateSaver&& other) noexcept
    {
        if (this != &other)
        {
            restore();
            target_ = other.target_;
            oldValue_ = std::move (other.oldValue_);
            armed_ = std::exchange (other.armed_, false);
        }
        return *this;
    }

    StateSaver (const StateSaver&) = delete;
    StateSaver& operator= (const StateSaver&) = delete;

    ~StateSaver() { restore(); }

    bool isArmed() const noexcept { return armed_; }

    /** Gives the variable back its former value now; the saver then restores nothing. */
    void restore()
    {
        if (armed_)
        {
            *target_ = oldValue_;
            armed_ = false;
        }
    }

private:
    T* target_ = nullptr;
    T oldValue_ {};
    bool armed_ = false;
};
} // namespace common
