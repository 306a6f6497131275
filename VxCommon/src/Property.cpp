/*
 * Turns property values into text and XML and back, and passes on changes of a property. Numbers
 * go through one stream reader that never fails, while times and points can refuse a text and then
 * leave the caller's value alone. Sets and maps have one builder and one reader each, shared by
 * their text form and their XML form, so both forms hold the same elements. Those readers add to
 * the container they are given, so their callers empty it first.
 */
#include <VxCommon/Property.h>

#include <VxCommon/GuardedXml.h>

#include <algorithm>
#include <locale>
#include <vector>
#include <sstream>

namespace common
{
// Takes over only the defined flag. A null source changes nothing and sends nothing, even with
// notify set.
void Property::fromProperty (const Property* other, bool notify)
{
    if (other == nullptr)
        return;
    defined_ = other->defined_;
    if (notify)
        notifyChange();
}

// Without a change subject nobody is told. PropertySet::registerProperty sets the subject, so the
// properties of one set report to the same observers.
void Property::notifyChange()
{
    if (changeSubject_ != nullptr)
        changeSubject_->notifyObservers (PropertyChangeEvent { *this });
}

namespace
{
    /** Numbers are read as a standard input stream reads them: blanks skipped, the longest
        number at the start taken, nothing usable giving 0 and a number out of range the
        nearest limit. The classic locale keeps a user's locale out of stored files. */
    template <typename Number>
    Number readLikeStream (const juce::String& text)
    {
        std::istringstream stream (text.toStdString());
        // A new stream takes the global locale, which may allow digit grouping or a decimal comma.
        // With the classic locale "1,234" read as an int stops at the comma and gives 1.
        stream.imbue (std::locale::classic());
        // For empty or blank text the stream gives up before it touches the number, so the 0 comes
        // from this initialisation.
        Number value {};
        stream >> value;
        return value;
    }

    // Null means the text could not be parsed; both container fromString methods then return false
    // with an empty container.
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
    {
        return GuardedXml::parse (text, { "property text" });
    }

    // No XML declaration, line breaks or indentation, so a stored container is one compact line.
    juce::XmlElement::TextFormat plainTextFormat()
    {
        return juce::XmlElement::TextFormat().withoutHeader().singleLine();
    }
} // namespace

//==============================================================================
juce::String PropertyStringifier<bool>::toString (bool value) { return value ? "1" : "0"; }

bool PropertyStringifier<bool>::fromString (const juce::String& text, bool& value)
{
    // A stream reading a bool as a number gives false for 0 and for no number at all, and
    // true for any other number; the text form never fails.
    value = readLikeStream<bool> (text);
    return true;
}

juce::String PropertyStringifier<int>::toString (int value) { return juce::String (value); }

// "12abc" gives 12, "abc" gives 0 and "99999999999" gives 2147483647. The result is true in each
// case, so a caller cannot tell a bad text from a real 0.
bool PropertyStringifier<int>::fromString (const juce::String& text, int& value)
{
    value = readLikeStream<int> (text);
    return true;
}

juce::String PropertyStringifier<juce::uint64>::toString (juce::uint64 value) { return juce::String (value); }

bool PropertyStringifier<juce::uint64>::fromString (const juce::String& text, juce::uint64& value)
{
    value = readLikeStream<unsigned long long> (text);
    return true;
}

juce::String PropertyStringifier<juce::Time>::toString (juce::Time value) { return value.toISO8601 (true); }

// On false the caller's value keeps what it held, because it is assigned only after the check.
bool PropertyStringifier<juce::Time>::fromString (const juce::String& text, juce::Time& value)
{
    const auto parsed = juce::Time::fromISO8601 (text);
    // The reader answers the epoch for text it cannot read; the epoch itself is a real time.
    if (parsed == juce::Time() && ! text.trim().startsWith ("1970-01-01"))
        return false;
    value = parsed;
    return true;
}

juce::String PropertyStringifier<juce::Point<float>>::toString (juce::Point<float> value)
{
    return juce::String (value.x) + " " + juce::String (value.y);
}

// Both numbers must be read before value is touched: "3" fails and leaves it alone, while "3 4 5"
// gives (3, 4) and ignores the rest.
bool PropertyStringifier<juce::Point<float>>::fromString (const juce::String& text, juce::Point<float>& value)
{
    std::istringstream stream (text.toStdString());
    stream.imbue (std::locale::classic());
    float x = 0.0f, y = 0.0f;
    if (! (stream >> x >> y))
        return false;
    value = { x, y };
    return true;
}

//==============================================================================
namespace
{
    // Looks at direct children only and ignores case in the tag. The element returned still
    // belongs to parent, so it must not be deleted or used after parent is gone.
    juce::XmlElement* findFirstChild (const juce::XmlElement& parent, juce::StringRef tag)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }

    // The set {b, a} becomes a sequence element with size 2 holding the value elements a and b, in
    // that order. The size is only a hint for the reader; the value elements decide the content.
    std::unique_ptr<juce::XmlElement> makeSequence (const StringUnorderedSet& value)
    {
        auto sequence = std::make_unique<juce::XmlElement> ("sequence");
        sequence->setAttribute ("size", (int) value.size());
        // Sorted, so that an unchanged set is always written the same way.
        std::vector<juce::String> sorted (value.begin(), value.end());
        std::sort (sorted.begin(), sorted.end());
        for (const auto& entry : sorted)
            sequence->createNewChildElement ("value")->addTextElement (entry);
        return sequence;
    }

    // Adds to what the set holds already. A repeated entry collapses into one, and children with
    // other tags are skipped.
    void readValues (const juce::XmlElement& parent, StringUnorderedSet& value)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase ("value"))
                value.insert (child->getAllSubText());
    }

    // The pair 3 to 7 becomes an entry element with a key child holding 3 and a value child
    // holding 7, in the order the map iterates.
    std::unique_ptr<juce::XmlElement> makeDictionary (const IntIntMap& value)
    {
        auto dictionary = std::make_unique<juce::XmlElement> ("dictionary");
        for (const auto& [key, number] : value)
        {
            auto* entry = dictionary->createNewChildElement ("entry");
            entry->createNewChildElement ("key")->addTextElement (juce::String (key));
            entry->createNewChildElement ("value")->addTextElement (juce::String (number));
        }
        return dictionary;
    }

    // All or nothing: one entry lacking its key or value empties the map and gives false, even
    // when earlier entries were fine. Children that are not entries are skipped. The map must come
    // in empty, since emplace would keep an old pair over a stored one.
    bool readEntries (const juce::XmlElement& dictionary, IntIntMap& value)
    {
        for (auto* entry : dictionary.getChildIterator())
        {
            if (entry->isTextElement() || ! entry->getTagName().equalsIgnoreCase ("entry"))
                continue;

            const auto* key = findFirstChild (*entry, "key");
            const auto* number = findFirstChild (*entry, "value");
            if (key == nullptr || number == nullptr)
            {
                value.clear();
                return false;
            }
            // emplace keeps the first pair of a repeated key
            value.emplace (readLikeStream<int> (key->getAllSubText()), readLikeStream<int> (number->getAllSubText()));
        }
        return true;
    }
} // namespace

juce::String PropertyStringifier<StringUnorderedSet>::toString (const StringUnorderedSet& value)
{
    // Texts are escaped so that any entry, markup characters included, reads back.
    return makeSequence (value)->toString (plainTextFormat());
}

// The root only has to parse; its tag is not compared, and its value children are what is read.
bool PropertyStringifier<StringUnorderedSet>::fromString (const juce::String& text, StringUnorderedSet& value)
{
    value.clear();
    const auto root = parseXml (text);
    if (root == nullptr)
        return false;
    readValues (*root, value);
    return true;
}

void PropertyXmlifier<StringUnorderedSet>::toXml (const StringUnorderedSet& value, juce::XmlElement& element)
{
    // addChildElement takes ownership of the raw pointer, hence the release.
    element.addChildElement (makeSequence (value).release());
}

// A missing sequence counts as success with defined set to false, whereas the map version below
// answers false for a missing dictionary.
bool PropertyXmlifier<StringUnorderedSet>::fromXml (const juce::XmlElement& element, StringUnorderedSet& value, bool& defined)
{
    value.clear();
    const auto* sequence = findFirstChild (element, "sequence");
    if (sequence == nullptr)
    {
        defined = false;
        return true;
    }
    // The size only sizes the table; a wild number must not make it reserve memory.
    value.reserve ((size_t) juce::jlimit (0, 4096, sequence->getIntAttribute ("size")));
    readValues (*sequence, value);
    defined = true;
    return true;
}

juce::String PropertyStringifier<IntIntMap>::toString (const IntIntMap& value)
{
    return makeDictionary (value)->toString (plainTextFormat());
}

// On false the map is empty, whether the text did not parse or an entry was incomplete.
bool PropertyStringifier<IntIntMap>::fromString (const juce::String& text, IntIntMap& value)
{
    value.clear();
    const auto root = parseXml (text);
    if (root == nullptr)
        return false;
    return readEntries (*root, value);
}

void PropertyXmlifier<IntIntMap>::toXml (const IntIntMap& value, juce::XmlElement& element)
{
    element.addChildElement (makeDictionary (value).release());
}

// A missing dictionary and an incomplete entry end alike: empty map, defined false, result false.
bool PropertyXmlifier<IntIntMap>::fromXml (const juce::XmlElement& element, IntIntMap& value, bool& defined)
{
    value.clear();
    const auto* dictionary = findFirstChild (element, "dictionary");
    if (dictionary == nullptr || ! readEntries (*dictionary, value))
    {
        defined = false;
        return false;
    }
    defined = true;
    return true;
}
} // namespace common
