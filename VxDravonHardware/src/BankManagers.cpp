/*
 * Holds the unit's cabinet and user IR banks and tells observers when they change. A load sends a
 * query and, once it has a result, stores it through the same code that accepts a bank obtained
 * elsewhere; a failed load logs an error, returns false and leaves the stored slots as they were.
 * User IR slots are kept per bank in banks_, which also serves the search for a free name.
 */
#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/Logger.h>

namespace dravon
{
bool CabinetBankManager::loadBank (int timeoutMs)
{
    protocol::CabinetBankQuery query;
    dravon_.send (&query, timeoutMs);
    if (query.isFailed() || query.getResult() == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        logPrefix ("loadBank", __LINE__) + "Failed to get Cabinet bank content: " + query.getErrorMessage());
        return false;
    }
    return loadBank (*query.getResult());
}

bool CabinetBankManager::loadBank (const protocol::CabinetBankQuery::Result& result)
{
    // Observers are called twice, first with an empty bank and then with the new one; updateBank
    // skips the empty stage. result must not be slots_ itself, or the clear would empty it before
    // the copy.
    slots_.clear();
    notifyObservers (CabinetBankChangedEvent { *this });
    slots_ = result;
    notifyObservers (CabinetBankChangedEvent { *this });
    return true;
}

void CabinetBankManager::updateBank (const protocol::CabinetBankQuery::Result& result)
{
    slots_ = result;
    notifyObservers (CabinetBankChangedEvent { *this });
}

bool UserIRBankManager::loadBank (Banks bank, int timeoutMs)
{
    // A unit without user IRs counts as loaded: no query is sent and no entry is made in banks_.
    if (! dravon_.getHardwareDescription().hasUserIRs)
        return true;

    protocol::UserIRBankQuery query (bank);
    dravon_.send (&query, timeoutMs);
    if (query.isFailed() || query.getResult() == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error, logPrefix ("loadBank", __LINE__) + query.getErrorMessage());
        return false;
    }
    updateBank (bank, *query.getResult());
    return true;
}

void UserIRBankManager::updateBank (Banks bank, std::vector<UserIRSlot> slots)
{
    banks_[bank] = std::move (slots);
    changed_.notifyObservers ({ *this, bank });
}

const std::vector<UserIRSlot>& UserIRBankManager::getSlots (Banks bank) const
{
    // Static, so the reference returned for a bank that was not stored stays valid after the call.
    static const std::vector<UserIRSlot> none;
    const auto found = banks_.find (bank);
    return found != banks_.end() ? found->second : none;
}

juce::String UserIRBankManager::getUniqueName (const juce::String& name, Banks bank) const
{
    const auto candidate = name.substring (0, maxNameLength);
    const auto found = banks_.find (bank);
    if (found == banks_.end())
        return candidate;

    const auto taken = [&found] (const juce::String& n)
    {
        return std::any_of (found->second.begin(), found->second.end(), [&n] (const UserIRSlot& s) { return s.name == n; });
    };
    if (! taken (candidate))
        return candidate;

    // Three characters are given up for the suffix, so the result keeps within maxNameLength. If
    // "Lead" is taken, "Lead-02" is tried, then "Lead-03".
    const auto base = candidate.substring (0, maxNameLength - 3);
    for (int n = 2; n <= 99; ++n)
    {
        const auto attempt = base + "-" + juce::String (n).paddedLeft ('0', 2);
        if (! taken (attempt))
            return attempt;
    }
    return base + "-99";
}
} // namespace dravon
