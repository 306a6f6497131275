#pragma once

#include <VxOrrinet/CabinetLibraryFilter.h>
#include <VxOrrinet/DravonSession.h>

#include <VxEcosystemGUI/CabinetHandler.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <VxModel/Parameter.h>

#include <VxCommon/UserMessages.h>

#include <memory>
#include <vector>

namespace remote
{
/** Which cabinet and microphones play on one speaker-simulation channel of the unit, and the
    way the views choose them: stepping over the cabinets the session's filter lets through,
    choosing a cabinet held by the unit (its slot and microphone parameters), previewing one of
    the computer's library or of the store (a preview block sent to the unit), uploading a
    previewed computer cabinet into the unit's memory, and following what the unit reports
    (its slot, microphones, preview mode, cabinet listing and, on the Orvel, the cabinet data it
    names).

    Commands it launches may outlive it (the session rebuilds its handlers): they share the
    count of live preview commands with it and reach it for their completion through a weak
    reference only.

    A preview that fails falls back without previewing anything again: to the cabinet that
    played before when the unit holds it, else to the cabinet of the unit's own slot, else to
    no cabinet. The failed cabinet is never tried again, and a failure that comes after the
    user chose another cabinet leaves that choice alone.
    Message thread only. */
class CabinetHandler : public ecosystemgui::CabinetHandler, public PreviewEndingHandler
{
public:
    /** The reply time-out of an upload into the unit's memory. */
    static constexpr int uploadTimeoutMs = 80000;

    /** channelSet: the unit model's "cabinet-handler" set (on the Orvel a channel's one); the
        parameters are read from its "linked-data" set when it has one. */
    CabinetHandler (DravonSession& session, ecosystem::CabinetLibrary& library, std::shared_ptr<model::ParameterSet> channelSet);
    ~CabinetHandler() override;

    /** The session's builder of cabinet handlers. */
    static std::unique_ptr<ecosystemgui::CabinetHandler> build (DravonSession& session, ecosystem::DefaultCabinetLibrary& library,
                                                                std::shared_ptr<model::ParameterSet> channelSet);

    /** The parent of the dialogs the handler opens; the unit window hands itself over. */
    void setParentComponent (juce::Component* parent) { parentComponent_ = parent; }

    // ImpulseResponseHandler
    void toNext() override;
    void toPrevious() override;
    int currentType() const override { return cabinetType; }
    juce::String currentName() const override;
    juce::String uniqueName() const override { return currentName(); }
    int getFilteredCount() const override;
    bool hasCurrentItem() const override { return hasCurrentCabinet(); }
    bool isFiltering() const override { return filter_.isFiltering(); }
    common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() override { return impulseResponseChangedSubject_; }
    common::Subject<FilterChangedEvent>& getFilterChangedSubject() override { return filterChangedSubject_; }

    // CabinetHandler
    const ecosystem::Cabinet* getCurrentCabinet() const override { return currentCabinet_; }
    const ecosystem::Cabinet* getNextCabinet() const override { return step (1); }
    const ecosystem::Cabinet* getPreviousCabinet() const override { return step (-1); }
    void setCurrentCabinet (const ecosystem::Cabinet& cabinet) override;
    void setCurrentCabinet (const common::Id<int, -1>& id) override;
    /** Makes the cabinet current with these microphones (a preset's, say) and plays it. */
    void setCurrentCabinet (const ecosystem::Cabinet& cabinet, const std::vector<const ecosystem::Microphone*>& microphones);
    bool hasCurrentCabinet() const override { return currentCabinet_ != nullptr; }
    bool changeCabinetLocation (ecosystem::Cabinet::Location location) override;
    common::URIInfo getCabinetImage (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image image) const override;
    std::list<const ecosystem::Cabinet*> getFilteredCabinets() const override { return filter_.getFilteredCabinets(); }
    int getCurrentMicrophoneCount() const override { return (int) microphoneCount_; }
    const ecosystem::Microphone* getCurrentMicrophone (int position) const override;
    const ecosystem::Microphone* getNextMicrophone (int position) const override { return stepMicrophone (position, 1); }
    const ecosystem::Microphone* getPreviousMicrophone (int position) const override { return stepMicrophone (position, -1); }
    void setCurrentMicrophone (const ecosystem::Microphone& microphone, int position) override;
    std::vector<juce::String> getAvailableMicrophoneNames() const override;
    bool isGuestSession() const override;
    common::Subject<CabinetChangedEvent>& getCabinetChangedSubject() override { return cabinetChangedSubject_; }
    common::Subject<MicrophoneChangedEvent>& getMicrophoneChangedSubject() override { return microphoneChangedSubject_; }

    // PreviewEndingHandler
    bool isSendingCabinet() const override { return *sendingCabinet_ > 0; }
    void restoreCabinetAtSlot (int slot, int microphoneIndex) override;

    /** The cabinet of the library stored in that slot of the unit's listing; null when the
        listing has no such slot or the library no cabinet of its name. */
    const ecosystem::Cabinet* getCabinetAtSlot (int slot) const;

    /** For each microphone position, the microphone of the cabinet most like the current one:
        the same alias, else the same type, else its first microphone. */
    std::vector<const ecosystem::Microphone*> getSimilarMicrophoneIndicesFor (const ecosystem::Cabinet& cabinet) const;

    const CabinetLibraryFilter& getFilter() const noexcept { return filter_; }

private:
    model::NumericalParameter<int>* intParameter (const juce::String& path) const;
    model::NumericalParameter<int>* getChannelIntParameter (const juce::String& name) const;
    model::NumericalParameter<int>* getMicrophoneParameter (int position) const;
    bool isOrvel() const;
    const ecosystem::Microphone* microphoneAt (const ecosystem::Cabinet& cabinet, int index) const;
    void setMicrophoneEntry (int position, const ecosystem::Microphone* microphone);
    void notifyCabinetChanged();

    const ecosystem::Cabinet* step (int direction) const;
    const ecosystem::Microphone* stepMicrophone (int position, int direction) const;

    void updateCurrentCabinetMember (const ecosystem::Cabinet* cabinet);
    void selectDravonCabinet (const ecosystem::Cabinet& cabinet, const std::vector<const ecosystem::Microphone*>& microphones);
    void sendComputerCabinet (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone, const ecosystem::Cabinet* fallback);
    void sendStoreCabinet (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone, const ecosystem::Cabinet* fallback);
    /** Launches a preview command with its progress window; the leading arguments go before
        the ones every preview command takes. */
    template <class PreviewCommand, class... Leading>
    void launchPreview (const common::UserMessageAccessor& messages, bool announceSending, const ecosystem::Cabinet& cabinet,
                        const ecosystem::Microphone* microphone, const ecosystem::Cabinet* fallback, Leading&&... leading);
    void previewEnded (bool failed, const ecosystem::Cabinet& previewed, const ecosystem::Cabinet* fallback);
    void uploadComputerCabinet (const std::list<const ecosystem::Cabinet*>& cabinets, int firstSlot);

    void updateOrvelModelParameters (const ecosystem::Cabinet* cabinet, const ecosystem::Microphone* microphone);
    void updateCabAndMicrophoneFromOrvelParameters();
    void orvelCabinetDataChanged (const model::StringParameter& parameter);

    void speakerChanged();
    void microphoneParameterChanged (int position);
    void frontBackChanged();
    void previewModeChanged();
    void orvelSpeakerModeChanged();
    void bankChanged();

    const ecosystem::Cabinet* currentCabinet_ = nullptr;
    DravonSession& session_;
    model::Model& model_;
    std::shared_ptr<model::ParameterSet> channelParameters_;
    std::shared_ptr<model::ParameterSet> parameters_;
    ecosystem::CabinetLibrary& library_;
    common::Subject<CabinetChangedEvent> cabinetChangedSubject_;
    common::Subject<MicrophoneChangedEvent> microphoneChangedSubject_;
    common::ObserverFunction<model::ParameterValueChangedEvent> speakerChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> frontBackChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> orvelCabinetDataChanged_;
    size_t microphoneCount_ = 0;
    std::vector<std::unique_ptr<common::ObserverFunction<model::ParameterValueChangedEvent>>> microphoneObservers_;
    std::vector<const ecosystem::Microphone*> currentMicrophones_;
    juce::Component::SafePointer<juce::Component> parentComponent_;
    CabinetLibraryFilter filter_;
    common::ObserverFunction<dravon::CabinetBankChangedEvent> bankChangedObserver_;
    common::ObserverFunction<model::ParameterValueChangedEvent> previewModeChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> orvelSpeakerModeChangedCallback_;
    /** The preview commands alive, shared with them: each counts itself in while it exists. */
    std::shared_ptr<int> sendingCabinet_ = std::make_shared<int> (0);
    common::Subject<ImpulseResponseChangedEvent> impulseResponseChangedSubject_;
    common::Subject<FilterChangedEvent> filterChangedSubject_;
    bool pendingOrvelResync_ = false;
    /** The cabinet an empty listing took away: the unit's bank manager announces every new
        listing as an empty one first, and the new listing may still hold it. */
    const ecosystem::Cabinet* cabinetBeforeEmptyListing_ = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CabinetHandler)
};
} // namespace remote
