#pragma once

#include <VxEcosystemGUI/BackgroundSearch.h>
#include <VxEcosystemGUI/PatternListMatcher.h>
#include <VxEcosystemGUI/UserIRHandler.h>

#include <chrono>
#include <list>
#include <memory>
#include <unordered_set>

namespace ecosystemgui
{
/** The user-IR search of a unit session, run like the cabinet search: on a worker over a copy
    of the IRs, a newer search stopping the older one, results on the message thread. An IR
    passes by its name and location together. */
class UserIRFiltering : public FilteredSearch<UserIRHandler::UserIR, std::list<UserIRHandler::UserIR>>
{
public:
    using UserIR = UserIRHandler::UserIR;

    void runFilter (const std::list<UserIR>& irs);

    /** The IRs of the last search that passed, in the order given to runFilter; waits at most
        the time-out for a running search and gives an empty list when it runs out. */
    std::list<UserIR> getUserIRs (std::chrono::milliseconds timeout) const;

private:
    std::list<UserIR> snapshot_;
    mutable std::list<UserIR> results_;
};

namespace irfiltering
{
/** Lets every IR through, or none. */
class UserIRFilter : public UserIRFiltering::Filter
{
public:
    explicit UserIRFilter (bool show) : show_ (show) {}
    bool filter (const UserIRFiltering::UserIR&) const override { return show_; }

private:
    bool show_;
};

/** IRs of the places switched on; an IR that is nowhere never passes. */
class LocationFilter : public UserIRFiltering::Filter
{
public:
    LocationFilter (bool computer, bool dravon) : computer_ (computer), dravon_ (dravon) {}
    bool filter (const UserIRFiltering::UserIR& ir) const override;

private:
    bool computer_, dravon_;
};

class FavoriteFilter : public UserIRFiltering::Filter
{
public:
    FavoriteFilter (bool favoritesOnly, const std::unordered_set<juce::String>* favorites)
        : favoritesOnly_ (favoritesOnly), favorites_ (favorites)
    {
    }
    bool filter (const UserIRFiltering::UserIR& ir) const override;

private:
    bool favoritesOnly_;
    const std::unordered_set<juce::String>* favorites_;
};

/** Every pattern matches the IR's name (its description, a path or a slot, is not searched). */
class TextFilter : public UserIRFiltering::Filter
{
public:
    explicit TextFilter (PatternListMatcher matcher) : matcher_ (std::move (matcher)) {}
    bool filter (const UserIRFiltering::UserIR& ir) const override { return matcher_.matchesAll (ir.name); }

private:
    PatternListMatcher matcher_;
};
} // namespace irfiltering
} // namespace ecosystemgui
