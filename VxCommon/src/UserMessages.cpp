/*
 * Finds user-visible texts by ids that read like paths, such as "group/name", and fills numbered
 * placeholders in them. The library flattens nested XML groups into one map; when the resource
 * exists in several copies, the later ones are first merged into the tree of the first. Accessors
 * put a group path before each id and ask the library registered with the ServiceLocator. An id
 * without a text, or a missing library, gives a conspicuous fixed text and an error in the log.
 */
#include <VxCommon/UserMessages.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>

namespace common
{
const char* const UserMessageAccessor::missingText = "!!! RESOURCE NOT FOUND !!! CHECK LOG !!!";

namespace
{
    void logError (const juce::String& message)
    {
        Logger::instance().log (Logger::Error, message);
    }
} // namespace

//==============================================================================
DefaultUserMessageLibrary::DefaultUserMessageLibrary()
    : missingText_ (UserMessageAccessor::missingText)
{
}

bool DefaultUserMessageLibrary::loadFromResources()
{
    return load (ResourceManager::instance().getAllCopies (resourcePath));
}

// The order of the copies matters, because the first definition of an id wins. With several
// copies, messages are added only after all of them have parsed, so one malformed copy makes the
// load fail and leaves the messages as they were.
bool DefaultUserMessageLibrary::load (const std::vector<juce::MemoryBlock>& copies)
{
    if (copies.empty())
        return false;

    if (copies.size() == 1)
    {
        auto root = GuardedXml::parse (copies.front(), { resourcePath });
        if (root == nullptr)
            return false;
        processNode ({}, root->getFirstChildElement());
        return true;
    }

    std::unique_ptr<juce::XmlElement> base;
    for (auto& copy : copies)
    {
        juce::String parseError;
        // The parser's own logging is off here because the error is logged below from parseError.
        auto root = GuardedXml::parse (copy, GuardedXml::Options (resourcePath).withoutLog(), &parseError);
        if (root == nullptr)
        {
            logError ("XML FormatError: " + parseError);
            return false;
        }
        if (root->getTagName() != "strings")
        {
            logError ("XML FormatError: tag should be 'strings' instead of " + root->getTagName());
            return false;
        }

        // The first copy becomes the merge target. Later trees are released after each round,
        // which works because aggregate copies the elements it takes.
        if (base == nullptr)
            base = std::move (root);
        else if (auto* first = root->getFirstChildElement())
            UserMessagesAggregator::aggregate (*base, *first);
    }

    processNode ({}, base->getFirstChildElement());
    return true;
}

// Walks a chain of siblings and goes down into groups with a longer prefix: a string "open" in
// group "file" in group "menu" is stored as "menu/file/open". An element without an id is skipped
// together with all it contains.
void DefaultUserMessageLibrary::processNode (const juce::String& prefix, const juce::XmlElement* element)
{
    for (auto* e = element; e != nullptr; e = e->getNextElement())
    {
        if (e->isTextElement() || ! e->hasAttribute ("id"))
            continue;

        const auto id = e->getStringAttribute ("id");
        if (e->getTagName() == "group")
            processNode (prefix + id + "/", e->getFirstChildElement());
        else if (e->getTagName() == "string")
            messages_.emplace (prefix + id, e->getAllSubText()); // the first definition stays
    }
}

// Returns a reference to the stored text, or to the library's own missing text, so it must not
// outlive the library. The unknown id appears only in the log, not in the returned text.
const juce::String& DefaultUserMessageLibrary::getString (const juce::String& id) const
{
    const auto found = messages_.find (id);
    if (found != messages_.end())
        return found->second;

    logError (missingText_ + id);
    return missingText_;
}

// Placeholders count from 1 while args counts from 0. "Open {1}{-2}" with the arguments "a" and
// "b" becomes "Open a": "{1}" takes the first argument and "{-2}" is removed. An unknown id passes
// through here as the missing text.
juce::String DefaultUserMessageLibrary::substitute (const juce::String& id, const juce::StringArray& args) const
{
    auto text = getString (id);
    for (int i = 0; i < args.size(); ++i)
        text = text.replace ("{" + juce::String (i + 1) + "}", args[i]);
    for (int i = 0; i < args.size(); ++i)
        text = text.replace ("{-" + juce::String (i + 1) + "}", {});
    return text;
}

juce::String DefaultUserMessageLibrary::getString (const juce::String& id, const juce::String& a1) const
{
    return substitute (id, { a1 });
}

juce::String DefaultUserMessageLibrary::getString (const juce::String& id, const juce::String& a1, const juce::String& a2) const
{
    return substitute (id, { a1, a2 });
}

juce::String DefaultUserMessageLibrary::getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                                                   const juce::String& a3) const
{
    return substitute (id, { a1, a2, a3 });
}

juce::String DefaultUserMessageLibrary::getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                                                   const juce::String& a3, const juce::String& a4) const
{
    return substitute (id, { a1, a2, a3, a4 });
}

//==============================================================================
void UserMessagesAggregator::aggregate (juce::XmlElement& target, const juce::XmlElement& firstElement)
{
    // Merges this element and the siblings after it into target. If target has a group "menu" and
    // the source has "menu" and "help", the contents of "menu" are merged one level down and
    // "help" is added whole.
    for (auto* e = &firstElement; e != nullptr; e = e->getNextElement())
    {
        if (e->isTextElement())
            continue;

        if (e->getTagName() == "group")
        {
            const auto id = e->getStringAttribute ("id");
            juce::XmlElement* match = nullptr;
            for (auto* child : target.getChildIterator())
                if (child->getTagName().equalsIgnoreCase ("group") && child->getStringAttribute ("id") == id)
                {
                    match = child;
                    break;
                }

            // A copy is added because the target takes ownership of its children, while the source
            // tree still owns the original.
            if (match == nullptr)
                target.addChildElement (new juce::XmlElement (*e));
            else if (auto* first = e->getFirstChildElement())
                aggregate (*match, *first);
        }
        else if (e->getTagName() == "string")
        {
            // Added even if the target already has this id. The copy lands behind the existing
            // string, and processNode keeps the first one it meets, so the earlier resource copy
            // wins.
            target.addChildElement (new juce::XmlElement (*e));
        }
    }
}

//==============================================================================
UserMessageAccessor::UserMessageAccessor (juce::StringRef groupPath)
    : groupPath_ (groupPath),
      library_ (ServiceLocator::instance().getServiceInstance<UserMessageLibrary> (UserMessageLibrary::serviceKey))
{
    // "Errors" and "Errors/" both become "Errors/", while an empty path leaves ids without a
    // prefix. The library was looked up just before, once per accessor, so an accessor built
    // before the library is registered keeps answering with the missing text.
    if (groupPath_.isNotEmpty() && ! groupPath_.endsWithChar ('/'))
        groupPath_ << "/";
}

juce::String UserMessageAccessor::getResourceFullId (juce::StringRef id) const
{
    return groupPath_ + id;
}

namespace
{
    // Gives an accessor without a library the same kind of answer and log line as a library
    // without the id.
    juce::String missingLibrary (const juce::String& fullId)
    {
        logError (juce::String (UserMessageAccessor::missingText) + fullId);
        return UserMessageAccessor::missingText;
    }
} // namespace

juce::String UserMessageAccessor::operator() (juce::StringRef id) const
{
    const auto fullId = getResourceFullId (id);
    return library_ != nullptr ? library_->getString (fullId) : missingLibrary (fullId);
}

juce::String UserMessageAccessor::operator() (juce::StringRef id, juce::StringRef a1) const
{
    const auto fullId = getResourceFullId (id);
    return library_ != nullptr ? library_->getString (fullId, a1) : missingLibrary (fullId);
}

juce::String UserMessageAccessor::operator() (juce::StringRef id, juce::StringRef a1, juce::StringRef a2) const
{
    const auto fullId = getResourceFullId (id);
    return library_ != nullptr ? library_->getString (fullId, a1, a2) : missingLibrary (fullId);
}

juce::String UserMessageAccessor::operator() (juce::StringRef id, juce::StringRef a1, juce::StringRef a2, juce::StringRef a3) const
{
    const auto fullId = getResourceFullId (id);
    return library_ != nullptr ? library_->getString (fullId, a1, a2, a3) : missingLibrary (fullId);
}
} // namespace common
