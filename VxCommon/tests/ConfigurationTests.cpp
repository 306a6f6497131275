/*
 * Checks how a configuration file, its named sections and the preference groups kept in them are
 * loaded, saved and read back. Two subjects link the parts: accepting a file announces a reset, on
 * which registered preferences read their groups, and saving first asks observers to bring the
 * sections up to date. Preferences must therefore be registered before the load or save they take
 * part in; some tests call their load() directly instead. Whether a file is accepted depends on
 * the version in the runtime environment, which the fixture fixes at 5.1.2. The last test covers a
 * small helper that sets a variable and later restores it.
 */
#include <VxCommon/Configuration.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/StateSaver.h>
#include <VxCommon/VersionNumber.h>

#include <testsupport/TempFolder.h>

#include "LogRecorder.h"

#include <gtest/gtest.h>

// Inside the namespace, its names win over the framework's of the same name.
namespace common
{

namespace
{
// Counts the events it is sent and answers each with a default result, so it serves for any event
// type.
template <typename Event>
struct EventCounter : public Observer<Event>
{
    observer::ObserveResult observe (const Event&) override
    {
        ++count;
        return {};
    }
    int count = 0;
};

class DisplayPreferences : public PropertySet
{
public:
    // Members are constructed before this body runs, so the properties already hold their defaults
    // when they are registered.
    DisplayPreferences() { __initializeProperties__(); }
    void __initializeProperties__()
    {
        // The registered name is the one under which the value appears in the file; changing it
        // would orphan values saved earlier.
        registerProperty ("zoom", zoom_, "int");
        registerProperty ("skin", skin_, "vx::String");
    }
    PropertyImpl<int> zoom_ { 100 };
    PropertyImpl<juce::String> skin_ { "dark" };
};

class SearchPreferences : public PropertySet
{
public:
    SearchPreferences() { __initializeProperties__(); }
    void __initializeProperties__()
    {
        registerProperty ("online", online_, "bool");
        registerProperty ("favorites", favorites_, "std::unordered_set<vx::String>");
    }
    PropertyImpl<bool> online_ { true };
    PropertyImpl<StringUnorderedSet> favorites_;
};

/** A preference registry as the application builds one: groups declared in the derived
    class, the base given the map before it is filled. */
class Preferences : public configuration::UserPreference
{
public:
    // The base is constructed before groups_, so at that moment it can only bind to the map and
    // must not read it. The entries are added in the body, once the map exists.
    Preferences() : UserPreference (groups_)
    {
        // The key doubles as the name of the section that holds the group in the file.
        groups_.emplace ("Display", display_);
        groups_.emplace ("Search", search_);
    }

    Properties<DisplayPreferences> display_;
    Properties<SearchPreferences> search_;

private:
    Groups groups_;
};

/** Gives the runtime environment a known version for the test, and its former one back. */
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedVersion_ = RuntimeEnvironment::instance().getVersion();
        RuntimeEnvironment::instance().setVersion (VersionNumber (5, 1, 2));
        // Only names the path; no file exists until a test writes or saves one.
        file_ = temp_.getChildFile ("app.config");
    }
    void TearDown() override { RuntimeEnvironment::instance().setVersion (savedVersion_); }

    // Writes to the same path as file_, replacing what an earlier call or save left there.
    juce::File writeConfig (const juce::String& text) const { return temp_.writeFile ("app.config", text); }

    testsupport::TempFolder temp_;
    juce::File file_;
    VersionNumber savedVersion_;
};
} // namespace

TEST_F (ConfigurationTest, MissingFileKeepsDefaultsAndFirstSaveWritesEveryGroup)
{
    ConfigurationFile config ("remote");
    Preferences preferences;
    EventCounter<ConfigurationResetEvent> resets;
    config.getResetSubject().registerObserver (&resets);
    config.getNeedUpdateSubject().registerObserver (&preferences);

    // A missing file is not an error: there is no reset event and no section, so the preferences
    // keep their defaults. The path is still remembered as the target of save().
    config.load (file_);
    preferences.load (config);
    EXPECT_EQ (resets.count, 0);
    EXPECT_TRUE (config.getSections().empty());
    EXPECT_EQ (preferences.display_->zoom_.get(), 100);

    preferences.display_->zoom_.set (150);
    // The sections are still empty here. They are filled during save(), when the need-update event
    // reaches the preferences.
    ASSERT_TRUE (config.save());
    ASSERT_TRUE (file_.existsAsFile());

    const auto text = file_.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // With each CR LF pair removed, a remaining LF would be one that had no CR before it.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CR LF";

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "remote");
    EXPECT_EQ (root->getStringAttribute ("version"), "5.1.2");
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), "Display");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("name"), "Search");

    // A group is nested as section, then a value named "properties", then a "properties" element,
    // then one child for each property.
    const auto* value = root->getChildElement (0)->getChildByAttribute ("name", "properties");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getTagName(), "value");
    ASSERT_EQ (value->getNumChildElements(), 1);
    EXPECT_EQ (value->getChildElement (0)->getTagName(), "properties");
    EXPECT_EQ (value->getChildElement (0)->getChildByAttribute ("name", "zoom")->getAllSubText(), "150");

    config.getResetSubject().unregisterObserver (&resets);
}

// The first pair of objects is destroyed before the second is built, so the restored values can
// come only from the file.
TEST_F (ConfigurationTest, SavedFileReadsBackIdenticalAndRestoresPreferences)
{
    {
        ConfigurationFile config ("remote");
        Preferences preferences;
        config.getNeedUpdateSubject().registerObserver (&preferences);
        config.load (file_);
        preferences.display_->skin_.set ("light");
        preferences.search_->online_.set (false);
        // The angle brackets check that text is escaped on saving and restored on loading.
        preferences.search_->favorites_.set ({ "Greenback 4x12", "Alnico <Blue>" });
        // "Window" belongs to no preference group, so this checks that sections without an owner
        // are saved as well.
        config.getSection ("Window").getElement ("bounds").addTextElement ("10 20 300 400");
        ASSERT_TRUE (config.save());
    }
    const auto firstText = file_.loadFileAsString();

    ConfigurationFile config ("remote");
    Preferences preferences;
    // Registered before load(), so the reset event fills the preferences and no direct call to
    // their load() is needed.
    config.getResetSubject().registerObserver (&preferences);
    config.getNeedUpdateSubject().registerObserver (&preferences);
    config.load (file_);

    EXPECT_EQ (preferences.display_->skin_.get(), "light");
    EXPECT_EQ (preferences.display_->zoom_.get(), 100);
    EXPECT_FALSE (preferences.search_->online_.get());
    EXPECT_EQ (preferences.search_->favorites_.get(), (StringUnorderedSet { "Greenback 4x12", "Alnico <Blue>" }));
    EXPECT_EQ (config.getSection ("Window").getValue<juce::String> ("bounds", {}), "10 20 300 400");

    ASSERT_TRUE (config.save());
    // Equal text requires a repeatable order, for the entries of the unordered set as well as for
    // the sections.
    EXPECT_EQ (file_.loadFileAsString(), firstText);

    // the file was replaced in place: nothing else is left in the folder
    EXPECT_EQ (temp_.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ConfigurationTest, RefusedVersionsAndRootsLoadNothing)
{
    struct Case
    {
        const char* document;
        const char* expectedWarning; // empty: no warning
    };
    // Versions are compared number by number against 5.1.2: 5.01.03 counts as 5.1.3 and is
    // refused, while the warning quotes it as it was written. The root tag must match exactly,
    // including case, and a wrong root is refused without a warning.
    const Case cases[] = {
        { R"(<remote version="5.1.3"><section name="Display"/></remote>)",
          "fromXml@117: The configuration has been saved using a greater version number (5.1.3 > 5.1.2)" },
        { R"(<remote version="6.0"><section name="Display"/></remote>)",
          "fromXml@117: The configuration has been saved using a greater version number (6.0 > 5.1.2)" },
        { R"(<remote version="5.01.03"><section name="Display"/></remote>)",
          "fromXml@117: The configuration has been saved using a greater version number (5.01.03 > 5.1.2)" },
        { R"(<remote version="abc"><section name="Display"/></remote>)",
          "fromXml@111: Invalid configuration version:abc is not a valid version number" },
        { R"(<remote version="5.x.1"><section name="Display"/></remote>)",
          "fromXml@111: Invalid configuration version:5.x.1: invalid minor number" },
        { R"(<Remote version="5.1.2"><section name="Display"/></Remote>)", "" },
        { R"(<other><section name="Display"/></other>)", "" },
    };

    for (const auto& c : cases)
    {
        writeConfig (c.document);

        ConfigurationFile config ("remote");
        EventCounter<ConfigurationResetEvent> resets;
        config.getResetSubject().registerObserver (&resets);
        // A new recorder for each case, so that it holds only the warnings of the load that
        // follows.
        LogRecorder log;
        config.load (file_);

        EXPECT_FALSE (config.hasSection ("Display")) << c.document;
        EXPECT_EQ (resets.count, 0) << c.document;
        if (juce::String (c.expectedWarning).isEmpty())
            EXPECT_TRUE (log.warnings.empty()) << c.document;
        else
            EXPECT_EQ (log.warnings, std::vector<juce::String> { c.expectedWarning }) << c.document;

        // the next save replaces the refused file with this version's content
        ASSERT_TRUE (config.save());
        // Refusing a file does not detach it: the path stays the save target, and the refused
        // content is lost at the next save.
        EXPECT_EQ (juce::parseXML (file_)->getStringAttribute ("version"), "5.1.2");
        config.getResetSubject().unregisterObserver (&resets);
    }
}

TEST_F (ConfigurationTest, AcceptedFilesTakeSectionsInNameOrderFirstOfANameWins)
{
    // A version equal to or lower than 5.1.2 is accepted, and so is a file without one. 5.1 lacks
    // the third number and still counts as not greater; 4.9.9 is lower because the first number
    // decides.
    const juce::String accepted[] = { R"(version="5.1")", R"(version="5.1.2")", R"(version="4.9.9")", "" };
    for (const auto& version : accepted)
    {
        // Unlike the root, the section tag is matched without regard to case. The second "b" is
        // ignored rather than merged with the first, and an element with another tag is not taken
        // as a section.
        writeConfig ("<remote " + version + R"(>
            <section name="b"><value name="v">second</value></section>
            <SECTION name="a"><value name="v">first</value></SECTION>
            <section name="b"><value name="v">dropped</value></section>
            <other name="c"/>
          </remote>)");

        ConfigurationFile config ("remote");
        EventCounter<ConfigurationResetEvent> resets;
        config.getResetSubject().registerObserver (&resets);
        config.load (file_);

        EXPECT_EQ (resets.count, 1) << version;
        ASSERT_EQ (config.getSections().size(), 2u) << version;
        EXPECT_EQ (config.getSection ("b").getValue<juce::String> ("v", {}), "second");
        EXPECT_FALSE (config.hasSection ("c"));

        ASSERT_TRUE (config.save());
        const auto root = juce::parseXML (file_);
        ASSERT_EQ (root->getNumChildElements(), 2);
        // The source lists "b" first; the saved file follows the order of the names.
        EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), "a");
        EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("name"), "b");
        EXPECT_FALSE (file_.loadFileAsString().contains ("dropped"));
        config.getResetSubject().unregisterObserver (&resets);
    }
}

// Covers text that does not parse and a folder in place of a file. Both loads go to the same
// object, and neither may announce a reset, since observers would then read from an empty
// configuration.
TEST_F (ConfigurationTest, UnreadableFilesLeaveTheConfigurationEmpty)
{
    ConfigurationFile config ("remote");
    EventCounter<ConfigurationResetEvent> resets;
    config.getResetSubject().registerObserver (&resets);

    writeConfig ("this is not xml <");
    config.load (file_);
    EXPECT_TRUE (config.getSections().empty());

    const auto folder = temp_.getChildFile ("folder.config");
    ASSERT_TRUE (folder.createDirectory());
    config.load (folder);
    EXPECT_TRUE (config.getSections().empty());
    EXPECT_EQ (resets.count, 0);
    config.getResetSubject().unregisterObserver (&resets);
}

TEST_F (ConfigurationTest, FailedSaveReportsFalseAndKeepsTheSections)
{
    ConfigurationFile config ("remote");
    // The parent folder does not exist and save() does not create it, so writing fails while the
    // sections in memory stay usable.
    config.load (temp_.getChildFile ("missing-folder/app.config"));
    config.getSection ("Display").getElement ("x").addTextElement ("1");
    EXPECT_FALSE (config.save());
    EXPECT_EQ (config.getSection ("Display").getValue<int> ("x", 0), 1);

    // Without an earlier load() there is no path to write to, so save() returns false.
    ConfigurationFile neverLoaded ("remote");
    EXPECT_FALSE (neverLoaded.save());
}

TEST_F (ConfigurationTest, PreferencesValueIsCreatedOnceAndReplacedNotDuplicated)
{
    ConfigurationFile config ("remote");
    Preferences preferences;
    config.getNeedUpdateSubject().registerObserver (&preferences);
    config.load (file_);

    // Added beside the group's own value, to show that an update replaces only the value named
    // "properties" and leaves its neighbours alone.
    config.getSection ("Display").getElement ("other").addTextElement ("kept");
    ASSERT_TRUE (config.save());
    preferences.display_->zoom_.set (120);
    ASSERT_TRUE (config.save());

    const auto& section = config.getSection ("Display");
    int valuesNamedProperties = 0;
    for (auto* child : section.getChildIterator())
        if (child->getStringAttribute ("name") == "properties")
            ++valuesNamedProperties;
    EXPECT_EQ (valuesNamedProperties, 1);
    const auto* value = section.findElement ("properties");
    // One child means that the second save replaced the old "properties" element; appending would
    // have left both zoom values, 100 and 120.
    ASSERT_EQ (value->getNumChildElements(), 1);
    EXPECT_EQ (value->getChildElement (0)->getChildByAttribute ("name", "zoom")->getAllSubText(), "120");
    EXPECT_EQ (section.getValue<juce::String> ("other", {}), "kept");
}

TEST_F (ConfigurationTest, GroupsWithoutUsableSectionsKeepTheirValues)
{
    // "Display" has no value named "properties"; "Search" has one, but with text where the child
    // element is expected. Neither can be used.
    writeConfig (R"(<remote version="5.1.2">
        <section name="Display"><value name="other">x</value></section>
        <section name="Search"><value name="properties">text only</value></section>
      </remote>)");
    ConfigurationFile config ("remote");
    config.load (file_);

    Preferences preferences;
    // Differs from the default of 100, so the check can tell a kept value from one that was reset.
    preferences.display_->zoom_.set (130);
    preferences.load (config);
    EXPECT_EQ (preferences.display_->zoom_.get(), 130);
    EXPECT_TRUE (preferences.search_->online_.get());
}

TEST (ConfigurationSection, ValuesReadWithDefaults)
{
    Configuration::Section section ("s");
    // Appends elements directly instead of going through getElement(), which returns an existing
    // value and so could not produce the duplicate "number".
    auto add = [&section] (const char* name, const char* text)
    {
        auto* value = section.createNewChildElement ("value");
        value->setAttribute ("name", name);
        value->addTextElement (text);
    };
    add ("number", "42");
    add ("negative", " -7 ");
    add ("trailing", "12abc");
    add ("word", "abc");
    add ("empty", "");
    add ("number", "99");

    struct Case
    {
        const char* name;
        int expectedInt;
        const char* expectedText;
    };
    // The first of two equal names wins, so "number" is 42 and not 99. Spaces around a number are
    // accepted, but the text keeps them. "12abc" gives the integer default instead of 12, and an
    // empty value counts as missing for both types.
    const Case cases[] = {
        { "number", 42, "42" },    { "negative", -7, " -7 " }, { "trailing", -1, "12abc" },
        { "word", -1, "abc" },     { "empty", -1, "default" }, { "missing", -1, "default" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (section.getValue<int> (c.name, -1), c.expectedInt) << c.name;
        EXPECT_EQ (section.getValue<juce::String> (c.name, "default"), c.expectedText) << c.name;
    }
    // Six is the number of add() calls, with the duplicate included and nothing added for
    // "missing".
    EXPECT_EQ (section.getNumChildElements(), 6) << "reading creates nothing";

    // values are found by their first "name" attribute, whatever their tag
    auto* tagged = section.createNewChildElement ("bounds");
    tagged->setAttribute ("name", "geometry");
    EXPECT_EQ (&section.getElement ("geometry"), tagged);
    // In contrast to getValue(), getElement() creates a missing entry. The second call must return
    // the same object, or text added through one reference would be missing from the other.
    auto& created = section.getElement ("fresh");
    EXPECT_EQ (created.getTagName(), "value");
    EXPECT_EQ (&section.getElement ("fresh"), &created);
}

// Const access returns an empty section for an unknown name without storing it. The same call on a
// non-const object inserts the section, so even a plain lookup there changes what the next save
// writes.
TEST (ConfigurationSection, ConstAccessOfAMissingSectionIsEmpty)
{
    ConfigurationFile config ("remote");
    const auto& constConfig = config;
    EXPECT_FALSE (constConfig.hasSection ("none"));
    EXPECT_EQ (constConfig.getSection ("none").getNumChildElements(), 0);
    EXPECT_FALSE (constConfig.hasSection ("none"));
    config.getSection ("none");
    EXPECT_TRUE (constConfig.hasSection ("none"));
}

TEST (StateSaver, RestoresOnDestructionAndMovesOnce)
{
    bool sending = false;
    {
        // The constructor remembers the current value, false, and then assigns the new one.
        StateSaver<bool> saver (sending, true);
        EXPECT_TRUE (sending);
    }
    EXPECT_FALSE (sending);

    StateSaver<bool> member;
    {
        StateSaver<bool> local (sending, true);
        // The duty to restore passes to member along with the remembered false. The disarmed local
        // then leaves the block without touching sending.
        member = std::move (local);
        EXPECT_FALSE (local.isArmed());
    }
    EXPECT_TRUE (sending) << "a moved-from saver restores nothing";

    bool other = true;
    // The right side is built first and sets other to false. The assignment then restores sending
    // through the saver being replaced and takes over other; the temporary is disarmed by the
    // move, so other stays false until restore().
    member = StateSaver<bool> (other, false);
    EXPECT_FALSE (sending) << "assigning over an armed saver restores its variable";
    EXPECT_FALSE (other);
    member.restore();
    EXPECT_TRUE (other);
}
} // namespace common
