#pragma once

#include <VxModel/Command.h>

#include <VxDravonHardware/Dravon.h>

#include <JuceHeader.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace remote
{
class DravonSession;

/** Runs the user's backup of a connected unit from start to end: checks that the unit runs its
    firmware, asks where the signed backup file goes, writes the header into a fresh work folder
    under "Backups" of the application data, reads presets, cabinets, user-IR banks and setup
    parameters and packs the folder in one command batch behind a modal progress window, then
    signs the file and says how it went.

    Made for one call of launch(); what the end of the batch needs is captured by value, so the
    manager may go as soon as launch() returns. Message thread only. */
class DravonBackupManager
{
public:
    using EndFunction = std::function<void (const model::Command&)>;
    using Clock = std::function<juce::Time()>;
    using Signer = std::function<juce::Result (const juce::File&)>;

    static constexpr int presetReadTimeoutMs = 10000;
    static constexpr int dialogWidth = 600;
    static constexpr int dialogHeight = 500;

    explicit DravonBackupManager (DravonSession& session);

    /** The whole backup. The flag has no effect: the closing messages are always shown. */
    void launch (juce::Component* parent, EndFunction endFunction = {}, bool showMessages = true);

    /** One backup command per user-IR bank of the unit, in its order, over the listings the
        unit object holds; none on the Orvel or a unit without banks. */
    std::vector<std::unique_ptr<model::Command>> getUserIRsBackupCommands (const juce::File& workFolder) const;

    /** Every preset position of the unit; the names are read first when the unit holds none. */
    std::list<int> getFullPresetList() const;

    /** "<product> <serial> <YYYYMMDD-HHMM>.vxtb". */
    static juce::String defaultFileName (const dravon::Dravon& unit, juce::Time time);

    /** A fresh folder (a dashed random UUID) inside "Backups" of the application data; it
        goes when the backup ends, whether packed or failed. */
    static juce::File makeWorkFolder();

    /** The time the file name shows; tests set their own (empty: the computer's clock). */
    static void setClock (Clock clock);
    /** What signs a packed file; tests set their own (empty: the checksum trailer). */
    static void setSigner (Signer signer);

private:
    void startFullBackup (juce::Component* parent, EndFunction endFunction, bool showMessages, const juce::File& workFolder,
                          const juce::File& chosenFile);
    static void backupEnded (juce::Component::SafePointer<juce::Component> parent, DravonSession& session, EndFunction endFunction,
                             bool showMessages, const model::Command& batch, const juce::File& workFolder, const juce::File& chosenFile);

    DravonSession& session_;
    dravon::Dravon* unit_;
    juce::Component::SafePointer<juce::Component> parent_;
    EndFunction endFunction_;
};
} // namespace remote
