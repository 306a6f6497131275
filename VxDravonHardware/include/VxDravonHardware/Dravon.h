#pragma once

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/RecursiveMutex.h>
#include <VxCommon/Subject.h>
#include <VxCommon/VersionNumber.h>
#include <VxDravonHardware/HardwareIndexDictionary.h>
#include <VxDravonHardware/SymbolicIndex.h>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace dravon
{
/** The type byte of the identification reply. */
using DeviceType = juce::int32;
/** The host product of an embedded engine (type 9); the reply's 255 arrives as -1. */
using EmbeddedProductType = juce::int32;
/** A memory bank of the unit: 0 is the cabinet bank, user impulse responses live in 1 to 4. */
using Banks = juce::int32;

using ParameterDictionary = HardwareIndexDictionary<symbolic::ParameterIndex>;
using SetupDictionary = HardwareIndexDictionary<symbolic::SetupIndex>;
using InfoDictionary = HardwareIndexDictionary<symbolic::InfoIndex>;
using StringDictionary = HardwareIndexDictionary<symbolic::StringIndex>;

/** The mode byte of a report (its byte 0). */
using ModeType = juce::int32;
/** The command code of a command report (byte 1 of a mode-4 report). */
using CommandType = juce::int32;
/** One HID report as it travels to or from a unit. */
using Report = std::array<juce::uint8, 64>;

/** What a unit's status report tells. */
struct DravonStatusInfo
{
    juce::int32 code = 0;
    juce::int32 subCode = 0;
    juce::int32 level = 0;
};

class Dravon;

/** A finished or received message, or a status copy, handed to observers on the message
    thread. It owns its payload, which is deleted right after the notification: observers copy
    what they need and keep nothing. */
template <class T>
class MessageEvent
{
public:
    MessageEvent (std::unique_ptr<T> payload, Dravon& dravon) : payload_ (std::move (payload)), dravon_ (dravon) {}

    T* get() const noexcept { return payload_.get(); }
    T& getPayload() const noexcept { return *payload_; }
    Dravon& getDravon() const noexcept { return dravon_; }

private:
    std::unique_ptr<T> payload_;
    Dravon& dravon_;
};

/** A subject that comes with the recursive mutex held while it notifies. Code that registers
    or unregisters while another thread may notify takes the same mutex (the *Locked calls). */
template <class E>
class GuardedSubject : public common::Subject<E>
{
public:
    common::RecursiveMutex& getMutex() noexcept { return mutex_; }

    void notifyLocked (const E& event)
    {
        const std::lock_guard<common::RecursiveMutex> lock (mutex_);
        this->notifyObservers (event);
    }
    void registerLocked (common::Observer<E>* observer)
    {
        const std::lock_guard<common::RecursiveMutex> lock (mutex_);
        this->registerObserver (observer);
    }
    void unregisterLocked (common::Observer<E>* observer)
    {
        const std::lock_guard<common::RecursiveMutex> lock (mutex_);
        this->unregisterObserver (observer);
    }

private:
    common::RecursiveMutex mutex_;
};

namespace protocol
{
class OutgoingMessage;
class IncomingMessage;
} // namespace protocol

class PresetManager;
class CabinetBankManager;
class UserIRBankManager;

/** The program's handle on one connected unit: its channel, what is known of its model, and
    the subjects through which the rest of the program hears from it. The device object with
    its communication thread derives from it. */
class Dravon
{
public:
    /** The model code: 1 ZP-110, 2 ZP-220, 3 Lunet, 4 Tessel, 6 Orvel, 7 Pivar, 9 embedded
        engine, 14 Marquen Lyrel; 0 while the unit is not identified. */
    using Type = juce::int32;

    enum PlayMode : juce::int32
    {
        simulation = 0,
        arcade = 1,
        userImpulseResponse = 2
    };

    struct FullType
    {
        Type type = 0;
        EmbeddedProductType embeddedProductType = 0;

        friend bool operator== (const FullType& a, const FullType& b) noexcept
        {
            return a.type == b.type && a.embeddedProductType == b.embeddedProductType;
        }
        friend bool operator!= (const FullType& a, const FullType& b) noexcept { return ! (a == b); }
        friend bool operator< (const FullType& a, const FullType& b) noexcept
        {
            return a.type != b.type ? a.type < b.type : a.embeddedProductType < b.embeddedProductType;
        }
    };

    static constexpr FullType ZP110 { 1, 0 };
    static constexpr FullType ZP220 { 2, 0 };
    static constexpr FullType Lunet { 3, 0 };
    static constexpr FullType Tessel { 4, 0 };
    static constexpr FullType Orvel { 6, 0 };
    static constexpr FullType Pivar { 7, 0 };
    static constexpr FullType MarquenLyrel { 14, 0 };
    static constexpr FullType TSKR { 9, 3 };
    static constexpr FullType OsprinQ1 { 9, 4 };
    static constexpr FullType OsprinQ2 { 9, 6 };
    static constexpr FullType VostrelTestBench { 9, 7 };
    static constexpr FullType Vostrel { 9, 8 };
    static constexpr FullType Calderin { 9, 9 };
    static constexpr FullType DravonEmbedded { 9, 127 };
    static constexpr FullType DravonEmbeddedGeneric { 9, -1 };

    static const std::vector<FullType> AllDravons;

    /** What is known of one unit. Copies share the process-wide dictionaries. */
    struct HardwareDescription
    {
        juce::String name;
        juce::int32 parameterCount = 0;
        juce::int32 setupCount = 0;
        juce::int32 infoCount = 0;
        juce::int32 presetCount = 0;
        juce::int32 presetListSize = 0;
        juce::int32 cabinetSlotCount = 0;
        juce::int32 channelCount = 0;
        Type type = 0;
        juce::String serialNumber;
        juce::String channelSerial;
        juce::int32 identificationState = 1;
        common::VersionNumber bootLoaderVersion;
        common::VersionNumber firmwareVersion;
        juce::int32 sampleRate = 48000;
        juce::Time buildDate { 0 };
        bool hasBuildDate = false;
        bool canUpgradeFirmware = true;
        bool hasUserIRs = true;
        bool canReadUserIRs = true;
        juce::int32 userIRLayout = 0;
        std::set<PlayMode> playModes;
        juce::int32 extendedSpeakerNames = 0;
        const ParameterDictionary* parameterDictionary = nullptr;
        const SetupDictionary* setupDictionary = nullptr;
        const InfoDictionary* infoDictionary = nullptr;
        const StringDictionary* stringDictionary = nullptr;
        bool isEmbedded = false;
        EmbeddedProductType embeddedProductType = -1;
        bool isTSKR = false;
        juce::int32 presetInstanceCount = 0;
        FullType fullType {};
        std::vector<Banks> banks;

        /** Points the dictionaries at the model's set for `type` (and `embeddedProductType`
            on embedded engines), then sets the three counts. A type without a set keeps the
            earlier pointers. */
        void buildIndexDictionaries();

        /** The embedded engine's part of the above. */
        void buildEmbeddedDictionaries();
    };

    /** The unit was identified again after it dropped off the bus on purpose. */
    struct ReconnectedEvent
    {
        Dravon& dravon;
    };
    /** The unit's channel went into error. Notified on the thread that met the error. */
    struct DisconnectedEvent
    {
        Dravon& dravon;
    };

    using SentMessageEvent = MessageEvent<protocol::OutgoingMessage>;
    using IncomingMessageEvent = MessageEvent<protocol::IncomingMessage>;
    using StatusEvent = MessageEvent<DravonStatusInfo>;

    virtual ~Dravon();

    Dravon (const Dravon&) = delete;
    Dravon& operator= (const Dravon&) = delete;

    /** True while the unit's communication loop runs. */
    virtual bool isConnected() const = 0;
    virtual void processStatusInfo (const DravonStatusInfo& info) = 0;
    /** True while the unit is expected to drop off the bus (reboot, firmware update). */
    virtual bool disconnectionCanOccur() const = 0;
    virtual bool isIdle() const = 0;
    /** Delivers every notification still waiting, now, on the calling (message) thread. */
    virtual void processPendingEvents() = 0;
    /** The channel is never replaced: always false. */
    virtual bool changeChannel (std::unique_ptr<common::CommunicationChannel>&& channel) = 0;
    virtual void setDisconnectionCanOccur (bool canOccur, int timeoutMs) = 0;
    virtual void setIdleState (bool idle) = 0;
    /** Queues the message and returns; takes ownership. Its own subject and the unit's
        sent-message subject hear of it on the message thread once it is finished. */
    virtual void post (int timeoutMs, protocol::OutgoingMessage* message) = 0;
    /** Processes the message before any queued one and returns once it is finished; the caller
        keeps it and reads its outcome. */
    virtual void send (protocol::OutgoingMessage* message, int timeoutMs) = 0;
    virtual void sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message) = 0;

    /** A report that answers no waiting message: built into its incoming message when the
        incoming-message factory knows its kind (which acknowledges it), else dropped
        unacknowledged. */
    void processIncomingMessage (const Report& report);

    /** Identifies the unit and refills its description. Direct mode runs the query on the
        calling thread (before a communication loop runs), queued mode through send(). Tries
        again within @p budgetMs as the rules of each mode allow. */
    bool updateHardwareDescription (bool direct, int budgetMs);

    /** One try of the identification: how long the unit has to answer. */
    static constexpr int identificationTryMs = 800;

    /** Reads one report for the unit: a report put back comes first, else the channel is read
        for at most @p timeoutMs (0: one read that does not wait), in short slices so that a
        unit being closed stops waiting. The probes hear of the outcome once. The count read;
        0 or less when nothing came. Called only by the thread that talks to the unit. */
    int readReport (Report& report, int timeoutMs);
    /** Hands a report back to the next readReport(): what a message read that belongs to
        someone else (the reply a waiting message expects, or an unsolicited report). */
    void putBackReport (const Report& report);

    /** True once the device object is being closed: waits for the unit give up. */
    bool isClosing() const noexcept { return closing_; }

    common::CommunicationChannel* getChannel() const noexcept { return channel_; }
    HardwareDescription& getHardwareDescription() noexcept { return description_; }
    const HardwareDescription& getHardwareDescription() const noexcept { return description_; }
    bool isIdentificationInProgress() const noexcept { return identificationInProgress_; }

    PresetManager& getPresetManager() noexcept { return *presetManager_; }
    CabinetBankManager& getCabinetBankManager() noexcept { return *cabinetBankManager_; }
    UserIRBankManager& getUserIRBankManager() noexcept { return *userIRBankManager_; }

    GuardedSubject<ReconnectedEvent>& getReconnectedSubject() noexcept { return reconnectedSubject_; }
    GuardedSubject<SentMessageEvent>& getSentMessageSubject() noexcept { return sentMessageSubject_; }
    GuardedSubject<IncomingMessageEvent>& getIncomingMessageSubject() noexcept { return incomingMessageSubject_; }
    GuardedSubject<StatusEvent>& getStatusSubject() noexcept { return statusSubject_; }
    GuardedSubject<DisconnectedEvent>& getDisconnectedSubject() noexcept { return disconnectedSubject_; }

protected:
    /** Takes the channel (which may be null: a unit known by its description only). */
    explicit Dravon (std::unique_ptr<common::CommunicationChannel> channel);
    /** Uses a channel that someone else owns and that outlives the unit. */
    explicit Dravon (common::CommunicationChannel& channel);

    /** Closes the channel: the device first, the rest of the unit after. */
    void destroyChannel();

    /** From now on every wait for the unit ends at its next read slice. */
    void beginClosing() noexcept { closing_ = true; }

private:
    void attachChannel();

    GuardedSubject<SentMessageEvent> sentMessageSubject_;
    GuardedSubject<IncomingMessageEvent> incomingMessageSubject_;
    GuardedSubject<StatusEvent> statusSubject_;
    GuardedSubject<ReconnectedEvent> reconnectedSubject_;
    GuardedSubject<DisconnectedEvent> disconnectedSubject_;
    common::ObserverFunction<common::communication_channel::ChannelErrorEvent> channelErrorObserver_;
    std::unique_ptr<common::CommunicationChannel> ownedChannel_;
    common::CommunicationChannel* channel_ = nullptr;
    HardwareDescription description_;
    std::atomic<bool> identificationInProgress_ { false };
    std::atomic<bool> closing_ { false };
    std::deque<Report> putBack_;
    std::unique_ptr<PresetManager> presetManager_;
    std::unique_ptr<CabinetBankManager> cabinetBankManager_;
    std::unique_ptr<UserIRBankManager> userIRBankManager_;
};

/** A unit spoken to on the calling thread, without a communication loop: what the rack and
    the firmware updater use to identify a unit over a freshly opened channel. It is never
    connected: replies are awaited on the caller's thread and other reports only
    acknowledged. send() and post() process the message at once with the loop's rules
    (time-out, "Not connected"); post() then notifies the message's own subject and the sent
    subject on the calling thread and deletes it. */
class DirectDravon : public Dravon
{
public:
    explicit DirectDravon (std::unique_ptr<common::CommunicationChannel> channel);
    explicit DirectDravon (common::CommunicationChannel& channel);
    ~DirectDravon() override;

    bool isConnected() const override { return false; }
    void processStatusInfo (const DravonStatusInfo& info) override;
    bool disconnectionCanOccur() const override { return disconnectionCanOccur_; }
    bool isIdle() const override { return idle_; }
    void processPendingEvents() override {}
    bool changeChannel (std::unique_ptr<common::CommunicationChannel>&&) override { return false; }
    void setDisconnectionCanOccur (bool canOccur, int timeoutMs) override;
    void setIdleState (bool idle) override { idle_ = idle; }
    void post (int timeoutMs, protocol::OutgoingMessage* message) override;
    void send (protocol::OutgoingMessage* message, int timeoutMs) override;
    void sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message) override;

private:
    std::atomic<bool> disconnectionCanOccur_ { false };
    std::atomic<bool> idle_ { false };
};

/** The start of a log line: the function's name, "@", the source line and ": ". */
juce::String logPrefix (const char* function, int line);

/** Runs one message to its end on the calling thread with the communication loop's rules:
    "Not connected" when the channel is in error (unless a disconnection is expected or the
    message copes with it), process() again while it is pending, "Timeout" once
    @p timeoutMs × the channel's multiplier has passed. */
void processToCompletion (Dravon& dravon, protocol::OutgoingMessage& message, int timeoutMs);
} // namespace dravon
