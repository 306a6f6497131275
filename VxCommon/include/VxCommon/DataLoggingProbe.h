#pragma once

#include <VxCommon/CommunicationChannel.h>

#include <JuceHeader.h>
#include <functional>
#include <memory>

namespace common::probe
{
/** Writes a text dump of every transfer to a file, reopened for each dump. A debugging aid
    switched on by the "CommunicationTrafficLog" feature flag. */
class DataLoggingProbe : public CommunicationChannelProbe
{
public:
    /** Opens the file once to test it; logs an error when it cannot, and stays usable. */
    explicit DataLoggingProbe (const juce::File& file);

    /** Builds the probe the feature flag describes: its value is the file, relative to the
        application-data folder, and must stay inside it; options "clear" (non-zero deletes
        the file first), "packets-to-drop", "max-log-count" and "log-timeout". Returns null
        when the flag is absent or names a file outside the folder. */
    static std::shared_ptr<DataLoggingProbe> createFromFeatureFlag();

    /** Where the traffic log may live. Defaults to the application-data folder. */
    static void setLogFolderProvider (std::function<juce::File()> provider);
    static juce::File getLogFolder();

    /** Resolves a file named by the flag against the folder; an empty File when it would
        land outside it. */
    static juce::File resolveLogFile (const juce::String& path, const juce::File& folder);

    void setLogTimeout (bool logTimeout) noexcept { logTimeout_ = logTimeout; }
    /** Decimal first bytes, separated by anything but letters and digits, not to log. */
    void setDropList (const juce::String& dropList) { dropList_ = dropList; }
    /** Bytes dumped per transfer; 0 or less dumps everything. */
    void setMaximumBytesPerDump (juce::int64 maximum) noexcept { maximumBytesPerDump_ = maximum; }

    const juce::File& getFile() const noexcept { return file_; }

    void dataWritten (const uint8_t* data, size_t size) override;
    void dataRead (uint8_t* data, size_t size) override;
    void failedToWriteData (const uint8_t* data, size_t size) override;
    void failedToReadData() override;

private:
    void dump (const char* label, const uint8_t* data, size_t size);
    bool isDropped (const uint8_t* data, size_t size) const;

    bool logTimeout_ = false;
    juce::File file_;
    juce::String dropList_;
    juce::int64 maximumBytesPerDump_ = 0;
};
} // namespace common::probe
