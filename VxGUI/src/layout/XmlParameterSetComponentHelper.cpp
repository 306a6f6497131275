/*
 * Builds a tree of JUCE components from a mockup, an XML document bound to a parameter set. The
 * public entry points meet in buildFile, which parses the document and gives it a fresh helper, so
 * the template chain, message paths and nesting depth belong to one build. From there parseElement
 * recurses: template instances are expanded and parsed again, widgets come from registered
 * builders, and layout containers build their children, have them placed and fit themselves around
 * them. chains_ records by element address which templates an element came from, so entries must
 * go before their elements do. Elements that cannot be built are logged and skipped.
 */
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxGUI/ResourceLoader.h>
#include <VxGUI/decorator/ComponentDecorator.h>
#include <VxGUI/layout/ComponentLayout.h>
#include <VxGUI/layout/ComponentTemplate.h>
#include <VxGUI/layout/MockupXml.h>
#include <VxGUI/layout/XmlComponentBuilder.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <algorithm>
#include <stdexcept>

namespace gui::layout
{
namespace
{
using xml::quoted;

// Keeps decorators out of the content pass: parsed as an element, a decorator list would be taken
// for a layout container and logged as having no layout data.
bool isDecoratorList (const juce::XmlElement& element)
{
    return xml::hasTagIgnoringCase (element, "decorator-list");
}

// Text counts as a child element in JUCE, so any text ahead of the first tag has to be stepped
// over. The result is null when the element is empty or holds nothing but text.
const juce::XmlElement* firstChildElement (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return child;
    return nullptr;
}

/** An entry pushed for the time of one element, popped however the element is left. */
template <class Stack>
struct ScopedPush
{
    // The decision is stored with the guard, so the destructor pops exactly when the constructor
    // pushed, whatever has happened to the condition since.
    ScopedPush (Stack& stack, const juce::String& value, bool shouldPush) : stack_ (stack), pushed_ (shouldPush)
    {
        if (pushed_)
            stack_.push_back (value);
    }
    ~ScopedPush()
    {
        if (pushed_)
            stack_.pop_back();
    }
    // A copy would pop the same entry a second time.
    ScopedPush (const ScopedPush&) = delete;
    ScopedPush& operator= (const ScopedPush&) = delete;

    Stack& stack_;
    bool pushed_;
};

/** Builds an element within the chain of templates its content came from, and goes back to
    the chain it was in after it. */
struct ScopedChain
{
    using Chain = std::deque<juce::String>;
    // A null chain leaves the current one alone, which is how an element without an entry of its
    // own inherits the chain of the element around it.
    ScopedChain (Chain& current, const Chain* within) : current_ (current), swapped_ (within != nullptr)
    {
        if (swapped_)
        {
            // The chain is copied in rather than referred to, so the entry it came from may change
            // or go while the element is being built.
            saved_ = current_;
            current_ = *within;
        }
    }
    ~ScopedChain()
    {
        if (swapped_)
            current_ = std::move (saved_);
    }
    ScopedChain (const ScopedChain&) = delete;
    ScopedChain& operator= (const ScopedChain&) = delete;

    Chain& current_;
    Chain saved_;
    bool swapped_;
};

void logMockupError (const juce::String& message)
{
    common::Logger::instance().log (common::Logger::Error, message);
}
} // namespace

//==============================================================================
void XmlParameterSetComponentHelper::updateComponentWithXmlFile (CompositeComponent& component,
                                                                 const model::ParameterSet& parameterSet,
                                                                 const juce::String& resourceFolder,
                                                                 const juce::String& mockupPath)
{
    buildFile (component, parameterSet, nullptr, resourceFolder, mockupPath);
}

void XmlParameterSetComponentHelper::updateComponentWithXmlFile (CompositeComponent& component,
                                                                 const model::ParameterSet& parameterSet,
                                                                 const model::ParameterSet& sessionParameterSet,
                                                                 const juce::String& resourceFolder,
                                                                 const juce::String& mockupPath)
{
    buildFile (component, parameterSet, &sessionParameterSet, resourceFolder, mockupPath);
}

// The result is never null: if the mockup cannot be read or parsed, the caller gets an empty
// component of 1 by 1, and the failure shows in the log alone.
std::unique_ptr<CompositeComponent> XmlParameterSetComponentHelper::createComponentFromXmlFile (
    const model::ParameterSet& parameterSet, const juce::String& resourceFolder, const juce::String& mockupPath)
{
    auto composite = std::make_unique<CompositeComponent>();
    buildFile (*composite, parameterSet, nullptr, resourceFolder, mockupPath);

    // Starting from a 1 by 1 area keeps the origin inside the bounds, so a child's offset survives
    // as a margin. A single child at (10, 10) sized 100 by 20 gives (0, 0, 110, 30). Children
    // without an area do not count.
    juce::Rectangle<int> area (0, 0, 1, 1);
    for (auto* child : composite->getChildren())
        if (child->getWidth() > 0 && child->getHeight() > 0)
            area = area.getUnion (child->getBounds());
    composite->setBounds (area);
    return composite;
}

// The session set is a null pointer when the caller has none, and widget builders receive it as
// such. Both failures return before a helper exists, so the target component is left untouched.
void XmlParameterSetComponentHelper::buildFile (CompositeComponent& component, const model::ParameterSet& parameterSet,
                                                const model::ParameterSet* sessionParameterSet,
                                                const juce::String& resourceFolder, const juce::String& mockupPath)
{
    const auto bytes = ResourceLoader().load (mockupPath);
    // An empty resource is treated the same as one that cannot be read.
    if (bytes.isEmpty())
    {
        logMockupError ("Mockup " + quoted (mockupPath) + " cannot be read; nothing is built from it");
        return;
    }

    juce::String error;
    const auto root = xml::parseDocument (bytes.toString(), error);
    if (root == nullptr)
    {
        logMockupError ("Mockup " + quoted (mockupPath) + " does not parse (" + error + "); nothing is built from it");
        return;
    }

    XmlParameterSetComponentHelper helper (parameterSet, sessionParameterSet, resourceFolder, mockupPath);
    helper.buildDocument (component, *root);
}

//==============================================================================
XmlParameterSetComponentHelper::XmlParameterSetComponentHelper (const model::ParameterSet& parameterSet,
                                                                const model::ParameterSet* sessionParameterSet,
                                                                const juce::String& resourceFolder, juce::String source)
    : parameterSet_ (parameterSet),
      sessionParameterSet_ (sessionParameterSet),
      resourceFolder_ (resourceFolder),
      source_ (std::move (source))
{
}

// Elements directly under the root go straight into the target, with no layout to place them,
// which is why the pointers parseElement returns are dropped here.
void XmlParameterSetComponentHelper::buildDocument (CompositeComponent& component, const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (! child->isTextElement() && ! isDecoratorList (*child))
            parseElement (component, *child);

    // The root's decorators act on the target itself, once all of its content exists.
    parseDecorators (component, root);
}

// The order of the tests matters: a "template" attribute wins over the tag, so even a "component"
// element is expanded first when it has one. Without it, a tag that is not exactly "component",
// case included, is read as a layout container. Null means that nothing was built, and the
// returned pointer does not carry ownership.
juce::Component* XmlParameterSetComponentHelper::parseElement (CompositeComponent& parent, const juce::XmlElement& element)
{
    // The element is built within the chain of templates its content came from.
    const auto found = chains_.find (&element);
    const ScopedChain within (templatesExpanding_, found != chains_.end() ? &found->second : nullptr);

    if (element.getStringAttribute ("template").isNotEmpty())
        return parseTemplateInstance (parent, element);
    return element.getTagName() == "component" ? parseWidget (parent, element) : parseComponentLayout (parent, element);
}

// Walks both trees in step and gives each descendant of the copy an explicit entry. A source child
// without one takes the nearest chain recorded above it, or the inherited one if there is none.
// The top element of the copy gets no entry here.
void XmlParameterSetComponentHelper::copyChains (const juce::XmlElement& from, const juce::XmlElement& to, const Chain& inherited)
{
    // A deep copy has the same children in the same order.
    auto* source = from.getFirstChildElement();
    auto* copy = to.getFirstChildElement();
    for (; source != nullptr && copy != nullptr; source = source->getNextElement(), copy = copy->getNextElement())
    {
        const auto found = chains_.find (source);
        const auto& chain = found != chains_.end() ? found->second : inherited;
        chains_[copy] = chain;
        copyChains (*source, *copy, chain);
    }
}

// emplace leaves an existing entry alone, so elements already marked by copyChains as the
// instance's own keep their chain, and the rest, brought in by the template, get this one. The top
// element is not marked; the caller does that.
void XmlParameterSetComponentHelper::setMissingChains (const juce::XmlElement& element, const Chain& chain)
{
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        chains_.emplace (child, chain);
        setMissingChains (*child, chain);
    }
}

// Entries are keyed by address. After an element is freed, a later one may be allocated at the
// same place and would pick up a stranger's chain, so this has to run while the tree is still
// alive.
void XmlParameterSetComponentHelper::forgetChains (const juce::XmlElement& element)
{
    chains_.erase (&element);
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        forgetChains (*child);
}

// Turns one instance into a temporary element: a copy merged with the template's content, its
// values substituted, then parsed like any other. The mockup itself is not changed. The expansion
// is destroyed when this call returns, so nothing built from it may keep a reference to its
// elements.
juce::Component* XmlParameterSetComponentHelper::parseTemplateInstance (CompositeComponent& parent,
                                                                        const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute ("template");
    // Lists the names for the log, outermost first: meeting A again while expanding A and then B
    // reads "A -> B -> A".
    const auto chain = [&]
    {
        juce::String names;
        for (const auto& expanding : templatesExpanding_)
            names << expanding << " -> ";
        return names + name;
    };

    if (std::find (templatesExpanding_.begin(), templatesExpanding_.end(), name) != templatesExpanding_.end())
    {
        logError (element, "the templates " + chain() + " lead back to a template being expanded");
        return nullptr;
    }
    // The name test above does not catch instances nested through an instance's own content,
    // because those keep the outer chain. The depth counts them as well and so bounds the
    // recursion.
    if (instanceDepth_ >= maxTemplateDepth)
    {
        logError (element, "the templates " + chain() + " nest deeper than " + juce::String (maxTemplateDepth));
        return nullptr;
    }

    const auto* dictionary = common::ServiceLocator::instance().getServiceInstance<ComponentTemplateDictionary> (
        ComponentTemplateDictionary::serviceKey);
    if (dictionary == nullptr)
    {
        logError (element, "there is no template dictionary to find the template " + quoted (name) + " in");
        return nullptr;
    }

    // A pointer carries the result out of the try block, since a reference could not be declared
    // before it and bound inside.
    const XmlComponentTemplate* componentTemplate = nullptr;
    try
    {
        componentTemplate = &dictionary->getTemplate (name);
    }
    catch (const std::out_of_range&)
    {
        logError (element, "unknown template " + quoted (name));
        return nullptr;
    }

    // The copy is deep because merging and substitution change the tree. If "template" stayed on
    // it, the expansion would look like one more instance of the same template.
    auto copy = std::make_unique<juce::XmlElement> (element);
    copy->removeAttribute ("template");
    // What the instance gives is built within the chain the instance itself is built in.
    copyChains (element, *copy, templatesExpanding_);

    // The values are gathered while the copy still has its attributes and after "template" is
    // gone, so that name is not among them.
    XmlComponentTemplate::Values values;
    for (int i = 0; i < copy->getNumAttributes(); ++i)
        values[copy->getAttributeName (i)] = copy->getAttributeValue (i);

    // With a "template-type", the instance gives only its children and its values.
    std::unique_ptr<juce::XmlElement> expansion;
    const auto type = componentTemplate->getElement().getStringAttribute ("template-type");
    if (type.isNotEmpty())
    {
        expansion = std::make_unique<juce::XmlElement> (type);
        // The children are moved, not copied, and therefore keep the addresses copyChains recorded
        // them under. The instance's attributes stay behind and can reach the result through the
        // values alone.
        while (auto* child = copy->getFirstChildElement())
        {
            copy->removeChildElement (child, false);
            expansion->addChildElement (child);
        }
    }
    else
    {
        expansion = std::move (copy);
    }

    // Merging comes first so that placeholders brought in by the template are substituted too.
    XmlComponentTemplate::mergeElements (componentTemplate->getElement(), *expansion);
    XmlComponentTemplate::substituteAttributes (*expansion, values);

    // What the template gives is built within this template: an instance of it there (a
    // template holding itself) leads back to it. An instance the instance's own content
    // holds (a group in a group) is not inside the template and is expanded.
    auto within = templatesExpanding_;
    // Starting from an empty chain, expanding "group" marks the template's elements with { group
    // }. A "group" in the instance's own content keeps the empty chain and passes the name test,
    // while one inside the template is refused.
    within.push_back (name);
    setMissingChains (*expansion, within);
    chains_[expansion.get()] = within;
    // Declared after the expansion and so destroyed before it: the entries are erased on every way
    // out, while the elements they are keyed by still exist.
    struct Forget
    {
        ~Forget() { helper.forgetChains (element); }
        XmlParameterSetComponentHelper& helper;
        const juce::XmlElement& element;
    } forget { *this, *expansion };

    // The count is raised just for the nested parse, so it measures instances inside one another;
    // siblings do not add up.
    ++instanceDepth_;
    auto* built = parseElement (parent, *expansion);
    --instanceDepth_;
    return built;
}

juce::Component* XmlParameterSetComponentHelper::parseWidget (CompositeComponent& parent, const juce::XmlElement& element)
{
    const auto type = element.getStringAttribute ("type");
    auto builder = XmlComponentBuilderFactory::instance().create (type);
    if (builder == nullptr)
    {
        logError (element, "unknown widget type " + quoted (type));
        return nullptr;
    }

    // Widgets see the innermost message path, or an empty string when no enclosing container gives
    // one.
    XmlComponentBuilder::Context context { element, parameterSet_, sessionParameterSet_, resourceFolder_,
                                           messagePaths_.empty() ? juce::String() : messagePaths_.back(), {} };
    auto component = builder->build (context);
    // The component must stand on its own from here, as its builder is gone before it joins the
    // parent.
    builder.reset();
    if (component == nullptr)
    {
        logError (element, "the widget builder " + quoted (type) + " built nothing"
                               + (context.problem.isEmpty() ? juce::String() : " (" + context.problem + ")"));
        return nullptr;
    }

    auto* added = addToParent (parent, element, std::move (component));
    parseDecorators (*added, element);
    return added;
}

// The data and the layout are checked before the container is created, so a refused element leaves
// nothing behind in the parent. Children are built depth first: a nested container already has its
// size when the layout around it runs.
juce::Component* XmlParameterSetComponentHelper::parseComponentLayout (CompositeComponent& parent,
                                                                       const juce::XmlElement& element)
{
    const auto type = element.getStringAttribute ("type");

    const auto* layoutData = xml::findChild (element, "layout-data");
    if (layoutData == nullptr)
    {
        logError (element, "the layout container has no \"layout-data\"");
        return nullptr;
    }

    // A "component-list" takes precedence; a "template" and "instance-list" beside it are not
    // looked at.
    const auto* componentList = xml::findChild (element, "component-list");
    const juce::XmlElement* pattern = nullptr;
    const juce::XmlElement* instanceList = nullptr;
    if (componentList == nullptr)
    {
        const auto* patternHolder = xml::findChild (element, "template");
        pattern = patternHolder == nullptr ? nullptr : firstChildElement (*patternHolder);
        instanceList = xml::findChild (element, "instance-list");
        if (pattern == nullptr || instanceList == nullptr)
        {
            logError (element, "the layout container has neither a \"component-list\" nor a \"template\" "
                               "and an \"instance-list\"");
            return nullptr;
        }
    }

    auto builder = XmlComponentLayoutBuilderFactory::instance().create (type);
    if (builder == nullptr)
    {
        logError (element, "unknown layout type " + quoted (type));
        return nullptr;
    }
    auto layout = builder->build (*layoutData);
    if (layout == nullptr)
    {
        logError (element, "the layout builder " + quoted (type) + " built nothing");
        return nullptr;
    }

    // The path replaces an enclosing container's for the widgets inside (it is not joined).
    const auto messagePath = element.getStringAttribute ("message-paths");
    const ScopedPush<std::deque<juce::String>> path (messagePaths_, messagePath, messagePath.isNotEmpty());

    auto container = std::make_unique<CompositeComponent>();
    // Clicks on the container's bare area pass through to what lies behind it, yet its children
    // still receive theirs.
    container->setInterceptsMouseClicks (false, true);
    // The container joins its parent before its children are built and gets its bounds last. The
    // cast relies on addToParent returning the container it was given.
    auto& composite = static_cast<CompositeComponent&> (*addToParent (parent, element, std::move (container)));

    std::vector<juce::Component*> children;
    if (componentList != nullptr)
    {
        // A child that could not be built is not in the list, so the layout gets the others
        // without a gap.
        for (auto* item : componentList->getChildIterator())
            if (! item->isTextElement())
                if (auto* child = parseElement (composite, *item))
                    children.push_back (child);
    }
    else
    {
        children = parseInstances (composite, *pattern, *instanceList);
    }

    // This has to come before the union below, which reads the bounds the layout has just given.
    layout->apply (children);

    // The container starts at the top left of its children's union (never left of or above
    // its own origin), and the children keep their places on screen.
    juce::Rectangle<int> area;
    bool anyArea = false;
    for (auto* child : children)
    {
        if (child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;
        area = anyArea ? area.getUnion (child->getBounds()) : child->getBounds();
        anyArea = true;
    }
    // Children at (20, 10, 50, 30) and (80, 10, 40, 20) unite to (20, 10, 100, 30): they move to
    // (0, 0) and (60, 0), and the container takes the union as its bounds. If the left edge is -5,
    // x0 stays 0 and that child keeps its -5. With no sized child, the container is empty at the
    // origin.
    const auto x0 = std::max (0, area.getX());
    const auto y0 = std::max (0, area.getY());
    for (auto* child : children)
        child->setTopLeftPosition (child->getX() - x0, child->getY() - y0);
    composite.setBounds (x0, y0, area.getRight() - x0, area.getBottom() - y0);

    parseDecorators (composite, element);
    return &composite;
}

// Stamps the pattern once per "instance" element by text replacement: with the attribute i="2",
// name="gain${i}" becomes name="gain2". An instance that does not parse or build is skipped, and
// the children returned keep the order of the list.
std::vector<juce::Component*> XmlParameterSetComponentHelper::parseInstances (CompositeComponent& container,
                                                                              const juce::XmlElement& pattern,
                                                                              const juce::XmlElement& instanceList)
{
    std::vector<juce::Component*> children;
    const auto patternText = pattern.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    for (auto* instance : instanceList.getChildIterator())
    {
        if (instance->isTextElement() || ! xml::hasTagIgnoringCase (*instance, "instance"))
            continue;

        // Values go in as XML text, so a quote or "<" in one arrives as itself.
        auto text = patternText;
        // Replacements run one after another over the same text, so a value that contains a later
        // attribute's placeholder has it replaced as well. A placeholder that no attribute names
        // stays as written.
        for (int i = 0; i < instance->getNumAttributes(); ++i)
            text = text.replace ("${" + instance->getAttributeName (i) + "}", xml::escape (instance->getAttributeValue (i)));

        juce::String error;
        const auto stamped = xml::parseDocument (text, error);
        if (stamped == nullptr)
        {
            logError (*instance, "the stamped instance does not parse (" + error + ")");
            continue;
        }
        // A stamped instance is built within the chain its pattern came from.
        chains_[stamped.get()] = chainOf (pattern);
        auto* child = parseElement (container, *stamped);
        // The stamped element is freed at the end of this pass, so its entries have to go now.
        forgetChains (*stamped);
        if (child != nullptr)
            children.push_back (child);
    }
    return children;
}

// Applies the decorators in document order. One that is unknown or cannot be built is logged and
// skipped, and those after it are still applied.
void XmlParameterSetComponentHelper::parseDecorators (juce::Component& component, const juce::XmlElement& element)
{
    const auto* list = xml::findChild (element, "decorator-list");
    if (list == nullptr)
        return;

    for (auto* decoratorElement : list->getChildIterator())
    {
        if (decoratorElement->isTextElement())
            continue;

        const auto type = decoratorElement->getStringAttribute ("type");
        auto builder = decorator::XmlDecoratorBuilderFactory::instance().create (type);
        if (builder == nullptr)
        {
            logError (element, "unknown decorator type " + quoted (type));
            continue;
        }

        // Decorators read the set the mockup is bound to, never the session's.
        auto built = builder->build (parameterSet_, *decoratorElement);
        if (built == nullptr)
        {
            logError (element, "the decorator " + quoted (type) + " built nothing");
            continue;
        }
        built->applyTo (component);
    }
}

// The parent takes over the component at release(). The raw pointer is for further work on the
// child and must not be deleted by the caller.
juce::Component* XmlParameterSetComponentHelper::addToParent (CompositeComponent& parent, const juce::XmlElement& element,
                                                              std::unique_ptr<juce::Component> component)
{
    const auto name = element.getStringAttribute ("name");
    auto* raw = component.release();
    return name.isNotEmpty() ? parent.addNamedChild (name, raw) : parent.addUnnamedChild (raw);
}

// This reports and nothing more: the caller itself has to give up on the element by returning or
// moving on.
void XmlParameterSetComponentHelper::logError (const juce::XmlElement& element, const juce::String& problem) const
{
    logMockupError ("Mockup " + quoted (source_) + ", " + xml::describe (element) + ": " + problem
                    + "; it is left out");
}
} // namespace gui::layout
