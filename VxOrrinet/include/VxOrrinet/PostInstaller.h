#pragma once

#include <VxCommon/Configuration.h>

#include <JuceHeader.h>

namespace remote
{
/** Copies the firmware and presets that come with the installation into the user's folders
    at start-up: firmware into the application-data folder "Firmware", presets into "Presets"
    of the documents folder (the desktop when that cannot be made). A preset the user already
    has is never replaced: only the shipped ones the user lacks are copied. A run is skipped
    when the configuration's section "PostInstaller" records that this installation folder and
    version were done, and no install folder is asked for. A run whose shipped presets could
    not be written (a presets folder closed to writing) tells the user and records no source
    folder, so that a later start runs again; the program is used all the same.

    The application holds one and registers it with its configuration, so that the section is
    written whenever the configuration is saved. Message thread only. */
class PostInstaller : public common::Observer<common::ConfigurationNeedUpdateEvent>
{
public:
    static constexpr const char* sectionName = "PostInstaller";

    /** The installation's folder: "share/orrinet" beside the program's folder when that is a
        folder, else the program's own folder (where a development build puts Firmware/ and
        Presets/). Nothing above it is searched, so that no writable folder up the tree can
        choose firmware that is later flashed. */
    PostInstaller();
    /** With the source folder given. */
    explicit PostInstaller (const juce::File& sourceFolder);

    /** The installation's folder for a program at this place. */
    static juce::File findSourceFolder (const juce::File& executable);

    /** Reads the section from the configuration (none: a first run) and copies when needed.
        Only a run that completes marks the installation done; one that stops early leaves
        it as read. The result is isInstallDone(). */
    bool run (const common::Configuration* configuration);

    /** What a copy does with a file the destination already has. */
    enum class Existing
    {
        replace, ///< the source's file takes its place
        keep     ///< it stays as it is, also when its name differs only in case
    };

    /** The files a copy that keeps what exists could not write: how many, and the first
        place that refused one. */
    struct Unwritten
    {
        juce::File first;
        int files = 0;

        /** Counts files that could not be written at the place. */
        void add (const juce::File& place, int count)
        {
            if (files == 0)
                first = place;
            files += count;
        }
    };

    /** Copies the whole content of the source folder into the destination, made when
        missing; every failure is logged, and false. A copy that keeps what exists first
        removes the temporaries an earlier one ended midway left, and counts in `unwritten`
        what it could not write. */
    static bool copyFolder (const juce::File& source, const juce::File& destination, Existing existing = Existing::replace,
                            Unwritten* unwritten = nullptr);

    common::observer::ObserveResult observe (const common::ConfigurationNeedUpdateEvent& event) override;

    bool isInstallDone() const noexcept { return installDone_; }
    bool isStarted() const noexcept { return started_; }
    const juce::File& getSourceFolder() const noexcept { return sourceFolder_; }
    const juce::String& getVersion() const noexcept { return version_; }

    /** Where presets go when their folder cannot be made; the user's desktop by default. */
    void setDesktopFolder (const juce::File& folder) { desktopFolder_ = folder; }

private:
    /** Tells the user, once, which presets folder could not take the shipped presets and why. */
    static void tellPresetsNotCopied (const juce::File& presetsFolder, const Unwritten& unwritten);

    juce::File sourceFolder_;
    juce::String recordedSourceFolder_;
    juce::String installFolder_;
    bool installDone_ = false;
    juce::String version_ { "NoVersion" };
    bool started_ = false;
    juce::File desktopFolder_ { juce::File::getSpecialLocation (juce::File::userDesktopDirectory) };
};
} // namespace remote
