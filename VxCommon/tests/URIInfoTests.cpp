#include <VxCommon/URIInfo.h>

#include <gtest/gtest.h>

using common::URIInfo;

TEST (URIInfo, NormalisesTextAndJudgesValidity)
{
    struct Case { const char* text; const char* uri; bool valid; bool defined; };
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
    assigned = plain;
    EXPECT_FALSE (assigned.hasPostData());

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
    EXPECT_EQ (base.combine ("/list").getURI(), "http://h/api/list");
    EXPECT_EQ (URIInfo ("http://h/api/").combine ("list").getURI(), "http://h/api/list");
    EXPECT_FALSE (base.combine ("list").hasPostData());

    auto external = URIInfo::external ("https://h/a");
    EXPECT_TRUE (external.isExternal());
    EXPECT_TRUE (external.combine ("b").isExternal());
    EXPECT_TRUE (URIInfo (external).isExternal());
}
