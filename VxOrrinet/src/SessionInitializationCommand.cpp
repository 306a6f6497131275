/*
 * Loads what the session needs to know of the unit through a chain of queries: preset names,
 * cabinets, then the user IR banks one by one. The callback of each reply stores the result in the
 * unit's managers and starts the next query, with banks_ as the queue of banks still to read.
 * After the last one the session is initialised with a user session and then synchronised with the
 * store. An empty reply or a refused initialisation ends the command with disconnectedReason.
 */
#include <VxOrrinet/SessionInitializationCommand.h>

#include <VxOrrinet/DravonSession.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/PresetMessages.h>

#include <VxCommon/ServiceLocator.h>

namespace remote
{
const common::ProgressBarContext SessionInitializationCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> SessionInitializationCommand::progressContexts_ { overallProgressContextName_ };

SessionInitializationCommand::SessionInitializationCommand (const ecosystem::UserSession& userSession, DravonSession& session,
                                                            common::UserMessageAccessor messages)
    : userSession_ (userSession), session_ (session), messages_ (std::move (messages))
{
    setDravon (session.getDravon());
    // The list is copied because loading consumes it from the front. Without a unit it stays
    // empty, and start() then fails before it is looked at.
    if (auto* unit = session.getDravon())
        banks_.assign (unit->getHardwareDescription().banks.begin(), unit->getHardwareDescription().banks.end());
}

void SessionInitializationCommand::showMessage (const juce::String& text)
{
    if (auto* provider = getProgressBarProvider())
        provider->getProgressBar (overallProgressContextName_).putMessage (text);
}

juce::String SessionInitializationCommand::bankName (dravon::Banks bank) const
{
    // The text keys count from zero while the banks are shifted by one: bank 1 is looked up as
    // "Bank0".
    return common::UserMessageAccessor ("Common/BankNames") ("Bank" + juce::String (bank - 1));
}

model::Command::Status SessionInitializationCommand::start()
{
    if (session_.getDravon() == nullptr)
        return failed (disconnectedReason);

    if (auto* provider = getProgressBarProvider())
    {
        auto& bar = provider->getProgressBar (overallProgressContextName_);
        if (bar.getMode() != common::ProgressBar::indeterminate)
            bar.setMode (common::ProgressBar::indeterminate);
        bar.putMessage (messages_ ("Presets"));
        bar.tick();
    }

    sendMessage<dravon::protocol::PresetNamesQuery> (queryTimeoutMs).function_ = [this] (const auto& names)
    {
        if (! names)
            return failed (disconnectedReason);
        session_.getDravon()->getPresetManager().loadPresets (*names.get());
        return presetNamesReceived();
    };
    return getStatus();
}

model::Command::Status SessionInitializationCommand::presetNamesReceived()
{
    showMessage (messages_ ("Cabinets"));
    sendMessage<dravon::protocol::CabinetBankQuery> (queryTimeoutMs).function_ = [this] (const auto& bank)
    {
        if (! bank)
            return failed (disconnectedReason);
        auto* unit = session_.getDravon();
        unit->getCabinetBankManager().loadBank (*bank.get());
        // A unit that says it has user IRs but lists no bank has none to read.
        if (! unit->getHardwareDescription().hasUserIRs || banks_.empty())
            return dravonLoadSucceeded();
        return requestBank();
    };
    return getStatus();
}

model::Command::Status SessionInitializationCommand::requestBank()
{
    showMessage (messages_ ("UserIRs", bankName (banks_.front())));
    sendMessage<dravon::protocol::UserIRBankQuery> (queryTimeoutMs, banks_.front()).function_ = [this] (const auto& slots)
    {
        if (! slots)
            return failed (disconnectedReason);
        // The front is still the bank that was asked for. Popping it before this line would file
        // the listing under the next bank, or read from an empty list after the last one.
        session_.getDravon()->getUserIRBankManager().updateBank (banks_.front(), *slots.get());
        banks_.pop_front();
        return loadNextBank();
    };
    return getStatus();
}

// Either asks for the next bank or, when none is left, shows the store message and leaves the last
// stage to a continuation. A unit without user IRs skips this method and goes to
// dravonLoadSucceeded() directly, so it does not show that message.
model::Command::Status SessionInitializationCommand::loadNextBank()
{
    if (! banks_.empty())
        return requestBank();

    showMessage (messages_ ("Store"));
    setContinuation ([this] { return dravonLoadSucceeded(); });
    return status_ = statusRunning;
}

model::Command::Status SessionInitializationCommand::dravonLoadSucceeded()
{
    // A user session registered with the service locator takes precedence; the one given to the
    // constructor is the fallback.
    auto* userSession = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    if (! session_.initializeWithSession (userSession != nullptr ? *userSession : userSession_))
        return failed (disconnectedReason);

    // Synchronising is a step of its own, reached only once the session has accepted the user
    // session.
    setContinuation ([this]
    {
        session_.synchronizeWithStore();
        return status_ = statusFinished;
    });
    return status_ = statusRunning;
}
} // namespace remote
