/*
 * Checks typed properties and the sets that hold them: their text forms, change notifications, and
 * writing to and reading from XML. A sample owner registers its members under a name and a type
 * text; the set then reaches them by name, writes them in name order and, on reading, compares the
 * stored type text with the registered one. Two rules run through the tests. Reading is silent
 * while set() notifies, and a property that becomes undefined through a missing or mismatched
 * entry keeps its old value. A broken map, in contrast, stops the reading and leaves what was read
 * before it in place.
 */
#include <VxCommon/PropertySet.h>

#include "LogRecorder.h"

#include <gtest/gtest.h>

#include <limits>

// Inside the namespace, its names win over the framework's of the same name.
namespace common
{

namespace
{
/** A preference object as the application declares them: properties as members, registered
    from the constructor. */
class Sample : public PropertySet
{
public:
    Sample() { __initializeProperties__(); }
    // Only flag, count and text are copied; the other members start with their defaults. The
    // bindings cannot be taken over, since they have to lead to this object's own members, so the
    // constructor registers them anew.
    Sample (const Sample& other) : PropertySet (other), flag_ (other.flag_), count_ (other.count_), text_ (other.text_)
    {
        __initializeProperties__();
    }

    // Binds each member to its name in the XML and to the text expected in the type attribute.
    // Changing either text means that existing documents no longer match: an unknown name is
    // skipped and a different type leaves the property undefined.
    void __initializeProperties__()
    {
        registerProperty ("flag", flag_, "bool");
        registerProperty ("count", count_, "int");
        registerProperty ("size", size_, "vx::uint64");
        registerProperty ("text", text_, "vx::String");
        registerProperty ("names", names_, "std::unordered_set<vx::String>");
        registerProperty ("lengths", lengths_, "std::map<int,int>");
        registerProperty ("when", when_, "juce::Time");
        registerProperty ("where", where_, "juce::Point<float>");
        registerProperty ("id", id_, "Id");
    }

    PropertyImpl<bool> flag_;
    // Starts with a value of its own; merely holding one does not count as being defined.
    PropertyImpl<int> count_ { 7 };
    PropertyImpl<juce::uint64> size_;
    PropertyImpl<juce::String> text_;
    PropertyImpl<StringUnorderedSet> names_;
    PropertyImpl<IntIntMap> lengths_;
    PropertyImpl<juce::Time> when_;
    PropertyImpl<juce::Point<float>> where_;
    PropertyImpl<Id<int, -1>> id_;
};

// Records the address of each changed property, so a test can tell which one it was. Observers are
// registered by address, so the tests unregister them before they go out of scope.
struct ChangeCounter : public Observer<PropertyChangeEvent>
{
    observer::ObserveResult observe (const PropertyChangeEvent& event) override
    {
        changed.push_back (&event.property);
        return {};
    }
    std::vector<const Property*> changed;
};

// Reports the text itself when it is not well-formed XML, since juce::parseXML() then returns
// null.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}
} // namespace

TEST (PropertyText, ScalarReadingFollowsStreamRules)
{
    struct Case
    {
        const char* text;
        int expectedInt;
        bool expectedBool;
    };
    // Leading spaces are skipped and reading stops at the first character that is not part of the
    // number, so "  42abc" gives 42. Text without a number gives 0, and a number out of range
    // gives the nearest limit. A bool follows the number, not the word: "true" reads as false,
    // "-3" as true.
    const Case cases[] = {
        { "1", 1, true },          { "0", 0, false },   { "true", 0, false },   { "  42abc", 42, true },
        { "-3", -3, true },        { "", 0, false },    { "abc", 0, false },    { "99999999999", std::numeric_limits<int>::max(), true },
        { "-99999999999", std::numeric_limits<int>::min(), true },
    };

    for (const auto& c : cases)
    {
        PropertyImpl<int> number;
        // Reading a scalar succeeds and defines the property even for empty or meaningless text.
        EXPECT_TRUE (number.fromString (c.text)) << c.text;
        EXPECT_TRUE (number.isDefined());
        EXPECT_EQ (number.get(), c.expectedInt) << c.text;

        // Starts as true, so a false result shows that the value was really overwritten.
        PropertyImpl<bool> flag { true };
        EXPECT_TRUE (flag.fromString (c.text)) << c.text;
        EXPECT_TRUE (flag.isDefined());
        EXPECT_EQ (flag.get(), c.expectedBool) << c.text;
    }

    PropertyImpl<bool> flag;
    flag.set (true);
    EXPECT_EQ (flag.toString(), "1");

    PropertyImpl<juce::uint64> big;
    // The largest unsigned 64-bit value, 2^64 - 1; going through a signed type would lose it.
    big.fromString ("18446744073709551615");
    EXPECT_EQ (big.get(), std::numeric_limits<juce::uint64>::max());
    EXPECT_EQ (big.toString(), "18446744073709551615");
}

TEST (PropertyText, PointTimeAndIdRoundTrip)
{
    PropertyImpl<juce::Point<float>> point;
    // Both numbers have an exact binary form, so the text and the value read back can be compared
    // for equality.
    point.set ({ 1.5f, -2.25f });
    EXPECT_EQ (point.toString(), "1.5 -2.25");
    PropertyImpl<juce::Point<float>> readPoint;
    EXPECT_TRUE (readPoint.fromString (point.toString()));
    EXPECT_EQ (readPoint.get(), point.get());
    // One coordinate is not enough. The property was defined by the line before, so the failure
    // also takes that state away.
    EXPECT_FALSE (readPoint.fromString ("1.5"));
    EXPECT_FALSE (readPoint.isDefined());

    // Months count from 0 in juce::Time, so this is 25 March. The milliseconds are 0, so the
    // comparison does not depend on whether the text form carries them.
    const auto now = juce::Time (2021, 2, 25, 14, 7, 9, 0);
    PropertyImpl<juce::Time> time;
    time.set (now);
    PropertyImpl<juce::Time> readTime;
    EXPECT_TRUE (readTime.fromString (time.toString()));
    EXPECT_EQ (readTime.get(), now);
    EXPECT_FALSE (readTime.fromString ("not a time"));

    PropertyImpl<Id<int, -1>> id;
    // An Id that was never set reports itself as undefined, separately from the property that
    // holds it.
    EXPECT_FALSE (id.get().isDefined());
    EXPECT_TRUE (id.fromString ("12"));
    EXPECT_EQ (id.get().getValue(), 12);
    EXPECT_EQ (id.toString(), "12");
}

TEST (PropertyText, SetAndMapTextFormsReadBack)
{
    PropertyImpl<StringUnorderedSet> names;
    names.set ({ "b<&>\"c", "a", "" });
    // The set has no order of its own, yet the text is sorted: the empty string, a, then b. That
    // keeps the output the same from run to run. Markup characters are escaped, and an empty
    // string still gets its own element.
    EXPECT_EQ (names.toString(), "<sequence size=\"3\"><value></value><value>a</value><value>b&lt;&amp;&gt;&quot;c</value></sequence>");

    PropertyImpl<StringUnorderedSet> readNames;
    EXPECT_TRUE (readNames.fromString (names.toString()));
    EXPECT_EQ (readNames.get(), names.get());

    // "Value" in capitals is read; a text that is no XML fails and leaves the set empty
    EXPECT_TRUE (readNames.fromString ("<sequence><Value>x</Value><other>y</other></sequence>"));
    // Reading replaces the content instead of adding to it: the three earlier names are gone, and
    // the element with another tag is ignored.
    EXPECT_EQ (readNames.get(), (StringUnorderedSet { "x" }));
    EXPECT_FALSE (readNames.fromString ("not xml"));
    EXPECT_TRUE (readNames.get().empty());
    EXPECT_FALSE (readNames.isDefined());

    PropertyImpl<IntIntMap> lengths;
    // Given with key 2 first; the text comes out in key order.
    lengths.set ({ { 2, 20 }, { 1, 10 } });
    EXPECT_EQ (lengths.toString(),
               "<dictionary><entry><key>1</key><value>10</value></entry><entry><key>2</key><value>20</value></entry></dictionary>");
    PropertyImpl<IntIntMap> readLengths;
    EXPECT_TRUE (readLengths.fromString (lengths.toString()));
    EXPECT_EQ (readLengths.get(), lengths.get());
}

TEST (PropertyValue, SetNotifiesEveryTimeButReadingDoesNot)
{
    Sample sample;
    ChangeCounter counter;
    sample.getChangeSubject().registerObserver (&counter);

    sample.count_.set (3);
    // The value is the same as before, and the observers are told all the same.
    sample.count_.set (3);
    ASSERT_EQ (counter.changed.size(), 2u);
    EXPECT_EQ (counter.changed[0], &sample.count_);

    sample.count_.fromString ("4");
    auto xml = parse (R"(<properties><property name="count" type="int" defined="1">5</property></properties>)");
    EXPECT_TRUE (sample.setFromXmlElement (*xml));
    EXPECT_EQ (sample.count_.get(), 5);
    // Neither reading from text nor reading from XML raised the count, although both changed the
    // value.
    EXPECT_EQ (counter.changed.size(), 2u);

    sample.getChangeSubject().unregisterObserver (&counter);
}

TEST (PropertyValue, FromPropertyCopiesDefinedStateAndValue)
{
    Sample source, target;
    ChangeCounter counter;
    target.getChangeSubject().registerObserver (&counter);

    target.text_.set ("kept");
    // Removes the event caused by the set() above, so the next check counts only what
    // fromProperty() sends.
    counter.changed.clear();

    // an undefined source makes the target undefined and keeps its value
    target.text_.fromProperty (&source.text_, true);
    EXPECT_FALSE (target.text_.isDefined());
    EXPECT_EQ (target.text_.get(), "kept");
    // The second argument decides about notification: true here adds one event, false further down
    // leaves the count at 1.
    EXPECT_EQ (counter.changed.size(), 1u);

    source.text_.set ("copied");
    target.text_.fromProperty (&source.text_, false);
    EXPECT_TRUE (target.text_.isDefined());
    EXPECT_EQ (target.text_.get(), "copied");
    EXPECT_EQ (counter.changed.size(), 1u);

    // another value type is never read as this one
    source.count_.set (99);
    // A number offered to a text property is not converted to "99"; the text stays as it was.
    target.text_.fromProperty (&source.count_, false);
    EXPECT_EQ (target.text_.get(), "copied");

    target.getChangeSubject().unregisterObserver (&counter);
}

TEST (PropertySetXml, EveryTypeRoundTrips)
{
    Sample written;
    written.flag_.set (true);
    written.count_.set (-12);
    // Needs more than 32 bits, so a narrower step on the way would show.
    written.size_.set (1234567890123ULL);
    written.text_.set ("hello <world> & \"friends\"");
    // Includes an empty string, which must survive as a member and not vanish as an empty element.
    written.names_.set ({ "one", "two", "" });
    written.lengths_.set ({ { 3, 30 }, { 1, 10 } });
    written.when_.set (juce::Time (2020, 1, 12, 13, 47, 3, 0));
    written.where_.set ({ 0.5f, 12.0f });
    written.id_.set (Id<int, -1> (44));

    // Goes through real text and a new parse instead of passing the element on, so escaping is
    // part of the round trip.
    const auto text = written.getXmlElement()->toString();
    auto xml = parse (text);

    Sample read;
    // Created before the reading, so that any complaint about a name or type would be caught.
    LogRecorder log;
    EXPECT_TRUE (read.setFromXmlElement (*xml));
    EXPECT_TRUE (log.errors.empty());

    EXPECT_EQ (read.flag_.get(), true);
    EXPECT_EQ (read.count_.get(), -12);
    EXPECT_EQ (read.size_.get(), 1234567890123ULL);
    EXPECT_EQ (read.text_.get(), written.text_.get());
    EXPECT_EQ (read.names_.get(), written.names_.get());
    EXPECT_EQ (read.lengths_.get(), written.lengths_.get());
    EXPECT_EQ (read.when_.get(), written.when_.get());
    EXPECT_EQ (read.where_.get(), written.where_.get());
    EXPECT_EQ (read.id_.get(), written.id_.get());
    // Walks the registered properties, so one added to the sample but not set above fails here by
    // name.
    for (const auto& [name, property] : read.getProperties())
        EXPECT_TRUE (property->isDefined()) << name;
}

TEST (PropertySetXml, WritesNameOrderTypesAndDefinedFlags)
{
    Sample sample;
    sample.text_.set ("");
    sample.count_.set (5);
    const auto xml = sample.getXmlElement();

    EXPECT_EQ (xml->getTagName(), "properties");
    juce::StringArray names;
    for (auto* child : xml->getChildIterator())
        names.add (child->getStringAttribute ("name"));
    // Sorted by name, not in the order of registration, which begins with flag.
    EXPECT_EQ (names.joinIntoString (","), "count,flag,id,lengths,names,size,text,when,where");

    const auto* count = xml->getChildByAttribute ("name", "count");
    EXPECT_EQ (count->getStringAttribute ("type"), "int");
    EXPECT_EQ (count->getStringAttribute ("defined"), "1");
    EXPECT_EQ (count->getAllSubText(), "5");

    const auto* flag = xml->getChildByAttribute ("name", "flag");
    // A property that was never set is still written, marked as undefined and without content.
    EXPECT_EQ (flag->getStringAttribute ("defined"), "0");
    EXPECT_EQ (flag->getNumChildElements(), 0);

    // a defined empty text is written as defined with no content, and reads back undefined
    const auto* text = xml->getChildByAttribute ("name", "text");
    EXPECT_EQ (text->getStringAttribute ("defined"), "1");
    EXPECT_EQ (text->getAllSubText(), "");

    Sample read;
    read.text_.set ("previous");
    EXPECT_TRUE (read.setFromXmlElement (*parse (xml->toString())));
    EXPECT_FALSE (read.text_.isDefined());
    // The old value survives although the property is now undefined, so a caller has to ask
    // isDefined() before relying on it.
    EXPECT_EQ (read.text_.get(), "previous");
}

TEST (PropertySetXml, OddInputIsLoggedAndSkipped)
{
    Sample sample;
    // These values are set first so that the checks can tell a value that was kept from one that
    // was read.
    sample.count_.set (1);
    sample.flag_.set (true);
    sample.size_.set (8);
    LogRecorder log;

    // Each line is one oddity: a tag in capitals, an unknown name, a repeated name, a wrong type,
    // an entry marked undefined and a foreign tag. None of them makes the reading fail as a whole.
    const auto xml = parse (R"(<properties>
        <PROPERTY name="text" type="vx::String" defined="1">capitals</PROPERTY>
        <property name="unknown" type="int" defined="1">3</property>
        <property name="count" type="int" defined="1">10</property>
        <property name="count" type="int" defined="1">11</property>
        <property name="flag" type="int" defined="1">0</property>
        <property name="size" type="vx::uint64" defined="0">99</property>
        <other name="id" type="Id" defined="1">5</other>
      </properties>)");
    EXPECT_TRUE (sample.setFromXmlElement (*xml));

    EXPECT_EQ (sample.text_.get(), "capitals");
    EXPECT_EQ (sample.count_.get(), 11) << "the last of a repeated property wins";
    EXPECT_FALSE (sample.flag_.isDefined()) << "a type mismatch makes it undefined";
    EXPECT_TRUE (sample.flag_.get());
    EXPECT_FALSE (sample.size_.isDefined()) << "defined=0 makes it undefined, value kept";
    EXPECT_EQ (sample.size_.get(), 8u);
    // The foreign tag is passed over without a log entry, which is why only two errors are
    // expected below.
    EXPECT_FALSE (sample.id_.isDefined());

    EXPECT_EQ (log.errors, (std::vector<juce::String> { "setFromXmlElement@64: Cannot find property unknown member in property set",
                                                        "setFromXmlElement@72: Invalid flag property type for :bool expected, int read in xml data" }));

    // a missing "defined" counts as not defined
    sample.count_.set (1);
    EXPECT_TRUE (sample.setFromXmlElement (*parse (R"(<properties><property name="count" type="int">4</property></properties>)")));
    EXPECT_FALSE (sample.count_.isDefined());
    // The value 4 in the document is not taken over without the flag, just as with defined="0".
    EXPECT_EQ (sample.count_.get(), 1);
}

TEST (PropertySetXml, MapEntriesAnyOrderFirstKeyWinsBrokenEntryStopsReading)
{
    Sample sample;
    // The type has to be escaped inside the attribute; the parser turns it back into
    // std::map<int,int>, the text that was registered.
    const auto good = parse (R"(<properties>
        <property name="lengths" type="std::map&lt;int,int&gt;" defined="1"><DICTIONARY>
          <entry><key>5</key><value>50</value></entry>
          <entry><key>2</key><value>20</value></entry>
          <entry><key>5</key><value>55</value></entry>
        </DICTIONARY></property></properties>)");
    EXPECT_TRUE (sample.setFromXmlElement (*good));
    // For the repeated key 5 the first value, 50, stays and 55 is dropped. Repeated properties
    // work the other way round: there the last one wins.
    EXPECT_EQ (sample.lengths_.get(), (IntIntMap { { 2, 20 }, { 5, 50 } }));

    // lengths sorts before text: the broken map stops the reading, text stays unread
    const auto broken = parse (R"(<properties>
        <property name="count" type="int" defined="1">3</property>
        <property name="lengths" type="std::map&lt;int,int&gt;" defined="1"><dictionary>
          <entry><key>1</key><value>1</value></entry><entry><key>2</key></entry>
        </dictionary></property>
        <property name="text" type="vx::String" defined="1">unread</property></properties>)");
    EXPECT_FALSE (sample.setFromXmlElement (*broken));
    // What was read before the failure is not undone, so after a false result the set may be
    // partly updated.
    EXPECT_EQ (sample.count_.get(), 3);
    // The valid entry with key 1 is dropped along with the broken one, and so is the content read
    // from the good document above.
    EXPECT_TRUE (sample.lengths_.get().empty());
    EXPECT_FALSE (sample.lengths_.isDefined());
    EXPECT_FALSE (sample.text_.isDefined());

    // A map without its dictionary element is an error, whereas a set without its sequence, in the
    // next test, is only undefined.
    const auto noDictionary = parse (R"(<properties><property name="lengths" type="std::map&lt;int,int&gt;" defined="1"/></properties>)");
    EXPECT_FALSE (sample.setFromXmlElement (*noDictionary));
}

TEST (PropertySetXml, SetWithoutSequenceIsUndefinedAndHugeSizeIsHarmless)
{
    Sample sample;
    sample.names_.set ({ "old" });
    EXPECT_TRUE (sample.setFromXmlElement (
        *parse (R"(<properties><property name="names" type="std::unordered_set&lt;vx::String&gt;" defined="1"/></properties>)")));
    EXPECT_FALSE (sample.names_.isDefined());
    // Unlike a property marked as undefined, which keeps its value, the set loses its old content
    // here.
    EXPECT_TRUE (sample.names_.get().empty());

    // The size attribute claims over two billion values while two follow. The result has to come
    // from the elements present, and the claim must not be used to reserve memory.
    EXPECT_TRUE (sample.setFromXmlElement (*parse (
        R"(<properties><property name="names" type="std::unordered_set&lt;vx::String&gt;" defined="1"><sequence size="2147483647"><value>a</value><value/></sequence></property></properties>)")));
    EXPECT_TRUE (sample.names_.isDefined());
    EXPECT_EQ (sample.names_.get(), (StringUnorderedSet { "a", "" }));
}

TEST (PropertySetXml, AcceptsTheFirstPropertyElementAsCallersPassIt)
{
    Sample sample;
    const auto xml = parse (R"(<properties><property name="count" type="int" defined="1">8</property>
                               <property name="text" type="vx::String" defined="1">t</property></properties>)");
    // Passes the first property instead of its parent. The text is read as well, so the reading
    // goes on through the elements that follow it. The parent stays in xml, which keeps them all
    // alive.
    EXPECT_TRUE (sample.setFromXmlElement (*xml->getChildElement (0)));
    EXPECT_EQ (sample.count_.get(), 8);
    EXPECT_EQ (sample.text_.get(), "t");
}

TEST (PropertySetCopy, ACopiedOwnerHasItsOwnBindings)
{
    Sample original;
    original.count_.set (21);
    Sample copy (original);
    EXPECT_EQ (copy.count_.get(), 21);

    ChangeCounter onOriginal, onCopy;
    original.getChangeSubject().registerObserver (&onOriginal);
    copy.getChangeSubject().registerObserver (&onCopy);
    // Changes only the copy. Had it kept the original's bindings, the wrong observer would be told
    // or the wrong member found by name.
    copy.count_.set (22);
    EXPECT_TRUE (onOriginal.changed.empty());
    ASSERT_EQ (onCopy.changed.size(), 1u);
    EXPECT_EQ (copy.getProperty ("count"), &copy.count_);
    EXPECT_EQ (original.count_.get(), 21);
    original.getChangeSubject().unregisterObserver (&onOriginal);
    copy.getChangeSubject().unregisterObserver (&onCopy);
}
} // namespace common
