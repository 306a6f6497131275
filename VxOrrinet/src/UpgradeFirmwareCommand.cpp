/*
 * Installs a firmware package on the connected unit as a chain of steps that hand a command status
 * back to the caller. The package is first validated, turned into transfers and compared with the
 * unit; then a permit tells the unit object that a disconnection may occur, and the parts go out
 * one after another. The observer of each transfer or restart calls sendNextPart() again, and
 * nextPartIndex_ carries the progress between those calls. Before a main or add-on part is sent
 * the unit is asked for its boot mode, which may lead to a restart. Errors end in a message box
 * whose button sets the final status.
 */
#include <VxOrrinet/UpgradeFirmwareCommand.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxDravonHardware/Identification.h>

#include <VxCommon/Logger.h>

#include <algorithm>

namespace remote
{
namespace
{
// Values compared with a part's role in sendNextPart(). A part with another role is sent without a
// look at the boot mode.
constexpr int mainPart = 1;
constexpr int addOnPart = 2;
// A package of this type goes out as a single transfer, however many parts it has; see send().
constexpr dravon::Dravon::Type orvelType = 6;

const char* const invalidPackage = "Fail to upgrade firmware (invalid package)";
const char* const rebootFailed = "Dravon reboot failed";

UpgradeFirmwareCommand::Waits& currentWaits()
{
    static UpgradeFirmwareCommand::Waits waits;
    return waits;
}

void logLine (common::Logger::LogType type, const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (type, dravon::logPrefix (function, line) + text);
}

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}
} // namespace

//==============================================================================
DisconnectionPermit::DisconnectionPermit (dravon::Dravon& unit) : unit_ (unit)
{
    // The unit has to outlive the permit, since end() calls it again to withdraw what is allowed
    // here.
    unit_.setDisconnectionCanOccur (true, durationMs);
}

DisconnectionPermit::~DisconnectionPermit()
{
    end();
}

void DisconnectionPermit::end()
{
    // The exchange marks the permit as ended and yields the old value, so the unit is told once
    // even when end() is called by hand and the destructor follows.
    if (std::exchange (ended_, true))
        return;
    unit_.setDisconnectionCanOccur (false, durationMs);
}

//==============================================================================
const common::ProgressBarContext UpgradeFirmwareCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> UpgradeFirmwareCommand::progressContexts_ { overallProgressContextName_ };

UpgradeFirmwareCommand::Waits UpgradeFirmwareCommand::getWaits()
{
    return currentWaits();
}

// A command copies the identification, reboot and transfer times in its constructor, so a change
// here reaches commands made later. The transfer member is the exception: start() reads it when it
// builds the transfers.
void UpgradeFirmwareCommand::setWaits (const Waits& waits)
{
    currentWaits() = waits;
}

UpgradeFirmwareCommand::UpgradeFirmwareCommand (dravon::FirmwarePackage package, bool force, bool reportDone)
    : package_ (std::move (package)), force_ (force), reportDone_ (reportDone), identificationTimeoutMs_ (currentWaits().identificationMs),
      rebootTimeoutMs_ (currentWaits().rebootMs), transferTimeoutMs_ (currentWaits().transferMs)
{
    setFailureHandler ([this] { return dravonCommandFailure(); });
}

UpgradeFirmwareCommand::~UpgradeFirmwareCommand()
{
    // The permit's end identifies the unit again: done before the base lets go of the input
    // of a message still queued.
    permit_.reset();
}

// Gives an empty text when the package has no main header. The build time is written as day, month
// and year in the local time zone.
juce::String UpgradeFirmwareCommand::packageLabel (const dravon::FirmwarePackage& package)
{
    const auto* header = package.getMainHeader();
    if (header == nullptr)
        return {};
    return header->firmwareVersion.toFirmwareString() + "(build date:" + juce::Time (header->buildTime).formatted ("%d/%m/%Y %H:%M:%S") + ")";
}

// Null when the command has no progress bar provider. The methods that write to the bar test for
// this; start() passes the pointer on as it is.
common::ProgressBar* UpgradeFirmwareCommand::overallBar() const
{
    auto* provider = getProgressBarProvider();
    return provider != nullptr ? &provider->getProgressBar (overallProgressContextName_) : nullptr;
}

model::Command::Status UpgradeFirmwareCommand::finish()
{
    return status_ = statusFinished;
}

// The outcome is left to onButton: finish() after a notice, a failed status when
// dravonCommandFailure() opened the box.
model::Command::Status UpgradeFirmwareCommand::showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                                           const juce::String& button, std::function<Status()> onButton)
{
    // Each of these boxes ends the update.
    endProgressDisplay();
    return waitForInput (gui::UserInput::messageWindow (icon, title, message, button, std::move (onButton)));
}

model::Command::Status UpgradeFirmwareCommand::start()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");

    // An Orvel package of fewer than two parts, or a part too short for its transfer, would
    // send the unit something it cannot take: such a package counts as invalid.
    transfers_.clear();
    // The tests run in this order because each relies on the one before, and a true result also
    // proves that the main header exists, which the version comparison below dereferences without
    // a test.
    const bool usable = package_.isValid() && package_.getMainHeader() != nullptr
                        && dravon::protocol::firmware::makeUpdateCommands (package_, package_.getType(), overallBar(), transfers_,
                                                                           currentWaits().transfer)
                               .wasOk();
    if (! usable)
    {
        logLine (common::Logger::Error, "start", __LINE__, "Firmware upgrade failed, invalid package");
        transfers_.clear();
        return failed (invalidPackage);
    }

    const auto& description = unit->getHardwareDescription();
    // The embedded product type counts only when the package carries one; otherwise a matching
    // type is enough. A mismatch ends through finish(), so it is not treated as a failed command.
    if (package_.getType() != description.type
        || (package_.hasEmbeddedProductType() && package_.getEmbeddedProductType() != description.embeddedProductType))
        return showWindow (juce::MessageBoxIconType::WarningIcon, messages_ ("Title"), messages_ ("IncompatiblePackage"), word ("OK"),
                           [this] { return finish(); });

    const auto& packageVersion = package_.getMainHeader()->firmwareVersion;
    // An equal version is installed without a question, so the same firmware can be written again.
    // With comparison keys, 5 over 5 starts at once and 4 over 5 asks first, unless force_ is set.
    if (force_ || packageVersion.getComparisonKey() >= description.firmwareVersion.getComparisonKey())
        return launchUpdate();

    // Answering No finishes the command normally; declining is not an error.
    return waitForInput (gui::UserInput::okCancelAlertWindow (
        juce::MessageBoxIconType::QuestionIcon, messages_ ("Title"),
        messages_ ("OlderFirmware", packageVersion.toFirmwareString(), description.firmwareVersion.toFirmwareString()), word ("Yes"),
        word ("No"), [this] { return launchUpdate(); }, [this] { return finish(); }));
}

model::Command::Status UpgradeFirmwareCommand::launchUpdate()
{
    // This may run from the Yes button long after start(), so the unit is looked up again instead
    // of being kept across the question.
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");

    const auto& description = unit->getHardwareDescription();
    const auto label = packageLabel (package_);
    // The installed version is written to the log only in identification state 2; in another state
    // the line names the package alone.
    if (description.identificationState == 2)
        logLine (common::Logger::Information, "launchUpdate", __LINE__,
                 "Start firmware upgrade from " + description.firmwareVersion.toFirmwareString() + " to " + label);
    else
        logLine (common::Logger::Information, "launchUpdate", __LINE__, "Start firmware upgrade to " + label);

    // An old permit must end before the new one begins. A plain assignment would build the new
    // permit first and then destroy the old one, whose end would withdraw the permission just
    // given.
    permit_.reset();
    permit_ = std::make_unique<DisconnectionPermit> (*unit);
    return sendNextPart();
}

// The index names the part to send and moves on only in send(), so a return from a restart tries
// the same part again. With three parts it takes the values 0, 1 and 2, and at 3 the closing check
// runs.
model::Command::Status UpgradeFirmwareCommand::sendNextPart()
{
    const auto& parts = package_.getParts();
    const int count = (int) parts.size();

    if (nextPartIndex_ >= count)
    {
        // The permit ends ahead of the closing check, so a disconnection no longer counts as
        // expected while the unit is asked for its mode.
        permit_.reset();
        if (! checkBootMode ({ 2 }))
        {
            logLine (common::Logger::Error, "reconnect", __LINE__, "fail to install firmware add-on");
            return failed ("fail to install firmware add-on");
        }
        logLine (common::Logger::Information, "sendNextPart", __LINE__, "Dravon firmware upgrade done");
        if (! reportDone_)
            return finish();
        const common::UserMessageAccessor done ("Dialogs/FirmwareUpgrade/Done");
        return showWindow (juce::MessageBoxIconType::InfoIcon, done ("Title"), done ("Message"), word ("Ok"), [this] { return finish(); });
    }

    const int type = parts[(size_t) nextPartIndex_].role;
    if (type == addOnPart)
    {
        // An add-on can be sent in mode 2 or 3, while the closing check above accepts 2 alone. A
        // wrong mode fails here without a restart.
        if (! checkBootMode ({ 2, 3 }))
        {
            logLine (common::Logger::Error, "sendNextPart", __LINE__, "Fail to reboot in user mode");
            return failed ("Fail to reboot in user mode");
        }
    }
    else if (type == mainPart && ! checkBootMode ({ 1 }))
    {
        // A main part needs mode 1. An unanswered query gives false as well, so a silent unit is
        // also sent a restart, within the limit kept by restartInUpdateMode().
        return restartInUpdateMode();
    }
    return send (nextPartIndex_);
}

model::Command::Status UpgradeFirmwareCommand::restartInUpdateMode()
{
    // The count belongs to the current part, as send() sets it back to zero. It is tested before
    // it is raised: with a limit of 2, two restarts are posted and the third call gives up.
    if (restartsOfPart_ >= maxRestartsPerPart)
    {
        logLine (common::Logger::Error, "sendNextPart", __LINE__,
                 juce::String (rebootFailed) + ": the unit came back " + juce::String (restartsOfPart_) + " times out of update mode");
        // The text has to be recorded first, because dravonCommandFailure() reads it back through
        // getMessage().
        failed (rebootFailed);
        return dravonCommandFailure();
    }
    ++restartsOfPart_;

    if (auto* bar = overallBar())
    {
        if (bar->getMode() != common::ProgressBar::indeterminate)
            bar->setMode (common::ProgressBar::indeterminate);
        bar->putMessage ("Restarting your Dravon in update mode ");
    }
    auto& observer = postMessage (rebootTimeoutMs_, std::make_unique<dravon::protocol::RebootableCommand<3>>(),
                                  std::make_unique<ObserverWithNoResult<dravon::protocol::RebootableCommand<3>>> (*this));
    // The next pass asks for the boot mode again, so a restart that did not bring the unit into
    // update mode is noticed and counted.
    observer.function_ = [this] { return sendNextPart(); };
    return status_;
}

model::Command::Status UpgradeFirmwareCommand::send (int index)
{
    const int count = (int) package_.getParts().size();
    // Index 0 is the firmware itself and later ones are numbered as add-ons: with three parts,
    // index 2 is shown as 2/2.
    if (auto* bar = overallBar())
        bar->putMessage (index == 0 ? juce::String ("Sending firmware")
                                    : "Sending firmware add-on " + juce::String (index) + "/" + juce::String (count - 1));

    // The transfers were made in start(): one per part, or one for the whole of an Orvel
    // package.
    std::unique_ptr<dravon::protocol::UpdateFirmwareCommand> transfer;
    if (package_.getType() == orvelType)
    {
        transfer = std::move (transfers_.front());
        // The one transfer covers the whole package, so the index jumps to the end and the next
        // pass goes straight to the closing check.
        nextPartIndex_ = count;
    }
    else
    {
        transfer = std::move (transfers_[(size_t) index]);
        ++nextPartIndex_;
    }
    restartsOfPart_ = 0;
    // Moving a transfer out leaves its entry null, so an entry already used stops here instead of
    // being posted.
    if (transfer == nullptr)
        return failed (invalidPackage);

    auto& observer = postMessage (transferTimeoutMs_, std::move (transfer),
                                  std::make_unique<ObserverWithNoResult<dravon::protocol::UpdateFirmwareCommand>> (*this));
    observer.function_ = [this] { return sendNextPart(); };
    return status_;
}

// Asks the unit itself, not the stored description, and waits for the answer. False stands for
// three cases: no unit, a failed or empty answer, or a mode that is not in the list.
bool UpgradeFirmwareCommand::checkBootMode (const std::list<dravon::DravonBootType>& states)
{
    auto* unit = getDravon();
    auto* model = getModel();
    if (unit == nullptr)
        return false;

    // The runner stays still while the message thread waits for the answer; it is told to
    // look again however the query ends.
    struct Hold
    {
        model::Model* model;
        explicit Hold (model::Model* m) : model (m)
        {
            if (model != nullptr)
                model->setSuspended (true);
        }
        ~Hold()
        {
            if (model == nullptr)
                return;
            // The suspension is lifted before the notice, so that the runner is free to act when
            // it is told to look.
            model->setSuspended (false);
            model->notifyCommandPending();
        }
    } hold (model);

    dravon::protocol::IdentificationQuery query;
    unit->send (&query, identificationTimeoutMs_);
    if (query.isFailed() || query.getResult() == nullptr)
        return false;
    return std::find (states.begin(), states.end(), query.getResult()->state) != states.end();
}

model::Command::Status UpgradeFirmwareCommand::dravonCommandFailure()
{
    const common::UserMessageAccessor error ("Dialogs/FirmwareUpgrade/Error");
    const auto reason = getMessage();
    return showWindow (juce::MessageBoxIconType::WarningIcon, error ("Title"), error ("Message", reason), word ("Ok"),
                       [this]
                       {
                           // The box has already told the user, so the failure is marked as
                           // reported before the status turns to failed.
                           setFailureReported();
                           return status_ = statusFailed;
                       });
}
} // namespace remote
