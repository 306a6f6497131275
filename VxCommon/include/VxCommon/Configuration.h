#pragma once

#include <JuceHeader.h>
#include <VxCommon/PropertySet.h>
#include <VxCommon/Subject.h>

#include <map>
#include <memory>

namespace common
{
class Configuration;

/** Sent with the configuration just read, so that its users reread their sections. */
struct ConfigurationResetEvent
{
    const Configuration& configuration;
};

/** Sent with the configuration about to be written, so that its users write their sections. */
struct ConfigurationNeedUpdateEvent
{
    Configuration& configuration;
};

/** The persistent settings of the application: named sections, each an XML element
        <section name="...">
          <value name="...">...</value>
        </section>
    whose values belong to the code that owns the section. */
class Configuration
{
public:
    /** A section is its XML element; its values are the children identified by "name". */
    class Section : public juce::XmlElement
    {
    public:
        explicit Section (const juce::String& name);
        explicit Section (const juce::XmlElement& element) : juce::XmlElement (element) {}

        /** The value element of that name, appended as a "value" element when missing. */
        juce::XmlElement& getElement (juce::StringRef name);

        /** The first child whose "name" attribute equals the name, or null. */
        const juce::XmlElement* findElement (juce::StringRef name) const;

        /** The content of the named value, or the default when the value is missing, empty or
            not of the type (int: the whole text must be an integer). Changes nothing. */
        template <typename T>
        T getValue (juce::StringRef name, T defaultValue) const;
    };

    explicit Configuration (const juce::String& rootElementName);
    virtual ~Configuration() = default;

    Configuration (const Configuration&) = delete;
    Configuration& operator= (const Configuration&) = delete;

    virtual bool save() = 0;

    bool hasSection (juce::StringRef name) const;

    /** The existing section of that name; callers test hasSection first. A missing name
        gives an empty section that belongs to nobody. */
    const Section& getSection (juce::StringRef name) const;

    /** The section of that name, created when missing. */
    Section& getSection (juce::StringRef name);

    const juce::String& getRootElementName() const noexcept { return rootElementName_; }
    const std::map<juce::String, std::unique_ptr<Section>>& getSections() const noexcept { return sections_; }

    Subject<ConfigurationResetEvent>& getResetSubject() noexcept { return resetSubject_; }
    Subject<ConfigurationNeedUpdateEvent>& getNeedUpdateSubject() noexcept { return needUpdateSubject_; }

protected:
    void clearSections() { sections_.clear(); }

    /** Stores a copy of the element under the name; a name already present keeps its first. */
    void addSection (const juce::String& name, const juce::XmlElement& element);

    Subject<ConfigurationResetEvent> resetSubject_;
    Subject<ConfigurationNeedUpdateEvent> needUpdateSubject_;

private:
    juce::String rootElementName_;
    std::map<juce::String, std::unique_ptr<Section>> sections_;
};

template <>
int Configuration::Section::getValue<int> (juce::StringRef name, int defaultValue) const;
template <>
juce::String Configuration::Section::getValue<juce::String> (juce::StringRef name, juce::String defaultValue) const;

//==============================================================================
/** The configuration kept in one XML file ("app.config" in the application-data folder):
    root element named by the root element name with the application's "version", then one
    "section" per section in name order. */
class ConfigurationFile : public Configuration
{
public:
    explicit ConfigurationFile (const juce::String& rootElementName);

    /** Asks the need-update observers to write their sections, then replaces the file. The
        file is written beside itself and renamed over, so it is never left half written.
        Returns whether it was written; the sections stay in memory either way. A file that
        load() could not read is left as it is (false), and a failed write is reported to
        UserFileProblems. */
    bool save() override;

    /** Remembers the file, clears the sections and reads the file when it exists. A file that
        exists but cannot be read, or that could not be written later, is reported to
        UserFileProblems. */
    void load (const juce::File& file);

    /** Whether load() found the file but could not read it: save() then leaves it be. */
    bool isFileUnread() const noexcept { return unread_; }

    /** Takes the sections of a parsed root element after checking its tag and version;
        a file from a newer version of the application is not taken. */
    void fromXml (const juce::XmlElement& root);

    const juce::File& getFile() const noexcept { return file_; }

    /** The document save writes (with the version of the runtime environment). */
    std::unique_ptr<juce::XmlElement> createXml() const;

private:
    juce::File file_;
    bool unread_ = false;
};

//==============================================================================
namespace configuration
{
    /** Connects preference groups, each a property set, to sections of the configuration:
        each group is written into the value "properties" of its section before a save and
        read back after a load. The groups belong to the derived class. */
    class UserPreference : public Observer<ConfigurationNeedUpdateEvent>, public Observer<ConfigurationResetEvent>
    {
    public:
        class PropertiesBase
        {
        public:
            virtual ~PropertiesBase() = default;
            virtual std::unique_ptr<juce::XmlElement> getXmlElement() const = 0;
            virtual bool setFromXmlElement (const juce::XmlElement& element) = 0;
        };

        /** One preference object T (a PropertySet) as a group. */
        template <typename T>
        class Properties : public PropertiesBase
        {
        public:
            template <typename... Args>
            explicit Properties (Args&&... args) : object_ (std::forward<Args> (args)...)
            {
            }

            T& get() noexcept { return object_; }
            const T& get() const noexcept { return object_; }
            T* operator->() noexcept { return &object_; }
            const T* operator->() const noexcept { return &object_; }

            std::unique_ptr<juce::XmlElement> getXmlElement() const override { return object_.getXmlElement(); }
            bool setFromXmlElement (const juce::XmlElement& element) override { return object_.setFromXmlElement (element); }

        private:
            T object_;
        };

        using Groups = std::map<juce::String, PropertiesBase&>;

        /** The map may still be empty: it is read only when loading and saving. */
        explicit UserPreference (const Groups& groups) : groups_ (groups) {}

        /** Reads every group whose section exists; other groups keep their values. */
        void load (const Configuration& configuration);

        observer::ObserveResult observe (const ConfigurationNeedUpdateEvent& event) override;
        observer::ObserveResult observe (const ConfigurationResetEvent& event) override;

    private:
        const Groups& groups_;
    };
} // namespace configuration
} // namespace common
