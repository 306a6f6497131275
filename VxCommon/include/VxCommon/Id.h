/*
 * Wraps a raw value in a class template whose instantiations do not mix, though two aliases with
 * the same T and Undefined are one type.
 */
#pragma once

namespace common
{
/** A typed identifier whose value `Undefined` means "no identifier". Ordered and compared
    by its underlying value. */
template <typename T, T Undefined>
class Id
{
public:
    static constexpr T undefinedValue = Undefined;

    constexpr Id() noexcept = default;
    // Explicit, so a raw value never turns into an id silently; passing Undefined gives an
    // undefined id.
    constexpr explicit Id (T value) noexcept : value_ (value) {}

    constexpr T getValue() const noexcept { return value_; }
    constexpr bool isDefined() const noexcept { return value_ != Undefined; }

    constexpr bool operator== (const Id& other) const noexcept { return value_ == other.value_; }
    constexpr bool operator!= (const Id& other) const noexcept { return value_ != other.value_; }
    // Undefined gets no special place: in Id<int, -1> it sorts before 0.
    constexpr bool operator<  (const Id& other) const noexcept { return value_ < other.value_; }
    constexpr bool operator>  (const Id& other) const noexcept { return value_ > other.value_; }
    constexpr bool operator<= (const Id& other) const noexcept { return value_ <= other.value_; }
    constexpr bool operator>= (const Id& other) const noexcept { return value_ >= other.value_; }

private:
    // This initialiser makes a default-constructed id undefined.
    T value_ = Undefined;
};
} // namespace common
