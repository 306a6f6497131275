/*
 * Checks the stored XML form of the cabinet search filters, how they load from it, and how
 * parameters drive the boolean ones. Changes travel from an IntParameter through one of the set's
 * observers into a property, and from there to a ChangeRecorder listening on the set's change
 * subject. Loading from XML is expected to bypass that last step. The remaining tests cover the
 * lifetime of a registered observer and the lookup through the service locator.
 */
#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxCommon/ServiceLocator.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ecosystemgui::preference::CabinetSearchPreferences;

// Integer parameter limited to 0 to 9, which leaves room for values such as 7 that are neither 0
// nor 1. The limits are set before the initial value.
class IntParameter : public model::NumericalParameterImpl<int>
{
public:
    explicit IntParameter (int value) : NumericalParameterImpl ("filter", "int", "")
    {
        getValueObject().setMin (0);
        getValueObject().setMax (9);
        getValueObject().set (value);
    }
};

// Collects the name of a property for each notification, so a repeated name means repeated
// changes. It unregisters itself on destruction and therefore must not outlive the preferences;
// declaring it after them ensures that.
struct ChangeRecorder : common::Observer<common::PropertyChangeEvent>
{
    explicit ChangeRecorder (CabinetSearchPreferences& set) : preferences (set)
    {
        set.getChangeSubject().registerObserver (this);
    }
    ~ChangeRecorder() override { preferences.getChangeSubject().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::PropertyChangeEvent& event) override
    {
        // The event carries the property but this test wants its name, so the property is looked
        // up by address among the named ones.
        for (const auto& [name, property] : preferences.getProperties())
            if (property == &event.property)
                names.push_back (name);
        return {};
    }

    CabinetSearchPreferences& preferences;
    std::vector<juce::String> names;
};

// Finds a direct child by its "name" attribute, or returns null. The result belongs to the given
// element and lives no longer than it.
const juce::XmlElement* findProperty (const juce::XmlElement& properties, const juce::String& name)
{
    for (auto* child : properties.getChildIterator())
        if (child->getStringAttribute ("name") == name)
            return child;
    return nullptr;
}
} // namespace

TEST (CabinetSearchPreferences, StartsWithTheDefaultsAllDefinedAndWritesThemInNameOrder)
{
    CabinetSearchPreferences preferences;
    const auto xml = preferences.getXmlElement();
    ASSERT_NE (xml, nullptr);

    // In the stored form the set is sorted by name, so "favoriteCabinets" comes first.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "favoriteCabinets", "std::unordered_set<vx::String>" },
        { "showBassCabinets", "1" },
        { "showComputerCabinets", "1" },
        { "showDravonCabinets", "1" },
        { "showFavoritesOnly", "0" },
        { "showGuitarCabinets", "1" },
        { "showOnlineCabinets", "1" },
        { "showUserIRs", "1" },
    };
    // Stops the test on a different count, because the loop below fetches a child for each
    // expected row.
    ASSERT_EQ (xml->getNumChildElements(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* element = xml->getChildElement ((int) i);
        SCOPED_TRACE (expected[i].first.toStdString());
        EXPECT_EQ (element->getStringAttribute ("name"), expected[i].first);
        EXPECT_EQ (element->getStringAttribute ("defined"), "1");
        // The first row's second column is a type name, while the other rows hold the stored text
        // of a bool, so the set is checked separately.
        if (i == 0)
        {
            EXPECT_EQ (element->getStringAttribute ("type"), expected[i].second);
            const auto* sequence = element->getChildByName ("sequence");
            ASSERT_NE (sequence, nullptr);
            // An empty set still counts as defined: the sequence is written with size 0 rather
            // than left out.
            EXPECT_EQ (sequence->getStringAttribute ("size"), "0");
        }
        else
        {
            EXPECT_EQ (element->getStringAttribute ("type"), "bool");
            EXPECT_EQ (element->getAllSubText(), expected[i].second);
        }
    }
}

TEST (CabinetSearchPreferences, ReadsAStoredSetWithoutNotifyingAndKeepsFavouritesAcrossARoundTrip)
{
    CabinetSearchPreferences stored;
    stored.favoriteCabinets_.set ({ "a cabinet", "my IR" });
    // Differs from the default of true, so reading false later proves that the value came from the
    // XML.
    stored.showOnlineCabinets_.set (false);
    const auto xml = stored.getXmlElement();

    CabinetSearchPreferences preferences;
    // Registered before loading, so that a notification sent during the load would be recorded.
    ChangeRecorder recorder (preferences);
    ASSERT_TRUE (preferences.setFromXmlElement (*xml));

    EXPECT_TRUE (recorder.names.empty()) << "loading tells no observer";
    EXPECT_FALSE (preferences.showOnlineCabinets_.get());
    EXPECT_TRUE (preferences.showBassCabinets_.get());
    // The set is unordered, so the comparison does not depend on the order in which the names were
    // stored.
    EXPECT_EQ (preferences.favoriteCabinets_.get(), (common::StringUnorderedSet { "a cabinet", "my IR" }));
    EXPECT_TRUE (preferences.favoriteCabinets_.isDefined());
}

TEST (CabinetSearchPreferences, AStoredTypeMismatchLeavesTheValueButUndefinesIt)
{
    CabinetSearchPreferences preferences;
    const auto xml = preferences.getXmlElement();
    // findProperty returns a const pointer, but the element is edited in place to imitate a set
    // stored with another type.
    auto* bass = const_cast<juce::XmlElement*> (findProperty (*xml, "showBassCabinets"));
    ASSERT_NE (bass, nullptr);
    bass->setAttribute ("type", "int");
    bass->deleteAllTextElements();
    // The text is the opposite of the current value, so a load that ignored the type would turn
    // the property to false and fail the check below.
    bass->addTextElement ("0");

    preferences.setFromXmlElement (*xml);
    EXPECT_TRUE (preferences.showBassCabinets_.get());
    EXPECT_FALSE (preferences.showBassCabinets_.isDefined());

    const auto saved = preferences.getXmlElement();
    const auto* savedBass = findProperty (*saved, "showBassCabinets");
    ASSERT_NE (savedBass, nullptr);
    // The value in memory is still true, but an undefined property is saved without text, so that
    // true does not reach the stored form.
    EXPECT_EQ (savedBass->getStringAttribute ("defined"), "0");
    EXPECT_TRUE (savedBass->getAllSubText().isEmpty());
}

TEST (CabinetSearchPreferences, EachObserverSetsItsOwnPropertyFromANonZeroParameterValue)
{
    CabinetSearchPreferences preferences;
    using Member = common::PropertyImpl<bool> CabinetSearchPreferences::*;
    using ObserverMember = CabinetSearchPreferences::ParameterObserver CabinetSearchPreferences::*;
    // Pairs each observer with the property it should set and that property's name. Pointers to
    // members let one loop run the same steps on the same preferences object; a new filter needs a
    // row here.
    const std::vector<std::tuple<ObserverMember, Member, juce::String>> table {
        { &CabinetSearchPreferences::onlineObserver_, &CabinetSearchPreferences::showOnlineCabinets_, "showOnlineCabinets" },
        { &CabinetSearchPreferences::computerObserver_, &CabinetSearchPreferences::showComputerCabinets_, "showComputerCabinets" },
        { &CabinetSearchPreferences::dravonObserver_, &CabinetSearchPreferences::showDravonCabinets_, "showDravonCabinets" },
        { &CabinetSearchPreferences::guitarObserver_, &CabinetSearchPreferences::showGuitarCabinets_, "showGuitarCabinets" },
        { &CabinetSearchPreferences::bassObserver_, &CabinetSearchPreferences::showBassCabinets_, "showBassCabinets" },
        { &CabinetSearchPreferences::userIRsObserver_, &CabinetSearchPreferences::showUserIRs_, "showUserIRs" },
        { &CabinetSearchPreferences::favoritesOnlyObserver_, &CabinetSearchPreferences::showFavoritesOnly_, "showFavoritesOnly" },
    };

    for (const auto& [observer, property, name] : table)
    {
        SCOPED_TRACE (name.toStdString());
        IntParameter parameter (1);
        parameter.registerObserver (&(preferences.*observer));
        // Created after the observer is registered, so it records what the two setValue calls
        // below bring about. A new recorder for each row starts with an empty list.
        ChangeRecorder recorder (preferences);

        parameter.setValue (0);
        EXPECT_FALSE ((preferences.*property).get());
        // 7 shows that any non-zero value counts as true, not just 1.
        parameter.setValue (7);
        EXPECT_TRUE ((preferences.*property).get());
        EXPECT_TRUE ((preferences.*property).isDefined());
        // The steps 0 and 7 give one notification each, hence the name twice. A mixed-up observer
        // would record another name.
        EXPECT_EQ (recorder.names, (std::vector<juce::String> { name, name })) << "only its own property, once per change";
        // The observer belongs to the preferences, which live through all rows, while the
        // parameter ends with this one.
        parameter.unregisterObserver (&(preferences.*observer));
    }
}

TEST (CabinetSearchPreferences, AnObserverLeavesItsParameterWhenTheSetIsDestroyed)
{
    // Declared outside the inner block so that it outlives the preferences. The observer is not
    // unregistered by hand, which leaves that to its own destruction.
    IntParameter parameter (1);
    {
        CabinetSearchPreferences preferences;
        parameter.registerObserver (&preferences.guitarObserver_);
    }
    parameter.setValue (0); // would reach a destroyed set
    EXPECT_EQ (parameter.getValue(), 0);
}

TEST (CabinetSearchPreferences, IsFoundUnderItsServiceKeyOnceRegistered)
{
    CabinetSearchPreferences preferences;
    auto& locator = common::ServiceLocator::instance();
    locator.registerServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey, &preferences, false);
    // The key is spelled out here instead of using serviceKey, so a change to the constant's text
    // makes the test fail.
    EXPECT_EQ (locator.getServiceInstance<CabinetSearchPreferences> ("ecosystemgui::preference::CabinetSearchPreferences"),
               &preferences);
    // The locator holds a pointer to a local object, so the entry has to go before the test
    // returns.
    locator.unregisterService (CabinetSearchPreferences::serviceKey);
}
