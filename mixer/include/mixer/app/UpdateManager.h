#pragma once

#include <mixer/app/SoftwareUpdate.h>

#include <memory>

/** What the rest of the program sees of the software-update check: a status and the
    listeners told when a check answers. */
class UpdateManager : public SoftwareUpdate::Listener
{
public:
    enum Status
    {
        pending = 0,
        updateAvailable = 1,
        noUpdate = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateAvailabilityComplete (Status status) = 0;
    };

    /** `currentVersion` empty: the running application's version. */
    explicit UpdateManager (const juce::URL& feed, const juce::String& currentVersion = {});
    ~UpdateManager() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** A check that shows a found update to the user. */
    void startBackgroundCheck();
    /** A check that only answers the listeners. */
    void startInformationCheck();

    /** Abandons the information checks still reading (a user's "Check for Updates"): no
        listener hears of them, and the status is `noUpdate` unless a check in the background
        is still reading, which goes on. Returns at once. */
    void cancelInformationChecks();

    Status getStatus() const noexcept { return status; }
    /** Whether the last answered check failed to read the feed; such a check answers
        `noUpdate` like one that found nothing newer. */
    bool didLastCheckFail() const noexcept { return softwareUpdate->didLastCheckFail(); }
    /** Why the last answered check failed: no answer, one that could not be used, or one too
        slow. */
    SoftwareUpdate::Failure getLastFailure() const noexcept { return softwareUpdate->getLastFailure(); }
    /** The status of the last answered check's answer when it was not 200; else 0. */
    int getLastFailureStatus() const noexcept { return softwareUpdate->getLastFailureStatus(); }
    SoftwareUpdate& getSoftwareUpdate() { return *softwareUpdate; }

    void onUpdateFound() override;
    void onNoUpdateFound() override;

private:
    void complete (Status result);

    Status status = pending;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<SoftwareUpdate> softwareUpdate;

    JUCE_DECLARE_NON_COPYABLE (UpdateManager)
};
