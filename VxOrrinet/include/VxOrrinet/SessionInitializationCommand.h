#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <vector>

namespace ecosystem
{
class UserSession;
}

namespace remote
{
class DravonSession;

/** Brings a session up to date with its unit each time the unit window opens: reads the
    preset names, the cabinet bank and the user-IR banks (in the description's order, each
    query after the previous reply), then initialises the session with the user's account and
    synchronises it with the store. The bar of the context "overall" runs indeterminate with
    the step's text of the message group (normally "Windows/DravonConnection").

    Launched by the rack entry in a ModalExecutionContext titled "Connecting to Dravon". */
class SessionInitializationCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int queryTimeoutMs = 30000;
    static constexpr const char* disconnectedReason = "Device has been disconnected";

    SessionInitializationCommand (const ecosystem::UserSession& userSession, DravonSession& session, common::UserMessageAccessor messages);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status presetNamesReceived();
    Status requestBank();
    Status loadNextBank();
    Status dravonLoadSucceeded();
    void showMessage (const juce::String& text);
    juce::String bankName (dravon::Banks bank) const;

    const ecosystem::UserSession& userSession_;
    DravonSession& session_;
    std::list<dravon::Banks> banks_;
    common::UserMessageAccessor messages_;
};
} // namespace remote
