/*
 * Keeps the rack on screen in step with the units that the USB scanner reports. Each arrival is
 * opened and identified, then racked, ignored, or put on a pending list that a timer retries at
 * growing intervals. Removals are queued for a second timer, so a unit that returns quickly keeps
 * its place and a busy one stays until its work is done. The racked, pending, refused and
 * disconnected collections are tied together by serial number, and layout and hint are derived
 * from them after changes. The rack also gathers the account, serial numbers and log for a
 * helpdesk ticket.
 */
#include <OrrinetShell/main_flight_case/MainFlightCase.h>
#include <OrrinetShell/main_flight_case/RackedDravon.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>

#include <VxGUI/ResourceManagerInitializer.h>
#include <VxGUI/helpdesk/TicketCreation.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/Identification.h>

#include <VxUSB/USBChannel.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace vx
{
// The rack constructed last; the destructor clears it only when it still points to the rack being
// destroyed.
MainFlightCase* MainFlightCase::instance_ = nullptr;

// Compared with the USB product text exactly, upper and lower case included. A device whose name
// is not listed is ignored before any channel to it is opened, unless the feature flag turns the
// check off.
const juce::StringArray MainFlightCase::knownDravonNames_ { "Osprin Q1",     "Dravon Pivar",    "Dravon Lunet",
                                                            "Dravon Tessel", "Marquen Lyrel",   "Dravon Embedded",
                                                            "Dravon Orvel",  "Osprin Q2",       "Calderin" };

// Embedded units share one type, so these product ids, known only after identification, decide
// which of them are racked.
const std::vector<dravon::EmbeddedProductType> MainFlightCase::knownDravonEmbeddedIds_ { 4, 127, 8, 6, 9 };

MainFlightCase::MainFlightCase()
{
    instance_ = this;
    doNotCheckKnownDravon_ = common::FeatureFlagCheckerAccessor::hasFeature (doNotCheckKnownDravonFlag);

    addAndMakeVisible (background_);

    emptyRackHint_.setText (common::UserMessageAccessor (messageGroup) (emptyRackMessage), juce::dontSendNotification);
    emptyRackHint_.setFont (juce::Font (emptyRackTextHeight));
    emptyRackHint_.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    emptyRackHint_.setJustificationType (juce::Justification::centred);
    emptyRackHint_.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (emptyRackHint_);

    // Without a loader (a test that registered none) there is nothing to follow: no line.
    if (auto* loader = common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey))
    {
        loaderProgress_ = std::make_unique<gui::AsyncLoaderProgressComponent> (*loader, loaderProgressText);
        addAndMakeVisible (*loaderProgress_);
    }

    // A change of size calls resized(), and so updateLayout(), at once: the hint and the progress
    // line have to be set up before this.
    setSize (background_.getWidth(), background_.getHeight());

    // Registered before the start, so that the units found by the first scan reach observe().
    scanner_.registerObserver (this);
    scanner_.start();
    commandRunner_.setEnabled (true);
}

MainFlightCase::~MainFlightCase()
{
    // closeAccessDeniedBox() empties the entry but leaves it in the map, which keeps this loop's
    // iteration valid.
    for (const auto& box : accessDeniedBoxes_)
        closeAccessDeniedBox (box.first);
    commandRunner_.setEnabled (false);
    if (instance_ == this)
        instance_ = nullptr;
}

void MainFlightCase::resized()
{
    updateLayout();
}

// Arrivals are handled at once, removals only noted. A racked unit therefore stays visible for up
// to a timer period after it was unplugged, and longer while it has work queued.
common::observer::ObserveResult MainFlightCase::observe (const dravon::USBDravonScannerEvent& event)
{
    validateUsbDriver (event);

    for (const auto& device : event.arrived)
        addDravon (device);

    for (const auto& device : event.removed)
    {
        common::Logger::instance().log (common::Logger::Information, "Dravon #" + device.serialNumber + " disconnected");
        disconnectedDravons_.push_back (device.serialNumber);
        // A running timer is not started again: a series of removals would otherwise keep putting
        // off the first one.
        if (! removeDisconnectedDravonTimer_.isTimerRunning())
            removeDisconnectedDravonTimer_.startTimer (removalPeriodMs);
    }

    updateLayout();
    return {};
}

void MainFlightCase::validateUsbDriver (const dravon::USBDravonScannerEvent& event)
{
    usbDriverValidation_.validateUsbDriver (event);
}

// Takes out every copy of the serial number, as a unit unplugged twice within one period is listed
// twice. For a unit that came back, this cancels its removal.
void MainFlightCase::dropDisconnected (const juce::String& serial)
{
    disconnectedDravons_.erase (std::remove (disconnectedDravons_.begin(), disconnectedDravons_.end(), serial), disconnectedDravons_.end());
}

// Asks the unit who it is and waits for the answer on the calling thread. Reports of other kinds
// are skipped; the attempt fails when the total time or the number of skipped reports runs out,
// when a read brings nothing, or when the reply does not yield a description. The channel stays
// the caller's.
MainFlightCase::Identification MainFlightCase::identify (common::CommunicationChannel& channel)
{
    Identification identification;

    const juce::uint8 command[] = { (juce::uint8) dravon::mode::command, 1 };
    const bool written = channel.writeData (command, sizeof (command));
    channel.reportWrite (command, sizeof (command), written);
    // A unit that missed the command may still have its reply queued: the reading goes on.
    if (! written)
        identification.error = channel.getLastError();

    // A unit that keeps sending other reports (its panel being used, a flood of status) must
    // not hold the message thread: the reading gives up after a bounded time or count.
    dravon::Report reply {};
    const auto start = juce::Time::getMillisecondCounter();
    int skipped = 0;
    for (;;)
    {
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 gives 32.
        const int elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        const int remaining = identificationTotalTimeoutMs - elapsed;
        if (remaining <= 0 || skipped >= identificationMaxSkippedReports)
        {
            identification.error = "Failed to receive identification";
            return identification;
        }

        // Cleared before each read, so that a short report does not keep bytes of the one before
        // it.
        reply.fill (0);
        // The wait is cut to what is left of the total time, so the last read cannot run far past
        // the limit.
        const int count = channel.readData (reply.data(), reply.size(), juce::jmin (identificationReadTimeoutMs, remaining));
        channel.reportRead (reply.data(), count);
        if (count <= 0)
        {
            identification.error = "Failed to receive identification";
            return identification;
        }
        if (reply[0] == dravon::mode::identification)
            break;
        ++skipped;
    }

    const auto result = dravon::protocol::IdentificationQuery::parseReply (reply);
    if (! dravon::HardwareDescriptionInitializer::initializeDescription (channel.getIdentifier(), result, identification.description))
    {
        identification.error = "Failed to initialize hardware description";
        return identification;
    }

    identification.succeeded = true;
    // Wipes the error a failed write may have left: the reply arrived all the same.
    identification.error = {};
    return identification;
}

// Ends in one of three ways. The device is ignored (already racked, unknown name, unknown embedded
// product), put on the pending list (channel not opened or no identification), or racked with its
// window opened shortly after. It serves fresh arrivals and retries alike, so it has to bear being
// called repeatedly for the same device.
void MainFlightCase::addDravon (const DeviceInfo& device)
{
    const auto serial = device.serialNumber;

    // A unit that comes back keeps its place; its reconnection is the racked unit's business.
    if (rackedDravons_.count (serial) != 0)
    {
        dropDisconnected (serial);
        return;
    }

    if (! doNotCheckKnownDravon_ && ! knownDravonNames_.contains (device.product, false))
    {
        dropDisconnected (serial);
        return;
    }

    Identification identification;
    {
        usb::USBChannel channel (device);
        if (channel.isOnError())
        {
            // Only a refusal for lack of permission changes the hint and shows the box. Any other
            // error clears an earlier refusal; both kinds are retried, since access may be granted
            // while the program runs.
            if (channel.isAccessDenied())
            {
                refusedSerials_.insert (serial);
                tellAccessDenied (device);
            }
            else
                refusedSerials_.erase (serial);
            addPendingDravon (device);
            updateEmptyRackHint();
            return;
        }
        if (refusedSerials_.erase (serial) != 0)
            updateEmptyRackHint();
        identification = identify (channel);
    } // the racked unit opens a channel of its own: this one is closed first

    if (! identification.succeeded)
    {
        addPendingDravon (device);
        return;
    }

    const auto& description = identification.description;
    // Has to wait until here: the embedded product type comes from the identification, not from
    // the USB data.
    if (description.type == dravon::Dravon::DravonEmbedded.type
        && std::find (knownDravonEmbeddedIds_.begin(), knownDravonEmbeddedIds_.end(), description.embeddedProductType)
               == knownDravonEmbeddedIds_.end())
    {
        dropDisconnected (serial);
        return;
    }

    dropDisconnected (serial);
    auto unit = std::make_unique<RackedDravon> (model_, device);
    const auto inserted = rackedDravons_.emplace (serial, std::move (unit));
    if (! inserted.second)
        return;

    addAndMakeVisible (*inserted.first->second);
    // A box still up from an earlier refusal is out of date once the unit could be opened.
    closeAccessDeniedBox (serial);
    // Opened later, not from within the scanner's event. The serial number is captured instead of
    // a pointer, as the unit may have left the rack by then.
    asyncCaller_.call ([this, serial] { openWindowOf (serial); });
}

// Runs again at each failed retry, but the set lets only the first refusal of a serial number
// through to the log and the box. Unplugging the unit does not make it tell again.
void MainFlightCase::tellAccessDenied (const DeviceInfo& device)
{
    if (! accessDeniedSerials_.insert (device.serialNumber).second)
        return;
    common::Logger::instance().log (common::Logger::Warning, "Dravon #" + device.serialNumber + " found at " + device.path
                                                                 + " but cannot be opened for lack of permission: install the udev rule "
                                                                   "70-orrinet-dravon.rules");

    const common::UserMessageAccessor messages (messageGroup);
    auto& lookAndFeel = getLookAndFeel();
    auto* box = lookAndFeel.createAlertWindow (messages (accessDeniedTitle), messages (accessDeniedMessage, device.product, device.serialNumber),
                                               common::UserMessageAccessor ("Words") ("Ok"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1,
                                               this);
    if (box == nullptr)
        return;
    // Kept so that the box can be closed when the unit opens after all or the rack goes away; the
    // entry reads as null once the user has dismissed the box and it was deleted.
    accessDeniedBoxes_[device.serialNumber] = box;
    // Not waited on: the rack goes on scanning while it is up.
    box->enterModalState (true, nullptr, true);
}

void MainFlightCase::closeAccessDeniedBox (const juce::String& serial)
{
    const auto found = accessDeniedBoxes_.find (serial);
    if (found == accessDeniedBoxes_.end())
        return;
    if (auto* window = found->second.getComponent())
    {
        // Dismissed by the modal manager, which deletes it.
        window->setVisible (false);
        window->exitModalState (0);
    }
    // Emptied, not erased: the destructor calls this while it walks through the map.
    found->second = nullptr;
}

void MainFlightCase::openWindowOf (const juce::String& serial)
{
    // The warning that the program has no resources is read first: a unit racked meanwhile
    // opens once it is answered, so that no box of the opening comes over it and holds its OK.
    if (gui::ResourceManagerInitializer::isWarningShowing())
    {
        // The rack may be gone when the warning is answered, hence the SafePointer. The second
        // call goes through the whole method again and so looks the unit up afresh.
        gui::ResourceManagerInitializer::callWhenWarningAnswered ([rack = juce::Component::SafePointer<MainFlightCase> (this), serial]
        {
            if (rack != nullptr)
                rack->openWindowOf (serial);
        });
        return;
    }
    if (auto* unit = findRackedDravon (serial))
        unit->showDravonWindow();
}

// The map keeps ownership; the pointer is good only until the unit leaves the rack. Null when the
// serial number is not racked.
RackedDravon* MainFlightCase::findRackedDravon (const juce::String& serial) const
{
    const auto found = rackedDravons_.find (serial);
    return found == rackedDravons_.end() ? nullptr : found->second.get();
}

// One entry per serial number, however often the device fails. The retry period is worked out only
// when the timer starts, so a further device joining a running wait does not lengthen it.
void MainFlightCase::addPendingDravon (const DeviceInfo& device)
{
    const bool known = std::any_of (pendingDravons_.begin(), pendingDravons_.end(),
                                    [&] (const DeviceInfo& pending) { return pending.serialNumber == device.serialNumber; });
    if (! known)
        pendingDravons_.push_back (device);
    if (! rescanTimer_.isTimerRunning())
        rescanTimer_.startTimer (getRescanPeriodMs());
}

int MainFlightCase::getRescanPeriodMs() const noexcept
{
    // Doubles the wait with each failed round: after 3 rounds it is 8 times the base period. The
    // shift stops at 8, a factor of 256, which keeps a long run of failures from overflowing, and
    // the maximum caps the result.
    return std::min (rescanPeriodMs << std::min (failedRescans_, 8), maxRescanPeriodMs);
}

// Forgets a device that is gone, its refusal included. When it was the last one waiting, the
// back-off starts over, so that the next device to fail is retried after the shortest wait.
void MainFlightCase::removePendingDravon (const juce::String& serial)
{
    if (refusedSerials_.erase (serial) != 0)
        updateEmptyRackHint();
    pendingDravons_.erase (std::remove_if (pendingDravons_.begin(), pendingDravons_.end(),
                                           [&] (const DeviceInfo& pending) { return pending.serialNumber == serial; }),
                           pendingDravons_.end());
    if (pendingDravons_.empty())
    {
        failedRescans_ = 0;
        if (rescanTimer_.isTimerRunning())
            rescanTimer_.stopTimer();
    }
}

void MainFlightCase::retryPendingDravons()
{
    // Stopped first because addPendingDravon() starts the timer only when it is not running: the
    // next wait then gets the longer period.
    rescanTimer_.stopTimer();
    // Moved out before the loop, as addDravon() puts devices that fail again on the same list.
    auto pending = std::move (pendingDravons_);
    pendingDravons_.clear();
    // A device failing again waits longer, so that a mute one leaves the rack usable.
    ++failedRescans_;
    for (const auto& device : pending)
        addDravon (device);
    if (pendingDravons_.empty())
        failedRescans_ = 0;
    updateLayout();
}

// Work counts wherever it waits: in the rack's model, in the command runner or in the unit itself.
// The first two are common to the whole rack, so an operation on one unit also holds back the
// removal of the others.
bool MainFlightCase::hasQueuedWork (const RackedDravon& unit) const
{
    const auto busy = [] (const model::Model& model)
    {
        // The const is cast away only to reach the getters; nothing is changed.
        auto& editable = const_cast<model::Model&> (model);
        return ! editable.getCommands().empty() || ! editable.getExecutionContexts().empty();
    };
    return busy (model_) || commandRunner_.isEndPending() || unit.hasQueuedWork();
}

void MainFlightCase::removeDisconnectedDravons()
{
    // A copy, since dropDisconnected() changes the list during the loop. A serial number listed
    // twice does no harm: on its second turn it is no longer racked and is just dropped.
    const auto serials = disconnectedDravons_;
    for (auto serial = serials.rbegin(); serial != serials.rend(); ++serial)
    {
        removePendingDravon (*serial);

        const auto found = rackedDravons_.find (*serial);
        if (found == rackedDravons_.end())
        {
            dropDisconnected (*serial);
            continue;
        }

        // A unit taken away in the middle of an operation stays until the operation ended.
        if (hasQueuedWork (*found->second))
            continue;

        const auto* device = found->second->getSession().getDravon();
        // A unit that says a disconnection can occur, as part of what it is doing, stays in the
        // rack. Its removal is still struck off the list, so it is looked at again only after
        // another disconnection.
        if (device == nullptr || ! device->disconnectionCanOccur())
        {
            // Taken out of the map before it is destroyed, so that a lookup or layout made during
            // its destruction no longer finds it.
            auto unit = std::move (found->second);
            rackedDravons_.erase (found);
            unit.reset();
            common::Logger::instance().log (common::Logger::Information, "Dravon #" + *serial + " left the rack");
        }
        dropDisconnected (*serial);
    }

    // Runs on while busy units remain listed, which gives them another try each period.
    if (disconnectedDravons_.empty())
        removeDisconnectedDravonTimer_.stopTimer();
    updateEmptyRackHint();
}

// Call this after a change to the racked or refused units: the text follows the refusals, and the
// hint shows only while nothing is racked.
void MainFlightCase::updateEmptyRackHint()
{
    // A unit that is there but refused to this user is no reason to ask for a unit.
    const auto text = common::UserMessageAccessor (messageGroup) (refusedSerials_.empty() ? emptyRackMessage : refusedUnitMessage);
    if (emptyRackHint_.getText() != text)
        emptyRackHint_.setText (text, juce::dontSendNotification);
    emptyRackHint_.setVisible (rackedDravons_.empty());
}

// Stacks the units from the top at their own heights and full width: heights of 100, 50 and 80
// make a box 230 tall. The stack may reach past the bottom of the rack; the progress line keeps to
// the bottom edge regardless.
void MainFlightCase::updateLayout()
{
    // Kept at zero or more for a rack smaller than its two margins.
    const int width = std::max (0, getWidth() - 2 * margin);
    const int height = std::max (0, getHeight() - 2 * margin);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    int stackHeight = 0;
    for (const auto& entry : rackedDravons_)
    {
        auto& unit = *entry.second;
        juce::FlexItem item (unit);
        item.flexGrow = 0.0f;
        item.flexShrink = 1.0f;
        item.flexBasis = 0.0f;
        item.alignSelf = juce::FlexItem::AlignSelf::stretch;
        item.minWidth = 0.0f;
        item.height = (float) unit.getHeight();
        item.minHeight = 0.0f;
        box.items.add (item);
        stackHeight += unit.getHeight();
    }
    // Exactly as tall as the stack: nothing wraps.
    box.performLayout (juce::Rectangle<int> (margin, margin, width, stackHeight));

    // Where the units will stand, above the progress line.
    emptyRackHint_.setBounds (margin, margin, width, std::max (0, height - progressHeight));
    updateEmptyRackHint();

    if (loaderProgress_ != nullptr)
    {
        // With a margin of 10, an inner height of 400 and a line of 20, the line starts at 390; in
        // a lower rack it shrinks to the height there is.
        const int lineHeight = std::min (progressHeight, height);
        loaderProgress_->setBounds (margin, margin + height - lineHeight, width, lineHeight);
    }
}

// Fills in what is at hand and leaves the rest empty: no account gives no address, no unit gives
// no serial numbers. The ticket is then passed to a command launched in a modal context.
void MainFlightCase::createHelpdeskTicket (juce::Component* parent)
{
    using Ticket = common::helpdesk::HelpdeskService::Ticket;
    Ticket ticket;

    // Only an account the helpdesk can answer to gives its address.
    if (auto* user = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey))
    {
        const auto status = user->getUserStatus();
        if (status == ecosystem::UserSession::LoggedIn || status == ecosystem::UserSession::Offline)
            ticket.emailAddress = user->getLogin();
    }

    // Racked units without a device or with an empty serial number are passed over, so the joined
    // text has no gaps, as in "A1, B2".
    juce::StringArray serials;
    for (const auto& entry : rackedDravons_)
        if (const auto* device = entry.second->getSession().getDravon())
            if (const auto& serial = device->getHardwareDescription().serialNumber; serial.isNotEmpty())
                serials.add (serial);
    ticket.deviceNames = serials.joinIntoString (", ");

    const auto logPath = common::Logger::instance().getFilePath();
    // The path is tested before the juce::File is made, which expects an absolute one; a log that
    // was never written is not attached.
    if (logPath.isNotEmpty() && juce::File::isAbsolutePath (logPath))
    {
        const juce::File logFile (logPath);
        if (logFile.existsAsFile())
            ticket.attachments.push_back ({ logFile, "text/plain" });
    }

    const common::UserMessageAccessor messages ("Widget/Helpdesk");
    auto* context = new remote::ModalExecutionContext (model_, gui::helpdesk::TicketCreationCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    // Without a parent from the caller, the rack itself is the component for the launch.
    option.component = parent != nullptr ? parent : this;
    context->launch<gui::helpdesk::TicketCreationCommand> (option, {}, ticket);
}
} // namespace vx
