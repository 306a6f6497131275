/*
 * Checks how the preference sets held by UserPreference are published, saved into the
 * configuration file and read back from it. The fixture registers the preferences with the
 * configuration, so a save makes them write their sets; saved() then parses the file, and
 * storedSet() and storedProperty() walk down to one property. In the other direction, store() puts
 * a hand-written set into the configuration in memory and load() reads it, which shows what
 * happens to mistyped, unknown and broken entries. The last test drives the observers that turn
 * parameter changes into remembered lengths and an offset.
 */
#include "ShellFixture.h"

#include <OrrinetShell/DirectoriesSetting.h>
#include <OrrinetShell/UserPreference.h>

#include <gtest/gtest.h>

using shelltest::ShellFixture;
using vx::UserPreference;

namespace
{
/** The configuration as the file holds it after a save. */
std::unique_ptr<juce::XmlElement> saved (common::ConfigurationFile& configuration)
{
    // The save comes first because it is what makes the registered observers write their current
    // values; parsing the file without it would show an older state. parseXML gives null when the
    // file cannot be parsed.
    EXPECT_TRUE (configuration.save());
    return juce::parseXML (configuration.getFile());
}

// Goes from the section with the group's name to its "properties" value and returns that value's
// first child element, or null when one of these steps finds nothing. The result belongs to root,
// so root must be kept alive while it is used.
const juce::XmlElement* storedSet (const juce::XmlElement& root, const juce::String& group)
{
    for (auto* section : root.getChildWithTagNameIterator ("section"))
        if (section->getStringAttribute ("name") == group)
            for (auto* value : section->getChildIterator())
                if (value->getStringAttribute ("name") == "properties")
                    return value->getFirstChildElement();
    return nullptr;
}

// Takes the set by reference, so a caller must be sure that storedSet() found one. The first
// property with the name wins, and null means there is none.
const juce::XmlElement* storedProperty (const juce::XmlElement& set, const juce::String& name)
{
    for (auto* property : set.getChildIterator())
        if (property->getStringAttribute ("name") == name)
            return property;
    return nullptr;
}

/** Writes the stored set of a group into the configuration, as an earlier run left it. */
void store (common::Configuration& configuration, const juce::String& group, const juce::String& propertiesXml)
{
    // The old content is removed first because a test may store the same group several times, and
    // an earlier set left in front would be the first child again. release() hands the parsed
    // element over to the value, which then owns it.
    auto& value = configuration.getSection (group).getElement ("properties");
    value.deleteAllChildElements();
    value.addChildElement (juce::parseXML (propertiesXml).release());
}

struct PreferenceFixture : ShellFixture
{
    PreferenceFixture()
    {
        // The member initialiser below runs before this body, so the pointer is already valid.
        // Without this registration a save would not reach the preferences, and their sections
        // would be absent from the file.
        configuration.getNeedUpdateSubject().registerObserver (preferences.get());
    }

    std::unique_ptr<UserPreference> preferences = std::make_unique<UserPreference>();
};
} // namespace

TEST (UserPreference, EverySetIsPublishedUnderItsKeyWhileTheRegistryLives)
{
    PreferenceFixture f;
    // Addresses are compared, so the key must lead to the registry's own object; an equal copy
    // would not pass.
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::PlayingModePreferences> ("ecosystemgui::preference::PlayingModePreferences"),
               &f.preferences->playingModePreferences_.get());
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::CabinetSearchPreferences> ("ecosystemgui::preference::CabinetSearchPreferences"),
               &f.preferences->cabinetSearchPreferences_.get());
    EXPECT_EQ (ShellFixture::find<remote::preference::UserIRTransferPreferences> ("remote::preference::UserIRTransferPreferences"),
               &f.preferences->userIRTransferPreferences_.get());
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::PresetPreferences> ("ecosystemgui::preference::PresetPreferences"),
               &f.preferences->presetPreferences_.get());
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::cabinetview::Preferences> ("ecosystemgui::preference::cabinetview::Preferences"),
               &f.preferences->cabinetViewPreferences_.get());
    EXPECT_EQ (ShellFixture::find<gui::helpdesk::Preferences> ("gui::helpdesk::Preferences"), &f.preferences->helpdeskPreferences_.get());

    // The keys must go with the registry, since a lookup that still answered would hand out a
    // pointer to a destroyed set.
    f.preferences.reset();
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::CabinetSearchPreferences> ("ecosystemgui::preference::CabinetSearchPreferences"), nullptr);
    EXPECT_EQ (ShellFixture::find<gui::helpdesk::Preferences> ("gui::helpdesk::Preferences"), nullptr);
    EXPECT_EQ (ShellFixture::find<ecosystemgui::preference::PresetPreferences> ("ecosystemgui::preference::PresetPreferences"), nullptr);
}

TEST (UserPreference, AnEmptyConfigurationIsSavedWithEveryDefault)
{
    PreferenceFixture f;
    vx::DirectoriesSetting directories;
    // The folders are not part of UserPreference, so this observer passes the save on to them. It
    // refers to directories and is declared after it, so it is destroyed first.
    common::ObserverFunction<common::ConfigurationNeedUpdateEvent> folders (
        f.configuration.getNeedUpdateSubject(), [&] (const auto& event) { directories.updateConfiguration (event.configuration); });

    const auto root = saved (f.configuration);
    ASSERT_NE (root, nullptr);
    juce::StringArray sections;
    for (auto* section : root->getChildWithTagNameIterator ("section"))
        sections.add (section->getStringAttribute ("name"));
    // Sections are expected in character order, where capitals precede small letters:
    // "Directories" therefore comes before "cabinet-search".
    EXPECT_EQ (sections, juce::StringArray ({ "Directories", "cabinet-search", "cabinet-view", "helpdesk", "playing-mode", "preset", "user-ir-transfer" }));

    const struct { const char* group; int count; } groups[] = {
        { "cabinet-search", 8 }, { "cabinet-view", 1 }, { "helpdesk", 3 }, { "playing-mode", 2 }, { "preset", 1 }, { "user-ir-transfer", 2 }, { "Directories", 3 },
    };
    for (const auto& g : groups)
    {
        SCOPED_TRACE (g.group);
        const auto* set = storedSet (*root, g.group);
        ASSERT_NE (set, nullptr);
        EXPECT_EQ (set->getTagName(), "properties");
        EXPECT_EQ (set->getNumChildElements(), g.count);
        for (auto* property : set->getChildIterator())
        {
            EXPECT_EQ (property->getTagName(), "property");
            EXPECT_TRUE (property->hasAttribute ("name") && property->hasAttribute ("type"));
            // A default that nobody has changed still counts as defined. Only a value that failed
            // to load is saved with "0", as the next test shows.
            EXPECT_EQ (property->getStringAttribute ("defined"), "1") << property->getStringAttribute ("name");
        }
    }

    const auto* search = storedSet (*root, "cabinet-search");
    EXPECT_EQ (search->getFirstChildElement()->getStringAttribute ("name"), "favoriteCabinets") << "first in name order";
    EXPECT_EQ (search->getFirstChildElement()->getStringAttribute ("type"), "std::unordered_set<vx::String>");
    EXPECT_EQ (search->getFirstChildElement()->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<sequence size=\"0\"/>");
    const auto* transfer = storedSet (*root, "user-ir-transfer");
    const auto* length = storedProperty (*transfer, "irLength");
    EXPECT_EQ (length->getStringAttribute ("type"), "LengthMap");
    // An empty map still writes its dictionary element. Loading depends on it: a length map
    // without one is refused and ends the reading of its set.
    EXPECT_EQ (length->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), "<dictionary/>");
    EXPECT_EQ (storedProperty (*transfer, "irOffset")->getAllSubText(), "0");
    EXPECT_EQ (storedProperty (*transfer, "irOffset")->getStringAttribute ("type"), "int");

    const auto* folders_ = storedSet (*root, "Directories");
    for (const auto* name : { "userBackupDirectory", "userIRDirectory", "userPresetDirectory" })
    {
        const auto* property = storedProperty (*folders_, name);
        ASSERT_NE (property, nullptr) << name;
        EXPECT_EQ (property->getStringAttribute ("type"), "vx::String");
    }
    EXPECT_EQ (storedProperty (*folders_, "userPresetDirectory")->getAllSubText(),
               f.documents.getChildFile ("Presets").getFullPathName());
}

TEST (UserPreference, LoadingReadsStoredValuesAndMarksMistypedOnesUndefined)
{
    PreferenceFixture f;
    auto& search = f.preferences->cabinetSearchPreferences_.get();
    int notifications = 0;
    common::ObserverFunction<common::PropertyChangeEvent> counter (search.getChangeSubject(), [&] (const auto&) { ++notifications; });
    // Three cases in one set: a bool stored as int, a name that the set does not have, and a good
    // value placed last to show that reading carries on past the other two.
    store (f.configuration, "cabinet-search",
           "<properties>"
           "<property name=\"showBassCabinets\" type=\"int\" defined=\"1\">0</property>"
           "<property name=\"showGone\" type=\"bool\" defined=\"1\">1</property>"
           "<property name=\"showOnlineCabinets\" type=\"bool\" defined=\"1\">0</property>"
           "</properties>");
    store (f.configuration, "user-ir-transfer",
           "<properties>"
           "<property name=\"irLength\" type=\"LengthMap\" defined=\"1\"/>"
           "<property name=\"irOffset\" type=\"int\" defined=\"1\">7</property>"
           "</properties>");

    // Cleared just before loading so that the count below covers this load alone. It is 2 for both
    // sets together, so the missing dictionary in the transfer set logs nothing.
    f.gui.clearLoggedErrors();
    f.preferences->load (f.configuration);
    EXPECT_TRUE (ShellFixture::logged (f.gui.getLoggedErrors(), "Invalid showBassCabinets property type for :bool expected, int read in xml data"));
    EXPECT_EQ (f.gui.getLoggedErrors().size(), 2u) << "and the unknown name";
    EXPECT_TRUE (search.showBassCabinets_.get()) << "kept";
    EXPECT_FALSE (search.showBassCabinets_.isDefined());
    EXPECT_FALSE (search.showOnlineCabinets_.get()) << "read after the unknown name";
    EXPECT_EQ (notifications, 0) << "loading tells nobody";

    // A length map without its dictionary stops the set's reading there.
    auto& transfer = f.preferences->userIRTransferPreferences_.get();
    EXPECT_FALSE (transfer.irLength_.isDefined());
    // The stored 7 is never reached because irOffset comes after the broken map, so the offset
    // keeps its default of 0.
    EXPECT_EQ (transfer.irOffset_.get(), 0);

    const auto root = saved (f.configuration);
    const auto* bass = storedProperty (*storedSet (*root, "cabinet-search"), "showBassCabinets");
    // The value true is kept in memory but not written: an undefined property is saved with its
    // name and type, "0" for defined and no content.
    EXPECT_EQ (bass->getStringAttribute ("defined"), "0");
    EXPECT_EQ (bass->getNumChildElements(), 0);
    EXPECT_TRUE (bass->getAllSubText().isEmpty());
}

TEST (UserPreference, StoredLengthMapsReadByTheirRules)
{
    PreferenceFixture f;
    auto& transfer = f.preferences->userIRTransferPreferences_.get();
    // Wraps the entries in a full set, loads it and returns the resulting map. The offset of 3
    // after the map serves as a probe: it arrives only when reading got past the map.
    const auto read = [&] (const juce::String& entries)
    {
        store (f.configuration, "user-ir-transfer",
               "<properties><property name=\"irLength\" type=\"LengthMap\" defined=\"1\"><dictionary>" + entries
                   + "</dictionary></property><property name=\"irOffset\" type=\"int\" defined=\"1\">3</property></properties>");
        f.preferences->load (f.configuration);
        return transfer.irLength_.get();
    };
    using Map = common::IntIntMap;
    // With a duplicate key the first entry wins, so 5 stays and 7 is dropped.
    EXPECT_EQ (read ("<entry><key>1</key><value>5</value></entry><entry><key>1</key><value>7</value></entry>"), (Map { { 1, 5 } }));
    // Leading space is skipped (" 42" gives 42), text that is no number gives 0, and a number too
    // large for an int is held at 2147483647. Tag names match in capitals too.
    EXPECT_EQ (read ("<entry><key> 42</key><value>1</value></entry><entry><key>a</key><value>2</value></entry>"
                     "<ENTRY><KEY>99999999999</KEY><VALUE>3</VALUE></ENTRY>"),
               (Map { { 0, 2 }, { 42, 1 }, { 2147483647, 3 } }));
    EXPECT_TRUE (transfer.irLength_.isDefined());
    EXPECT_EQ (transfer.irOffset_.get(), 3);

    // Set to 9, which differs from the 3 in the stored set, so that the check below can tell an
    // untouched offset from one that was read.
    transfer.irOffset_.set (9);
    // One entry without a value spoils the whole map: the complete entry for key 4 is dropped as
    // well and the map comes back empty.
    EXPECT_EQ (read ("<entry><key>4</key><value>1</value></entry><entry><key>5</key></entry>"), Map {});
    EXPECT_FALSE (transfer.irLength_.isDefined());
    EXPECT_EQ (transfer.irOffset_.get(), 9) << "reading stopped at the broken map";
}

TEST (UserPreference, TheTransferObserversRememberLengthsPerUnitAndTheOffset)
{
    PreferenceFixture f;
    auto& transfer = f.preferences->userIRTransferPreferences_.get();
    const auto option = [] (const char* name)
    {
        auto parameter = std::make_unique<model::IntParameter> (name, "int", "");
        parameter->getValueObject().setMin (0);
        parameter->getValueObject().setMax (3);
        return parameter;
    };
    auto tessel = option ("definition"), orvel = option ("definition"), stray = option ("definition"), latency = option ("latency");
    // The keys hang on the parameter's address, not its name, as three parameters here are called
    // "definition". unitKey (4, 0) gives 4 × 1000 + 0 = 4000 and unitKey (6, 2) gives 6 × 1000 + 2
    // = 6002. stray gets no key yet, so its changes are ignored.
    transfer.lengthParameterKeys_[tessel.get()] = remote::preference::UserIRTransferPreferences::unitKey (4, 0);
    transfer.lengthParameterKeys_[orvel.get()] = remote::preference::UserIRTransferPreferences::unitKey (6, 2);
    for (auto* parameter : { tessel.get(), orvel.get(), stray.get() })
        parameter->registerObserver (&transfer.lengthChangedObserver_);
    latency->registerObserver (&transfer.offsetChangedObserver_);
    int notifications = 0;
    common::ObserverFunction<common::PropertyChangeEvent> counter (transfer.getChangeSubject(), [&] (const auto&) { ++notifications; });

    tessel->setValue (2);
    orvel->setValue (3);
    stray->setValue (1);
    EXPECT_EQ (transfer.irLength_.get(), (common::IntIntMap { { 4000, 2 }, { 6002, 3 } }));
    // A second change for the same key replaces the remembered length, 2 becoming 1, and leaves
    // the other unit's entry alone.
    tessel->setValue (1);
    EXPECT_EQ (transfer.irLength_.get(), (common::IntIntMap { { 4000, 1 }, { 6002, 3 } }));
    latency->setValue (2);
    EXPECT_EQ (transfer.irOffset_.get(), 2);
    // The four are tessel twice, orvel once and latency once.
    EXPECT_EQ (notifications, 4) << "each remembered change is announced, the stray one is not";

    // Saved entries come in key order.
    transfer.lengthParameterKeys_[stray.get()] = 5;
    // stray stands at 1 from before, so 0 is a real change, and with key 5 now known its length is
    // stored.
    stray->setValue (0);
    const auto root = saved (f.configuration);
    const auto* dictionary = storedProperty (*storedSet (*root, "user-ir-transfer"), "irLength")->getFirstChildElement();
    juce::StringArray keys;
    for (auto* entry : dictionary->getChildIterator())
        keys.add (entry->getChildByName ("key")->getAllSubText());
    // The order is by number. As text, "5" would come between "4000" and "6002".
    EXPECT_EQ (keys, juce::StringArray ({ "5", "4000", "6002" }));
}
