#pragma once

#include <JuceHeader.h>

#include <map>
#include <optional>
#include <vector>

namespace dravon
{
/** Translates between a unit value's name, its symbolic index (the program's number) and its
    hardware index (its position in the unit's reports; negative for values that the unit does
    not report by position). The first registration of each key wins and nothing is removed, so
    a filled dictionary can be read from any thread. */
template <typename Symbolic>
class HardwareIndexDictionary
{
public:
    struct NameCompare
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept
        {
            return a.compare (b) < 0;   // code point order, case-sensitive
        }
    };

    void registerIndex (juce::StringRef name, Symbolic symbolic, int hardwareIndex)
    {
        const juce::String key (name);
        nameToHardware_.emplace (key, hardwareIndex);
        hardwareToName_.emplace (hardwareIndex, key);
        symbolicToHardware_.emplace (symbolic, hardwareIndex);
        hardwareToSymbolic_.emplace (hardwareIndex, symbolic);
    }

    std::optional<int> hardwareIndexOfName (const juce::String& name) const
    {
        return find (nameToHardware_, name);
    }

    std::optional<juce::String> nameOfHardwareIndex (int hardwareIndex) const
    {
        return find (hardwareToName_, hardwareIndex);
    }

    std::optional<int> hardwareIndexOf (Symbolic symbolic) const
    {
        return find (symbolicToHardware_, symbolic);
    }

    std::optional<Symbolic> symbolicOf (int hardwareIndex) const
    {
        return find (hardwareToSymbolic_, hardwareIndex);
    }

    /** The number of registered names. */
    int getNameCount() const noexcept { return (int) nameToHardware_.size(); }

    /** Registered names with a hardware index of 0 or more: the values the unit reports. */
    int getReportedNameCount() const noexcept
    {
        int count = 0;
        for (const auto& entry : nameToHardware_)
            if (entry.second >= 0)
                ++count;
        return count;
    }

    const std::map<juce::String, int, NameCompare>& getNamesWithIndices() const noexcept
    {
        return nameToHardware_;
    }

    /** How far the hardware indices of one instance of a processing block lie from the next. */
    int getInstanceStride() const noexcept { return instanceStride_; }
    void setInstanceStride (int stride) noexcept { instanceStride_ = stride; }

private:
    template <typename Map, typename Key>
    static std::optional<typename Map::mapped_type> find (const Map& map, const Key& key)
    {
        auto it = map.find (key);
        if (it == map.end())
            return std::nullopt;
        return it->second;
    }

    std::map<juce::String, int, NameCompare> nameToHardware_;
    std::map<int, juce::String> hardwareToName_;
    std::map<Symbolic, int> symbolicToHardware_;
    std::map<int, Symbolic> hardwareToSymbolic_;
    int instanceStride_ = 0;
};
} // namespace dravon
