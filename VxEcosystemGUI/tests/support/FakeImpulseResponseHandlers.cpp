/*
 * Stands in for the program's handlers with lists held in memory, so views can be tested with IRs
 * a test makes up. A test fills the lists, then steps or selects, and observers are told within
 * the same call. The end of filtering and the waveform are announced by queued calls instead,
 * which need a running message loop. Cabinets and microphones are held by pointer and compared by
 * address, user IRs are copied and compared by their fields.
 */
#include "FakeImpulseResponseHandlers.h"

#include <algorithm>

namespace ecosystemguitest
{
namespace
{
// Moves index by direction and wraps at both ends. The remainder of a negative number is negative
// or zero in C++, so the size is added before the second one: index 0, direction -1 and 3 items
// give -1, then 2. items must not be empty, as that would divide by zero.
template <class Item>
int wrap (int index, int direction, const std::vector<Item>& items)
{
    const auto size = (int) items.size();
    return ((index + direction) % size + size) % size;
}
} // namespace

//==============================================================================
FakeCabinetHandler::FakeCabinetHandler (int microphoneSlots) : microphones_ ((size_t) std::max (0, microphoneSlots), nullptr)
{
}

FakeCabinetHandler::~FakeCabinetHandler() = default;

// A negative id is replaced by the number of cabinets so far plus one, so the first gets 1; given
// ids are not checked for duplicates. Each cabinet has its own allocation, so the returned
// reference stays valid as more are added. Nothing becomes current here.
ecosystem::Cabinet& FakeCabinetHandler::addCabinet (const juce::String& name, std::vector<const ecosystem::Microphone*> microphones,
                                                    int id, ecosystem::Cabinet::Location location)
{
    auto cabinet = std::make_unique<ecosystem::Cabinet>();
    cabinet->name.set (name);
    cabinet->id.set (ecosystem::EntryId (id >= 0 ? id : (int) cabinets_.size() + 1));
    cabinet->location.set (location);
    cabinet->microphones.set (microphones);
    cabinets_.push_back (std::move (cabinet));
    return *cabinets_.back();
}

const ecosystem::Microphone& FakeCabinetHandler::addMicrophone (const juce::String& alias, ecosystem::Microphone::Type type)
{
    ownedMicrophones_.push_back (std::make_unique<ecosystem::Microphone> (ecosystem::EntryId ((int) ownedMicrophones_.size() + 1),
                                                                          alias, alias, type));
    return *ownedMicrophones_.back();
}

// The filter holds at once, but its end is announced later: observers hear first with filtering_
// true and again from a queued call with it false, as with a search that takes time.
void FakeCabinetHandler::setFilter (std::function<bool (const ecosystem::Cabinet&)> filter)
{
    filter_ = std::move (filter);
    filtering_ = true;
    filterChanged_.notifyObservers (filterChangedEvent);
    asyncCaller_.call ([this]
                       {
                           filtering_ = false;
                           filterChanged_.notifyObservers (filterChangedEvent);
                       });
}

void FakeCabinetHandler::notifyImpulseResponseChanged()
{
    irChanged_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

std::list<const ecosystem::Cabinet*> FakeCabinetHandler::getFilteredCabinets() const
{
    std::list<const ecosystem::Cabinet*> result;
    for (const auto& cabinet : cabinets_)
        if (! filter_ || filter_ (*cabinet))
            result.push_back (cabinet.get());
    return result;
}

int FakeCabinetHandler::getFilteredCount() const
{
    return filteredCount_ >= 0 ? filteredCount_ : (int) getFilteredCabinets().size();
}

juce::String FakeCabinetHandler::currentName() const
{
    return current_ != nullptr ? current_->name.get() : juce::String();
}

const ecosystem::Cabinet* FakeCabinetHandler::step (int direction) const
{
    if (cabinets_.empty())
        return current_;

    const auto at = std::find_if (cabinets_.begin(), cabinets_.end(), [this] (const auto& c) { return c.get() == current_; });
    // When the current cabinet is not in the list, starts so that the first step lands on an end:
    // -1 going forwards leads to 0, and 0 going backwards leads to the last.
    auto index = at == cabinets_.end() ? (direction > 0 ? -1 : 0) : (int) (at - cabinets_.begin());
    // Tries each cabinet at most once and stops on coming back to the current one. When the filter
    // turns down all others, the current one is returned, which may be nullptr.
    for (size_t tried = 0; tried < cabinets_.size(); ++tried)
    {
        index = wrap (index, direction, cabinets_);
        const auto& candidate = *cabinets_[(size_t) index];
        if (&candidate == current_)
            break;
        if (! filter_ || filter_ (candidate))
            return &candidate;
    }
    return current_;
}

void FakeCabinetHandler::toNext()
{
    if (const auto* next = getNextCabinet())
        setCurrentCabinet (*next);
}

void FakeCabinetHandler::toPrevious()
{
    if (const auto* previous = getPreviousCabinet())
        setCurrentCabinet (*previous);
}

void FakeCabinetHandler::setCurrentCabinet (const ecosystem::Cabinet& cabinet)
{
    if (&cabinet == current_)
        return;
    // Set before anyone is told, so observers of the microphone events below already see the new
    // cabinet. Only the pointer is kept, so the cabinet must stay alive while it is current.
    current_ = &cabinet;

    // Each slot takes the cabinet's microphone of its rank (the last one when it has fewer).
    const auto& offered = cabinet.microphones.get();
    for (size_t slot = 0; slot < microphones_.size(); ++slot)
    {
        // With two microphones and three slots, the slots get 0, 1 and min (2, 1) = 1. The test
        // for an empty list comes first because size() - 1 would wrap round to a huge number.
        const ecosystem::Microphone* microphone = offered.empty() ? nullptr : offered[std::min (slot, offered.size() - 1)];
        if (microphone == microphones_[slot])
            continue;
        microphones_[slot] = microphone;
        microphoneChanged_.notifyObservers (MicrophoneChangedEvent { *this, (int) slot });
    }
    cabinetChanged_.notifyObservers (CabinetChangedEvent { *this });
    irChanged_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

void FakeCabinetHandler::setCurrentCabinet (const common::Id<int, -1>& id)
{
    for (const auto& cabinet : cabinets_)
        if (cabinet->id.get() == id)
            return setCurrentCabinet (*cabinet);
}

bool FakeCabinetHandler::changeCabinetLocation (ecosystem::Cabinet::Location location)
{
    // Records each request, granted or not. Only a move from the computer to the hardware is
    // answered with true, and the cabinet's own location is left as it is.
    locationRequests.push_back (location);
    return current_ != nullptr && current_->location.get() == ecosystem::Cabinet::Location::Computer
           && location == ecosystem::Cabinet::Location::Hardware;
}

common::URIInfo FakeCabinetHandler::getCabinetImage (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image image) const
{
    const char* extension = image == ecosystem::Cabinet::Front ? ".fim" : image == ecosystem::Cabinet::Back ? ".bim" : ".tim";
    return common::URIInfo ("resource://cabinets/" + juce::String (cabinet.id.get().getValue()) + extension);
}

const ecosystem::Microphone* FakeCabinetHandler::getCurrentMicrophone (int slot) const
{
    return slot >= 0 && slot < (int) microphones_.size() ? microphones_[(size_t) slot] : nullptr;
}

// Only finds the neighbour and does not select it. The cabinet filter plays no part here.
const ecosystem::Microphone* FakeCabinetHandler::stepMicrophone (int slot, int direction) const
{
    if (current_ == nullptr || current_->microphones.get().empty())
        return nullptr;
    const auto& offered = current_->microphones.get();
    const auto at = std::find (offered.begin(), offered.end(), getCurrentMicrophone (slot));
    const auto index = at == offered.end() ? (direction > 0 ? -1 : 0) : (int) (at - offered.begin());
    return offered[(size_t) wrap (index, direction, offered)];
}

void FakeCabinetHandler::setCurrentMicrophone (const ecosystem::Microphone& microphone, int slot)
{
    if (slot < 0 || slot >= (int) microphones_.size() || microphones_[(size_t) slot] == &microphone)
        return;
    microphones_[(size_t) slot] = &microphone;
    microphoneChanged_.notifyObservers (MicrophoneChangedEvent { *this, slot });
}

std::vector<juce::String> FakeCabinetHandler::getAvailableMicrophoneNames() const
{
    std::vector<juce::String> names;
    if (current_ != nullptr)
        for (const auto* microphone : current_->microphones.get())
            names.push_back (microphone != nullptr ? microphone->name.get() : juce::String());
    return names;
}

//==============================================================================
FakeUserIRHandler::FakeUserIRHandler() = default;
FakeUserIRHandler::~FakeUserIRHandler() = default;

FakeUserIRHandler::UserIR& FakeUserIRHandler::addIR (const juce::String& name, Location location, const juce::String& description)
{
    UserIR ir;
    ir.location = location;
    ir.name = name;
    ir.description = description;
    irs_.push_back (ir);
    // The first IR becomes current without an event. current_ is a copy, so later changes through
    // the returned reference do not reach it.
    if (irs_.size() == 1)
        current_ = ir;
    return irs_.back();
}

void FakeUserIRHandler::setFilter (std::function<bool (const UserIR&)> filter)
{
    filter_ = std::move (filter);
    filtering_ = true;
    filterChanged_.notifyObservers (filterChangedEvent);
    asyncCaller_.call ([this]
                       {
                           filtering_ = false;
                           filterChanged_.notifyObservers (filterChangedEvent);
                       });
}

std::list<FakeUserIRHandler::UserIR> FakeUserIRHandler::getIRs() const
{
    std::list<UserIR> result;
    for (const auto& ir : irs_)
        if (! filter_ || filter_ (ir))
            result.push_back (ir);
    return result;
}

int FakeUserIRHandler::getFilteredCount() const
{
    return filteredCount_ >= 0 ? filteredCount_ : (int) getIRs().size();
}

FakeUserIRHandler::UserIR FakeUserIRHandler::getCurrentIR() const
{
    return current_;
}

void FakeUserIRHandler::setCurrentIR (const UserIR& ir)
{
    if (ir.location == current_.location && ir.name == current_.name && ir.description == current_.description)
        return;
    current_ = ir;
    userIRChanged_.notifyObservers (UserIRChangedEvent { *this });
    irChanged_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

void FakeUserIRHandler::stepBy (int direction)
{
    const auto list = getIRs();
    if (list.empty())
        return;
    std::vector<UserIR> items (list.begin(), list.end());
    // Looks for the current IR by name alone. When the filter has removed it, the step lands on
    // the first item going forwards or the last going backwards. A single item that is already
    // current raises no event.
    const auto at = std::find_if (items.begin(), items.end(), [this] (const UserIR& ir) { return ir.name == current_.name; });
    const auto index = at == items.end() ? (direction > 0 ? -1 : 0) : (int) (at - items.begin());
    setCurrentIR (items[(size_t) wrap (index, direction, items)]);
}

void FakeUserIRHandler::toNext()
{
    stepBy (1);
}

void FakeUserIRHandler::toPrevious()
{
    stepBy (-1);
}

// waveform is read when the queued call runs and not when it is asked for, so a value set in
// between is the one delivered.
void FakeUserIRHandler::requestIRData()
{
    asyncCaller_.call ([this] { waveformReceived_.notifyObservers (waveform); });
}

//==============================================================================
FakeImpulseResponseTypeGetter::FakeImpulseResponseTypeGetter (model::NumericalParameter<int>& hpType)
    : hpType_ (hpType),
      type_ (typeOf (hpType.getValue())),
      observer_ (hpType, [this] (const model::ParameterValueChangedEvent&)
                 {
                     // Compares types and not values: a new value that maps to the same type tells
                     // nobody. type_ is updated before the event, so observers can read the new
                     // one.
                     const auto type = typeOf (hpType_.getValue());
                     if (type == type_)
                         return;
                     type_ = type;
                     typeChanged_.notifyObservers (TypeChangedEvent { *this });
                 })
{
}
} // namespace ecosystemguitest
