#include <OrrinetShell/main_flight_case/RackedDravon.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/LoadBackupCommand.h>
#include <VxOrrinet/SessionInitializationCommand.h>

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/Notifier.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxUSB/USBChannel.h>

#include <VxModel/ComponentModelService.h>
#include <VxModel/ExecutionContext.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <OrrinetShell/DravonWindow.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace vx
{
namespace
{
void logPlain (const juce::String& line)
{
    common::Logger::instance().log (common::Logger::Information, line);
}

/** "Entering: " on construction, "Leaving: " on destruction, whichever way the scope ends. */
struct ScopeLines
{
    explicit ScopeLines (juce::String what) : what_ (std::move (what)) { logPlain ("Entering: " + what_); }
    ~ScopeLines() { logPlain ("Leaving: " + what_); }

    juce::String what_;
};

ecosystem::UserSession* userSession()
{
    return common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
}

model::ComponentModelService* componentModels()
{
    return common::ServiceLocator::instance().getServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey);
}

constexpr int firmwareRunning = 2;

/** The first fill of an empty unit, looking the backed-up cabinets up in the session's library
    so that only the missing ones are downloaded. */
class InstallFactoryContent : public remote::LoadBackupCommand
{
public:
    InstallFactoryContent (const juce::MemoryBlock& data, common::UserMessageAccessor& messages, const ecosystem::CabinetLibrary* library)
        : remote::LoadBackupCommand (data, messages, remote::LoadBackupCommand::Install)
    {
        setCabinetLibrary (library);
    }
};

/** The questions of empty units come one at a time: a unit found empty while the fill of
    another runs waits until that fill has ended before it asks. Two questions at one spot
    would otherwise cover each other, and the user would answer the one on top for the unit
    named below it. Message thread only. */
class FillTurns
{
public:
    /** Held by a fill while it runs; the next waiting fill starts once every copy is gone. */
    using Turn = std::shared_ptr<void>;
    using Start = std::function<void (Turn)>;

    static FillTurns& instance()
    {
        static FillTurns turns;
        return turns;
    }

    /** Starts the unit's fill now when no other fill runs, else after those that came before
        it. A request the unit made earlier and that still waits is replaced. */
    void request (const RackedDravon& unit, Start start)
    {
        withdraw (unit);
        waiting_.push_back ({ &unit, std::move (start) });
        startNext();
    }

    /** Forgets the unit's waiting request, if any. */
    void withdraw (const RackedDravon& unit)
    {
        waiting_.erase (std::remove_if (waiting_.begin(), waiting_.end(), [&unit] (const Waiting& w) { return w.unit == &unit; }),
                        waiting_.end());
    }

private:
    struct Waiting
    {
        const RackedDravon* unit;
        Start start;
    };

    void startNext()
    {
        if (running_ || waiting_.empty())
            return;
        auto next = std::move (waiting_.front());
        waiting_.pop_front();
        running_ = true;
        next.start (Turn (nullptr, [] (void*) { instance().ended(); }));
    }

    void ended()
    {
        running_ = false;
        // The turn goes with the ended fill's context: the next one starts from a message of
        // its own, not from inside that teardown.
        if (! waiting_.empty())
            juce::MessageManager::callAsync ([] { instance().startNext(); });
    }

    bool running_ = false;
    std::deque<Waiting> waiting_;
};

/** The title of the fill the unit needs, a message of "Dialogs/LoadBackup": what it lacks;
    null when it has cabinets and a named preset. */
const char* fillTitleFor (dravon::Dravon& unit)
{
    const auto& presets = unit.getPresetManager().getPresets();
    const bool onlyUserPresets = std::all_of (presets.begin(), presets.end(), [] (const auto& preset) { return preset.name == "USER"; });
    const bool noCabinet = unit.getCabinetBankManager().getSlots().empty();
    if (! onlyUserPresets && ! noCabinet)
        return nullptr;
    return ! noCabinet ? "TitlePresets" : onlyUserPresets ? "TitleCabinetsAndPresets" : "TitleCabinets";
}
} // namespace

const std::vector<ecosystem::UserSession::UserStatus> RackedDravon::validUserStatus_ { ecosystem::UserSession::LoggedIn,
                                                                                       ecosystem::UserSession::Guest,
                                                                                       ecosystem::UserSession::Offline };

const common::VersionNumber RackedDravon::keepOpenOnReconnectionVersion_ { 3, 29, 0 };

//==============================================================================
RackedDravon::RackedDravon (model::Model& rackModel, const usb::HIDEnumerator::HIDDeviceInfo& info)
    : reconnectionObserver_ ([this] (const dravon::Dravon::ReconnectedEvent&) { dravonReconnected(); }),
      rackModel_ (rackModel),
      reopenWindowTimer_ ([this] { reopenWindow(); }),
      usbSerialNumber_ (info.serialNumber)
{
    createDravon (info);

    rackFace_.setVisible (true);
    addChildComponent (rackFace_);
    placeNameplate();
    // Clicks on the picture reach mouseUp through the listener; clicks on the unit itself reach
    // it directly. Listening to itself as well would deliver those twice and toggle the window
    // back at once.
    rackFace_.addMouseListener (this, true);

    userStatusObserver_.setFunction ([this] (const ecosystem::UserStatusChangedEvent&) { userStatusChanged(); });
    if (auto* users = userSession())
        users->registerObserver (&userStatusObserver_);
}

RackedDravon::~RackedDravon()
{
    FillTurns::instance().withdraw (*this);
    {
        const ScopeLines lines ("Dravon deletion");
        reopenWindowTimer_.stopTimer();
        closeDravonWindow();
    }
    // The unit's thread notifies under the subject's lock: leave it under that lock too.
    if (observedDravon_ != nullptr)
        observedDravon_->getReconnectedSubject().unregisterLocked (&reconnectionObserver_);
}

void RackedDravon::createDravon (const usb::HIDEnumerator::HIDDeviceInfo& info)
{
    const ScopeLines lines ("Dravon creation");

    session_.attachDravon (std::make_unique<dravon::ASyncDravon> (std::make_unique<usb::USBChannel> (info),
                                                                  dravon::async::MessageManagerNotifierBuilder()));
    // Once per racked unit, never on a reconnection; a unit that did not connect is reported too.
    session_.reportConnection();
    session_.initializeDravonModel ({});

    auto* unit = session_.getDravon();
    if (unit == nullptr || ! unit->isConnected())
    {
        common::Logger::instance().log (common::Logger::Error,
                                        dravon::logPrefix ("createDravon", __LINE__) + "Fail to connect to Dravon #" + info.serialNumber);
        return;
    }

    unit->getReconnectedSubject().registerLocked (&reconnectionObserver_);
    observedDravon_ = unit;
    const auto& description = unit->getHardwareDescription();
    name_ = description.name + " #" + description.serialNumber;

    chooseRackPicture();
}

juce::String RackedDravon::rackPictureFor (dravon::Dravon::Type type, dravon::EmbeddedProductType embeddedType)
{
    switch (type)
    {
        case 1: return "main-flightcase/rack_main_zp110.png";
        case 3: return "main-flightcase/rack_main_lunet.jpg";
        case 4: return "main-flightcase/rack_main_tessel.jpg";
        case 6: return "main-flightcase/rack_main_orvel.jpg";
        case 7: return "main-flightcase/rack_main_pivar.jpg";
        case 9: return "main-flightcase/embedded/" + juce::String::toHexString ((int) embeddedType) + ".png";
        case 14: return "main-flightcase/rack_main_marquen_lyrel.png";
        default: return {};
    }
}

void RackedDravon::chooseRackPicture()
{
    if (! isDravonReachable())
    {
        rackPicturePath_ = "main-flightcase/critical_error.png";
        rackFace_.setImage (rackPicturePath_, false);
        return;
    }
    const auto& description = session_.getDravon()->getHardwareDescription();
    rackPicturePath_ = rackPictureFor (description.type, description.embeddedProductType);
    if (rackPicturePath_.isEmpty())
        rackFace_.setImage (juce::Image(), true);
    else
        rackFace_.setImage (rackPicturePath_, true);
    setBounds (getX(), getY(), rackFace_.getWidth(), rackFace_.getHeight());
}

void RackedDravon::placeNameplate()
{
    // One picture serves every unit of a model: the unit's own name and serial number are
    // written on it, between the rack ears, as a label on the front panel would be.
    const auto face = rackFace_.getBounds();
    nameplate_.setText (name_, juce::dontSendNotification);
    nameplate_.setFont (juce::Font ((float) face.getHeight() * nameplateTextScale, juce::Font::bold));
    nameplate_.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.85f));
    nameplate_.setJustificationType (juce::Justification::centredLeft);
    nameplate_.setMinimumHorizontalScale (0.5f);
    nameplate_.setInterceptsMouseClicks (false, false);
    nameplate_.setBounds (face.reduced (juce::jmin (nameplateInset, face.getWidth() / 4), 0));
    addAndMakeVisible (nameplate_);
}

bool RackedDravon::isDravonReachable() const
{
    return session_.getDravonModel() != nullptr && session_.getDravon() != nullptr && session_.getDravon()->isConnected();
}

bool RackedDravon::hasQueuedWork() const
{
    if (session_.hasOpenQuestion())
        return true;
    // The end of a command is told from the message loop, where its observers may wait for
    // the user: the model stays until they are through.
    if (const auto* events = session_.getEventManager(); events != nullptr && events->isEndPending())
        return true;
    auto* unitModel = session_.getDravonModel();
    return unitModel != nullptr && (! unitModel->getCommands().empty() || ! unitModel->getExecutionContexts().empty());
}

//==============================================================================
void RackedDravon::mouseUp (const juce::MouseEvent& event)
{
    if (isDravonReachable() && ! event.mouseWasDraggedSinceMouseDown())
        showDravonWindow();
}

bool RackedDravon::isUserStatusValid() const
{
    const auto* users = userSession();
    if (users == nullptr)
        return false;
    const auto status = users->getUserStatus();
    return std::any_of (validUserStatus_.begin(), validUserStatus_.end(), [status] (int valid) { return valid == status; });
}

void RackedDravon::showDravonWindow()
{
    if (window_ != nullptr)
    {
        toggleDravonWindow();
        return;
    }
    // A second opening while the first connects would rebuild the handlers under the window
    // the first one is about to create.
    if (connecting_)
        return;

    // The boxes below wait for the user in nested modal loops: the unit stays racked, and
    // this object alive, until the opening is through them.
    const remote::DravonSession::QuestionHold hold (session_);

    if (! isUserStatusValid())
    {
        const common::UserMessageAccessor texts ("Windows/DravonWindow/UserNotLogged");
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, texts ("Title"), texts ("Message"),
                                           common::UserMessageAccessor ("Words") ("Ok"), nullptr);
        return;
    }

    if (sessionResetPending_)
        resetSession();

    if (! isDravonReachable() || ! isUserStatusValid())
        return;

    if (session_.getType() == remote::DravonSession::unset)
        session_.setType (remote::DravonSession::opened);

    if (! checkFirmwareCompatibility())
        return;

    initializeSessionCabinets();
}

void RackedDravon::resetSession()
{
    // Drops the feature tracker and the handlers, gives the unit its generic model back and,
    // on a supported unit running its firmware, reloads the preset names.
    session_.resetForReconnection();
    session_.setType (remote::DravonSession::unset);
    sessionResetPending_ = false;
}

void RackedDravon::initializeSessionCabinets()
{
    auto* users = userSession();
    if (users == nullptr)
        return;

    connecting_ = true;
    auto* context = new remote::ModalExecutionContext (rackModel_, remote::SessionInitializationCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = connectingTitle;
    context->launch<remote::SessionInitializationCommand> (
        option, [this] (const remote::SessionInitializationCommand& command) { sessionInitializeCommandDone (command); }, *users, session_,
        common::UserMessageAccessor ("Windows/DravonConnection"));
}

void RackedDravon::sessionInitializeCommandDone (const remote::SessionInitializationCommand& command)
{
    connecting_ = false;
    if (command.getStatus() == model::Command::statusFailed)
    {
        common::Logger::instance().log (common::Logger::Error, dravon::logPrefix ("sessionInitializeCommandDone", __LINE__)
                                                                   + "Failed to initialize dravon session:" + command.getMessage());
        return;
    }

    fillEmptyDravon();
    createDravonWindow();
}

void RackedDravon::fillEmptyDravon()
{
    auto* unit = session_.getDravon();
    if (unit == nullptr || session_.getDravonModel() == nullptr || fillTitleFor (*unit) == nullptr)
        return;

    if (remote::LoadBackupCommand::getFactoryResetData (*unit).isEmpty())
    {
        const auto& description = unit->getHardwareDescription();
        common::Logger::instance().log (common::Logger::Warning, dravon::logPrefix ("sessionInitializeCommandDone", __LINE__)
                                                                     + "Empty dravon but no factory reset data available for " + description.name
                                                                     + " #" + description.serialNumber);
        return;
    }

    // Units opened together ask one after the other.
    FillTurns::instance().request (*this, [this] (FillTurns::Turn turn) { launchFill (std::move (turn)); });
}

void RackedDravon::launchFill (std::shared_ptr<void> turn)
{
    // A fill that waited for its turn finds the unit as it is now: reset since, or gone, it is
    // filled (if still empty) by its next opening.
    auto* unit = session_.getDravon();
    auto* unitModel = session_.getDravonModel();
    if (sessionResetPending_ || ! isDravonReachable() || unit == nullptr || unitModel == nullptr)
        return;
    const auto* title = fillTitleFor (*unit);
    const auto data = remote::LoadBackupCommand::getFactoryResetData (*unit);
    if (title == nullptr || data.isEmpty())
        return;

    common::UserMessageAccessor messages ("Dialogs/LoadBackup");
    model::ExecutionContext::LaunchOption option;
    option.text = messages (title);
    auto* context = new remote::ModalExecutionContext (*unitModel, remote::LoadBackupCommand::progressContexts_);
    // The fill asks first: its progress shows once the user said yes, never behind the question.
    context->deferWindow();
    // The turn passes on when the fill's context goes, after its last box.
    context->launch<InstallFactoryContent> (option, [turn] (const InstallFactoryContent&) {}, data, messages, &session_.getCabinetLibrary());
}

void RackedDravon::toggleDravonWindow()
{
    if (window_->isVisible())
    {
        window_->setVisible (false);
        return;
    }
    window_->setVisible (true);
    window_->toFront (true);
}

void RackedDravon::createDravonWindow()
{
    const ScopeLines lines ("Dravon window creation");
    closeDravonWindow();
    window_ = std::make_shared<DravonWindow> (name_, session_);

    // The handlers place their boxes over the window and forget it when it goes.
    const auto& description = session_.getDravon()->getHardwareDescription();
    const int channels = std::max ({ 1, (int) description.channelCount, (int) description.presetInstanceCount, session_.getCabinetHandlerCount() });
    for (int channel = 0; channel < session_.getCabinetHandlerCount(); ++channel)
        if (auto* handler = dynamic_cast<remote::CabinetHandler*> (session_.getCabinetHandler (channel)))
            handler->setParentComponent (window_.get());
    for (int channel = 0; channel < channels; ++channel)
        for (int slot = 0; slot < session_.getUserIRHandlerCount (channel); ++slot)
            if (auto* handler = dynamic_cast<remote::DravonUserIRHandler*> (session_.getUserIRHandler (channel, slot)))
                handler->setParentComponent (window_.get());

    if (auto* models = componentModels(); models != nullptr && session_.getDravonModel() != nullptr)
    {
        registeredModel_ = session_.getDravonModel();
        models->registerComponentModel (registeredModel_, window_.get());
    }
    window_->setLookAndFeel (&getLookAndFeel());

    // The filling of an empty unit asks its question, behind its progress, before the window
    // exists: the window opened after them must not hide what waits for the user. Bottom first,
    // so that the newest box ends on top.
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = modals.getNumModalComponents(); --i >= 0;)
        if (auto* modal = modals.getModalComponent (i); modal != nullptr && modal->isOnDesktop() && modal != window_.get())
            modal->toFront (i == 0);
}

void RackedDravon::closeDravonWindow()
{
    if (registeredModel_ != nullptr)
        if (auto* models = componentModels())
            models->unregisterComponentModel (registeredModel_);
    registeredModel_ = nullptr;
    window_.reset();
}

//==============================================================================
void RackedDravon::userStatusChanged()
{
    sessionResetPending_ = true;
    closeDravonWindow();
}

void RackedDravon::dravonReconnected()
{
    auto* unit = session_.getDravon();
    if (unit != nullptr && unit->getHardwareDescription().firmwareVersion == keepOpenOnReconnectionVersion_)
        return;

    // A question over the window still waits for its answer: the window goes once it came.
    if (! session_.hasOpenQuestion())
        closeDravonWindow();
    sessionResetPending_ = true;
    reopenWindowTimer_.startTimer (reopenPeriodMs);
}

void RackedDravon::reopenWindow()
{
    if (session_.hasOpenQuestion())
        return;
    if (auto* unitModel = session_.getDravonModel(); unitModel != nullptr && ! unitModel->getExecutionContexts().empty())
        return;
    reopenWindowTimer_.stopTimer();
    // Opened again meanwhile, by a click on the rack: nothing is left to do.
    if (! sessionResetPending_)
        return;
    // A window kept while a question waited goes now.
    closeDravonWindow();
    // The opening may ask the user: never inside this timer's callback, where no other timer
    // of the program fires while a box waits.
    asyncCaller_.call ([this] { showDravonWindow(); });
}
} // namespace vx
