/*
 * Builds a ParameterSet tree from XML, with templates, shared references, views and decorators.
 * The outermost Builder parses an element and creates nested Builders for child sets; they share
 * one InitializationContext, whose construction stack lists the sets being built from the outside
 * in. Relative paths are searched on that stack from the innermost set outwards, absolute ones
 * start at the outermost. Since elements are handled in document order, a reference can only reach
 * what was built before it. Errors are thrown as TemplateError and become a failed result in the
 * outermost Builder.
 */
#include <VxModel/ParameterSetBuilder.h>

#include <VxModel/Decorator.h>
#include <VxModel/XmlTags.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>

namespace model
{
namespace
{
using xml::quoted;

/** Keeps the set on the construction stack while its element is parsed, also when the parse
    stops with an error. */
struct ConstructionStackEntry
{
    // Pushing in the constructor and popping in the destructor keeps the stack balanced during
    // unwinding, so a context can tell the next build correctly whether it is nested.
    ConstructionStackEntry (InitializationContext& c, std::shared_ptr<ParameterSet> set) : context (c)
    {
        context.pushSet (std::move (set));
    }
    ~ConstructionStackEntry() { context.popSet(); }

    InitializationContext& context;
};

} // namespace

//==============================================================================
ParameterSet::Builder::Builder (const juce::XmlElement& setElement, ParameterFactory& factory,
                                const ParameterSetTemplateLibrary& templates, InitializationContext& context,
                                const juce::String& name, ParameterSet* parent)
    : Builder (setElement, factory, templates, context, name, ContextAttributes {}, parent)
{
}

// Parses at once, in the constructor. An empty stack marks the outermost build, the one that turns
// a TemplateError into result_ and logs it; other exception types pass through.
ParameterSet::Builder::Builder (const juce::XmlElement& setElement, ParameterFactory& factory,
                                const ParameterSetTemplateLibrary& templates, InitializationContext& context,
                                const juce::String& name, const ContextAttributes& attributes, ParameterSet* parent)
    : context_ (context), templates_ (templates), attributes_ (attributes), parent_ (parent)
{
    if (! context_.getConstructionStack().empty())
    {
        // Nested in another build: errors go up to the outermost builder.
        parse (setElement, factory, name);
        return;
    }

    try
    {
        parse (setElement, factory, name);
    }
    catch (const TemplateError& error)
    {
        result_ = juce::Result::fail (juce::String (error.what()));
        common::Logger::instance().log (common::Logger::Error, "Parameter set template: " + result_.getErrorMessage());
    }
}

// Does not return. Callers rely on this and use the pointer they have just checked without a
// further branch.
void ParameterSet::Builder::fail (const juce::String& message)
{
    throw TemplateError (message);
}

// Collects names from this set up to the root, inserting each at the front, so a set "osc" inside
// "synth" is reported as "synth/osc".
juce::String ParameterSet::Builder::describeSet() const
{
    juce::StringArray names;
    for (auto* set = set_.get(); set != nullptr; set = set->getParent())
        names.insert (0, set->getName());
    return quoted (names.joinIntoString ("/"));
}

// Replaces placeholders by attribute values: with slot = 2, "/voice${slot}/gain" becomes
// "/voice2/gain". The attributes are applied in list order, so a value that itself holds the
// placeholder of a later attribute is expanded too.
juce::String ParameterSet::Builder::getRealPath (const juce::String& path) const
{
    auto result = path;
    for (const auto& attribute : attributes_)
        result = result.replace ("${" + attribute.name + "}", attribute.value);
    return result;
}

void ParameterSet::Builder::parse (const juce::XmlElement& element, ParameterFactory& factory, const juce::String& name)
{
    // A name given by the caller wins over the one in the element. This lets one template be used
    // several times under different names.
    set_ = std::make_shared<ParameterSet> (name.isNotEmpty() ? name : element.getStringAttribute ("name"),
                                           element.getStringAttribute ("type"));

    // The set joins its parent before its content is parsed, so describeSet and absolute lookups
    // see the full chain meanwhile. The message names the parent directly because a refused set
    // has no parent to walk up to.
    if (parent_ != nullptr && ! parent_->addParameterSet (set_))
        fail ("Duplicate parameter set name " + quoted (set_->getName()) + " in set " + quoted (parent_->getName()));

    ConstructionStackEntry stackEntry (context_, set_);

    ItemUserInfo userInfo;
    userInfo.initialize (element);
    set_->setUserInfo (userInfo);

    // Elements with other tags are ignored here, among them the "attributes" list, which
    // parseChildSet has already read.
    for (auto* child : element.getChildIterator())
    {
        if (xml::hasTag (*child, "parameter"))
            parseParameter (*child, factory);
        else if (xml::hasTag (*child, "parameter-set"))
            parseChildSet (*child, factory);
        else if (xml::hasTag (*child, "parameter-set-reference"))
            parseSetReference (*child);
        else if (xml::hasTag (*child, "parameter-reference"))
            parseParameterReference (*child, factory);
        else if (xml::hasTag (*child, "parameter-set-view"))
            parseSetView (*child);
    }
}

// The child gets a copy of the inherited attributes with its own appended, so they reach deeper
// sets but not its siblings.
void ParameterSet::Builder::parseChildSet (const juce::XmlElement& element, ParameterFactory& factory)
{
    auto attributes = attributes_;
    if (auto* list = xml::findChild (element, "attributes"))
        for (auto* attribute : list->getChildIterator())
            if (xml::hasTagIgnoringCase (*attribute, "attribute"))
                attributes.push_back ({ attribute->getStringAttribute ("name"), attribute->getStringAttribute ("value") });

    if (element.hasAttribute ("template"))
    {
        const auto templateName = element.getStringAttribute ("template");
        if (! templates_.existsTemplate (templateName))
            fail ("Unknown parameter set template " + quoted (templateName) + " in set " + describeSet());

        // The content comes from the template, while the name and the attributes come from the
        // element that uses it. Of that element's children, only the "attributes" list is read.
        Builder child (templates_.getTemplate (templateName), factory, templates_, context_,
                       element.getStringAttribute ("name"), attributes, set_.get());
        return;
    }

    // The empty name makes parse take the name from the element itself.
    Builder child (element, factory, templates_, context_, {}, attributes, set_.get());
}

// Adds the named set itself, not a view: both places hold the same object, and a change made
// through one shows in the other.
void ParameterSet::Builder::parseSetReference (const juce::XmlElement& element)
{
    const auto referenceName = element.getStringAttribute ("referenceName");
    auto referenced = context_.getNamedSet (referenceName);
    if (referenced == nullptr)
        fail ("Unknown parameter set reference " + quoted (referenceName) + " in set " + describeSet());

    const auto name = element.getStringAttribute ("name");
    if (! set_->addParameterSet (referenced, name))
        fail ("Duplicate parameter set name " + quoted (name) + " in set " + describeSet());
}

// Shares an existing parameter with this set, keyed by its root name. Decorators listed in the
// reference belong to this set, even when the parameter was already here.
void ParameterSet::Builder::parseParameterReference (const juce::XmlElement& element, ParameterFactory& factory)
{
    const auto path = getRealPath (element.getStringAttribute ("path"));
    auto parameter = context_.getParameterReference (path);
    if (parameter == nullptr)
        fail ("Parameter reference " + quoted (path) + " in set " + describeSet() + " names no parameter");

    if (! set_->addParameter (parameter))
    {
        const auto& name = parameter->getRootParameter().getName();
        // Referring to a parameter the set already holds adds nothing, but is no conflict.
        if (set_->getParameterMap().at (name) != parameter)
            fail ("Duplicate parameter name " + quoted (name) + " in set " + describeSet());
    }

    parseDecorators (element.getFirstChildElement(), parameter, factory);
}

void ParameterSet::Builder::parseSetView (const juce::XmlElement& element)
{
    const auto path = getRealPath (element.getStringAttribute ("path"));
    const auto& stack = context_.getConstructionStack();

    // The outermost set is the base for absolute paths and the fallback for relative ones that no
    // set on the stack can resolve; the check after the loop then reports the failure. The stack
    // holds at least the set being parsed.
    std::shared_ptr<ParameterSet> base = stack.front();
    if (! path.startsWithChar ('/'))
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if ((*it)->hasParameterSet (path))
            {
                base = *it;
                break;
            }

    // This check has to come before getParameterSetFromArray, which would otherwise return the
    // last set it reached, and the view would show the wrong one.
    if (! base->hasParameterSet (path))
        fail ("Parameter set view path " + quoted (path) + " in set " + describeSet() + " names no set");

    const auto [names, start] = base->getParameterSetForPath (path);
    auto& viewed = start->getParameterSetFromArray (names);
    // The view takes the shape the viewed set has now. If that set is still being built,
    // parameters and children added to it later do not appear in the view.
    auto view = std::make_shared<ParameterSet> (viewed);

    const auto name = element.getStringAttribute ("name");
    if (! set_->addParameterSet (view, name))
        fail ("Duplicate parameter set name " + quoted (name) + " in set " + describeSet());
}

std::shared_ptr<Parameter> ParameterSet::Builder::parseParameter (const juce::XmlElement& element, ParameterFactory& factory)
{
    if (attributes_.empty())
        return addParameter (element, factory);

    // The attributes are written onto a copy, since the element may belong to a template that is
    // used again with other values. They replace attributes of the same name: unit = "Hz" in the
    // list overrides unit = "dB" in the element.
    juce::XmlElement copy (element);
    for (const auto& attribute : attributes_)
        copy.setAttribute (attribute.name, attribute.value);
    return addParameter (copy, factory);
}

std::shared_ptr<Parameter> ParameterSet::Builder::addParameter (const juce::XmlElement& element, ParameterFactory& factory)
{
    const auto name = element.getStringAttribute ("name");
    // "storage-type" chooses the class to create when it is present, while setType still receives
    // "type". An element with type "gain" and storage-type "int" is created as "int" and carries
    // the type "gain".
    const auto typeKey = element.hasAttribute ("storage-type") ? element.getStringAttribute ("storage-type")
                                                               : element.getStringAttribute ("type");
    auto parameter = factory.create (typeKey);
    if (parameter == nullptr)
        fail ("Unknown parameter type " + quoted (typeKey) + " of parameter " + quoted (name) + " in set " + describeSet());

    // The name has to be set before the parameter is added, because the set takes its key from it.
    parameter->setName (name);
    parameter->setType (element.getStringAttribute ("type"));
    parameter->setUnit (element.getStringAttribute ("unit"));
    // Without the attribute the parameter keeps the setting it was created with; a value other
    // than "private" makes it public.
    if (element.hasAttribute ("access"))
        parameter->setPrivate (element.getStringAttribute ("access") == "private");

    if (auto* converter = xml::findChild (element, "converter"))
        parameter->setConverterInfo ({ converter->getStringAttribute ("type"),
                                       converter->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) });

    ItemUserInfo userInfo;
    userInfo.initialize (element);
    parameter->setUserInfo (userInfo);

    // Runs before the parameter joins the set, so a path looked up in the context during
    // initialization cannot find the parameter itself.
    if (auto* initializable = dynamic_cast<Parameter::Initializable*> (parameter.get()))
        initializable->initialize (element, context_);

    if (! set_->addParameter (parameter))
        fail ("Duplicate parameter name " + quoted (name) + " in set " + describeSet());

    parseDecorators (element.getFirstChildElement(), parameter, factory);
    return parameter;
}

// Walks the siblings starting at firstChild, which is null for an element without children. Other
// tags in between, such as "converter", are skipped.
void ParameterSet::Builder::parseDecorators (const juce::XmlElement* firstChild, const std::shared_ptr<Parameter>& parameter,
                                             ParameterFactory& factory)
{
    for (auto* element = firstChild; element != nullptr; element = element->getNextElement())
    {
        if (! xml::hasTagIgnoringCase (*element, "decorator"))
            continue;

        const auto name = element->getStringAttribute ("name");
        auto builder = decorator::BuilderFactory::instance().create (name);
        if (builder == nullptr)
            fail ("Unknown decorator " + quoted (name) + " on parameter " + quoted (parameter->getRootParameter().getName())
                  + " in set " + describeSet());

        auto decorator = builder->build (parameter);
        // Initialized before the set takes it over: if this throws, the set does not keep a
        // decorator that is only partly set up.
        decorator->initialize (*element, *this, factory);
        set_->addDecorator (std::move (decorator));
    }
}

//==============================================================================
bool decorator::ValueChangedTriggerFunctionFactory::registerFunction (const juce::String& name, Function function)
{
    // The first function registered under a name stays; a second attempt returns false.
    return functions_.emplace (name, std::move (function)).second;
}

bool decorator::ValueChangedTriggerFunctionFactory::isRegistered (const juce::String& name) const
{
    return functions_.count (name) != 0;
}

decorator::ValueChangedTriggerFunctionFactory::Function
    decorator::ValueChangedTriggerFunctionFactory::getFunction (const juce::String& name) const
{
    const auto found = functions_.find (name);
    // An unknown name gives a default-constructed Function, so callers should test the result or
    // ask isRegistered first.
    return found == functions_.end() ? Function {} : found->second;
}

// Null sets are refused, so a null from getNamedSet can only mean an unknown name. A name already
// taken keeps its first set.
bool InitializationContext::addNamedSet (const juce::String& name, std::shared_ptr<ParameterSet> set)
{
    if (set == nullptr)
        return false;
    return namedSets_.emplace (name, std::move (set)).second;
}

std::shared_ptr<ParameterSet> InitializationContext::getNamedSet (const juce::String& name) const
{
    const auto found = namedSets_.find (name);
    return found == namedSets_.end() ? nullptr : found->second;
}

// Finds a parameter as seen from the set being built. An inner match hides an outer one: with
// "gain" in both "synth" and "synth/osc", a relative "gain" inside "osc" gives the one of "osc",
// and "/gain" gives the outer one.
std::shared_ptr<Parameter> InitializationContext::getParameterReference (const juce::String& path) const
{
    if (constructionStack_.empty())
        return {};
    if (path.startsWithChar ('/'))
        return constructionStack_.front()->getParameter (path);

    for (auto it = constructionStack_.rbegin(); it != constructionStack_.rend(); ++it)
        if (auto parameter = (*it)->getParameter (path))
            return parameter;
    return {};
}

std::shared_ptr<ParameterSet> InitializationContext::getParameterSetReference (const juce::String& path) const
{
    if (constructionStack_.empty())
        return {};
    // The slash is removed because the search already starts at the outermost set: "/a" becomes
    // "a" there.
    if (path.startsWithChar ('/'))
        return constructionStack_.front()->getParameterSetReference (path.substring (1));

    for (auto it = constructionStack_.rbegin(); it != constructionStack_.rend(); ++it)
        if (auto set = (*it)->getParameterSetReference (path))
            return set;
    return {};
}

//==============================================================================
const juce::XmlElement& DefaultParameterSetTemplateLibrary::getTemplate (const juce::String& name) const
{
    // Gives unknown names an element that lives as long as the program, so the returned reference
    // stays valid. Use existsTemplate to tell an unknown template from an empty one.
    static const juce::XmlElement empty ("parameter-set");
    const auto found = templates_.find (name);
    return found == templates_.end() ? empty : *found->second;
}

bool DefaultParameterSetTemplateLibrary::existsTemplate (const juce::String& name) const
{
    return templates_.count (name) != 0;
}

bool DefaultParameterSetTemplateLibrary::addTemplate (const juce::String& name, const juce::XmlElement& element)
{
    if (templates_.count (name) != 0)
        return false;
    // Stores a copy, so the caller may discard its element. Each copy has its own heap allocation,
    // so references from getTemplate stay valid when more templates are added.
    templates_.emplace (name, std::make_unique<juce::XmlElement> (element));
    return true;
}

bool DefaultParameterSetTemplateLibrary::addTemplate (const juce::XmlElement& root)
{
    // The root's "type" attribute, not its "name", is the key that a "template" attribute has to
    // match.
    return addTemplate (root.getStringAttribute ("type"), root);
}

// Fails only when the file cannot be parsed. If its type is already known, the earlier template
// stays and the result is still ok.
juce::Result DefaultParameterSetTemplateLibrary::addTemplateFile (const juce::File& file)
{
    auto root = common::GuardedXml::parse (file, {});
    if (root == nullptr)
        return juce::Result::fail ("Cannot read the parameter set template " + file.getFullPathName());
    addTemplate (*root);
    return juce::Result::ok();
}

//==============================================================================
void ParameterFactory::registerPlainTypes()
{
    registerParameterType<IntParameter> ("int");
    registerParameterType<PlainStringParameter> ("string");
}
} // namespace model
