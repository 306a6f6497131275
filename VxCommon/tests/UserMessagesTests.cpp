/*
 * Feeds small XML texts to a message library and checks what comes back for ids built from nested
 * group names joined by slashes. A library has to be loaded before it is asked, and an accessor
 * finds its texts only once a library is registered with the service locator. Failures show in two
 * ways, as a returned marker or false and as an error line, so several tests hold a log recorder
 * beside the library. The resource handler and the service locator are shared by the whole
 * process, so the tests that set them clear them again at their end.
 */
#include "LogRecorder.h"
#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>
#include <VxCommon/WellKnownFileExtension.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace common;

namespace
{
// The length leaves out the terminating zero, so the parser gets the XML text alone. The block
// copies the bytes and may outlive the string it was made from.
juce::MemoryBlock block (const juce::String& s) { return { s.toRawUTF8(), s.getNumBytesAsUTF8() }; }

// Holds the odd cases next to the plain ones: a repeated id, a group and a string without an id, a
// string inside an element that is not a group, and markup within a text. Changing an entry here
// affects several tests below.
const char* const kFirst = R"(<?xml version="1.0"?>
<strings>
  <group id="Dialogs">
    <string id="Title">First title</string>
    <string id="Title">Duplicate title</string>
    <string id="Twice">{1} and {1} but {2}</string>
    <string id="Marker">Hello{-1} {1}</string>
    <group id="Sub"><string id="Deep">deep <b>bold</b> text</string></group>
  </group>
  <group><string id="Hidden">hidden</string></group>
  <other id="Skip"><string id="Inner">inner</string></other>
  <string>no id</string>
  <string id="Top">top</string>
</strings>)";

// Overlaps with the first copy in Dialogs/Title, adds a string to that same group and brings a
// group of its own, so one merge shows all three outcomes.
const char* const kSecond = R"(<strings>
  <group id="Dialogs">
    <string id="Title">Second title</string>
    <string id="OnlySecond">only second</string>
  </group>
  <group id="NewGroup"><string id="A">new a</string></group>
</strings>)";
} // namespace

TEST (UserMessageLibrary, LoadsGroupsAndKeepsTheFirstDefinition)
{
    DefaultUserMessageLibrary library;
    ASSERT_TRUE (library.load ({ block (kFirst) }));

    struct Case { const char* id; const char* text; };
    // The nested text keeps the words of its inner element and loses only the tags.
    const Case cases[] = {
        { "Dialogs/Title", "First title" },
        { "Dialogs/Sub/Deep", "deep bold text" },
        { "Top", "top" },
    };
    for (auto& c : cases)
        EXPECT_EQ (library.getString (c.id), c.text) << c.id;

    // A group without an id makes its strings unreachable instead of passing them up to its
    // parent, with or without a leading slash. An element that is not a group is skipped with all
    // it holds, and a group's own id is not a string.
    for (auto* hidden : { "Hidden", "/Hidden", "Inner", "Skip/Inner", "Dialogs/Sub" })
        EXPECT_FALSE (library.hasString (hidden)) << hidden;
}

TEST (UserMessageLibrary, AnUnknownIdGivesTheMarkerAndOneErrorLine)
{
    DefaultUserMessageLibrary library;
    ASSERT_TRUE (library.load ({ block (kFirst) }));
    // Created after the load, so it counts only what the look-ups write.
    common::LogRecorder log;

    EXPECT_EQ (library.getString ("Dialogs/Nope"), "!!! RESOURCE NOT FOUND !!! CHECK LOG !!!");
    EXPECT_TRUE (log.warnings.empty() && log.information.empty());
    ASSERT_EQ (log.errors.size(), 1u);
    EXPECT_EQ (log.errors[0], "!!! RESOURCE NOT FOUND !!! CHECK LOG !!!Dialogs/Nope");

    // Passing arguments changes nothing for an unknown id: the same marker comes back and one more
    // error is written.
    EXPECT_EQ (library.getString ("Nope", "x"), "!!! RESOURCE NOT FOUND !!! CHECK LOG !!!");
    EXPECT_EQ ((int) log.errors.size(), 2);
}

TEST (UserMessageLibrary, SubstitutesArgumentsPassByPass)
{
    DefaultUserMessageLibrary library;
    ASSERT_TRUE (library.load ({ block (kFirst) }));

    EXPECT_EQ (library.getString ("Dialogs/Twice", "A"), "A and A but {2}");
    // Each argument is filled in over the result of the one before. The first pass gives "<{2}>
    // and <{2}> but {2}", and the second then also replaces the {2} that came in with the first
    // argument.
    EXPECT_EQ (library.getString ("Dialogs/Twice", "<{2}>", "B"), "<B> and <B> but B");
    EXPECT_EQ (library.getString ("Dialogs/Marker"), "Hello{-1} {1}");
    // The {-1} stays in the text when no argument is given, as above, and vanishes as soon as
    // there is one.
    EXPECT_EQ (library.getString ("Dialogs/Marker", "you"), "Hello you");
    // Arguments beyond the highest placeholder are ignored.
    EXPECT_EQ (library.getString ("Dialogs/Twice", "1", "2", "3", "4"), "1 and 1 but 2");
}

TEST (UserMessageLibrary, MergesSeveralCopiesEarlierCopiesWinning)
{
    DefaultUserMessageLibrary library;
    ASSERT_TRUE (library.load ({ block (kFirst), block (kSecond) }));
    EXPECT_EQ (library.getString ("Dialogs/Title"), "First title");
    EXPECT_EQ (library.getString ("Dialogs/OnlySecond"), "only second");
    EXPECT_EQ (library.getString ("NewGroup/A"), "new a");

    // A group present in both copies is merged, not added twice.
    auto base = juce::parseXML (kFirst);
    auto second = juce::parseXML (kSecond);
    // Only the second copy's Dialogs group is handed over, not its root. The count below looks at
    // direct children of the base, so a group appended beside the existing one would make it 2.
    UserMessagesAggregator::aggregate (*base, *second->getFirstChildElement());
    int dialogGroups = 0;
    for (auto* child : base->getChildWithTagNameIterator ("group"))
        dialogGroups += child->getStringAttribute ("id") == "Dialogs" ? 1 : 0;
    EXPECT_EQ (dialogGroups, 1);
}

TEST (UserMessageLibrary, LoadingFailsAsAWholeOnABadCopy)
{
    // Stays alive through all three libraries, so the error counts below add up: 1, 2, 3.
    common::LogRecorder log;
    {
        DefaultUserMessageLibrary library;
        // An empty list fails without an error line; the single error counted below comes from the
        // broken copy.
        EXPECT_FALSE (library.load ({}));
        EXPECT_FALSE (library.load ({ block ("<strings><broken></strings>") }));
        EXPECT_TRUE (library.load ({ block ("<texts><string id=\"a\">A</string></texts>") })); // one copy: any root
        EXPECT_EQ (library.getString ("a"), "A");
    }
    ASSERT_EQ ((int) log.errors.size(), 1); // the unreadable copy, by its name
    EXPECT_TRUE (log.errors.back().contains ("Cannot read config/usermessages.xml as XML: ")) << log.errors.back();

    DefaultUserMessageLibrary badRoot;
    // With more than one copy the root's name matters, unlike the single copy above, which loads
    // under any root.
    EXPECT_FALSE (badRoot.load ({ block (kFirst), block ("<texts/>") }));
    ASSERT_EQ ((int) log.errors.size(), 2);
    EXPECT_EQ (log.errors.back(), "XML FormatError: tag should be 'strings' instead of texts");

    DefaultUserMessageLibrary badXml;
    EXPECT_FALSE (badXml.load ({ block (kFirst), block ("<strings><oops></strings>") }));
    ASSERT_EQ ((int) log.errors.size(), 3);
    EXPECT_TRUE (log.errors.back().startsWith ("XML FormatError: "));
    // The first copy was good, yet none of its strings remain once the second fails.
    EXPECT_EQ (badXml.size(), 0u);
}

TEST (UserMessageLibrary, LoadsEveryCopyFromTheResourceFolders)
{
    testsupport::TempFolder tmp;
    tmp.writeFile ("one/config/usermessages.xml", kFirst);
    tmp.writeFile ("two/config/usermessages.xml", kSecond);
    auto handler = std::make_unique<FolderResourceHandler> (tmp.getChildFile ("one"));
    // The order of the folders decides who wins: the first one's title is kept, and the added one
    // only fills in what is missing.
    handler->addFolder (tmp.getChildFile ("two"));
    ResourceManager::instance().setHandler (std::move (handler));

    DefaultUserMessageLibrary library;
    EXPECT_TRUE (library.loadFromResources());
    EXPECT_EQ (library.getString ("Dialogs/Title"), "First title");
    EXPECT_EQ (library.getString ("NewGroup/A"), "new a");

    // The handler would otherwise stay set for later tests, pointing at a temporary folder that is
    // gone. Without a handler the load returns false.
    ResourceManager::instance().setHandler (nullptr);
    DefaultUserMessageLibrary none;
    EXPECT_FALSE (none.loadFromResources());
}

TEST (UserMessageAccessor, BuildsFullIdsAndReadsTheRegisteredLibrary)
{
    // Made on the heap and registered with true, with no delete here; the last test registers a
    // local one with false.
    auto* library = new DefaultUserMessageLibrary();
    ASSERT_TRUE (library->load ({ block (kFirst) }));

    {
        common::LogRecorder log;
        // With no library registered, a look-up gives the same marker and error as an unknown id.
        UserMessageAccessor before ("Dialogs");
        EXPECT_EQ (before ("Title"), "!!! RESOURCE NOT FOUND !!! CHECK LOG !!!");
        EXPECT_EQ ((int) log.errors.size(), 1);
    }

    ServiceLocator::instance().registerServiceInstance<UserMessageLibrary> ("common::UserMessageLibrary", library, true);

    // The slash between prefix and id is added only where it is missing, and an empty prefix adds
    // none, since an id with a leading slash would not match a top-level string.
    UserMessageAccessor plain ("Helpdesk/Errors"), slashed ("Helpdesk/Errors/"), none ("");
    EXPECT_EQ (plain.getResourceFullId ("X"), "Helpdesk/Errors/X");
    EXPECT_EQ (slashed.getResourceFullId ("X"), "Helpdesk/Errors/X");
    EXPECT_EQ (none.getResourceFullId ("X"), "X");

    UserMessageAccessor dialogs ("Dialogs");
    EXPECT_EQ (dialogs ("Title"), "First title");
    EXPECT_EQ (dialogs ("Twice", "a"), "a and a but {2}");
    EXPECT_EQ (dialogs ("Twice", "a", "b"), "a and a but b");
    EXPECT_EQ (dialogs ("Sub/Deep"), "deep bold text");

    ServiceLocator::instance().unregisterService ("common::UserMessageLibrary");
}

// Reads the real texts instead of the samples above, so removing or renaming one of these ids in
// the shipped file fails here.
TEST (UserMessageLibrary, TheShippedTextsNameEveryFileTypeAndHelpdeskError)
{
    const auto shipped = juce::File (VX_ORRINET_RESOURCES).getChildFile (DefaultUserMessageLibrary::resourcePath);
    juce::MemoryBlock content;
    ASSERT_TRUE (shipped.loadFileAsData (content)) << shipped.getFullPathName();

    common::LogRecorder log;
    DefaultUserMessageLibrary library;
    ASSERT_TRUE (library.load ({ content }));
    // The library is a local, so it must be unregistered before the test returns, or the locator
    // would keep a pointer to a destroyed object.
    ServiceLocator::instance().registerServiceInstance<UserMessageLibrary> ("common::UserMessageLibrary", &library, false);

    EXPECT_EQ (vx::public_file_extension::DravonBackup.getDescription(), "Dravon backup");
    for (const auto* extension : { &vx::public_file_extension::DravonBackup, &vx::public_file_extension::CipheredFirmwarePackage,
                                   &vx::private_file_extension::FirmwarePackage, &vx::private_file_extension::FirmwareKFU })
        EXPECT_TRUE (library.hasString ("FileExtensions/" + extension->getExtension())) << extension->getExtension();

    UserMessageAccessor errors ("Helpdesk/Errors");
    for (const auto* id : { "Name", "Email", "Subject", "Message", "ServerError", "InvalidServerResponse", "FailedToLogin" })
    {
        EXPECT_TRUE (library.hasString (errors.getResourceFullId (id))) << id;
        // Goes through the accessor as well, which shows that the short id leads to a text and not
        // to the marker.
        EXPECT_NE (errors (id), UserMessageAccessor::missingText) << id;
    }

    ServiceLocator::instance().unregisterService ("common::UserMessageLibrary");
    // The recorder was there before the load, so this covers loading and every look-up in between.
    EXPECT_TRUE (log.errors.empty());
}
