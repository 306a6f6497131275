/*
 * Keeps the current cabinet and one microphone per position in step with the user's choices, the
 * unit's parameters and its cabinet bank. A choice goes through setCurrentCabinet or
 * setCurrentMicrophone, which change the members first and then act by location: select on the
 * unit, or launch a preview for a computer or store cabinet. Changes from the unit arrive through
 * observers set up in the constructor and mostly end in updateCurrentCabinetMember and
 * setMicrophoneEntry, which notify only on a real change. Cabinets and microphones are held as
 * plain pointers owned elsewhere.
 */
#include <VxOrrinet/CabinetHandler.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SelectCabinetCommands.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>

#include <VxEcosystem/UserSession.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace remote
{
namespace
{
using Location = ecosystem::Cabinet::Location;

const ecosystem::Cabinet* cabinetOfName (const ecosystem::CabinetLibrary& library, const juce::String& name)
{
    return library.getCabinet (name);
}

// Compares addresses, so a microphone of another cabinet gives -1 even if its alias is the same.
// The result is the number that a "mic-id" parameter holds for this cabinet.
int indexIn (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone)
{
    const auto& list = cabinet.microphones.get();
    const auto found = std::find (list.begin(), list.end(), microphone);
    return found != list.end() ? (int) std::distance (list.begin(), found) : -1;
}

// Microphone lists may hold null entries, which are skipped here. Null comes back only when the
// cabinet has no microphone at all.
const ecosystem::Microphone* firstMicrophone (const ecosystem::Cabinet& cabinet)
{
    for (const auto* microphone : cabinet.microphones.get())
        if (microphone != nullptr)
            return microphone;
    return nullptr;
}

/** Microphone parameters are counted while "mic-N/mic-id" exists in the set. */
size_t countMicrophonePositions (const model::ParameterSet* set)
{
    // Names count from 1: if mic-1 and mic-2 exist and mic-3 does not, the result is 2, and a
    // mic-4 behind the gap is not counted. It stops at 8, and a null set gives 0.
    size_t count = 0;
    while (set != nullptr && count < 8
           && dynamic_cast<model::NumericalParameter<int>*> (set->getParameter ("mic-" + juce::String (count + 1) + "/mic-id").get()) != nullptr)
        ++count;
    return count;
}
} // namespace

// Returns null when the unit, its model or the channel set is missing. The constructor
// dereferences all three without a check, so these tests are its preconditions.
std::unique_ptr<ecosystemgui::CabinetHandler> CabinetHandler::build (DravonSession& session, ecosystem::DefaultCabinetLibrary& library,
                                                                     std::shared_ptr<model::ParameterSet> channelSet)
{
    if (session.getDravon() == nullptr || session.getDravonModel() == nullptr || channelSet == nullptr)
        return nullptr;
    return std::make_unique<CabinetHandler> (session, library, std::move (channelSet));
}

// The initialisers build on each other: parameters_ reads channelParameters_, and microphoneCount_
// reads parameters_, so the class has to declare them in that order. With a "linked-data" subset
// the handler works on that subset, otherwise on the whole channel set. The number of microphone
// positions is fixed from here on.
CabinetHandler::CabinetHandler (DravonSession& session, ecosystem::CabinetLibrary& library, std::shared_ptr<model::ParameterSet> channelSet)
    : session_ (session),
      model_ (*session.getDravonModel()),
      channelParameters_ (std::move (channelSet)),
      parameters_ (channelParameters_->hasParameterSet ("linked-data") ? channelParameters_->getParameterSetReference ("linked-data")
                                                                       : channelParameters_),
      library_ (library),
      microphoneCount_ (countMicrophonePositions (parameters_.get())),
      currentMicrophones_ (microphoneCount_, nullptr),
      filter_ (session)
{
    previewModeChangedCallback_.setFunction ([this] (const model::ParameterValueChangedEvent&) { previewModeChanged(); });
    // A set may lack any of these parameters; the lookup then gives null and the observer is
    // simply not registered.
    if (auto* mode = intParameter ("speaker_mode"))
        mode->registerObserver (&previewModeChangedCallback_);
    // Each observer captures its own position by value and lives behind a pointer, so its address
    // stays the same while the vector grows. Registration relies on that address.
    for (size_t i = 0; i < microphoneCount_; ++i)
        microphoneObservers_.push_back (std::make_unique<common::ObserverFunction<model::ParameterValueChangedEvent>> (
            [this, i] (const model::ParameterValueChangedEvent&) { microphoneParameterChanged ((int) i); }));

    speakerChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { speakerChanged(); });
    if (auto* speaker = intParameter ("speaker"))
        speaker->registerObserver (&speakerChanged_);
    frontBackChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { frontBackChanged(); });
    if (auto* position = intParameter ("mic-1/position"))
        position->registerObserver (&frontBackChanged_);

    if (isOrvel())
    {
        orvelCabinetDataChanged_.setFunction ([this] (const model::ParameterValueChangedEvent& event)
        {
            if (auto* text = dynamic_cast<const model::StringParameter*> (&event.parameter))
                orvelCabinetDataChanged (*text);
        });
        if (auto* data = parameters_->getParameter ("orvel-cabinet-data").get())
            data->registerObserver (&orvelCabinetDataChanged_);
        orvelSpeakerModeChangedCallback_.setFunction ([this] (const model::ParameterValueChangedEvent&) { orvelSpeakerModeChanged(); });
        if (auto* mode = intParameter ("orvel-speaker-mode"))
            mode->registerObserver (&orvelSpeakerModeChangedCallback_);
        // If the mode is already 3, no change event will say so; the flag is therefore set here
        // just as orvelSpeakerModeChanged would set it.
        auto* channelMode = getChannelIntParameter ("orvel-speaker-mode");
        pendingOrvelResync_ = channelMode != nullptr && channelMode->getValue() == 3;
    }

    auto& bank = session_.getDravon()->getCabinetBankManager();
    for (size_t i = 0; i < microphoneCount_; ++i)
        if (auto* parameter = getMicrophoneParameter ((int) i))
            parameter->registerObserver (microphoneObservers_[i].get());
    // With an empty listing the current cabinet stays null until bankChanged sees slots. Otherwise
    // the members are filled directly and without events, since nobody can have subscribed to a
    // handler still under construction.
    if (! bank.getSlots().empty())
    {
        auto* speaker = intParameter ("speaker");
        currentCabinet_ = getCabinetAtSlot (speaker != nullptr ? speaker->getValue() : 0);
        if (currentCabinet_ != nullptr)
            for (size_t i = 0; i < microphoneCount_; ++i)
                if (auto* parameter = getMicrophoneParameter ((int) i))
                    currentMicrophones_[i] = microphoneAt (*currentCabinet_, parameter->getValue());
    }

    bankChangedObserver_.setFunction ([this] (const dravon::CabinetBankChangedEvent&) { bankChanged(); });
    bank.registerObserver (&bankChangedObserver_);
    // The start and the end of filtering raise the same event, so a view that shows the count
    // reads it again at both points.
    filter_.filteringStartedCallback_ = [this] { filterChangedSubject_.notifyObservers (filterChangedEvent); };
    filter_.filteringFinishedCallback_ = [this] { filterChangedSubject_.notifyObservers (filterChangedEvent); };
}

// Weak references are cleared first, so that command callbacks, alert callbacks and queued
// messages find null instead of a handler being torn down. The filter callbacks capture this and
// are removed for the same reason.
CabinetHandler::~CabinetHandler()
{
    masterReference.clear();
    filter_.filteringStartedCallback_ = nullptr;
    filter_.filteringFinishedCallback_ = nullptr;
}

//==============================================================================
model::NumericalParameter<int>* CabinetHandler::intParameter (const juce::String& path) const
{
    return dynamic_cast<model::NumericalParameter<int>*> (parameters_->getParameter (path).get());
}

// Reads from the channel's own set even when parameters_ is the "linked-data" subset, so the same
// name can lead to a different parameter than intParameter finds.
model::NumericalParameter<int>* CabinetHandler::getChannelIntParameter (const juce::String& name) const
{
    return dynamic_cast<model::NumericalParameter<int>*> (channelParameters_->getParameter ("channel-data/" + name).get());
}

// Positions count from 0 and parameter names from 1: position 0 is "mic-1/mic-id".
model::NumericalParameter<int>* CabinetHandler::getMicrophoneParameter (int position) const
{
    return intParameter ("mic-" + juce::String (position + 1) + "/mic-id");
}

bool CabinetHandler::isOrvel() const
{
    return session_.getDravon() != nullptr && session_.getDravon()->getHardwareDescription().type == 6;
}

// With three microphones, 0 to 2 are valid; -1 and 3 give null, as does a null entry in the list.
// Parameter values can therefore be passed in unchecked.
const ecosystem::Microphone* CabinetHandler::microphoneAt (const ecosystem::Cabinet& cabinet, int index) const
{
    const auto& list = cabinet.microphones.get();
    return index >= 0 && index < (int) list.size() ? list[(size_t) index] : nullptr;
}

// An unchanged entry raises no event. This also ends the round trip when setCurrentMicrophone
// writes the parameter: microphoneParameterChanged comes back with the same pointer and stops
// here.
void CabinetHandler::setMicrophoneEntry (int position, const ecosystem::Microphone* microphone)
{
    if (position < 0 || position >= (int) currentMicrophones_.size() || currentMicrophones_[(size_t) position] == microphone)
        return;
    currentMicrophones_[(size_t) position] = microphone;
    microphoneChangedSubject_.notifyObservers (MicrophoneChangedEvent { *this, position });
}

// Two events go out for one change, because some listeners know the handler only as an
// ImpulseResponseHandler and subscribe to the second.
void CabinetHandler::notifyCabinetChanged()
{
    cabinetChangedSubject_.notifyObservers (CabinetChangedEvent { *this });
    impulseResponseChangedSubject_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

//==============================================================================
juce::String CabinetHandler::currentName() const
{
    return currentCabinet_ != nullptr ? currentCabinet_->name.get() : juce::String();
}

int CabinetHandler::getFilteredCount() const
{
    return (int) getFilteredCabinets().size();
}

void CabinetHandler::toNext()
{
    if (const auto* next = getNextCabinet())
        setCurrentCabinet (*next);
}

void CabinetHandler::toPrevious()
{
    if (const auto* previous = getPreviousCabinet())
        setCurrentCabinet (*previous);
}

// Goes round the whole library from the current cabinet and returns the first one that is ready,
// has a defined location and passes the filter. Null comes back only for an empty library.
const ecosystem::Cabinet* CabinetHandler::step (int direction) const
{
    const auto& cabinets = library_.getCabinets();
    if (cabinets.empty())
        return nullptr;

    const int count = (int) cabinets.size();
    int start = 0;
    if (currentCabinet_ != nullptr)
    {
        const auto found = std::find (cabinets.begin(), cabinets.end(), currentCabinet_);
        if (found != cabinets.end())
            start = (int) std::distance (cabinets.begin(), found);
    }
    for (int i = 1; i <= count; ++i)
    {
        // The remainder of a negative number is negative in C++, so count is added before the
        // second one. With 5 cabinets, start 0 and direction -1, -1 % 5 is -1, plus 5 is 4: the
        // last cabinet. At i == count the search is back at the start.
        const auto* candidate = cabinets[(size_t) (((start + direction * i) % count + count) % count)];
        if (candidate->status.get() == ecosystem::Cabinet::Status::Ready && candidate->location.get() != Location::Undef
            && filter_.filter (*candidate))
            return candidate;
    }
    // When nothing matches, the current cabinet is returned, so that stepping stays where it is.
    // The front of the library serves only when there is no current one.
    return currentCabinet_ != nullptr ? currentCabinet_ : cabinets.front();
}

const ecosystem::Microphone* CabinetHandler::getCurrentMicrophone (int position) const
{
    return position >= 0 && position < (int) currentMicrophones_.size() ? currentMicrophones_[(size_t) position] : nullptr;
}

// Steps round the list like step does and skips null entries. If the entry at this position is not
// in the current cabinet's list, there is no place to step from and the first microphone is taken.
// With a single microphone the step returns that same one.
const ecosystem::Microphone* CabinetHandler::stepMicrophone (int position, int direction) const
{
    if (currentCabinet_ == nullptr)
        return nullptr;
    const auto& list = currentCabinet_->microphones.get();
    const int count = (int) list.size();
    const int current = indexIn (*currentCabinet_, getCurrentMicrophone (position));
    if (current < 0)
        return firstMicrophone (*currentCabinet_);
    for (int i = 1; i <= count; ++i)
        if (const auto* candidate = list[(size_t) (((current + direction * i) % count + count) % count)])
            return candidate;
    return nullptr;
}

// Null entries become empty names instead of being left out, so that an index into the names is
// also an index into the cabinet's microphones.
std::vector<juce::String> CabinetHandler::getAvailableMicrophoneNames() const
{
    std::vector<juce::String> names;
    if (currentCabinet_ != nullptr)
        for (const auto* microphone : currentCabinet_->microphones.get())
            names.push_back (microphone != nullptr ? microphone->alias.get() : juce::String());
    return names;
}

// Without a registered session service the answer is false, not guest.
bool CabinetHandler::isGuestSession() const
{
    const auto* user = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    return user != nullptr && user->getUserStatus() == ecosystem::UserSession::Guest;
}

// A provider registered as a service goes first; the library stands in if it implements the same
// interface. With neither, the result is an empty URIInfo.
common::URIInfo CabinetHandler::getCabinetImage (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image image) const
{
    const auto* provider = common::ServiceLocator::instance().getServiceInstance<ecosystem::CabinetURIProvider> ("ecosystem::CabinetURIProvider");
    if (provider == nullptr)
        provider = dynamic_cast<const ecosystem::CabinetURIProvider*> (&library_);
    return provider != nullptr ? common::URIInfo (provider->getCabinetImageURI (cabinet, image)) : common::URIInfo();
}

// Null has two causes: no entry has this slot number, or the library does not know the name in it.
// Callers treat both as no cabinet.
const ecosystem::Cabinet* CabinetHandler::getCabinetAtSlot (int slot) const
{
    // "speaker" holds a slot number, which the listing may skip (freed slots stay free).
    for (const auto& entry : session_.getDravon()->getCabinetBankManager().getSlots())
        if (entry.slot == slot)
            return cabinetOfName (library_, entry.name);
    return nullptr;
}

// Returns one microphone of the given cabinet per position, as pointers: the first with the same
// alias, else the first of the same type, else the first in the list. If the current one is "A" of
// type 2 and the new cabinet has no "A" but two of type 2, the earlier of them is chosen. An
// element is null only when the cabinet has no microphones.
std::vector<const ecosystem::Microphone*> CabinetHandler::getSimilarMicrophoneIndicesFor (const ecosystem::Cabinet& cabinet) const
{
    const auto& list = cabinet.microphones.get();
    std::vector<const ecosystem::Microphone*> result;
    for (const auto* current : currentMicrophones_)
    {
        const ecosystem::Microphone* chosen = nullptr;
        if (current != nullptr)
        {
            for (const auto* candidate : list)
                if (candidate != nullptr && candidate->alias.get() == current->alias.get())
                {
                    chosen = candidate;
                    break;
                }
            if (chosen == nullptr)
                for (const auto* candidate : list)
                    if (candidate != nullptr && candidate->type.get() == current->type.get())
                    {
                        chosen = candidate;
                        break;
                    }
        }
        result.push_back (chosen != nullptr ? chosen : firstMicrophone (cabinet));
    }
    return result;
}

//==============================================================================
void CabinetHandler::updateCurrentCabinetMember (const ecosystem::Cabinet* cabinet)
{
    if (cabinet == currentCabinet_)
        return;
    currentCabinet_ = cabinet;
    // The numbers in the parameters mean something else in the new cabinet's list, so each
    // position is looked up again. currentCabinet_ is switched before this, and the cabinet event
    // follows last, when the entries have been updated.
    if (currentCabinet_ != nullptr)
        for (size_t i = 0; i < microphoneCount_; ++i)
            if (auto* parameter = getMicrophoneParameter ((int) i))
                if (const auto* microphone = microphoneAt (*currentCabinet_, parameter->getValue()))
                    setMicrophoneEntry ((int) i, microphone);
    notifyCabinetChanged();
}

void CabinetHandler::setCurrentCabinet (const ecosystem::Cabinet& cabinet)
{
    // Choosing the current cabinet again does nothing, except on an Orvel unit whose channel mode
    // is something other than 1; there the choice is carried out once more.
    if (&cabinet == currentCabinet_)
    {
        if (! isOrvel())
            return;
        auto* mode = getChannelIntParameter ("orvel-speaker-mode");
        if (mode == nullptr || mode->getValue() == 1)
            return;
    }

    std::vector<const ecosystem::Microphone*> microphones;
    // The present microphones are carried over by similarity. Without a current cabinet there is
    // nothing to compare with, so each position gets the first microphone.
    if (currentCabinet_ != nullptr)
        microphones = getSimilarMicrophoneIndicesFor (cabinet);
    else
        microphones.assign (microphoneCount_, firstMicrophone (cabinet));
    setCurrentCabinet (cabinet, microphones);
}

void CabinetHandler::setCurrentCabinet (const common::Id<int, -1>& id)
{
    if (const auto* cabinet = library_.getCabinet (id))
        setCurrentCabinet (*cabinet);
}

// Everything a choice sets off starts here. Only a hardware cabinet takes a microphone for each
// position; previews take the first alone. A cabinet with an undefined location changes the
// members and the Orvel data but launches nothing.
void CabinetHandler::setCurrentCabinet (const ecosystem::Cabinet& cabinet, const std::vector<const ecosystem::Microphone*>& microphones)
{
    // Has to be read before the member is switched, or the fall-back for a failed preview would be
    // the new cabinet itself.
    const auto* fallback = currentCabinet_;
    updateCurrentCabinetMember (&cabinet);
    const auto* first = microphones.empty() ? nullptr : microphones.front();
    updateOrvelModelParameters (&cabinet, first);
    switch (cabinet.location.get())
    {
        case Location::Hardware: selectDravonCabinet (cabinet, microphones); break;
        case Location::Computer: sendComputerCabinet (cabinet, first, fallback); break;
        case Location::Store: sendStoreCabinet (cabinet, first, fallback); break;
        case Location::Undef: break;
    }
}

// The entries are set before the command is launched, so listeners see the new microphones without
// waiting for the unit.
void CabinetHandler::selectDravonCabinet (const ecosystem::Cabinet& cabinet, const std::vector<const ecosystem::Microphone*>& microphones)
{
    for (size_t i = 0; i < microphones.size(); ++i)
        setMicrophoneEntry ((int) i, microphones[i]);

    auto* context = new ModalExecutionContext (model_, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    context->launch<SelectDravonCabinetCommand> (option, {}, cabinet, microphones, parameters_);
}

// Common path for both kinds of preview. Arguments in leading are placed before the shared ones in
// the command's constructor, which lets the store variant add its messages without a second copy
// of this code.
template <class PreviewCommand, class... Leading>
void CabinetHandler::launchPreview (const common::UserMessageAccessor& messages, bool announceSending, const ecosystem::Cabinet& cabinet,
                                    const ecosystem::Microphone* microphone, const ecosystem::Cabinet* fallback, Leading&&... leading)
{
    auto* context = new ModalExecutionContext (model_, SelectCabinetBaseCommand::progressContexts_);
    auto* bar = context->getBar (SelectCabinetBaseCommand::overallProgressContextName_);
    if (bar != nullptr && announceSending)
        bar->putMessage (messages ("Sending"));
    setMicrophoneEntry (0, microphone);

    auto* position = intParameter ("mic-1/position");
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = parentComponent_.getComponent();
    // The command can end after the handler is gone, so its callback goes through a weak
    // reference. The fall-back travels as a plain pointer, and previewEnded looks it up in the
    // library before using it.
    juce::WeakReference<CabinetHandler> self (this);
    context->launch<PreviewCommand> (
        option, [self, fallback] (const PreviewCommand& command)
        {
            if (auto* handler = self.get())
                handler->previewEnded (command.getStatus() == model::Command::statusFailed, command.getCabinet(), fallback);
        },
        std::forward<Leading> (leading)..., cabinet, microphone, position != nullptr ? position->getValue() : 0,
        SharedCountToken (sendingCabinet_), bar, parameters_);
}

void CabinetHandler::sendComputerCabinet (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone,
                                          const ecosystem::Cabinet* fallback)
{
    model::Editor editor (model_);
    launchPreview<SelectComputerCabinetCommand> (common::UserMessageAccessor ("AudioComponents/ComputerPreview"), true, cabinet, microphone,
                                                 fallback);
}

void CabinetHandler::sendStoreCabinet (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone,
                                       const ecosystem::Cabinet* fallback)
{
    const common::UserMessageAccessor messages ("AudioComponents/StorePreview");
    launchPreview<SelectStoreCabinetCommand> (messages, false, cabinet, microphone, fallback, messages);
}

// Only a failed preview of the cabinet that is still current is acted on. Going from hardware
// cabinet A to store cabinet B, a failure returns to A. Going on from B to store cabinet C, a
// failure of C does not return to B, since B is not on the unit, but takes the cabinet in the
// "speaker" slot.
void CabinetHandler::previewEnded (bool failed, const ecosystem::Cabinet& previewed, const ecosystem::Cabinet* fallback)
{
    // A choice made since the preview started stands, whatever became of the preview.
    if (! failed || currentCabinet_ != &previewed)
        return;

    // Falling back never previews again: two cabinets that both fail (the store out of reach,
    // the unit refusing) would hand the choice back and forth without end, and a preview sent
    // again for a new microphone would fall back to itself. The fall-back is taken only when
    // the unit holds it; otherwise the unit's own slot plays.
    const auto& cabinets = library_.getCabinets();
    // Looks for the address alone, without reading through it, because the cabinet may have left
    // the library while the preview ran. The location may be read only after this test.
    const auto inLibrary = [&cabinets] (const ecosystem::Cabinet* cabinet)
    { return cabinet != nullptr && std::find (cabinets.begin(), cabinets.end(), cabinet) != cabinets.end(); };
    const ecosystem::Cabinet* next = nullptr;
    if (inLibrary (fallback) && fallback != &previewed && fallback->location.get() == Location::Hardware)
        next = fallback;
    else if (auto* speaker = intParameter ("speaker"))
        next = getCabinetAtSlot (speaker->getValue());

    if (next != nullptr && next != &previewed && next->location.get() == Location::Hardware)
        setCurrentCabinet (*next);
    else if (currentCabinet_ != nullptr)
    {
        // Nothing on the unit can take over, so no cabinet is current and the listeners are told.
        currentCabinet_ = nullptr;
        notifyCabinetChanged();
    }
}

// A preview carries its microphone with it, so a store or computer cabinet is sent again. For a
// cabinet on the unit it is enough to write the new index to the parameter.
void CabinetHandler::setCurrentMicrophone (const ecosystem::Microphone& microphone, int position)
{
    setMicrophoneEntry (position, &microphone);
    if (currentCabinet_ == nullptr)
        return;
    updateOrvelModelParameters (currentCabinet_, &microphone);
    switch (currentCabinet_->location.get())
    {
        // The cabinet is named as its own fall-back, which previewEnded rejects; after a failure
        // the "speaker" slot decides.
        case Location::Store: sendStoreCabinet (*currentCabinet_, &microphone, currentCabinet_); break;
        case Location::Computer: sendComputerCabinet (*currentCabinet_, &microphone, currentCabinet_); break;
        case Location::Hardware:
        {
            // A microphone that is not in the current cabinet gives -1, and the parameter keeps
            // its value.
            const int index = indexIn (*currentCabinet_, &microphone);
            if (auto* parameter = getMicrophoneParameter (position); parameter != nullptr && index >= 0)
                parameter->setValue (index);
            break;
        }
        case Location::Undef: break;
    }
}

//==============================================================================
bool CabinetHandler::changeCabinetLocation (ecosystem::Cabinet::Location location)
{
    // Only a move from the computer to the unit is handled. False means the request does not
    // apply; true means it was dealt with, which includes telling the user that no slot is left.
    if (currentCabinet_ == nullptr || currentCabinet_->location.get() != Location::Computer || location != Location::Hardware)
        return false;

    const std::list<const ecosystem::Cabinet*> cabinets { currentCabinet_ };
    auto* unit = session_.getDravon();
    // Becomes one more than the highest slot in use: slots 0, 1 and 4 give 5, and an empty listing
    // gives 0. On a unit with 5 slots, 5 already counts as full.
    int firstFree = 0;
    for (const auto& entry : unit->getCabinetBankManager().getSlots())
        firstFree = std::max (firstFree, entry.slot + 1);

    // Freed slots below the highest used one are not reused; a listing that names a slot
    // beyond the unit's count leaves no room either.
    if (firstFree >= unit->getHardwareDescription().cabinetSlotCount)
    {
        const common::UserMessageAccessor messages ("AudioComponents/Upload");
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, messages ("Title"), messages ("NoSpaceLeft"), {},
                                                parentComponent_.getComponent());
        return true;
    }
    uploadComputerCabinet (cabinets, firstFree);
    return true;
}

void CabinetHandler::uploadComputerCabinet (const std::list<const ecosystem::Cabinet*>& cabinets, int firstSlot)
{
    model::Editor editor (model_);
    auto* context = new ModalExecutionContext (model_, SendCabinetsToDravonCommand::progressContexts_);
    const common::UserMessageAccessor messages ("AudioComponents/Upload");
    if (auto* bar = context->getBar (SendCabinetsToDravonCommand::overallProgressContextName_))
        bar->putMessage (messages ("Sending"));

    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = parentComponent_.getComponent();
    juce::WeakReference<CabinetHandler> self (this);
    context->launch<SendCabinetsToDravonCommand> (
        option, [self] (const SendCabinetsToDravonCommand& command)
        {
            // Only a failure needs work here. If the handler has gone, the model must not be
            // reached either, since the reference to it lives in the handler.
            auto* handler = self.get();
            if (handler == nullptr || command.getStatus() != model::Command::statusFailed)
                return;
            // No command of the unit runs while the user reads why the upload failed.
            command.setFailureReported();
            auto& model = handler->model_;
            // Lifted again in the alert's callback below, so every way of closing the alert has to
            // lead there.
            model.setSuspended (true);
            const common::UserMessageAccessor upload ("AudioComponents/Upload");
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle (upload ("Title"))
                                              .withMessage (upload ("Error", command.getMessage()))
                                              .withButton (juce::translate ("OK")),
                                          [self] (int)
                                          {
                                              if (auto* owner = self.get())
                                              {
                                                  // The suspension is lifted first, and then the model
                                                  // is told to look for commands that have been
                                                  // waiting meanwhile.
                                                  owner->model_.setSuspended (false);
                                                  owner->model_.notifyCommandPending();
                                              }
                                          });
        },
        messages, cabinets, firstSlot, uploadTimeoutMs, false);
}

//==============================================================================
void CabinetHandler::updateOrvelModelParameters (const ecosystem::Cabinet* cabinet, const ecosystem::Microphone* microphone)
{
    // Mirrors the current choice as text on Orvel units and does nothing on others.
    // currentCabinet_ has to be up to date before the call: while it is null, the element is
    // written without children, and orvelCabinetDataChanged ignores such text.
    if (! isOrvel())
        return;
    auto* data = dynamic_cast<model::StringParameter*> (parameters_->getParameter ("orvel-cabinet-data").get());
    if (data == nullptr)
        return;

    juce::XmlElement element ("orvel-cabinet-data");
    if (currentCabinet_ != nullptr && cabinet != nullptr)
    {
        element.createNewChildElement ("cabinet-name")->addTextElement (cabinet->name.get());
        element.createNewChildElement ("mic-alias")->addTextElement (microphone != nullptr ? microphone->alias.get() : juce::String());
    }
    // One line without a header gives the same text for the same choice, so the comparison below
    // can skip a write that would only raise another change event.
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    if (text != data->getValue())
        data->setValue (text);
}

// Goes the opposite way to orvelCabinetDataChanged: the "speaker" slot and the first microphone
// parameter decide, and the text is rewritten to match them. If the microphone index is not valid,
// the cabinet is still taken over but the text stays as it was.
void CabinetHandler::updateCabAndMicrophoneFromOrvelParameters()
{
    auto* speaker = intParameter ("speaker");
    const auto* cabinet = speaker != nullptr ? getCabinetAtSlot (speaker->getValue()) : nullptr;
    if (cabinet == nullptr)
        return; // the unit plays a cabinet its listing does not name: nothing to show instead
    updateCurrentCabinetMember (cabinet);
    auto* first = getMicrophoneParameter (0);
    const auto* microphone = first != nullptr ? microphoneAt (*cabinet, first->getValue()) : nullptr;
    if (microphone == nullptr)
        return;
    setMicrophoneEntry (0, microphone);
    updateOrvelModelParameters (cabinet, microphone);
}

// Follows the text while the channel mode is 3 or no resync is pending. Mode 3 arms the flag; once
// the mode is another value, the next text change is not read but clears the flag and queues a
// rebuild from the parameters. Changes after that are followed again.
void CabinetHandler::orvelCabinetDataChanged (const model::StringParameter& parameter)
{
    auto* mode = getChannelIntParameter ("orvel-speaker-mode");
    const bool following = mode != nullptr && mode->getValue() == 3;
    if (following || ! pendingOrvelResync_)
    {
        const auto text = parameter.getValue();
        if (text.isEmpty())
            return;
        const auto element = common::GuardedXml::parse (text, common::GuardedXml::Options ("orvel-cabinet-data").withoutLog());
        if (element == nullptr)
            return;
        const juce::XmlElement* name = nullptr;
        const juce::XmlElement* alias = nullptr;
        // The first child of each name counts, whatever its letter case and order. Both must be
        // there, otherwise the text is ignored.
        for (const auto* child : element->getChildIterator())
        {
            if (name == nullptr && child->getTagName().equalsIgnoreCase ("cabinet-name"))
                name = child;
            else if (alias == nullptr && child->getTagName().equalsIgnoreCase ("mic-alias"))
                alias = child;
        }
        if (name == nullptr || alias == nullptr)
            return;
        // A cabinet the library does not know, or an alias it lacks, changes nothing.
        const auto* cabinet = cabinetOfName (library_, name->getAllSubText());
        if (cabinet == nullptr)
            return;
        const ecosystem::Microphone* microphone = nullptr;
        for (const auto* candidate : cabinet->microphones.get())
            if (candidate != nullptr && candidate->alias.get() == alias->getAllSubText())
            {
                microphone = candidate;
                break;
            }
        if (microphone == nullptr)
            return;
        // Compares names, so text that names the cabinet already shown changes at most the
        // microphone and raises no cabinet event.
        if (currentCabinet_ == nullptr || currentCabinet_->name.get() != cabinet->name.get())
            updateCurrentCabinetMember (cabinet);
        setMicrophoneEntry (0, microphone);
        return;
    }

    // Cleared before the call is queued: the rebuild may write the text itself, and that change
    // must take the following path above instead of queuing another rebuild.
    pendingOrvelResync_ = false;
    juce::WeakReference<CabinetHandler> self (this);
    // Runs once the present notification has returned, so the text parameter is not written from
    // within its own change event. The handler may be gone by then, hence the weak reference.
    juce::MessageManager::callAsync ([self]
    {
        if (auto* handler = self.get())
            handler->updateCabAndMicrophoneFromOrvelParameters();
    });
}

//==============================================================================
void CabinetHandler::speakerChanged()
{
    // A "speaker" change during a running preview would otherwise replace the previewed cabinet
    // with the one in the slot.
    if (*sendingCabinet_)
        return;
    auto* speaker = intParameter ("speaker");
    if (const auto* cabinet = speaker != nullptr ? getCabinetAtSlot (speaker->getValue()) : nullptr)
        updateCurrentCabinetMember (cabinet);
}

// The index is read against the current cabinet's list. One that names no microphone there leaves
// the entry as it is.
void CabinetHandler::microphoneParameterChanged (int position)
{
    if (currentCabinet_ == nullptr)
        return;
    auto* parameter = getMicrophoneParameter (position);
    if (const auto* microphone = parameter != nullptr ? microphoneAt (*currentCabinet_, parameter->getValue()) : nullptr)
        setMicrophoneEntry (position, microphone);
}

// The front or back position is part of what a preview sends, so a change needs a new preview. For
// a cabinet on the unit nothing is launched here.
void CabinetHandler::frontBackChanged()
{
    if (currentCabinet_ == nullptr)
        return;
    auto* first = getMicrophoneParameter (0);
    const auto* microphone = first != nullptr ? microphoneAt (*currentCabinet_, first->getValue()) : nullptr;
    if (currentCabinet_->location.get() == Location::Store)
        sendStoreCabinet (*currentCabinet_, microphone, currentCabinet_);
    else if (currentCabinet_->location.get() == Location::Computer)
        sendComputerCabinet (*currentCabinet_, microphone, currentCabinet_);
}

// Acts only when "speaker_mode" has become 0 and no preview is being sent; the cabinet in the
// "speaker" slot then becomes current. Orvel units have their own mode and are handled in
// orvelSpeakerModeChanged.
void CabinetHandler::previewModeChanged()
{
    if (isOrvel() || *sendingCabinet_)
        return;
    auto* mode = intParameter ("speaker_mode");
    auto* speaker = intParameter ("speaker");
    if (mode == nullptr || mode->getValue() != 0 || speaker == nullptr)
        return;
    if (const auto* cabinet = getCabinetAtSlot (speaker->getValue()))
        updateCurrentCabinetMember (cabinet);
}

void CabinetHandler::orvelSpeakerModeChanged()
{
    auto* mode = intParameter ("orvel-speaker-mode");
    if (mode == nullptr)
        return;
    // Mode 3 only arms the resync that orvelCabinetDataChanged carries out later. Mode 1 takes the
    // unit's state over at once, and other values change nothing.
    if (mode->getValue() == 3)
        pendingOrvelResync_ = true;
    else if (mode->getValue() == 1)
        updateCabAndMicrophoneFromOrvelParameters();
}

// An empty listing clears the current cabinet but remembers it. When slots return, the remembered
// one comes back if it is still listed; a current cabinet in the listing is selected again, and
// otherwise the cabinet of the first slot is chosen.
void CabinetHandler::bankChanged()
{
    const auto& slots = session_.getDravon()->getCabinetBankManager().getSlots();
    if (slots.empty())
    {
        // A second empty listing in a row finds no current cabinet, and this test keeps it from
        // wiping the remembered one.
        if (currentCabinet_ != nullptr)
            cabinetBeforeEmptyListing_ = currentCabinet_;
        currentCabinet_ = nullptr;
        notifyCabinetChanged();
        return;
    }

    const auto listed = [&slots] (const ecosystem::Cabinet& cabinet)
    {
        return std::any_of (slots.begin(), slots.end(), [&cabinet] (const auto& entry) { return entry.name == cabinet.name.get(); });
    };
    const auto& cabinets = library_.getCabinets();
    // Taking the pointer also clears it, so it serves for one listing only. The library search
    // comes before listed, which reads the cabinet's name and needs it to exist still.
    const auto* remembered = std::exchange (cabinetBeforeEmptyListing_, nullptr);
    if (currentCabinet_ == nullptr && remembered != nullptr && std::find (cabinets.begin(), cabinets.end(), remembered) != cabinets.end()
        && listed (*remembered))
        currentCabinet_ = remembered;

    if (currentCabinet_ != nullptr && listed (*currentCabinet_))
    {
        const auto microphones = getSimilarMicrophoneIndicesFor (*currentCabinet_);
        // The indices below belong to this cabinet. The local copy keeps them matched even if a
        // listener changes currentCabinet_ during the notifications.
        const auto* cabinet = currentCabinet_;
        selectDravonCabinet (*cabinet, microphones);
        // Sent even if the cabinet is the same as before, because listeners may last have seen
        // none at all.
        notifyCabinetChanged();
        for (size_t i = 0; i < microphones.size(); ++i)
            if (auto* parameter = getMicrophoneParameter ((int) i))
            {
                const int index = indexIn (*cabinet, microphones[i]);
                if (index >= 0)
                    parameter->setValue (index);
            }
        return;
    }

    // Goes through the ordinary choice, with its command and events. If the library does not know
    // the name, everything stays as it is.
    if (const auto* first = cabinetOfName (library_, slots.front().name))
        setCurrentCabinet (*first);
}

//==============================================================================
void CabinetHandler::restoreCabinetAtSlot (int slot, int microphoneIndex)
{
    // Changes only the members and raises their events; it launches no command and writes no
    // parameter. An unknown slot changes nothing, and an index without a microphone keeps the
    // entry that the cabinet update left.
    const auto* cabinet = getCabinetAtSlot (slot);
    if (cabinet == nullptr)
        return;
    updateCurrentCabinetMember (cabinet);
    if (const auto* microphone = microphoneAt (*cabinet, microphoneIndex))
        setMicrophoneEntry (0, microphone);
}
} // namespace remote
