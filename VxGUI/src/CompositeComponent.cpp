/*
 * Keeps child widgets that a component owns and can look up by path. Children go into one ordered
 * list, which holds them until destruction, while a second table maps names to plain pointers to
 * the same children. Resource names are resolved against one folder per component.
 */
#include <VxGUI/CompositeComponent.h>

namespace gui
{
CompositeComponent::CompositeComponent (juce::StringRef resourceFolder)
    : resourceFolder_ (resourceFolder)
{
}

CompositeComponent::~CompositeComponent()
{
    // The name table holds bare pointers, so it goes before the children they point to.
    namedChildren_.clear();
    // First handed over, first deleted: later children may refer to earlier ones.
    while (! children_.empty())
        children_.pop_front();
}

juce::String CompositeComponent::getResource (juce::StringRef name) const
{
    if (resourceFolder_.isEmpty())
        return juce::String (name);
    return resourceFolder_ + "/" + juce::String (name);
}

juce::Component* CompositeComponent::addNamedChild (const juce::String& name, juce::Component* child)
{
    namedChildren_.emplace (name, child); // an existing name keeps its first child
    return addUnnamedChild (child);
}

juce::Component* CompositeComponent::addUnnamedChild (juce::Component* child)
{
    children_.emplace_back (child);
    if (child != nullptr)
    {
        // addChildComponent() leaves visibility as it is, so the child is made visible here.
        child->setVisible (true);
        addChildComponent (child, -1);
    }
    return child;
}

juce::Component* CompositeComponent::findNamedComponent (const juce::String& path) const
{
    const auto slash = path.indexOfChar ('/');
    const auto head = slash < 0 ? path : path.substring (0, slash);
    // For "a/b/c" the head is "a" and the rest "b/c"; "a/" yields a itself.
    const auto rest = slash < 0 ? juce::String() : path.substring (slash + 1);

    const auto found = namedChildren_.find (head);
    if (found == namedChildren_.end())
        return nullptr;
    if (slash < 0 || rest.isEmpty())
        return found->second;

    if (auto* composite = dynamic_cast<CompositeComponent*> (found->second))
        return composite->findNamedComponent (rest);
    return nullptr;
}

void CompositeComponent::setBoundsToChildrenBounds()
{
    // Starts at 1 x 1, so an empty component still has a size; a child at (10, 20) sized 30 x 40
    // gives 40 x 60.
    juce::Rectangle<int> area (0, 0, 1, 1);
    for (const auto& child : children_)
        if (child != nullptr && child->getWidth() > 0 && child->getHeight() > 0)
            area = area.getUnion (child->getBounds());
    setBounds (getX(), getY(), area.getWidth(), area.getHeight());
}
} // namespace gui
