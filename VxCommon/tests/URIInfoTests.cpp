/*
 * Pins down how an address object cleans up its text, decides whether it is valid, and behaves as
 * a set of observable properties. Text is trimmed and escaped when it is set, and validity and
 * definedness are two separate answers about the result. The later tests send that normalised text
 * through copies, child addresses, XML and an owning property, and check that it is not escaped a
 * second time. A random comparison against a regular expression covers the scheme rule.
 */
#include <VxCommon/URIInfo.h>

#include <gtest/gtest.h>

#include <regex>

using common::URIInfo;

TEST (URIInfo, NormalisesTextAndJudgesValidity)
{
    struct Case { const char* text; const char* uri; bool valid; bool defined; };
    // Defined and valid differ: blank text is defined but invalid, while words without a colon
    // leave the address undefined. A colon in the path becomes %3A, but the one before a port
    // stays. Backslashes turn into slashes after https, yet a drive path keeps them. A scheme that
    // starts with a digit keeps its text and is judged invalid.
    const Case cases[] = {
        { "", "", false, true },
        { "   \t", "", false, true },
        { "words without colon", "", false, false },
        { "http:", "", false, false },
        { "http://host/a b:c/d", "http://host/a%20b%3Ac/d", true, true },
        { "  http://host/x y  ", "http://host/x%20y", true, true },
        { "http://host:8080", "http://host:8080", true, true },
        { "http://host:8080/p q", "http://host:8080/p%20q", true, true },
        { "https://h/dir\\file name", "https://h/dir/file%20name", true, true },
        { "C:\\dir\\file", "C:\\dir\\file", true, true },
        { "1http://x/y", "1http://x/y", false, true },
        { "resource://config/usermessages.xml", "resource://config/usermessages.xml", true, true },
        { "file:///tmp/a.txt", "file:///tmp/a.txt", true, true },
        { "FILE:///tmp/a.txt", "FILE:///tmp/a.txt", true, true },
        { "filename.txt", "filename.txt", false, true },
    };
    for (auto& c : cases)
    {
        // Each row builds a fresh object, so no state carries over, and the row's text is printed
        // with a failure.
        URIInfo info (juce::String (c.text));
        EXPECT_EQ (info.getURI(), c.uri) << c.text;
        EXPECT_EQ (info.isValid(), c.valid) << c.text;
        EXPECT_EQ (info.isURIDefined(), c.defined) << c.text;
    }
}

TEST (URIInfo, CopiesPostDataOnlyWhenDefined)
{
    URIInfo plain ("http://h/p");
    EXPECT_FALSE (plain.hasPostData());

    URIInfo post ("http://h/p");
    post.setPostData ("");
    EXPECT_TRUE (post.hasPostData()); // empty but defined: still a POST

    URIInfo copy (post);
    EXPECT_TRUE (copy.hasPostData());
    EXPECT_EQ (copy.getURI(), "http://h/p");
    EXPECT_TRUE (copy.isValid());

    URIInfo assigned;
    // Assigning an address without post data must leave the target without it too, not with an
    // empty but defined one.
    assigned = plain;
    EXPECT_FALSE (assigned.hasPostData());

    // A copy is not exact here: the source is undefined, while its copy is defined with a text
    // that is not valid.
    URIInfo undefined ("no colon");
    URIInfo undefinedCopy (undefined);
    EXPECT_TRUE (undefinedCopy.isURIDefined());
    EXPECT_FALSE (undefinedCopy.isValid());
}

TEST (URIInfo, SchemePathAndChildAddresses)
{
    URIInfo resource ("resource://config/usermessages.xml");
    EXPECT_EQ (resource.getScheme(), "resource");
    EXPECT_EQ (resource.getWithoutScheme(), "config/usermessages.xml");

    URIInfo base ("http://h/api");
    base.setPostData ("x");
    // One slash joins the parts, whether the child brings it or the base ends with it. Post data
    // belongs to the base request and is not passed to the child.
    EXPECT_EQ (base.combine ("/list").getURI(), "http://h/api/list");
    EXPECT_EQ (URIInfo ("http://h/api/").combine ("list").getURI(), "http://h/api/list");
    EXPECT_FALSE (base.combine ("list").hasPostData());

    auto external = URIInfo::external ("https://h/a");
    // The external mark must survive both combining and copying, or a derived address would escape
    // the check made on external ones.
    EXPECT_TRUE (external.isExternal());
    EXPECT_TRUE (external.combine ("b").isExternal());
    EXPECT_TRUE (URIInfo (external).isExternal());
}

TEST (URIInfo, IsAPropertySetOfItsTextAndPostData)
{
    URIInfo post ("http://h/a b");
    post.setPostData ("x=1");

    // The children come in name order, postData before uri, which the rows below rely on.
    const auto xml = post.getXmlElement();
    ASSERT_EQ (xml->getNumChildElements(), 2);
    struct Row { const char* name; const char* text; };
    const Row rows[] = { { "postData", "x=1" }, { "uri", "http://h/a%20b" } };
    for (int i = 0; i < 2; ++i)
    {
        const auto* property = xml->getChildElement (i);
        EXPECT_EQ (property->getStringAttribute ("name"), rows[i].name);
        EXPECT_EQ (property->getStringAttribute ("type"), "vx::String");
        EXPECT_EQ (property->getStringAttribute ("defined"), "1");
        EXPECT_EQ (property->getAllSubText(), rows[i].text);
    }

    URIInfo read;
    ASSERT_TRUE (read.setFromXmlElement (*xml));
    // The text was already escaped when written, and reading it back must leave %20 as it is
    // instead of making %2520.
    EXPECT_EQ (read.getURI(), "http://h/a%20b");
    EXPECT_TRUE (read.hasPostData());
    EXPECT_EQ (read.getPostData(), "x=1");

    // A copy has its own properties, bound to its own set.
    URIInfo copy (post);
    // Pointers are compared, because a copy that still pointed at the source's property would hold
    // an equal value and go unnoticed.
    EXPECT_EQ (copy.getProperty ("uri"), &copy.uri);
    EXPECT_EQ (copy.uri.getChangeSubject(), &copy.getChangeSubject());

    juce::StringArray changed;
    common::ObserverFunction<common::PropertyChangeEvent> observer (
        [&] (const common::PropertyChangeEvent& e)
        {
            // The event carries a property but no name, so the name is looked up by address. A
            // change to the source's property would match nothing here.
            for (const auto& [name, property] : copy.getProperties())
                if (property == &e.property)
                    changed.add (name);
        });
    copy.getChangeSubject().registerObserver (&observer);
    copy.setURI ("https://other/p q");
    copy.setPostData ("");
    // The observer is a local, so it is taken out before it goes out of scope.
    copy.getChangeSubject().unregisterObserver (&observer);

    EXPECT_EQ (changed.joinIntoString (","), "uri,postData");
    EXPECT_EQ (copy.getURI(), "https://other/p%20q");
    EXPECT_TRUE (copy.isValid());
    EXPECT_EQ (post.getURI(), "http://h/a%20b");
}

TEST (URIInfo, AURIPropertyRoundTripsThroughItsTextAndXmlForms)
{
    struct Owner : common::PropertySet
    {
        // The type name given here is what the XML form writes in its type attribute, as checked
        // below.
        Owner() { registerProperty ("link", link, "common::URIInfo"); }
        common::PropertyImpl<URIInfo> link;
    };

    Owner original;
    original.link.set (URIInfo ("https://h/dir/a b.zel"));
    EXPECT_EQ (original.link.toString(), "https://h/dir/a%20b.zel");

    Owner fromText;
    ASSERT_TRUE (fromText.link.fromString (original.link.toString()));
    EXPECT_TRUE (fromText.link.isDefined());
    EXPECT_EQ (fromText.link.get().getURI(), "https://h/dir/a%20b.zel");
    EXPECT_TRUE (fromText.link.get().isValid());

    Owner fromXml;
    const auto xml = original.getXmlElement();
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("type"), "common::URIInfo");
    ASSERT_TRUE (fromXml.setFromXmlElement (*xml));
    EXPECT_EQ (fromXml.link.get().getURI(), original.link.get().getURI());
    EXPECT_TRUE (fromXml.link.get().isValid());

    // Reading the text sets the address's own "uri" property, whose observers hear of it.
    int uriChanges = 0;
    // get() gives a const reference to the address held inside the property. The cast allows an
    // observer on that very object, so the test sees whether fromString() changes it in place.
    auto& target = const_cast<URIInfo&> (fromText.link.get());
    common::ObserverFunction<common::PropertyChangeEvent> observer (
        [&] (const common::PropertyChangeEvent& e)
        {
            uriChanges += &e.property == &target.uri ? 1 : 0;
        });
    target.getChangeSubject().registerObserver (&observer);
    // A drive path keeps its blanks and backslashes, so the text comes back unchanged.
    fromText.link.fromString ("C:\\not a path");
    target.getChangeSubject().unregisterObserver (&observer);
    EXPECT_EQ (uriChanges, 1);
    EXPECT_EQ (fromText.link.toString(), "C:\\not a path");

    // An empty element leaves the property undefined.
    juce::XmlElement empty ("property");
    // Reading an element without text counts as success, although it clears the value that was set
    // before.
    EXPECT_TRUE (fromXml.link.fromXml (empty));
    EXPECT_FALSE (fromXml.link.isDefined());
}

TEST (URIInfo, JudgesSchemesAsTheirSyntaxSaysWhateverTheirLength)
{
    // The scheme syntax as a regular expression says it, for short texts.
    const std::regex syntax ("[A-Za-z][A-Za-z0-9+.-]*:", std::regex::ECMAScript);
    const juce::String alphabet ("aZ09+.-_:/ %");
    // A fixed seed makes a failing round repeat on the next run.
    juce::Random random (122);
    for (int round = 0; round < 3000; ++round)
    {
        juce::String text;
        for (int i = random.nextInt (8); --i >= 0;)
            text += alphabet[random.nextInt (alphabet.length())];
        // Adds a colon with something after it, since a bare scheme such as "http:" counts as
        // undefined in the first table.
        text += ":x";
        const URIInfo info (text);
        // The colon is kept because the expression requires it. The text is trimmed as the address
        // trims it.
        const auto scheme = text.trim().upToFirstOccurrenceOf (":", true, false);
        if (info.isURIDefined() && ! text.trim().startsWithIgnoreCase ("file"))
        {
            EXPECT_EQ (info.isValid(), std::regex_match (scheme.toStdString(), syntax)) << text;
        }
    }

    // With 60000 characters a recursive regular expression matcher could run out of stack, so the
    // expected answers are written by hand. The wrong character stands once at the far end and
    // once at the very start.
    const auto longScheme = juce::String::repeatedString ("a", 60000);
    EXPECT_TRUE (URIInfo::external (longScheme + "://h/p").isValid());
    EXPECT_FALSE (URIInfo::external (longScheme + "!://h/p").isValid());
    EXPECT_FALSE (URIInfo::external ("1" + longScheme + "://h/p").isValid());
}
