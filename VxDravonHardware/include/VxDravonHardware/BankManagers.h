#pragma once

#include <VxDravonHardware/BankMessages.h>

#include <map>

namespace dravon
{
class CabinetBankManager;

struct CabinetBankChangedEvent
{
    CabinetBankManager& manager;
};

/** The last listing of the unit's cabinet bank. Message thread only. */
class CabinetBankManager : public common::Subject<CabinetBankChangedEvent>
{
public:
    explicit CabinetBankManager (Dravon& dravon) : dravon_ (dravon) {}

    /** Reads the listing from the unit (blocking); false, and nothing changed, on failure. */
    bool loadBank (int timeoutMs);
    /** Replaces the listing: observers hear of an empty one first, then of the new one. */
    bool loadBank (const protocol::CabinetBankQuery::Result& result);
    /** Replaces the listing with one the caller read itself: observers hear once, of the new
        listing (what a command that changed the bank hands over). */
    void updateBank (const protocol::CabinetBankQuery::Result& result);

    const std::vector<CabinetSlot>& getSlots() const noexcept { return slots_; }

private:
    Dravon& dravon_;
    std::vector<CabinetSlot> slots_;
};

/** The last listings of the unit's user impulse-response banks. Message thread only. */
class UserIRBankManager
{
public:
    struct UserIRBankChangedEvent
    {
        UserIRBankManager& manager;
        Banks bank;
    };

    static constexpr int maxNameLength = 58;

    explicit UserIRBankManager (Dravon& dravon) : dravon_ (dravon) {}

    /** Reads one bank's listing (blocking); true at once on a unit without user IRs. */
    bool loadBank (Banks bank, int timeoutMs);
    void updateBank (Banks bank, std::vector<UserIRSlot> slots);

    /** The name cut to 58 characters, or, when the bank holds it already, its first 55
        characters followed by "-02" to "-99". */
    juce::String getUniqueName (const juce::String& name, Banks bank) const;

    /** The bank's slots; empty for a bank never loaded. */
    const std::vector<UserIRSlot>& getSlots (Banks bank) const;
    bool hasBank (Banks bank) const { return banks_.count (bank) != 0; }
    common::Subject<UserIRBankChangedEvent>& getChangedSubject() noexcept { return changed_; }

private:
    Dravon& dravon_;
    std::map<Banks, std::vector<UserIRSlot>> banks_;
    common::Subject<UserIRBankChangedEvent> changed_;
};
} // namespace dravon
