#pragma once

#include <JuceHeader.h>

#include <list>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace gui
{
/** A component that creates and owns its children, finds named ones by a "/"-separated path,
    puts its resource folder in front of file names, and can size itself to its children.

    Children handed to the composite are deleted with it, first added first, after the
    subclass's own members (so a subclass may keep plain pointers to them). Children that a
    subclass adds with the plain JUCE calls are neither owned, found nor counted. */
class CompositeComponent : public juce::Component
{
public:
    explicit CompositeComponent (juce::StringRef resourceFolder = "");
    ~CompositeComponent() override;

    /** The folder, "/" and name; the name unchanged when there is no folder. */
    juce::String getResource (juce::StringRef name) const;

    const juce::String& getResourceFolder() const noexcept { return resourceFolder_; }

    //==============================================================================
    // Each form takes part only when T can be made from its arguments, so a position is never
    // mistaken for constructor arguments or the reverse.

    /** A new visible child, with the bounds its constructor gave it. */
    template <class T, class... Args, std::enable_if_t<std::is_constructible<T, Args...>::value, int> = 0>
    T& addChild (Args&&... args)
    {
        auto& child = adopt (std::make_unique<T> (std::forward<Args> (args)...), true);
        return child;
    }

    /** A new visible child moved by (x, y) from where its constructor put it. */
    template <class T, class... Args, std::enable_if_t<std::is_constructible<T, Args...>::value, int> = 0>
    T& addChild (int x, int y, Args&&... args)
    {
        auto& child = adopt (std::make_unique<T> (std::forward<Args> (args)...), true);
        child.setBounds (child.getX() + x, child.getY() + y, child.getWidth(), child.getHeight());
        return child;
    }

    /** A new visible child with exactly these bounds. */
    template <class T, class... Args, std::enable_if_t<std::is_constructible<T, Args...>::value, int> = 0>
    T& addChild (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto& child = adopt (std::make_unique<T> (std::forward<Args> (args)...), true);
        child.setBounds (bounds);
        return child;
    }

    /** A new child left as its constructor made it (JUCE components start hidden). */
    template <class T, class... Args>
    T& addChildNotVisible (Args&&... args)
    {
        return adopt (std::make_unique<T> (std::forward<Args> (args)...), false);
    }

    /** Takes the child over, shows it and registers it under the name unless the name is
        registered already (the first child of a name stays findable). Returns the child. */
    juce::Component* addNamedChild (const juce::String& name, juce::Component* child);

    /** Takes the child over and shows it, without a name. Returns the child. */
    juce::Component* addUnnamedChild (juce::Component* child);

    /** The child registered under the last name of the path, looked up through the named
        composites of the earlier names; null when a name is missing, a step is not a
        composite, or the child is not a T. */
    template <class T = juce::Component>
    T* findChildByName (const juce::String& path) const
    {
        return dynamic_cast<T*> (findNamedComponent (path));
    }

    /** Keeps the position; the size becomes that of the union of (0, 0, 1, 1) with the
        bounds of every owned child wider and higher than 0 (hidden ones included). */
    void setBoundsToChildrenBounds();

    /** The owned children, in the order they were handed over. */
    const std::list<std::unique_ptr<juce::Component>>& getOwnedChildren() const noexcept { return children_; }

private:
    template <class T>
    T& adopt (std::unique_ptr<T> child, bool makeVisible)
    {
        auto& ref = *child;
        children_.push_back (std::move (child));
        if (makeVisible)
            ref.setVisible (true);
        addChildComponent (ref, -1);
        return ref;
    }

    juce::Component* findNamedComponent (const juce::String& path) const;

    juce::String resourceFolder_;
    std::list<std::unique_ptr<juce::Component>> children_;
    std::map<juce::String, juce::Component*> namedChildren_;
};
} // namespace gui
