#pragma once

#include <VxOrrinet/EventManager.h>

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/CompositeImpulseResponseHandler.h>
#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/Dravon.h>

#include <VxModel/Command.h>

#include <VxCommon/AsyncURILoader.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace ecosystem
{
class UserSession;
}

namespace dravon
{
class PresetManager;
}

namespace remote
{
class DravonSession;

/** What a session's question holds share with it. */
struct QuestionState
{
    DravonSession* session = nullptr;
    int openQuestions = 0;
};

namespace feature
{
class SessionFeatureTracker;
}

/** The handler of the unit's current preset name (preset handling). */
class PresetHandler;

/** What the session asks of its cabinet handlers when it ends a preview; the cabinet handler
    implements it. */
class PreviewEndingHandler
{
public:
    virtual ~PreviewEndingHandler() = default;
    /** True while the handler sends a cabinet to the unit: its preview is left alone. */
    virtual bool isSendingCabinet() const = 0;
    /** Makes the cabinet in the unit's slot current, with the microphone of that index when it
        differs from the current first microphone (notifying the microphone change). */
    virtual void restoreCabinetAtSlot (int slot, int microphoneIndex) = 0;
};

/** Everything the program keeps about one connected unit while it sits in the rack: the unit,
    its parameter model and command runner, the session parameter model (the list filters the
    views show), the session's cabinet library, the handlers through which every view reaches
    the unit, the feature-usage tracker and a URI loader of its own.

    It is filled in three stages: the rack entry attaches the unit, reports the connection once
    and gives the unit a generic model; the session initialization command builds the typed
    model and the handlers each time the unit window opens; after a reconnection the handlers
    go and the model is generic again until the next opening.

    Message thread only; the unit's I/O thread and the loader's worker reach it through events
    delivered on the message thread. */
class DravonSession
{
public:
    /** What the rack records of the session: 0 while no window was opened on it, 2 once the
        unit window was opened. */
    enum Type : int
    {
        unset = 0,
        opened = 2
    };

    /** Makers of the handlers that synchronizeWithStore() lays out. The handler library
        installs its own; until then (and in tests that leave them empty) no handler of that
        kind is made. */
    struct HandlerBuilders
    {
        std::function<std::unique_ptr<ecosystemgui::CabinetHandler> (DravonSession&, ecosystem::DefaultCabinetLibrary&,
                                                                     std::shared_ptr<model::ParameterSet>)>
            cabinetHandler;
        std::function<std::unique_ptr<ecosystemgui::UserIRHandler> (DravonSession&, std::shared_ptr<model::ParameterSet> irSet,
                                                                    std::shared_ptr<model::ParameterSet> filterSet, int channel,
                                                                    int slotIndex)>
            userIRHandler;
        // Shared, so that the session holds a handler whose class it does not see.
        std::function<std::shared_ptr<PresetHandler> (DravonSession&, model::Model&, dravon::PresetManager&,
                                                      model::NumericalParameter<int>*)>
            presetHandler;
    };

    /** The builders every session uses from now on. */
    static HandlerBuilders& getHandlerBuilders();

    /** The unit types a session serves: 3, 4, 6, 7, 9 and 14. */
    static const std::set<dravon::Dravon::Type> supportedTypes_;

    /** Names of the user statuses in the account log line, by status. */
    static juce::String getUserStatusName (int status);

    /** Held while a question about the unit waits for the user in a nested modal loop (a
        box, a file chooser): the rack keeps a unit that left, and does not reset its session,
        while one is held, so that the code that asked finds the session, the unit object and
        its model when the answer comes. It also tells whether the session is still there, for
        a box whose answer comes later. Copies hold too. Message thread only. */
    class QuestionHold
    {
    public:
        explicit QuestionHold (DravonSession& session);
        QuestionHold (const QuestionHold& other);
        QuestionHold& operator= (const QuestionHold&) = delete;
        ~QuestionHold();

        /** The session, or null once it went. */
        DravonSession* getSession() const noexcept;

    private:
        std::shared_ptr<QuestionState> state_;
    };

    DravonSession();
    ~DravonSession();

    DravonSession (const DravonSession&) = delete;
    DravonSession& operator= (const DravonSession&) = delete;

    /** Takes the unit: drops the feature tracker, replaces (destroys) the previous unit and
        enables commands. */
    void attachDravon (std::unique_ptr<dravon::Dravon> dravon);

    /** Reports the connection (unit type, embedded type for type 9 else 0, firmware text) to
        the web service through the session's own loader, unless this computer is on the
        maker's office network. The reply is ignored. The rack entry calls it once per racked
        unit, never after a reconnection. */
    void reportConnection();

    /** Builds the unit model: generic for an empty root; typed from the root's directory for
        the unit's type, else generic and false. Each build gets a fresh command runner. */
    bool initializeDravonModel (const juce::String& modelRoot);

    /** The session model, the preference links, the typed unit model and the library with the
        unit's cabinets; false (library and handlers untouched) when the unit model could not
        be built from its directory, or when the unit has no session file. */
    bool initializeWithSession (const ecosystem::UserSession& userSession);

    /** Brings the library in step with the store, rebuilds every handler, dumps the library. */
    void synchronizeWithStore();

    /** Writes the library to the log, only with the feature flag "LogCabinetsLibrary". */
    void dumpCabinetsLibrary();

    /** Ends any cabinet or user-IR preview on every channel. */
    void requestEndOfPreview();

    /** Drops the tracker and the handlers, makes the model generic again and, on a supported
        unit running its firmware, reloads its presets. */
    void resetForReconnection();

    /** The session model's file for the unit type ("default_session", ...); empty when the
        combination has none. */
    static juce::String getSessionFileName (dravon::Dravon::Type type, dravon::EmbeddedProductType embeddedType);

    model::ParameterSetModel* getSessionModel() const noexcept { return sessionModel_.get(); }
    dravon::Dravon* getDravon() const noexcept { return dravon_.get(); }
    model::Model* getDravonModel() const noexcept { return dravonModel_.get(); }
    ecosystem::DefaultCabinetLibrary& getCabinetLibrary() noexcept { return cabinetLibrary_; }
    ecosystemgui::CabinetHandler* getCabinetHandler (int channel) const;
    ecosystemgui::UserIRHandler* getUserIRHandler (int channel, int slotIndex) const;
    ecosystemgui::CompositeImpulseResponseHandler* getImpulseResponseHandler (int channel) const;
    PresetHandler* getPresetHandler() const noexcept { return presetHandler_.get(); }
    EventManager* getEventManager() const noexcept { return eventManager_.get(); }
    feature::SessionFeatureTracker* getFeatureTracker() const noexcept { return featureTracker_.get(); }

    int getCabinetHandlerCount() const noexcept { return (int) cabinetHandlers_.size(); }
    int getUserIRHandlerCount (int channel) const;
    int getImpulseResponseHandlerCount() const noexcept { return (int) impulseResponseHandlers_.size(); }

    Type getType() const noexcept { return type_; }
    void setType (Type type) noexcept { type_ = type; }

    /** True while a QuestionHold on this session exists. */
    bool hasOpenQuestion() const noexcept;

private:
    void addCabinetsFromHardware();
    void linkCabinetSearchPreferences();
    void clearHandlers();
    void buildGenericModel();
    void replaceModel (std::unique_ptr<model::Model> model);
    void installEventManager();
    void onTrackingReply (const common::URILoadedEvent& event);

    std::unique_ptr<model::ParameterSetModel> sessionModel_;
    std::unique_ptr<dravon::Dravon> dravon_;
    std::unique_ptr<model::Model> dravonModel_;
    ecosystem::DefaultCabinetLibrary cabinetLibrary_;
    std::vector<std::unique_ptr<ecosystemgui::CabinetHandler>> cabinetHandlers_;
    std::vector<std::shared_ptr<model::ParameterSet>> cabinetHandlerSets_;
    std::vector<std::vector<std::unique_ptr<ecosystemgui::UserIRHandler>>> userIRHandlers_;
    std::vector<std::vector<std::shared_ptr<model::ParameterSet>>> userIRHandlerSets_;
    std::vector<std::unique_ptr<ecosystemgui::CompositeImpulseResponseHandler>> impulseResponseHandlers_;
    std::shared_ptr<PresetHandler> presetHandler_;
    std::unique_ptr<EventManager> eventManager_;
    common::ObserverFunction<dravon::CabinetBankChangedEvent> cabinetBankObserver_;
    common::DefaultAsyncURILoader uriLoader_;
    common::ObserverFunction<common::URILoadedEvent> trackingURIObserver_;
    bool commandsEnabled_ = false;
    std::chrono::milliseconds modelTimeout_ { 0 };
    std::unique_ptr<feature::SessionFeatureTracker> featureTracker_;
    Type type_ = unset;
    std::shared_ptr<QuestionState> questionState_;
};
} // namespace remote
