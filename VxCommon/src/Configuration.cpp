/*
 * Keeps named sections of XML values in memory and moves them to and from a file. Loading empties
 * the sections, checks the root tag and version, fills them and then announces a reset, on which
 * user preferences read their groups back. Saving runs the other way: observers first put their
 * current values into the sections, and the result is then written as one document. A file that
 * could not be read is remembered, so that saving does not replace it.
 */
#include <VxCommon/Configuration.h>

#include <VxCommon/ReplaceFile.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/VersionNumber.h>

namespace common
{
namespace
{
    // Checks the whole text, because the converter stops at the first character that is no digit
    // and still reports success.
    bool isWholeInteger (const juce::String& text)
    {
        auto digits = text.trim();
        if (digits.startsWithChar ('-') || digits.startsWithChar ('+'))
            digits = digits.substring (1);
        // A lone sign leaves nothing after the substring and is refused.
        return digits.isNotEmpty() && digits.containsOnly ("0123456789");
    }
} // namespace

//==============================================================================
Configuration::Section::Section (const juce::String& name) : juce::XmlElement ("section")
{
    setAttribute ("name", name);
}

// The first child with a matching name wins. The null result lets callers tell a missing value
// from an empty one.
const juce::XmlElement* Configuration::Section::findElement (juce::StringRef name) const
{
    for (auto* child : getChildIterator())
        if (child->hasAttribute ("name") && child->getStringAttribute ("name") == name)
            return child;
    return nullptr;
}

juce::XmlElement& Configuration::Section::getElement (juce::StringRef name)
{
    // The cast is sound because this method is not const, so the child belongs to a section that
    // may be changed.
    if (auto* existing = findElement (name))
        return *const_cast<juce::XmlElement*> (existing);

    auto* value = createNewChildElement ("value");
    value->setAttribute ("name", name);
    return *value;
}

template <>
int Configuration::Section::getValue<int> (juce::StringRef name, int defaultValue) const
{
    const auto* element = findElement (name);
    if (element == nullptr)
        return defaultValue;

    const auto text = element->getAllSubText();
    bool ok = false;
    const int value = vx::Converter::stringToInt (text, &ok);
    // "12px" converts to 12 but is no whole integer, so the default is returned; " 42 " passes
    // both tests and gives 42.
    return ok && isWholeInteger (text) ? value : defaultValue;
}

template <>
juce::String Configuration::Section::getValue<juce::String> (juce::StringRef name, juce::String defaultValue) const
{
    const auto* element = findElement (name);
    if (element == nullptr)
        return defaultValue;

    const auto text = element->getAllSubText();
    // An element that is present but empty counts as unset and gives the default.
    return text.isNotEmpty() ? text : defaultValue;
}

//==============================================================================
Configuration::Configuration (const juce::String& rootElementName) : rootElementName_ (rootElementName) {}

bool Configuration::hasSection (juce::StringRef name) const
{
    return sections_.find (juce::String (name)) != sections_.end();
}

const Configuration::Section& Configuration::getSection (juce::StringRef name) const
{
    const auto it = sections_.find (juce::String (name));
    if (it != sections_.end())
        return *it->second;

    // A missing section is answered with one shared empty section, so a const lookup adds nothing
    // to the map and the reference stays valid after the call.
    static const Section none { juce::String() };
    return none;
}

Configuration::Section& Configuration::getSection (juce::StringRef name)
{
    // The map creates a null slot for a new name, which is filled at once; the const overload
    // dereferences entries without a null check.
    auto& slot = sections_[juce::String (name)];
    if (slot == nullptr)
        slot = std::make_unique<Section> (juce::String (name));
    return *slot;
}

void Configuration::addSection (const juce::String& name, const juce::XmlElement& element)
{
    // When a document repeats a section name, the first one is kept and later ones are dropped.
    if (sections_.find (name) == sections_.end())
        sections_.emplace (name, std::make_unique<Section> (element));
}

//==============================================================================
ConfigurationFile::ConfigurationFile (const juce::String& rootElementName) : Configuration (rootElementName) {}

std::unique_ptr<juce::XmlElement> ConfigurationFile::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> (getRootElementName());
    root->setAttribute ("version", RuntimeEnvironment::instance().getVersion().toString());
    for (const auto& [name, section] : getSections())
        root->addChildElement (new juce::XmlElement (*section));
    return root;
}

bool ConfigurationFile::save()
{
    // Must come before the XML is built, or the file would hold the values from before the
    // observers' changes. It is sent even when no file is set.
    needUpdateSubject_.notifyObservers (ConfigurationNeedUpdateEvent { *this });

    if (file_ == juce::File())
        return false;

    // What the file holds was never read: these sections would replace it with defaults.
    if (unread_ && file_.exists())
        return false;

    // The default format: UTF-8 declaration, indented, CR LF line ends.
    const auto text = createXml()->toString();

    if (replaceFileThroughTemporary (file_, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); }))
        return true;
    // The cause is looked up after the failure; if none is found, a general text is reported so
    // that the user still hears of it.
    const auto why = UserFileProblems::whyUnwritable (file_);
    UserFileProblems::instance().report (UserFileProblems::Access::write, file_, why.isNotEmpty() ? why : juce::String ("the write failed"));
    return false;
}

void ConfigurationFile::load (const juce::File& file)
{
    file_ = file;
    // The state of the previous file goes before anything can return, so a failed load leaves no
    // sections from it behind.
    unread_ = false;
    clearSections();
    if (file == juce::File())
        return;

    // Told now, while the user can still mend it: the file is written when the program ends.
    if (const auto why = UserFileProblems::whyUnreadable (file); why.isNotEmpty())
    {
        // Blocks save() for as long as the file exists; once it is gone, there is nothing left to
        // lose and saving works again.
        unread_ = true;
        UserFileProblems::instance().report (UserFileProblems::Access::read, file, why);
        return;
    }
    if (const auto why = UserFileProblems::whyUnwritable (file); why.isNotEmpty())
        UserFileProblems::instance().report (UserFileProblems::Access::write, file, why);

    // A missing file is no error: the sections stay empty and no reset is announced, so observers
    // keep the values they have.
    if (! file.existsAsFile())
        return;

    if (const auto root = GuardedXml::parse (file, {}))
        fromXml (*root);
}

void ConfigurationFile::fromXml (const juce::XmlElement& root)
{
    if (root.getTagName() != getRootElementName())
        return;

    // A document without a version attribute skips the version checks and is accepted.
    if (root.hasAttribute ("version"))
    {
        const auto [result, fileVersion] = VersionNumber::fromString (root.getStringAttribute ("version"));
        if (result.failed())
        {
            Logger::instance().log (Logger::Warning, "fromXml@111: Invalid configuration version:" + result.getErrorMessage());
            return;
        }

        const auto& applicationVersion = RuntimeEnvironment::instance().getVersion();
        // Equal and older versions are read; a newer one may hold content this program does not
        // know.
        if (fileVersion > applicationVersion)
        {
            // The file's version as written in it, so that the warning points at the text to look for.
            Logger::instance().log (Logger::Warning, "fromXml@117: The configuration has been saved using a greater version number ("
                                                         + root.getStringAttribute ("version") + " > " + applicationVersion.toString() + ")");
            return;
        }
    }

    // Cleared after the checks have passed, so a refused document leaves the present sections
    // alone.
    clearSections();
    for (auto* child : root.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase ("section"))
            addSection (child->getStringAttribute ("name"), *child);

    // Comes last because observers read the sections while they are being notified.
    resetSubject_.notifyObservers (ConfigurationResetEvent { *this });
}

//==============================================================================
namespace configuration
{
    void UserPreference::load (const Configuration& configuration)
    {
        for (const auto& [name, group] : groups_)
        {
            // A group without a stored section, or whose section has no "properties", is skipped
            // and keeps its current values.
            if (! configuration.hasSection (name))
                continue;

            const auto* value = configuration.getSection (name).findElement ("properties");
            if (value == nullptr)
                continue;

            for (auto* child : value->getChildIterator())
            {
                if (! child->isTextElement())
                {
                    // The first real element is the group's data; text before it is skipped and
                    // anything after it is ignored.
                    group.setFromXmlElement (*child);
                    break;
                }
            }
        }
    }

    observer::ObserveResult UserPreference::observe (const ConfigurationNeedUpdateEvent& event)
    {
        for (const auto& [name, group] : groups_)
        {
            // These getters create what is missing, so a new group gets its section on the first
            // save.
            auto& value = event.configuration.getSection (name).getElement ("properties");
            // Without this, repeated saves would pile up elements, and load() would take the
            // oldest.
            value.deleteAllChildElements();
            // The tree takes ownership of the released element and deletes it later.
            value.addChildElement (group.getXmlElement().release());
        }
        return {};
    }

    observer::ObserveResult UserPreference::observe (const ConfigurationResetEvent& event)
    {
        load (event.configuration);
        return {};
    }
} // namespace configuration
} // namespace common
