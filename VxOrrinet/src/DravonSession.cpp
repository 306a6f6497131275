/*
 * Keeps a connected unit together with what is built around it: its parameter model, the session
 * model with the search filters, the cabinet library and the handlers the views talk to.
 * attachDravon() takes the unit, initializeWithSession() builds both models and fills the library,
 * and synchronizeWithStore() then makes the handlers from those models. Handlers and event manager
 * refer into the models, so whatever reads a model or a unit is dropped before it is replaced.
 * resetForReconnection() falls back to a generic model and leaves the cabinet and IR handlers
 * empty until synchronizeWithStore() runs again.
 */
#include <VxOrrinet/DravonSession.h>

#include <VxOrrinet/FeatureUsageService.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxEcosystem/ReferenceLibraries.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/UserSession.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxDravonModel/ModelBuilder.h>

#include <VxDravonHardware/PresetManager.h>

#include <VxModel/InitializationContext.h>
#include <VxModel/ParameterFactory.h>
#include <VxModel/ParameterSetBuilder.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/NetworkConfiguration.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <algorithm>

namespace remote
{
namespace
{
void logInformation (const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Information, text);
}

// A null set gives a null subset, so synchronizeWithStore() can pass on a missing session model
// without a test of its own.
std::shared_ptr<model::ParameterSet> subSet (const std::shared_ptr<model::ParameterSet>& set, const juce::String& path)
{
    return set != nullptr ? set->getParameterSetReference (path) : nullptr;
}

// A missing parameter and one of another type both give null. The pointer owns nothing: it is good
// only while the set keeps the parameter.
model::NumericalParameter<int>* intParameter (const model::ParameterSet* set, const juce::String& path)
{
    if (set == nullptr)
        return nullptr;
    return dynamic_cast<model::NumericalParameter<int>*> (set->getParameter (path).get());
}

const char* locationName (int location)
{
    // The number is the index: 3 gives "Store", while -1 and 4 give "Undef". A new name also needs
    // a higher bound below.
    static const char* const names[] = { "Undef", "Hardware", "Computer", "Store" };
    return location >= 0 && location < 4 ? names[location] : "Undef";
}

const char* statusName (int status)
{
    static const char* const names[] = { "Undef", "Pending", "Ready", "Unvailable" };
    return status >= 0 && status < 4 ? names[status] : "Undef";
}

// Looked for in a cabinet's ZEL URI by dumpCabinetsLibrary(), which expects it in Store cabinets
// and, unless the user is a guest, not in the others.
constexpr const char* zelPreviewMark = "zel_preview_cabinets";
} // namespace

// The same six numbers have a case in getSessionFileName(). A type missing there is refused by
// initializeWithSession(); one missing here is skipped by the preset loading in
// resetForReconnection().
const std::set<dravon::Dravon::Type> DravonSession::supportedTypes_ { 4, 3, 9, 7, 14, 6 };

DravonSession::HandlerBuilders& DravonSession::getHandlerBuilders()
{
    // One set of builders, made on the first call, serves the sessions of the whole process. An
    // empty builder means that kind of handler is not made, so they must be filled in before
    // synchronizeWithStore() runs.
    static HandlerBuilders builders;
    return builders;
}

juce::String DravonSession::getUserStatusName (int status)
{
    static const char* const names[] = { "NotLogged", "Logged", "Guest", "Banned", "Offline" };
    return status >= 0 && status < 5 ? names[status] : "";
}

// Picks the session parameter file by unit type and, for type 9, by embedded product: type 9 with
// product 6 gives "osprin_q12_session", read as "config/parameters/osprin_q12_session.xml". An
// empty result makes initializeWithSession() refuse the unit.
juce::String DravonSession::getSessionFileName (dravon::Dravon::Type type, dravon::EmbeddedProductType embeddedType)
{
    switch (type)
    {
        case 3:
        case 4:
        case 6:
        case 14: return "default_session";
        case 7: return "pivar_session";
        case 9:
            switch (embeddedType)
            {
                case 4:
                case 6: return "osprin_q12_session";
                case 8: return "vostrel_session";
                case 9:
                case 127:
                case -1: return "default_session";
                default: return {};
            }
        default: return {};
    }
}

// Shares the state, not the session, so a hold may outlive the session and still find a counter to
// take itself off.
DravonSession::QuestionHold::QuestionHold (DravonSession& session) : state_ (session.questionState_)
{
    ++state_->openQuestions;
}

// A copy has its own destructor, so it must count too: without this, one hold copied once would
// take the counter from 1 to -1.
DravonSession::QuestionHold::QuestionHold (const QuestionHold& other) : state_ (other.state_)
{
    ++state_->openQuestions;
}

DravonSession::QuestionHold::~QuestionHold()
{
    --state_->openQuestions;
}

DravonSession* DravonSession::QuestionHold::getSession() const noexcept
{
    return state_->session;
}

bool DravonSession::hasOpenQuestion() const noexcept
{
    return questionState_->openQuestions > 0;
}

DravonSession::DravonSession() : questionState_ (std::make_shared<QuestionState>())
{
    questionState_->session = this;
    trackingURIObserver_.setFunction ([this] (const common::URILoadedEvent& event) { onTrackingReply (event); });
    uriLoader_.start();
}

DravonSession::~DravonSession()
{
    // Holds still open share this state: from here on getSession() gives them null instead of a
    // session that is being torn down.
    questionState_->session = nullptr;
    // The tracker's end closes a usage interval of the unit, so it goes while the unit and its
    // model still exist.
    featureTracker_.reset();
    eventManager_.reset();
    // The unit model's managers and the handlers observe the unit: they go before it does.
    presetHandler_.reset();
    clearHandlers();
    dravonModel_.reset();
    dravon_.reset();
    // The other members go in reverse order: observers, loader, library, session model.
}

// Takes ownership of the unit and leaves the session without a unit model, so a call that builds
// one has to follow. A null unit just detaches the old one, which the assignment below destroys.
void DravonSession::attachDravon (std::unique_ptr<dravon::Dravon> dravon)
{
    featureTracker_.reset();
    if (dravon_ != nullptr)
    {
        // Nothing may keep observing the unit that goes.
        eventManager_.reset();
        presetHandler_.reset();
        clearHandlers();
        dravonModel_.reset();
    }
    dravon_ = std::move (dravon);
    // Read by installEventManager(): the event manager of the next model starts enabled.
    commandsEnabled_ = true;
}

// Reports type, embedded product and firmware version to the web service without waiting for the
// answer. No unit, the local network or a missing service just means no report.
void DravonSession::reportConnection()
{
    if (dravon_ == nullptr || common::network::NetworkConfiguration::instance().isOnVelaruneLocalNetwork())
        return;

    auto* provider = common::ServiceLocator::instance().getServiceInstance<ecosystem::VelaruneWebServiceProvider> (
        ecosystem::VelaruneWebServiceProvider::serviceKey);
    if (provider == nullptr)
        return;
    auto webService = provider->getWebService();
    if (webService == nullptr)
        return;

    const auto& description = dravon_->getHardwareDescription();
    // The embedded product matters for type 9 alone; other types report 0.
    const auto embedded = description.type == 9 ? description.embeddedProductType : 0;
    const auto uri = webService->getDravonSessionTrackingURI ((unsigned int) description.type, (unsigned int) embedded,
                                                              description.firmwareVersion.toFirmwareString());
    uriLoader_.request (uri, &trackingURIObserver_);
}

void DravonSession::onTrackingReply (const common::URILoadedEvent&)
{
    // Whether the report arrived changes nothing.
}

//==============================================================================
void DravonSession::installEventManager()
{
    // The manager is tied to the model it gets here, so this must run after replaceModel(), or it
    // would refer to the model that is about to go.
    eventManager_ = std::make_unique<EventManager> (*dravonModel_);
    if (commandsEnabled_)
        eventManager_->setEnabled (true);
}

void DravonSession::replaceModel (std::unique_ptr<model::Model> model)
{
    // The preset handler observes the old model's parameters: it goes before they do.
    presetHandler_.reset();
    // The old model goes only once the new one is in place, so nothing sees a session
    // without a model.
    std::swap (dravonModel_, model);
    model.reset();
}

// Needs the unit but no XML and no dictionaries, which makes it the fallback. The unit is used
// untested, so callers check it first.
void DravonSession::buildGenericModel()
{
    dravonmodel::ModelBuilder builder (*dravon_);
    replaceModel (builder.buildGenericModel (modelTimeout_));
    installEventManager();
}

// Replaces the unit's model and tells whether the one asked for was built. An empty root asks for
// the generic model and gives true. With a root, a missing directory, dictionary or XML also
// installs the generic model but gives false, so false does not mean that there is no model.
bool DravonSession::initializeDravonModel (const juce::String& modelRoot)
{
    if (eventManager_ != nullptr)
    {
        // No command of the old model may run while the models change.
        eventManager_->setEnabled (false);
        eventManager_.reset();
    }

    if (dravon_ == nullptr)
        return false;

    // Handlers hold the unit model's sets and the session model's filters: none may outlive
    // the models it reads. synchronizeWithStore() makes them again.
    clearHandlers();

    if (modelRoot.isEmpty())
    {
        buildGenericModel();
        return true;
    }

    const auto& description = dravon_->getHardwareDescription();
    const auto directory = session::ModelBuilder::getModelDirectory (modelRoot, description.type, description.embeddedProductType);

    std::unique_ptr<model::Model> built;
    // The four dictionaries are dereferenced for buildModel() below, so one null pointer is enough
    // to choose the generic model.
    if (directory.isNotEmpty() && description.parameterDictionary != nullptr && description.setupDictionary != nullptr
        && description.infoDictionary != nullptr && description.stringDictionary != nullptr)
    {
        // The same library goes to loadXmlModel() and then to buildModel(), so it has to live
        // across both calls.
        model::DefaultParameterSetTemplateLibrary templates;
        if (auto element = session::ModelBuilder().loadXmlModel (directory, templates))
        {
            dravonmodel::ModelBuilder builder (*dravon_);
            built = builder.buildModel (*element, templates, *description.parameterDictionary, *description.setupDictionary,
                                        *description.infoDictionary, *description.stringDictionary, modelTimeout_);
        }
    }

    if (built == nullptr)
    {
        buildGenericModel();
        return false;
    }

    replaceModel (std::move (built));
    installEventManager();

    // The old tracker's end closes the unit's interval: it goes before the new model starts
    // timing, or it would close the new interval at once.
    featureTracker_.reset();
    auto* usage = common::ServiceLocator::instance().getServiceInstance<feature::FeatureUsageService> (feature::FeatureUsageService::serviceKey);
    auto playMode = dravonModel_->getParameterSet()->getParameter ("/play-mode");
    // Usage tracking is optional: without the service or a "play-mode" parameter the model still
    // counts as built.
    if (usage != nullptr && playMode != nullptr)
        usage->track (*playMode, *dravon_);
    featureTracker_ = std::make_unique<feature::SessionFeatureTracker> (*this);
    return true;
}

//==============================================================================
bool DravonSession::initializeWithSession (const ecosystem::UserSession& userSession)
{
    // The account name is the user's e-mail address: logs travel with helpdesk tickets.
    logInformation ("Account: " + common::Logger::protectSecret (userSession.getLogin()) + ", User status:"
                    + getUserStatusName (userSession.getUserStatus()));

    if (dravon_ == nullptr)
        return false;

    cabinetBankObserver_.setFunction ([this] (const dravon::CabinetBankChangedEvent&)
    {
        addCabinetsFromHardware();
        dumpCabinetsLibrary();
    });
    dravon_->getCabinetBankManager().registerObserver (&cabinetBankObserver_);

    model::ParameterFactory factory;
    factory.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("int");
    factory.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("string");

    const auto& description = dravon_->getHardwareDescription();
    const auto sessionFile = getSessionFileName (description.type, description.embeddedProductType);
    std::unique_ptr<juce::XmlElement> sessionElement;
    // An unknown type, an empty resource and XML that does not parse all leave the element null
    // and end in the one refusal below.
    if (sessionFile.isNotEmpty())
    {
        const auto path = "config/parameters/" + sessionFile + ".xml";
        const auto data = common::ResourceManager::instance().getResource (path);
        if (! data.isEmpty())
            sessionElement = common::GuardedXml::parse (data, { path });
    }
    if (sessionElement == nullptr)
    {
        // A unit without session filters cannot show its lists: it is refused as a unit
        // that went away.
        common::Logger::instance().log (common::Logger::Error,
                                        "initializeWithSession@" + juce::String (__LINE__) + ": no session parameters for the unit type "
                                            + juce::String (description.type) + "/" + juce::String (description.embeddedProductType));
        return false;
    }

    model::DefaultParameterSetTemplateLibrary noTemplates;
    model::InitializationContext context;
    model::ParameterSet::Builder builder (*sessionElement, factory, noTemplates, context, sessionElement->getStringAttribute ("name"));
    // Comes before linkCabinetSearchPreferences(), which writes into this model and would return
    // without effect if it were not there.
    sessionModel_ = std::make_unique<model::ParameterSetModel> (builder.getParameterSet());

    linkCabinetSearchPreferences();

    // The generic fallback is not enough here: it gives false, and the cabinet library is then
    // neither initialized nor filled.
    if (! initializeDravonModel ("config/parameters"))
        return false;

    cabinetLibrary_.initialize (common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets"));
    addCabinetsFromHardware();
    return true;
}

// Gives the session's filters their stored values and then lets the preferences follow later
// changes. A missing preference service or session model leaves the filters as they were loaded.
void DravonSession::linkCabinetSearchPreferences()
{
    using ecosystemgui::preference::CabinetSearchPreferences;
    auto* preferences = common::ServiceLocator::instance().getServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey);
    if (preferences == nullptr || sessionModel_ == nullptr)
        return;

    // Ties a filter's path to the preference that supplies its first value and to the observer
    // that hears of later ones. A path that is no integer parameter of the loaded session file is
    // passed over, so a file may leave filters out.
    const struct
    {
        const char* path;
        common::PropertyImpl<bool>& property;
        CabinetSearchPreferences::ParameterObserver& observer;
    } links[] = {
        { "cabinet-handler/dravon", preferences->showDravonCabinets_, preferences->dravonObserver_ },
        { "cabinet-handler/computer", preferences->showComputerCabinets_, preferences->computerObserver_ },
        { "cabinet-handler/store", preferences->showOnlineCabinets_, preferences->onlineObserver_ },
        { "cabinet-handler/instrument-filter/guitar", preferences->showGuitarCabinets_, preferences->guitarObserver_ },
        { "cabinet-handler/instrument-filter/bass", preferences->showBassCabinets_, preferences->bassObserver_ },
        { "cabinet-handler/favorites-only", preferences->showFavoritesOnly_, preferences->favoritesOnlyObserver_ },
    };
    const auto set = sessionModel_->getParameterSet();
    for (const auto& link : links)
        if (auto* parameter = intParameter (set.get(), link.path))
        {
            // Written before the observer is registered, so the preference does not hear its own
            // value back. True becomes 1, false 0.
            parameter->setValue (link.property.get() ? 1 : 0);
            parameter->registerObserver (&link.observer);
        }
}

void DravonSession::addCabinetsFromHardware()
{
    if (dravon_ == nullptr)
        return;

    // Without the microphone library the slots are still reported by name, with an empty
    // microphone list.
    auto* microphones = common::ServiceLocator::instance().getServiceInstance<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary");
    ecosystem::DefaultCabinetLibrary::HardwareReport report;
    for (const auto& slot : dravon_->getCabinetBankManager().getSlots())
    {
        ecosystem::MicrophoneListProperty::List list;
        if (microphones != nullptr)
            list = microphones->getMicrophonesWithAliases (slot.texts);
        report.emplace_back (slot.name, list);
    }
    cabinetLibrary_.addOrUpdateCabinetsFromHardware (report);
}

//==============================================================================
void DravonSession::clearHandlers()
{
    // Composites refer to the other handlers: they go first, each vector from the back.
    while (! impulseResponseHandlers_.empty())
        impulseResponseHandlers_.pop_back();
    for (auto& channel : userIRHandlers_)
        while (! channel.empty())
            channel.pop_back();
    while (! cabinetHandlers_.empty())
        cabinetHandlers_.pop_back();
    // Sets and handlers share their indices, so they are emptied together. userIRHandlerSets_
    // keeps its channels, now empty.
    cabinetHandlerSets_.clear();
    for (auto& channel : userIRHandlerSets_)
        channel.clear();
}

// Brings the cabinet library in line with the store, then makes the handlers anew from the current
// models. Pointers got earlier from getCabinetHandler() and the other getters are stale after
// this, so views must ask again.
void DravonSession::synchronizeWithStore()
{
    auto& locator = common::ServiceLocator::instance();
    auto* store = locator.getServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey);
    auto* userSession = locator.getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    if (store != nullptr)
        cabinetLibrary_.synchronizeWithStore (*store, userSession);

    clearHandlers();
    if (dravon_ == nullptr || dravonModel_ == nullptr)
        return;

    const auto& description = dravon_->getHardwareDescription();
    // An Orvel reports one cabinet channel but plays two instances of its engine, which its
    // views show as channels 0 and 1, each with its own handlers.
    const int channels = std::max ({ 1, (int) description.channelCount, (int) description.presetInstanceCount });
    // At least one channel: channelCount 1 with presetInstanceCount 2 gives two. The lambda for
    // user IRs indexes these vectors by channel without a check, so they get their size first.
    userIRHandlers_.clear();
    userIRHandlers_.resize ((size_t) channels);
    userIRHandlerSets_.clear();
    userIRHandlerSets_.resize ((size_t) channels);

    const auto& builders = getHandlerBuilders();
    const auto unitSet = dravonModel_->getParameterSet();
    const auto sessionSet = sessionModel_ != nullptr ? sessionModel_->getParameterSet() : nullptr;

    // Handler and set are pushed together, so one index means the same cabinet in both vectors, as
    // requestEndOfPreview() expects. A null handler is added to neither. The returned pointer is
    // borrowed from the vector.
    const auto addCabinetHandler = [&] (const juce::String& path) -> ecosystemgui::CabinetHandler*
    {
        if (! builders.cabinetHandler)
            return nullptr;
        auto set = subSet (unitSet, path);
        auto handler = builders.cabinetHandler (*this, cabinetLibrary_, set);
        auto* raw = handler.get();
        if (handler != nullptr)
        {
            cabinetHandlers_.push_back (std::move (handler));
            cabinetHandlerSets_.push_back (set);
        }
        return raw;
    };
    // Keeps the same pairing, but within a channel. The filter set is null when there is no
    // session model.
    const auto addUserIRHandler = [&] (const juce::String& irPath, const juce::String& filterPath, int channel,
                                       int slot) -> ecosystemgui::UserIRHandler*
    {
        if (! builders.userIRHandler)
            return nullptr;
        auto set = subSet (unitSet, irPath);
        auto handler = builders.userIRHandler (*this, set, subSet (sessionSet, filterPath), channel, slot);
        auto* raw = handler.get();
        if (handler != nullptr)
        {
            userIRHandlers_[(size_t) channel].push_back (std::move (handler));
            userIRHandlerSets_[(size_t) channel].push_back (set);
        }
        return raw;
    };

    // This type has a set of paths per channel: channel 1 reads "channel-1/data/cabinet-handler"
    // and has a single user-IR slot, 0.
    if (description.type == 6)
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto channelPath = "channel-" + juce::String (c) + "/data/";
            auto* cabinet = addCabinetHandler (channelPath + "cabinet-handler");
            auto* userIR = addUserIRHandler (channelPath + "user-ir-handler", "cabinet-handler", c, 0);
            // The composite gets this parameter, with the cabinet handler under 0 and the user-IR
            // handler under 1. Without the parameter no composite is made. It borrows both
            // handlers, which is why clearHandlers() removes composites first.
            if (auto* hpType = intParameter (unitSet.get(), channelPath + "simulation/miking/linked-data/mic-1/hp-type"))
            {
                auto composite = std::make_unique<ecosystemgui::CompositeImpulseResponseHandler> (*hpType);
                if (cabinet != nullptr)
                    composite->addHandler (0, cabinet);
                if (userIR != nullptr)
                    composite->addHandler (1, userIR);
                impulseResponseHandlers_.push_back (std::move (composite));
            }
        }
    }
    else
    {
        // Other types have one cabinet handler and two user-IR slots that read the same set. Both
        // slots are filed under channel 0, so getUserIRHandler(0, 1) gives the second.
        addCabinetHandler ("cabinet-handler");
        addUserIRHandler ("user-ir-handler", "user-ir-filtering", 0, 0);
        addUserIRHandler ("user-ir-handler", "user-ir-filtering", 0, 1);
    }

    // Replaces the preset handler of the last run, which clearHandlers() leaves alone.
    if (builders.presetHandler)
        presetHandler_ = builders.presetHandler (*this, *dravonModel_, dravon_->getPresetManager(), intParameter (unitSet.get(), "preset/current"));

    dumpCabinetsLibrary();
}

//==============================================================================
void DravonSession::dumpCabinetsLibrary()
{
    if (! common::FeatureFlagCheckerAccessor::hasFeature ("LogCabinetsLibrary"))
        return;

    auto* userSession = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    // Without a user session the user does not count as a guest, so a preview mark in a local
    // cabinet is reported.
    const bool guest = userSession != nullptr && userSession->getUserStatus() == ecosystem::UserSession::Guest;

    logInformation ("  ==== Begin of cabinets library dump  ====");
    for (const auto* cabinet : cabinetLibrary_.getCabinets())
    {
        const int location = (int) cabinet->location.get();
        const int status = (int) cabinet->status.get();
        if (location == 0 || status == 0)
        {
            logInformation ("  - " + cabinet->name.get() + " ignored");
            continue;
        }

        const auto uri = cabinet->zelUri.get().getURI();
        const bool store = location == (int) ecosystem::Cabinet::Location::Store;
        juce::String warning;
        // For a logged-in user a Hardware cabinet with the mark draws a warning; for a guest it
        // does not. A Store cabinet without the mark draws one for both.
        if (! store && uri.contains (zelPreviewMark) && ! guest)
            warning = " !!!!!!!!!!!! Wrong ZEL URI for Computer or Hardware cabinet:";
        else if (store && ! uri.contains (zelPreviewMark))
            warning = " !!!!!!!!!!!! Wrong ZEL URI for Store cabinet:";

        // Data addresses may carry a session's credentials: they are logged without their query.
        logInformation (juce::String ("  ") + (store ? "o " : "- ") + warning + cabinet->name.get() + "," + locationName (location) + ","
                        + statusName (status) + "," + common::LogRedaction::redact (common::LogRedaction::withoutQueries (uri)));
    }
    logInformation ("  ==== End of cabinets library dump ====");
}

//==============================================================================
namespace
{
/** Ends the preview of a handler's set: on the Orvel the speaker mode returns to the kind the
    handler last played (1 a cabinet, 2 a user IR) when that was this kind; elsewhere the unit
    leaves its preview mode. True when the Orvel mode was set back. */
bool endPreviewOfSet (const model::ParameterSet* set, bool orvel, int kind)
{
    // Here 0 is written whatever the mode was, and the result is false, so requestEndOfPreview()
    // restores no cabinet on these units.
    if (! orvel)
    {
        if (auto* mode = intParameter (set, "speaker_mode"))
            mode->setValue (0);
        return false;
    }
    auto* last = intParameter (set, "channel-data/last-orvel-speaker-mode");
    auto* current = intParameter (set, "channel-data/orvel-speaker-mode");
    // With kind 1, last 1 and current 3, the mode becomes 1 and the result is true. With last 2
    // the call for the cabinet changes nothing and the later call with kind 2 sets the mode. A
    // mode already equal to the kind needs no change and gives false.
    if (last == nullptr || current == nullptr || last->getValue() != kind || current->getValue() == kind)
        return false;
    current->setValue (kind);
    return true;
}
} // namespace

void DravonSession::requestEndOfPreview()
{
    if (dravon_ == nullptr)
        return;
    const bool orvel = dravon_->getHardwareDescription().type == 6;

    for (size_t index = 0; index < cabinetHandlers_.size(); ++index)
    {
        auto* ending = dynamic_cast<PreviewEndingHandler*> (cabinetHandlers_[index].get());
        // A handler that is still sending a cabinet is left alone, mode included.
        if (ending != nullptr && ending->isSendingCabinet())
            continue;

        const auto* set = cabinetHandlerSets_[index].get();
        if (! endPreviewOfSet (set, orvel, 1))
            continue;
        // The mode is back on cabinets, so the handler is told which slot to restore. A missing
        // microphone parameter counts as 0; without a speaker parameter nothing is restored.
        auto* speaker = intParameter (set, "speaker");
        auto* microphone = intParameter (set, "mic-1/mic-id");
        if (ending != nullptr && speaker != nullptr)
            ending->restoreCabinetAtSlot (speaker->getValue(), microphone != nullptr ? microphone->getValue() : 0);
    }

    for (const auto& channel : userIRHandlerSets_)
        for (const auto& handlerSet : channel)
            endPreviewOfSet (handlerSet.get(), orvel, 2);
}

//==============================================================================
void DravonSession::resetForReconnection()
{
    // Both drops are needed here: with an empty root initializeDravonModel() does not touch the
    // tracker, and without a unit it returns before it clears the handlers.
    featureTracker_.reset();
    clearHandlers();
    initializeDravonModel ({});

    if (dravon_ == nullptr)
        return;
    // Presets are loaded after the generic model is in place, and just for a supported type whose
    // identification state is 2.
    const auto& description = dravon_->getHardwareDescription();
    if (supportedTypes_.count (description.type) != 0 && description.identificationState == 2)
        dravon_->getPresetManager().loadPresets (30000);
}

//==============================================================================
ecosystemgui::CabinetHandler* DravonSession::getCabinetHandler (int channel) const
{
    // Null for a channel out of range, which is also the answer between clearHandlers() and the
    // next synchronizeWithStore(). The pointer is borrowed and ends with the next clearing.
    return channel >= 0 && channel < (int) cabinetHandlers_.size() ? cabinetHandlers_[(size_t) channel].get() : nullptr;
}

ecosystemgui::UserIRHandler* DravonSession::getUserIRHandler (int channel, int slotIndex) const
{
    if (channel < 0 || channel >= (int) userIRHandlers_.size())
        return nullptr;
    const auto& handlers = userIRHandlers_[(size_t) channel];
    return slotIndex >= 0 && slotIndex < (int) handlers.size() ? handlers[(size_t) slotIndex].get() : nullptr;
}

ecosystemgui::CompositeImpulseResponseHandler* DravonSession::getImpulseResponseHandler (int channel) const
{
    // Composites are made for type 6 alone, so other units get null for channel 0 as well.
    return channel >= 0 && channel < (int) impulseResponseHandlers_.size() ? impulseResponseHandlers_[(size_t) channel].get() : nullptr;
}

// An unknown channel gives 0, so a loop bounded by this count needs no further test.
int DravonSession::getUserIRHandlerCount (int channel) const
{
    return channel >= 0 && channel < (int) userIRHandlers_.size() ? (int) userIRHandlers_[(size_t) channel].size() : 0;
}
} // namespace remote
