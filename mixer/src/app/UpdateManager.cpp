/*
 * Runs update checks through a SoftwareUpdate it owns and keeps their state in status. Starting a
 * check sets pending. Both result callbacks end in complete(), which stores the result before it
 * tells the listeners.
 */
#include <mixer/app/UpdateManager.h>

UpdateManager::UpdateManager (const juce::URL& feed, const juce::String& currentVersion)
{
    auto version = currentVersion;
    if (version.isEmpty() && juce::JUCEApplicationBase::getInstance() != nullptr)
        version = juce::JUCEApplicationBase::getInstance()->getApplicationVersion();
    softwareUpdate = std::make_unique<SoftwareUpdate> (feed, version);
    softwareUpdate->addListener (this);
}

UpdateManager::~UpdateManager()
{
    softwareUpdate->clearListeners();
    softwareUpdate.reset();
    listeners.clear();
}

void UpdateManager::startBackgroundCheck()
{
    // Set before the check starts, so a result reported during the call is not overwritten with
    // pending.
    status = pending;
    softwareUpdate->checkInBackground();
}

void UpdateManager::startInformationCheck()
{
    status = pending;
    softwareUpdate->checkForInformation();
}

void UpdateManager::cancelInformationChecks()
{
    softwareUpdate->cancelInformationChecks();
    // The status stays pending while a check is still running after the cancel.
    if (status == pending && ! softwareUpdate->isChecking())
        status = noUpdate;
}

void UpdateManager::onUpdateFound()
{
    complete (updateAvailable);
}

void UpdateManager::onNoUpdateFound()
{
    complete (noUpdate);
}

void UpdateManager::complete (Status result)
{
    status = result;
    listeners.call ([result] (Listener& l) { l.updateAvailabilityComplete (result); });
}
