/*
 * Lets a test drive the account dialogs with no real web service: their texts are spliced into the
 * shared dialog messages, the service address points at a fake server, and preferences and
 * configuration go to a temporary folder. A test builds AccountEnvironment first, may add routes
 * that override the default replies, runs the dialog with driver actions such as choose, and then
 * reads the recorded requests. The created flag links two replies: the account request sets it,
 * and the address check answers differently from then on.
 */
#pragma once

#include "DialogTestSupport.h"

#include <VxEcosystemGUI/LoginManager.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/Preferences.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <atomic>

namespace accounttest
{
/** The messages of the account dialogs, with the years of the birth-year box as given. */
inline juce::String accountMessages (const juce::String& yearFromNow = "13", const juce::String& numberOfYears = "3")
{
    // The two years are pasted between raw string pieces without escaping, so they must be text
    // that is valid inside an XML element. The defaults give 13 and 3.
    const juce::String groups = R"(
      <group id="Welcome">
        <string id="Title">Welcome</string>
        <string id="SubTitle">Your account is ready.</string>
        <string id="Continue">Continue</string>
        <group id="Message">
          <string id="Column1">First column</string>
          <string id="Column2">Second column</string>
        </group>
      </group>
      <group id="SignUp">
        <string id="Title">Create an account</string>
        <group id="Errors">
          <string id="InvalidEmail">Bad e-mail.</string>
          <string id="EmailAlreadyRegistered">Already registered.</string>
          <string id="EmptyField">Empty field.</string>
          <string id="InvalidBirthDate">Bad birth date.</string>
          <string id="InvalidPassword">Bad password.</string>
          <string id="InvalidPasswordConfirmation">Passwords differ.</string>
          <string id="InvalidCountry">Bad country.</string>
          <string id="InvalidState">Bad state.</string>
          <string id="EmailNotValidated">Not confirmed.</string>
          <string id="ServerError">Server error.</string>
          <string id="UnexpectedError">Unexpected error.</string>
        </group>
        <group id="StepOne">
          <string id="Title">Your account</string>
          <string id="Email">E-mail</string>
          <string id="FirstName">First name</string>
          <string id="LastName">Last name</string>
          <string id="Password">Password</string>
          <string id="ConfirmPassword">Confirm password</string>
          <string id="BirthDate">Birth date</string>
          <string id="YearFromNow">)" + yearFromNow + R"(</string>
          <string id="NumberOfYears">)" + numberOfYears + R"(</string>
        </group>
        <group id="StepTwo">
          <string id="Title">Your address</string>
          <string id="Address1">Address</string>
          <string id="Address2">Address 2</string>
          <string id="Zip">Zip</string>
          <string id="City">City</string>
          <string id="Country">Country</string>
          <string id="State">State</string>
          <string id="Phone">Phone</string>
        </group>
        <group id="StepThree">
          <string id="Title">Confirm your e-mail</string>
          <string id="Message0">We sent you an e-mail.</string>
          <string id="Message1">Follow its link.</string>
          <string id="Resend">Resend</string>
        </group>
        <group id="Validation">
          <string id="Title">Check your details</string>
          <string id="Message">Please check.</string>
          <string id="AccountInfo">Account</string>
          <string id="Address">Address</string>
          <string id="Subscribe">Subscribe</string>
          <string id="Subscribe2">Unsubscribe at any time.</string>
          <string id="Create">Create</string>
          <string id="Cancel">Cancel</string>
        </group>
      </group>)";
    auto xml = guitest::DialogTestEnvironment::userMessages (R"(
  <group id="Words">
    <string id="Ok">OK</string>
    <string id="Next">Next</string>
    <string id="Previous">Previous</string>
  </group>)");
    const juce::String loginErrors = R"(
        <group id="ErrorWindow">
          <string id="Title">Sign-in failed</string>
          <string id="Message">Not signed in: {1}</string>
          <string id="Button">Close</string>
        </group>
        <group id="Offline">
          <string id="Title">No internet connection</string>
          <string id="Message">Working offline.</string>
          <string id="Button">OK</string>
        </group>)";
    // The errors go in just before the InvalidLoginPassword group, whose opening tag is put back
    // at the end. String::replace returns the text unchanged when it finds nothing, so renaming
    // that group in the base messages would drop these texts without any error here.
    xml = xml.replace ("<group id=\"InvalidLoginPassword\">", loginErrors + "\n        <group id=\"InvalidLoginPassword\">");
    // These groups become the first children of UserAccount. The search text includes four leading
    // spaces, so a shallower indentation in the base messages is enough to leave Welcome and
    // SignUp out.
    return xml.replace ("    <group id=\"UserAccount\">", "    <group id=\"UserAccount\">" + groups);
}

// France is marked as having no states and United States as having them, with two listed, so a
// test can pick a country of either kind.
const char* const countriesXml = "<countries>"
                                 "<country countryName=\"France\" countryHasStates=\"0\"/>"
                                 "<country countryName=\"United States\" countryHasStates=\"1\">"
                                 "<state state=\"Ohio\"/><state state=\"Texas\"/></country>"
                                 "</countries>";

/** The dialog environment with the sign-up's web service on a fake server, a configuration
    and login preferences in a temporary folder, all registered for the test. */
class AccountEnvironment : public guitest::DialogTestEnvironment
{
public:
    /** The birth-year messages as given (the message library keeps the first text of an id,
        so they are chosen here). */
    explicit AccountEnvironment (const juce::String& yearFromNow = "13", const juce::String& numberOfYears = "3")
    {
        setUserMessages (accountMessages (yearFromNow, numberOfYears));
        getFeatureFlags().set ("WebServiceUrl", server.urlFor ("/ws/"));
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<ecosystem::VelaruneWebServiceProvider> (ecosystem::VelaruneWebServiceProvider::serviceKey,
                                                                                &provider, false);
        configuration.load (temp.getFolder().getChildFile ("app.config"));
        locator.registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
        ecosystem::Preferences::setInstance (std::make_unique<ecosystem::Preferences> (
            ecosystem::Preferences::Locations { temp.getFolder().getChildFile ("Licenses"), temp.getFolder().getChildFile ("App") },
            nullptr));

        // These are static members, so values left by an earlier test in the same process would
        // carry over unless they are cleared here.
        ecosystemgui::LoginManager::previousEmail_ = {};
        ecosystemgui::LoginManager::previousRemember_ = false;

        route ({ { "opt", "gac" } }, countriesXml);
        // The order of the two iev routes matters. A request with opt=iev alone gets this fixed
        // text; one that also carries pwdR=dummy fits both routes and takes the later one. Added
        // the other way round, this general reply would hide the one that depends on created.
        route ({ { "opt", "iev" } }, "Email not registered"); // the registration check
        // The address check answers "validated" once the account was created.
        server.addRoute ("GET", "/ws/api.php", query ({ { "opt", "iev" }, { "pwdR", "dummy" } }),
                         [this] (const testsupport::WebRequestRecord&)
                         { return testsupport::WebReply::text (created ? "Email validated" : "Email not registered"); });
        route ({ { "opt", "cnc" } }, "Customer OK");
        // The account request sets created before its reply goes out, so an address check that
        // follows already gets "Email validated". A test that routes cna to a fixed reply bypasses
        // this function, and created stays false.
        server.addRoute ("GET", "/ws/api.php", query ({ { "opt", "cna" } }), [this] (const testsupport::WebRequestRecord&)
        {
            created = true;
            return testsupport::WebReply::text ("Pending registration");
        });
    }

    ~AccountEnvironment()
    {
        // A destructor body runs before the members are destroyed, so the preferences go while
        // their temporary folder still exists.
        ecosystem::Preferences::deleteInstance();
    }

    static juce::StringPairArray query (std::initializer_list<std::pair<const char*, const char*>> parameters)
    {
        juce::StringPairArray result;
        for (const auto& [name, value] : parameters)
            result.set (name, value);
        return result;
    }

    /** A fixed reply to requests with these parameters; the route added last wins. */
    void route (std::initializer_list<std::pair<const char*, const char*>> parameters, const juce::String& reply)
    {
        // The operations share one path, so only the parameters tell the routes apart. The path
        // has to begin with the /ws/ given to the feature flag.
        server.addRoute ("GET", "/ws/api.php", query (parameters), testsupport::WebReply::text (reply));
    }

    /** The requests of that operation so far. */
    std::vector<testsupport::WebRequestRecord> requests (const juce::String& opt) const
    {
        std::vector<testsupport::WebRequestRecord> found;
        for (const auto& request : server.getRequests())
            if (request.params["opt"] == opt)
                found.push_back (request);
        return found;
    }

    // Members are destroyed in reverse order: the configuration goes before the temporary folder
    // that holds its file, and the provider before the server. Keep that in mind when adding or
    // moving one.
    testsupport::FakeWebServer server;
    ecosystem::LegacyApiProvider provider;
    testsupport::TempFolder temp;
    common::ConfigurationFile configuration { "Orrinet" };
    // Atomic, so that it does not matter which thread the server runs the reply functions on.
    std::atomic<bool> created { false };
};

/** The first visible descendant of that type and component name; null when none. */
template <class T>
T* findIn (juce::Component& root, const juce::String& name)
{
    // The walk is depth first: a child, then its whole subtree, then the next sibling. A hidden
    // child is skipped with everything below it, so a control on a hidden page is not found even
    // if its own visible flag is set. The root itself is not tested.
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getName() == name)
            return found;
        if (auto* found = findIn<T> (*child, name))
            return found;
    }
    return nullptr;
}

/** Selects an item of a visible combo box of the modal by its text, as a user's choice does. */
inline testsupport::ModalDriver::Action choose (const juce::String& comboName, const juce::String& itemText)
{
    // The strings are captured by copy because the action may run after the caller's arguments are
    // gone. The combo box is looked up only then, so it must be visible when the action runs, not
    // when it is made.
    return [comboName, itemText] (testsupport::ModalView& view)
    {
        auto* combo = findIn<juce::ComboBox> (view.getComponent(), comboName);
        if (combo == nullptr)
            throw std::runtime_error (("no combo box " + comboName).toStdString());
        for (int i = 0; i < combo->getNumItems(); ++i)
            if (combo->getItemText (i) == itemText)
            {
                // The synchronous notification runs the box's listeners before the call returns,
                // so their changes are in place for the next action.
                combo->setSelectedItemIndex (i, juce::sendNotificationSync);
                return;
            }
        throw std::runtime_error (("no item " + itemText).toStdString());
    };
}
} // namespace accounttest
