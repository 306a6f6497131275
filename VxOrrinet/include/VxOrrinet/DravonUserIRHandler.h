#pragma once

#include <VxOrrinet/UserIRCommands.h>
#include <VxOrrinet/UserIRLibraryFilter.h>

#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxModel/Parameter.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace remote
{
class DravonSession;

/** Samples already read back from the unit, by bank and slot. */
class IRDataCache
{
public:
    using DravonUserIRData = std::vector<int>;

    const DravonUserIRData* find (dravon::Banks bank, int slot) const;
    /** Keeps an existing entry. */
    void store (dravon::Banks bank, int slot, DravonUserIRData samples);
    void clearBank (dravon::Banks bank) { banks_[bank].clear(); }

private:
    std::map<dravon::Banks, std::map<int, DravonUserIRData>> banks_;
};

/** One user-IR slot of the connected unit as the views see it: which IR is current (a slot
    of one of the unit's banks, or a file of the computer previewed on the unit), stepping to
    the next or previous one, choosing one, and its waveform.

    The handler follows the unit's "wave<l>"/"wave<l>-bank" parameters and its preview mode;
    while a preview in user-IR play mode runs, the handler showing a unit IR is disabled. On
    the Orvel the computer IR is remembered in the unit model's "orvel-ir-data" text.

    Paths in "orvel-ir-data" and "speaker_filename<i>" come from the unit and from presets:
    a file is opened only when it is a regular file the user-IR library lists or that lies in
    the impulse-response folder; otherwise the IR is shown by name without a waveform.

    Message thread only. Completion callbacks of launched commands do nothing once the handler
    is gone. */
class DravonUserIRHandler : public ecosystemgui::UserIRHandler
{
public:
    using IRSource = IRWaveformReceivedEvent::IRSource;

    DravonUserIRHandler (DravonSession& session, const model::ParameterSet& handlerSet, const model::ParameterSet& filteringSet,
                         int channel, int irIndex);
    ~DravonUserIRHandler() override;

    void toNext() override;
    void toPrevious() override;
    int currentType() const override { return userIRType; }
    juce::String currentName() const override { return getCurrentIR().name; }
    juce::String uniqueName() const override { return getCurrentIR().name; }
    int getFilteredCount() const override { return (int) getIRs().size(); }
    bool hasCurrentItem() const override { return true; }
    /** True from the start of a search of the IR list until its result is in. */
    bool isFiltering() const override { return filtering_; }
    common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() override { return impulseResponseChangedSubject_; }
    common::Subject<FilterChangedEvent>& getFilterChangedSubject() override { return filterChangedSubject_; }

    UserIR getCurrentIR() const override;
    void setCurrentIR (const UserIR& ir) override;
    void requestIRData() override;
    ecosystem::UserIRLibrary* getUserIRLibrary() override;
    std::list<UserIR> getIRs() const override;
    common::Subject<UserIRChangedEvent>& getUserIRChangedSubject() override { return userIRChangedSubject_; }
    common::Subject<IRWaveformReceivedEvent>& getIRWaveformReceivedSubject() override { return waveformReceivedSubject_; }

    /** The unit window, parent of the progress window and alerts; retrievals start at once
        while it exists, else on the message loop. */
    void setParentComponent (juce::Component* parent) { parentComponent_ = parent; }

    static juce::String getDescriptionFromBank (int bankParameterValue, int slot)
    {
        return userIRDescriptionFromBank (bankParameterValue, slot);
    }

    int getBankParameterValue() const;
    int getSlotParameterValue() const;
    int getIRIndex() const noexcept { return irIndex_; }
    int getChannel() const noexcept { return channel_; }
    bool isEnabled() const noexcept { return enabled_; }
    /** 0 while a computer IR is current, 1 while a slot of the unit is. */
    int getMode() const noexcept { return mode_; }
    const UserIRLibraryFilter& getFilter() const noexcept { return filter_; }
    UserIRLibraryFilter& getFilter() noexcept { return filter_; }

    /** Text shown as the name while a preview disables the handler. */
    static constexpr const char* disabledName = "Disabled (Preview mode)";

private:
    void updateSpeakerFilenameFromParameter();
    void presetModeChanged();
    void updateOrvelModelParameters();
    void updateIRMembers();
    void previewModeChanged();
    int getChannelIntParameter (juce::StringRef name) const;
    model::NumericalParameter<int>* intParameter (const juce::String& name) const;
    model::StringParameter* stringParameter (const juce::String& name) const;
    void retrieveWaveformFromFile (const juce::File& file);
    void notifyWaveformReceived (int irIndex, std::vector<int> samples, IRSource source);
    void notifyChanged();
    void sendComputerIR (const UserIR& ir);
    void step (int direction);
    void resolveLibraryIR (const juce::String& path);
    /** Whether a waveform read back for the slot, or from the file, belongs to the IR the
        handler shows now. */
    bool isCurrentDravonIR (dravon::Banks bank, int slot) const;
    bool isCurrentFile (const juce::File& file) const;
    void retrieveDravonIRWaveform (dravon::Banks bank, int slot);
    void doRetrieveDravonIRWaveform (dravon::Banks bank, int slot);
    bool isOrvel() const;
    ecosystem::UserIRDataExtractor::LatencyMode latencyMode() const;
    juce::Component* parent() const { return parentComponent_.getComponent(); }

    common::Subject<ImpulseResponseChangedEvent> impulseResponseChangedSubject_;
    common::Subject<FilterChangedEvent> filterChangedSubject_;
    int mode_ = 1;
    DravonSession& session_;
    IRDataCache irDataCache_;
    model::Model& dravonModel_;
    const model::ParameterSet& handlerParameterSet_;
    const model::ParameterSet* parameterSet_;
    UserIRLibraryFilter filter_;
    juce::String currentIRName_;
    juce::String speakerFileName_;
    juce::String currentIRFile_;
    const ecosystem::UserIR* currentLibraryIR_ = nullptr;
    std::shared_ptr<const ecosystem::UserIRLibrary::IRList> librarySnapshot_;
    common::Subject<UserIRChangedEvent> userIRChangedSubject_;
    common::Subject<IRWaveformReceivedEvent> waveformReceivedSubject_;
    using ParameterObserver = common::ObserverFunction<model::ParameterValueChangedEvent>;
    ParameterObserver waveChanged_;
    ParameterObserver waveNameChanged_;
    ParameterObserver previewModeChanged_;
    ParameterObserver orvelSpeakerModeChangedCallback_;
    ParameterObserver presetModeChanged_;
    ParameterObserver orvelIRDataChanged_;
    common::ObserverFunction<dravon::UserIRBankManager::UserIRBankChangedEvent> bankManagerChanged_;
    juce::Component::SafePointer<juce::Component> parentComponent_;
    bool active_ = false;
    int channel_;
    int irIndex_;
    bool enabled_ = true;
    bool filtering_ = false;
    // The unit IRs being read back: a second wish for one of them waits for the same answer.
    std::set<std::pair<dravon::Banks, int>> retrieving_;
    // Whether a box says that an IR could not be read; one failure of the unit (unplugged)
    // fails every read, and says so once. Shared by the handlers of every unit window.
    static bool readFailureShowing;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DravonUserIRHandler)
};
} // namespace remote
