/*
 * Filters user IRs in a background search and collects the outcome later. runFilter() starts a
 * search on a copy of the list, and getUserIRs() waits up to a timeout and caches what passed.
 */
#include <VxEcosystemGUI/UserIRFiltering.h>

#include <VxEcosystemGUI/CabinetFiltering.h>

#include <map>
#include <set>

namespace ecosystemgui
{
void UserIRFiltering::runFilter (const std::list<UserIR>& irs)
{
    // End the previous search before its results and snapshot are replaced.
    search_.stopForHandOff();
    results_.clear();
    snapshot_ = irs;
    launch ({ irs.begin(), irs.end() }, [] (const UserIR& ir) { return ir; });
}

std::list<UserIRFiltering::UserIR> UserIRFiltering::getUserIRs (std::chrono::milliseconds timeout) const
{
    if (! results_.empty())
        return results_;

    // On a timeout nothing is cached, so a later call can collect again.
    if (const auto passed = search_.collect (timeout))
    {
        std::map<juce::String, std::set<int>> locationsByName;
        for (const auto& ir : *passed)
            locationsByName[ir.name].insert (ir.location);

        // Walking the snapshot keeps its order; name and location must both match, as one name may
        // exist in both places.
        for (const auto& ir : snapshot_)
        {
            const auto found = locationsByName.find (ir.name);
            if (found != locationsByName.end() && found->second.count (ir.location) != 0)
                results_.push_back (ir);
        }
    }
    return results_;
}

namespace irfiltering
{
bool LocationFilter::filter (const UserIRFiltering::UserIR& ir) const
{
    return (ir.location == UserIRHandler::Computer && computer_) || (ir.location == UserIRHandler::Device && dravon_);
}

bool FavoriteFilter::filter (const UserIRFiltering::UserIR& ir) const
{
    return ecosystemgui::FavoriteFilter::admits (favoritesOnly_, favorites_, ir.name);
}
} // namespace irfiltering
} // namespace ecosystemgui
