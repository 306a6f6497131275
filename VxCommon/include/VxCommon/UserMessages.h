#pragma once

#include <JuceHeader.h>

#include <map>
#include <vector>

namespace common
{
/** The program's user-facing texts, looked up by full id ("Group/Sub/Name"). */
class UserMessageLibrary
{
public:
    static constexpr const char* serviceKey = "common::UserMessageLibrary";

    virtual ~UserMessageLibrary() = default;

    virtual const juce::String& getString (const juce::String& id) const = 0;
    virtual juce::String getString (const juce::String& id, const juce::String& a1) const = 0;
    virtual juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2) const = 0;
    virtual juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                                    const juce::String& a3) const = 0;
    virtual juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                                    const juce::String& a3, const juce::String& a4) const = 0;
};

/** Texts loaded from "config/usermessages.xml":

        <strings>
          <group id="Dialogs"> <string id="Title">Error {1}</string> </group>
        </strings>

    "{1}" to "{4}" are replaced by arguments; "{-1}" to "{-4}" are removed when that many
    arguments are given. The first definition of an id wins. */
class DefaultUserMessageLibrary : public UserMessageLibrary
{
public:
    static constexpr const char* resourcePath = "config/usermessages.xml";

    DefaultUserMessageLibrary();

    /** Loads every copy of the message resource from the resource manager (several copies
        are merged, earlier copies winning). Returns false when there is no copy or a copy is
        not usable. */
    bool loadFromResources();

    /** Loads the given copies of the message file, in precedence order. */
    bool load (const std::vector<juce::MemoryBlock>& copies);

    /** Adds the texts of the run of sibling elements starting at element. */
    void processNode (const juce::String& prefix, const juce::XmlElement* element);

    const juce::String& getString (const juce::String& id) const override;
    juce::String getString (const juce::String& id, const juce::String& a1) const override;
    juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2) const override;
    juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                            const juce::String& a3) const override;
    juce::String getString (const juce::String& id, const juce::String& a1, const juce::String& a2,
                            const juce::String& a3, const juce::String& a4) const override;

    bool hasString (const juce::String& id) const { return messages_.find (id) != messages_.end(); }
    size_t size() const noexcept { return messages_.size(); }

    const juce::String& getMissingText() const noexcept { return missingText_; }

private:
    juce::String substitute (const juce::String& id, const juce::StringArray& args) const;

    std::map<juce::String, juce::String> messages_;
    const juce::String missingText_;
};

/** Merges runs of message-file elements into another message tree. */
class UserMessagesAggregator
{
public:
    /** A group joins the target's group of the same id (or is copied in when there is none);
        a string is copied in. */
    static void aggregate (juce::XmlElement& target, const juce::XmlElement& firstElement);
};

/** Reads texts of one group through the library registered in the service locator. */
class UserMessageAccessor
{
public:
    explicit UserMessageAccessor (juce::StringRef groupPath = {});

    juce::String getResourceFullId (juce::StringRef id) const;

    /** Without a registered library every text is the library's missing-text marker. */
    juce::String operator() (juce::StringRef id) const;
    juce::String operator() (juce::StringRef id, juce::StringRef a1) const;
    juce::String operator() (juce::StringRef id, juce::StringRef a1, juce::StringRef a2) const;
    juce::String operator() (juce::StringRef id, juce::StringRef a1, juce::StringRef a2, juce::StringRef a3) const;

    const UserMessageLibrary* getLibrary() const noexcept { return library_; }

    static const char* const missingText;

private:
    juce::String groupPath_;
    const UserMessageLibrary* library_;
};
} // namespace common
