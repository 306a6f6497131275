#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/ImpulseResponseTypeGetter.h>
#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxModel/Parameter.h>

#include <VxCommon/SafeASyncCaller.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

/** Stand-ins for the device session's handlers, written from the handler contracts: they
    keep their items in memory, step through the filtered ones with wrap-around, and send
    their events in the order the session does. A filter change notifies FilterChangedEvent
    at once and again on the message thread, as a search does. Message thread only. */
namespace ecosystemguitest
{
class FakeCabinetHandler : public ecosystemgui::CabinetHandler
{
public:
    explicit FakeCabinetHandler (int microphoneSlots = 2);
    ~FakeCabinetHandler() override;

    /** A cabinet owned by the handler, at the end of its list. */
    ecosystem::Cabinet& addCabinet (const juce::String& name, std::vector<const ecosystem::Microphone*> microphones = {},
                                    int id = -1, ecosystem::Cabinet::Location location = ecosystem::Cabinet::Location::Computer);

    /** A microphone owned by the handler. */
    const ecosystem::Microphone& addMicrophone (const juce::String& alias, ecosystem::Microphone::Type type);

    /** Only cabinets the filter lets through are stepped to and listed (all without one). */
    void setFilter (std::function<bool (const ecosystem::Cabinet&)> filter);

    /** Overrides the filtered count (the composite sums it); -1 counts the filtered cabinets. */
    void setFilteredCount (int count) { filteredCount_ = count; }

    /** Sends IR-changed, as a change of what is known about the current cabinet does. */
    void notifyImpulseResponseChanged();

    bool guest = false;
    std::vector<ecosystem::Cabinet::Location> locationRequests; // what changeCabinetLocation was asked

    // ImpulseResponseHandler
    void toNext() override;
    void toPrevious() override;
    int currentType() const override { return cabinetType; }
    juce::String currentName() const override;
    juce::String uniqueName() const override { return currentName(); }
    int getFilteredCount() const override;
    bool hasCurrentItem() const override { return current_ != nullptr; }
    bool isFiltering() const override { return filtering_; }
    common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() override { return irChanged_; }
    common::Subject<FilterChangedEvent>& getFilterChangedSubject() override { return filterChanged_; }

    // CabinetHandler
    const ecosystem::Cabinet* getCurrentCabinet() const override { return current_; }
    const ecosystem::Cabinet* getNextCabinet() const override { return step (1); }
    const ecosystem::Cabinet* getPreviousCabinet() const override { return step (-1); }
    void setCurrentCabinet (const ecosystem::Cabinet& cabinet) override;
    void setCurrentCabinet (const common::Id<int, -1>& id) override;
    bool hasCurrentCabinet() const override { return current_ != nullptr; }
    bool changeCabinetLocation (ecosystem::Cabinet::Location location) override;
    common::URIInfo getCabinetImage (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image image) const override;
    std::list<const ecosystem::Cabinet*> getFilteredCabinets() const override;
    int getCurrentMicrophoneCount() const override { return (int) microphones_.size(); }
    const ecosystem::Microphone* getCurrentMicrophone (int slot) const override;
    const ecosystem::Microphone* getNextMicrophone (int slot) const override { return stepMicrophone (slot, 1); }
    const ecosystem::Microphone* getPreviousMicrophone (int slot) const override { return stepMicrophone (slot, -1); }
    void setCurrentMicrophone (const ecosystem::Microphone& microphone, int slot) override;
    std::vector<juce::String> getAvailableMicrophoneNames() const override;
    bool isGuestSession() const override { return guest; }
    common::Subject<CabinetChangedEvent>& getCabinetChangedSubject() override { return cabinetChanged_; }
    common::Subject<MicrophoneChangedEvent>& getMicrophoneChangedSubject() override { return microphoneChanged_; }

private:
    const ecosystem::Cabinet* step (int direction) const;
    const ecosystem::Microphone* stepMicrophone (int slot, int direction) const;

    std::vector<std::unique_ptr<ecosystem::Cabinet>> cabinets_;
    std::vector<std::unique_ptr<ecosystem::Microphone>> ownedMicrophones_;
    std::function<bool (const ecosystem::Cabinet&)> filter_;
    int filteredCount_ = -1;
    bool filtering_ = false; // from setFilter until its second notification
    const ecosystem::Cabinet* current_ = nullptr;
    std::vector<const ecosystem::Microphone*> microphones_; // by slot
    common::Subject<ImpulseResponseChangedEvent> irChanged_;
    common::Subject<FilterChangedEvent> filterChanged_;
    common::Subject<CabinetChangedEvent> cabinetChanged_;
    common::Subject<MicrophoneChangedEvent> microphoneChanged_;
    common::SafeASyncCaller asyncCaller_;
};

class FakeUserIRHandler : public ecosystemgui::UserIRHandler
{
public:
    FakeUserIRHandler();
    ~FakeUserIRHandler() override;

    /** An IR at the end of the list; the first one added becomes current without events. */
    UserIR& addIR (const juce::String& name, Location location = Device, const juce::String& description = {});

    void setFilter (std::function<bool (const UserIR&)> filter);
    void setFilteredCount (int count) { filteredCount_ = count; }

    /** What requestIRData() delivers, on the message thread. */
    IRWaveformReceivedEvent waveform { 0, {}, IRWaveformReceivedEvent::NoIR };

    ecosystem::UserIRLibrary* library = nullptr;

    // ImpulseResponseHandler
    void toNext() override;
    void toPrevious() override;
    int currentType() const override { return userIRType; }
    juce::String currentName() const override { return getCurrentIR().name; }
    juce::String uniqueName() const override { return currentName(); }
    int getFilteredCount() const override;
    bool hasCurrentItem() const override { return true; }
    bool isFiltering() const override { return filtering_; }
    common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() override { return irChanged_; }
    common::Subject<FilterChangedEvent>& getFilterChangedSubject() override { return filterChanged_; }

    // UserIRHandler
    UserIR getCurrentIR() const override;
    void setCurrentIR (const UserIR& ir) override;
    void requestIRData() override;
    ecosystem::UserIRLibrary* getUserIRLibrary() override { return library; }
    std::list<UserIR> getIRs() const override;
    common::Subject<UserIRChangedEvent>& getUserIRChangedSubject() override { return userIRChanged_; }
    common::Subject<IRWaveformReceivedEvent>& getIRWaveformReceivedSubject() override { return waveformReceived_; }

private:
    void stepBy (int direction);

    std::list<UserIR> irs_;
    std::function<bool (const UserIR&)> filter_;
    int filteredCount_ = -1;
    bool filtering_ = false; // from setFilter until its second notification
    UserIR current_;
    common::Subject<ImpulseResponseChangedEvent> irChanged_;
    common::Subject<FilterChangedEvent> filterChanged_;
    common::Subject<UserIRChangedEvent> userIRChanged_;
    common::Subject<IRWaveformReceivedEvent> waveformReceived_;
    common::SafeASyncCaller asyncCaller_;
};

/** The session's type getter over "hp-type": 1 (virtual cabinet) while it holds 0, 0 (user IR)
    while it holds 1; notifies only real changes. */
class FakeImpulseResponseTypeGetter : public ecosystemgui::ImpulseResponseTypeGetter
{
public:
    explicit FakeImpulseResponseTypeGetter (model::NumericalParameter<int>& hpType);

    int getCurrentImpulseType() const override { return type_; }
    common::Subject<TypeChangedEvent>& getTypeChangedSubject() override { return typeChanged_; }

private:
    static int typeOf (int hpType) { return hpType == 0 ? virtualCabinet : userIR; }

    model::NumericalParameter<int>& hpType_;
    int type_;
    common::Subject<TypeChangedEvent> typeChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
};
} // namespace ecosystemguitest
