/*
 * Holds a tree of named parameters and child sets, and builds views, which are parallel trees made
 * from the parameters of a source set. The lists parameters_ and sets_ keep insertion order, and a
 * view and its source are paired by position in them; the by-name maps share ownership and serve
 * lookup. A path is first split by getParameterSetForPath, which also picks the start set, and its
 * names are then followed map by map. To repoint a view, checkViewSwitch compares both trees, then
 * doViewSwitch changes the sources and hands back notifications for the caller to run.
 */
#include <VxModel/ParameterSet.h>
#include <VxModel/Decorator.h>

#include <algorithm>

namespace model
{
ParameterSet::ParameterSet() = default;

ParameterSet::ParameterSet (const juce::String& name, const juce::String& type)
    : name_ (name), type_ (type)
{
}

// Builds a view of the source and, recursively, of its children. Only the address of the source is
// kept, without ownership, so the source has to outlive the view or be replaced through
// doViewSwitch.
ParameterSet::ParameterSet (const ParameterSet& source)
    : std::enable_shared_from_this<ParameterSet>(), source_ (&source)
{
    // Private parameters are left out, so position i here matches position i of
    // getViewableParameters(), not of the source's parameters_. With private "b" among "a", "b",
    // "c", the view holds "a" at 0 and "c" at 1.
    for (auto* parameter : source.getViewableParameters())
        addParameter (parameter->createView());

    for (auto* child : source.sets_)
    {
        auto view = std::make_shared<ParameterSet> (*child);
        if (! addParameterSet (view))
        {
            // Two children of the source share a real name (one was added under another
            // name): keep the view listed so that both trees still pair by position.
            view->parent_ = this;
            sets_.push_back (view.get());
            unindexedViews_.push_back (std::move (view));
        }
    }
}

ParameterSet::~ParameterSet()
{
    // Decorators observe the set's parameters: they go before anything else.
    decorators_.clear();

    // Children that outlive this set (shared elsewhere) must not keep a dangling parent.
    for (auto* child : sets_)
        if (child->parent_ == this)
            child->parent_ = nullptr;
}

bool ParameterSet::addParameter (std::shared_ptr<Parameter> parameter)
{
    if (parameter == nullptr)
        return false;

    // The key is the name of the root parameter, so a view is found under the name of what it
    // showed when it was added.
    const auto& key = parameter->getRootParameter().getName();
    if (parametersByName_.count (key) != 0)
        return false;

    // The raw pointer goes into the ordered list first, because the next line moves the shared
    // pointer away.
    parameters_.push_back (parameter.get());
    parametersByName_.emplace (key, std::move (parameter));
    return true;
}

bool ParameterSet::addParameterSet (std::shared_ptr<ParameterSet> set)
{
    if (set == nullptr)
        return false;
    const auto name = set->getRootName();
    return addParameterSet (std::move (set), name);
}

// A set may be added under several names, here or in other sets. It is then listed once in sets_
// but indexed once per name.
bool ParameterSet::addParameterSet (std::shared_ptr<ParameterSet> set, const juce::String& name)
{
    if (set == nullptr || set.get() == this || setsByName_.count (name) != 0)
        return false;

    if (std::find (sets_.begin(), sets_.end(), set.get()) == sets_.end())
        sets_.push_back (set.get());
    // The first set to adopt a child stays its parent; later holders only refer to it, so
    // getRoot() from the child leads through the first one.
    if (set->parent_ == nullptr)
        set->parent_ = this;
    setsByName_.emplace (name, std::move (set));
    return true;
}

ParameterSet* ParameterSet::getRoot() const noexcept
{
    auto* set = const_cast<ParameterSet*> (this);
    while (set->parent_ != nullptr)
        set = set->parent_;
    return set;
}

// Splits a path and picks the set it starts from. "/a/b" gives { a, b } and the root, "a/b" gives
// the same names and this set, and "/" gives no names and the root.
std::pair<juce::StringArray, ParameterSet*> ParameterSet::getParameterSetForPath (const juce::String& path) const
{
    auto* start = const_cast<ParameterSet*> (this);
    auto rest = path;
    if (rest.startsWithChar ('/'))
    {
        start = getRoot();
        rest = rest.substring (1);
    }

    juce::StringArray names;
    if (rest.isNotEmpty())
    {
        // Empty names are kept: "a//b" is three names, "a/" two.
        int from = 0;
        for (;;)
        {
            const int slash = rest.indexOfChar (from, '/');
            if (slash < 0)
            {
                names.add (rest.substring (from));
                break;
            }
            names.add (rest.substring (from, slash));
            from = slash + 1;
        }
    }
    return { names, start };
}

std::shared_ptr<Parameter> ParameterSet::getParameter (const juce::String& path) const
{
    const auto [names, start] = getParameterSetForPath (path);
    return start->getParameterFromArray (names);
}

// All names but the last lead through child sets, and the last one is looked up as a parameter. An
// empty list looks up the empty name in this set.
std::shared_ptr<Parameter> ParameterSet::getParameterFromArray (const juce::StringArray& names) const
{
    const ParameterSet* set = this;
    for (int i = 0; i < names.size() - 1; ++i)
    {
        const auto found = set->setsByName_.find (names[i]);
        if (found == set->setsByName_.end())
            return {};
        set = found->second.get();
    }

    const auto key = names.isEmpty() ? juce::String() : names[names.size() - 1];
    const auto found = set->parametersByName_.find (key);
    return found == set->parametersByName_.end() ? nullptr : found->second;
}

// An empty path names the start set itself, so the answer is then true.
bool ParameterSet::hasParameterSet (const juce::String& path) const
{
    const auto [names, start] = getParameterSetForPath (path);
    const ParameterSet* set = start;
    for (const auto& name : names)
    {
        const auto found = set->setsByName_.find (name);
        if (found == set->setsByName_.end())
            return false;
        set = found->second.get();
    }
    return true;
}

// Stops at the deepest set it can reach instead of reporting an unknown name: { a, x } without an
// "x" returns "a". Call hasParameterSet first when a partial match must not count.
ParameterSet& ParameterSet::getParameterSetFromArray (const juce::StringArray& names) const
{
    auto* set = const_cast<ParameterSet*> (this);
    for (const auto& name : names)
    {
        const auto found = set->setsByName_.find (name);
        if (found == set->setsByName_.end())
            break;
        set = found->second.get();
    }
    return *set;
}

std::shared_ptr<ParameterSet> ParameterSet::getParameterSetReference (const juce::StringArray& names) const
{
    auto pieces = names;
    if (pieces.size() == 1 && pieces[0].containsChar ('/'))
    {
        // A lone string with slashes is split here and empty pieces are dropped, so "/a//b"
        // becomes { a, b } and is followed from this set, not from the root.
        pieces = juce::StringArray::fromTokens (pieces[0], "/", "");
        pieces.removeEmptyStrings (false);
    }

    // The lock gives null when no shared_ptr owns this set, which is then also the result for an
    // empty name list.
    auto current = std::const_pointer_cast<ParameterSet> (weak_from_this().lock());
    const ParameterSet* set = this;
    for (const auto& name : pieces)
    {
        const auto found = set->setsByName_.find (name);
        if (found == set->setsByName_.end())
            return {};
        current = found->second;
        set = current.get();
    }
    return current;
}

std::shared_ptr<ParameterSet> ParameterSet::getParameterSetReference (const juce::String& path) const
{
    return getParameterSetReference (juce::StringArray (path));
}

std::vector<Parameter*> ParameterSet::getAllParameters() const
{
    std::vector<Parameter*> result;
    collectParameters (result);
    return result;
}

// Walks the maps by name, so a set indexed under two names contributes its parameters twice.
void ParameterSet::collectParameters (std::vector<Parameter*>& result) const
{
    for (const auto& entry : parametersByName_)
        result.push_back (entry.second.get());
    for (const auto& entry : setsByName_)
        entry.second->collectParameters (result);
}

std::vector<Parameter*> ParameterSet::getViewableParameters() const
{
    std::vector<Parameter*> result;
    for (auto* parameter : parameters_)
        if (! parameter->getRootParameter().isPrivate())
            result.push_back (parameter);
    return result;
}

// Changes nothing. Both trees must have the same number of viewable parameters and of child sets
// at each level, since the switch pairs them by position.
juce::Result ParameterSet::checkViewSwitch (const ParameterSet& candidate) const
{
    const auto describe = [] (const ParameterSet& set)
    { return "\"" + set.getRootName() + "\""; };

    if (! isView())
        return juce::Result::fail ("Set " + describe (*this) + " is not a view");

    const auto candidateParameters = candidate.getViewableParameters();
    if (candidateParameters.size() != parameters_.size() || candidate.sets_.size() != sets_.size())
        return juce::Result::fail ("The view of " + describe (*this) + " cannot show " + describe (candidate)
                                   + ": the sets differ in shape");

    for (size_t i = 0; i < parameters_.size(); ++i)
    {
        auto* view = parameters_[i];
        auto* target = candidateParameters[i];
        bool cycle = false;
        // Follows the sources of the target. If B already shows A, pointing A at B would close a
        // loop, and walks along getSource() would not end.
        for (auto* p = target; p != nullptr; p = p->getSource())
            cycle = cycle || p == view;

        if (cycle || ! view->isView() || ! view->acceptsViewSource (*target))
            return juce::Result::fail ("The view of " + describe (*this) + " cannot show " + describe (candidate)
                                       + ": parameter \"" + target->getRootParameter().getName()
                                       + "\" is of another kind than \"" + view->getRootParameter().getName() + "\"");
    }

    for (size_t i = 0; i < sets_.size(); ++i)
    {
        auto result = sets_[i]->checkViewSwitch (*candidate.sets_[i]);
        if (result.failed())
            return result;
    }
    return juce::Result::ok();
}

// Switches the whole subtree, or returns an empty list without changes when the check fails. An
// empty list can also mean that there was nothing to notify, so call checkViewSwitch to tell them
// apart. The notifications are returned unrun, so the caller can run them once all the sources
// have changed.
std::vector<std::function<void()>> ParameterSet::doViewSwitch (const ParameterSet& newSource)
{
    if (checkViewSwitch (newSource).failed())
        return {};

    std::vector<std::function<void()>> notifications;
    const auto newParameters = newSource.getViewableParameters();
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (auto notify = parameters_[i]->switchView (*newParameters[i]))
            notifications.push_back (std::move (notify));

    for (size_t i = 0; i < sets_.size(); ++i)
    {
        auto childNotifications = sets_[i]->doViewSwitch (*newSource.sets_[i]);
        for (auto& notify : childNotifications)
            notifications.push_back (std::move (notify));
    }

    // From here on getRootName() answers with the name of the new source, while the map keys stay
    // as they were, so lookup paths into the view do not change.
    source_ = &newSource;
    return notifications;
}

// The view constructor does not copy name_, so a view has to ask the set at the end of its source
// chain.
const juce::String& ParameterSet::getRootName() const noexcept
{
    const auto* set = this;
    while (set->source_ != nullptr)
        set = set->source_;
    return set->name_;
}

void ParameterSet::addDecorator (std::unique_ptr<decorator::Decorator> decorator)
{
    if (decorator != nullptr)
        decorators_.push_back (std::move (decorator));
}
} // namespace model
