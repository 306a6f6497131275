#pragma once

#include <VxModel/Parameter.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace model
{
namespace decorator
{
class Decorator;
}

/** A tree of named parameters and named child sets, addressed by paths of names separated by
    "/" (a leading "/" starts at the root of the tree).

    Parameters and child sets are shared: one object may belong to several sets. A set made
    from another set is a view of it: a parallel tree of view parameters that can later be
    re-pointed at another set of the same shape. Sets are always held by shared pointers. */
class ParameterSet : public std::enable_shared_from_this<ParameterSet>
{
public:
    class Builder;

    using ParameterMap = std::map<juce::String, std::shared_ptr<Parameter>>;
    using ParameterSetMap = std::map<juce::String, std::shared_ptr<ParameterSet>>;

    ParameterSet();
    ParameterSet (const juce::String& name, const juce::String& type);
    /** Builds a view of the source set (not a copy): view parameters of its non-private
        parameters and views of its child sets. The source must outlive the view. */
    explicit ParameterSet (const ParameterSet& source);
    ~ParameterSet();

    ParameterSet& operator= (const ParameterSet&) = delete;

    /** Adds the parameter under the name of its real parameter. A name that is taken keeps its
        first parameter; the newcomer is then left out and false is returned. */
    bool addParameter (std::shared_ptr<Parameter> parameter);
    /** Adds the set under its real set's name. */
    bool addParameterSet (std::shared_ptr<ParameterSet> set);
    /** Adds the set under the name; the first set to adopt a set becomes its parent. A name that
        is taken by another set keeps that set, and false is returned. */
    bool addParameterSet (std::shared_ptr<ParameterSet> set, const juce::String& name);

    /** The parameter at the path, or empty. */
    std::shared_ptr<Parameter> getParameter (const juce::String& path) const;
    /** Whether every name of the path is a child set (true for the empty path). */
    bool hasParameterSet (const juce::String& path) const;
    /** The path split into names, and the set the names start from. */
    std::pair<juce::StringArray, ParameterSet*> getParameterSetForPath (const juce::String& path) const;
    std::shared_ptr<Parameter> getParameterFromArray (const juce::StringArray& names) const;
    /** The set the names lead to. Check the path with hasParameterSet first: the walk stops at
        the last set that exists. */
    ParameterSet& getParameterSetFromArray (const juce::StringArray& names) const;
    /** The set the names lead to from this set, or empty. One name holding "/" is split, dropping
        empty pieces; a leading "/" does not go to the root here. */
    std::shared_ptr<ParameterSet> getParameterSetReference (const juce::StringArray& names) const;
    std::shared_ptr<ParameterSet> getParameterSetReference (const juce::String& path) const;

    /** Every parameter of the tree, depth first in name order; shared ones once per owning set. */
    std::vector<Parameter*> getAllParameters() const;

    /** Whether this view can be switched to the candidate: the same number of (non-private)
        parameters of matching kinds and of child sets, recursively. */
    juce::Result checkViewSwitch (const ParameterSet& candidate) const;
    /** Re-points this view (and its child views) at the new source, pairing by position, and
        returns the change notifications to run once the whole switch is done. When the shapes
        differ nothing is switched and the list is empty. */
    std::vector<std::function<void()>> doViewSwitch (const ParameterSet& newSource);

    const juce::String& getName() const noexcept { return name_; }
    const juce::String& getType() const noexcept { return type_; }
    /** The name of the real set at the end of the view chain. */
    const juce::String& getRootName() const noexcept;
    const ItemUserInfo& getUserInfo() const noexcept { return userInfo_; }
    ParameterSet* getParent() const noexcept { return parent_; }
    const ParameterSet* getSource() const noexcept { return source_; }
    bool isView() const noexcept { return source_ != nullptr; }

    const ParameterMap& getParameterMap() const noexcept { return parametersByName_; }
    const ParameterSetMap& getParameterSetMap() const noexcept { return setsByName_; }
    const std::vector<Parameter*>& getParameters() const noexcept { return parameters_; }
    const std::vector<ParameterSet*>& getParameterSets() const noexcept { return sets_; }
    int getNumParameters() const noexcept { return (int) parameters_.size(); }
    const std::vector<std::unique_ptr<decorator::Decorator>>& getDecorators() const noexcept { return decorators_; }

    void setName (const juce::String& name) { name_ = name; }
    void setType (const juce::String& type) { type_ = type; }
    void setUserInfo (const ItemUserInfo& info) { userInfo_ = info; }
    /** The set owns the decorators declared in it; they go first when it is destroyed. */
    void addDecorator (std::unique_ptr<decorator::Decorator> decorator);

private:
    ParameterSet* getRoot() const noexcept;
    void collectParameters (std::vector<Parameter*>& result) const;
    std::vector<Parameter*> getViewableParameters() const;

    juce::String name_, type_;
    ParameterMap parametersByName_;
    ParameterSetMap setsByName_;
    ParameterSet* parent_ = nullptr;
    ItemUserInfo userInfo_;
    std::vector<Parameter*> parameters_;
    std::vector<ParameterSet*> sets_;
    const ParameterSet* source_ = nullptr;
    // Child views whose name was taken by a sibling: listed (so the view keeps its source's
    // shape) but not indexed, and owned here.
    std::vector<std::shared_ptr<ParameterSet>> unindexedViews_;
    std::vector<std::unique_ptr<decorator::Decorator>> decorators_;
};
} // namespace model
