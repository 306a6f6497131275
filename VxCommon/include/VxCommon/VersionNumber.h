#pragma once

#include <JuceHeader.h>

#include <utility>

namespace common
{
/** A version of the application, a configuration file, a product update or unit firmware:
    major, minor and release numbers and whether the value is set.

    Versions compare through the key major × 10000 + minor × 100 + release (so 1.100.0 and
    2.0.0 compare equal), as firmware generations are told apart everywhere in the system. */
class VersionNumber
{
public:
    /** Not set: -1.-1.-1, not valid (what a failed parse gives). */
    VersionNumber() = default;

    /** A version built from numbers is valid. */
    VersionNumber (int major, int minor, int release = 0) noexcept
        : major_ (major), minor_ (minor), release_ (release), valid_ (true)
    {
    }

    int getMajor() const noexcept { return major_; }
    int getMinor() const noexcept { return minor_; }
    int getRelease() const noexcept { return release_; }
    bool isValid() const noexcept { return valid_; }

    /** major × 10000 + minor × 100 + release, computed wide enough never to overflow. */
    juce::int64 getComparisonKey() const noexcept
    {
        return (juce::int64) major_ * 10000 + (juce::int64) minor_ * 100 + release_;
    }

    /** "5.1.2"; negative numbers keep their sign ("-1.-1.-1"). */
    juce::String toString() const;

    /** The firmware form: major, ".", minor padded with "0" to two characters; the release is
        not shown ("4.05", "4.12", "4.123"). */
    juce::String toFirmwareString() const;

    /** Reads "major.minor" or "major.minor.release". On failure the result carries the
        reason ("5..2: invalid minor number") and the version is -1.-1.-1, not valid. */
    static std::pair<juce::Result, VersionNumber> fromString (const juce::String& text);

    friend bool operator== (const VersionNumber& a, const VersionNumber& b) noexcept { return a.getComparisonKey() == b.getComparisonKey(); }
    friend bool operator!= (const VersionNumber& a, const VersionNumber& b) noexcept { return ! (a == b); }
    friend bool operator< (const VersionNumber& a, const VersionNumber& b) noexcept { return a.getComparisonKey() < b.getComparisonKey(); }
    friend bool operator> (const VersionNumber& a, const VersionNumber& b) noexcept { return b < a; }
    friend bool operator<= (const VersionNumber& a, const VersionNumber& b) noexcept { return ! (b < a); }
    friend bool operator>= (const VersionNumber& a, const VersionNumber& b) noexcept { return ! (a < b); }

private:
    int major_ = -1;
    int minor_ = -1;
    int release_ = -1;
    bool valid_ = false;
};
} // namespace common
