/*
 * Takes a new customer through account creation as a chain of steps guarded by state_. Each step
 * demands the exact number the step before it left behind, from 0 up to 4, checks its input
 * locally, asks the web service through load, and raises state_ once the reply is accepted. A
 * failed step leaves state_ alone, so it can be tried again with other input. The country list is
 * fetched by a worker from construction on; the first step takes it over and the third checks the
 * address against it.
 */
#include <VxEcosystem/AccountCreationWorkflow.h>

#include "LogLine.h"

#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/StringValidator.h>
#include <VxCommon/URILoader.h>

#include <algorithm>

namespace ecosystem
{
const juce::String AccountCreationWorkflow::UnexpectedError ("UnexpectedError");
const juce::String AccountCreationWorkflow::ServerError ("ServerError");
const juce::String AccountCreationWorkflow::InvalidEmail ("InvalidEmail");
const juce::String AccountCreationWorkflow::InvalidPassword ("InvalidPassword");
const juce::String AccountCreationWorkflow::InvalidPasswordConfirmation ("InvalidPasswordConfirmation");
const juce::String AccountCreationWorkflow::EmailAlreadyRegistered ("EmailAlreadyRegistered");
const juce::String AccountCreationWorkflow::EmptyField ("EmptyField");
const juce::String AccountCreationWorkflow::InvalidBirthDate ("InvalidBirthDate");
const juce::String AccountCreationWorkflow::InvalidCountry ("InvalidCountry");
// Stands for two cases: a step called out of order, and a state of the address that is not in the
// chosen country's list.
const juce::String AccountCreationWorkflow::InvalidState ("InvalidState");
const juce::String AccountCreationWorkflow::EmailNotValidated ("EmailNotValidated");

AccountCreationWorkflow::AccountCreationWorkflow (VelaruneWebService& webService)
    : webService_ (webService)
{
    // Started in the body, when the members exist, because the worker captures this. Loading early
    // gives the list time to arrive while the customer fills in the first form.
    startLoadingCountries();
}

AccountCreationWorkflow::~AccountCreationWorkflow()
{
    // The worker calls into this object: it must be over before the members go.
    if (auto* worker = countriesFuture_.getThread())
        worker->waitUntilFinished();
}

void AccountCreationWorkflow::startLoadingCountries()
{
    // The address is built on the calling thread and copied into the lambda, so the worker does
    // not use webService_.
    const auto uri = webService_.getCountryListURI();
    countriesFuture_ = vx::future<Countries> ([this, uri] { return loadCountries (uri); });
}

//==============================================================================
AccountCreationWorkflow::Countries AccountCreationWorkflow::loadCountries (const common::URIInfo& uri) const
{
    // Runs on the worker. A failed connection, a read error, an empty reply and unreadable XML all
    // give an empty map, which the first step takes as "not loaded".
    common::URILoader loader (uri);
    loader.setMaxContentBytes ((juce::int64) maxReplyBytes);
    if (! loader.open())
        return {};
    const auto& reply = loader.loadAll();
    if (loader.isOnError() || reply.isEmpty())
        return {};

    const auto root = common::GuardedXml::parse (reply, { "country list" });
    if (root == nullptr)
        return {};
    return parseCountries (*root);
}

// Reads the direct children of root and skips those lacking either attribute. The states are
// nested one level deeper and are read when countryHasStates is a nonzero number: with "0" the
// list stays empty even if state children are present.
AccountCreationWorkflow::Countries AccountCreationWorkflow::parseCountries (const juce::XmlElement& root)
{
    Countries countries;
    for (const auto* element : root.getChildIterator())
    {
        if (! element->hasAttribute ("countryName") || ! element->hasAttribute ("countryHasStates"))
            continue;

        Country country;
        country.name = element->getStringAttribute ("countryName");
        if (element->getStringAttribute ("countryHasStates").getIntValue() != 0)
            for (const auto* child : element->getChildIterator())
                if (child->hasAttribute ("state"))
                    country.states.push_back ({ child->getStringAttribute ("state") });

        // A name given twice keeps its first entry.
        countries.emplace (country.name, std::move (country));
    }
    return countries;
}

// Fetches uri and sorts the outcome into four cases: an unusable address is UnexpectedError, a
// failed connection or an HTML page is ServerError, a reply that starts with an accepted text is
// success, and any other reply is the caller's errorCode with the reply text attached.
AccountCreationWorkflow::StepResult AccountCreationWorkflow::load (const common::URIInfo& uri, const std::list<juce::String>& acceptedReplies,
                                                                   const juce::String& errorCode) const
{
    // The addresses carry the new customer's personal data: the log gets them without their query.
    if (! uri.isValid())
    {
        logError ("load", 98, "Invalid uri:" + common::LogRedaction::redact (common::LogRedaction::withoutQueries (uri.getURI())));
        return StepResult::failure (UnexpectedError);
    }

    common::URILoader loader (uri);
    loader.setMaxContentBytes ((juce::int64) maxReplyBytes);
    if (! loader.open())
    {
        logError ("load", 103, "Server error:" + common::LogRedaction::redact (common::LogRedaction::withoutQueries (loader.getLastError())));
        return StepResult::failure (ServerError);
    }

    const auto reply = loader.loadAll().toString();
    // The service answers in plain text, so a web page means something else replied. Lower-casing
    // catches the tag in capitals too.
    if (reply.toLowerCase().contains ("<html>"))
    {
        logError ("load", 108, "Server error: HTML received");
        return StepResult::failure (ServerError);
    }

    // A prefix is enough, so "Customer OK" followed by a line break or more text still passes. The
    // comparison is case-sensitive.
    for (const auto& accepted : acceptedReplies)
        if (reply.startsWith (accepted))
            return StepResult::success();

    logError ("load", 112, "Server error:" + common::LogRedaction::redact (common::LogRedaction::withoutQueries (reply)));
    return StepResult::failure (errorCode, reply);
}

AccountCreationWorkflow::StepResult AccountCreationWorkflow::load (const common::URIInfo& uri, const juce::String& acceptedReply,
                                                                   const juce::String& errorCode) const
{
    return load (uri, std::list<juce::String> { acceptedReply }, errorCode);
}

//==============================================================================
AccountCreationWorkflow::StepResult AccountCreationWorkflow::start (const Step1& step)
{
    if (state_ != 0)
        return StepResult::failure (InvalidState);

    // The list is taken from the worker once; later attempts at this step find countries_ filled
    // and skip the block. Going on without it would leave the third step with no country to
    // accept.
    if (countries_.empty())
    {
        if (countriesFuture_.isPending())
            countries_ = countriesFuture_.get(); // an error of the worker reaches the caller
        if (countries_.empty())
        {
            // The next try of this stage gets a new attempt.
            startLoadingCountries();
            return StepResult::failure (ServerError);
        }
    }

    // The local check comes first and spares a request for an address that is malformed.
    if (! common::StringValidator::isValidEmailAddress (step.email))
        return StepResult::failure (InvalidEmail);

    // Two replies are fine here, since the address may already have been validated. Any other
    // reply is reported as InvalidEmail.
    auto result = load (webService_.getIsValidEmailURI (step.email), { "Email not registered", "Email validated" }, InvalidEmail);
    if (! result.ok)
        return result;

    // Narrower than the query before: an address that passed there as "Email validated" must still
    // prove to be unregistered.
    result = load (webService_.getIsEmailRegisteredURI (step.email), "Email not registered", EmailAlreadyRegistered);
    if (! result.ok)
        return result;

    state_ = 1;
    return StepResult::success();
}

AccountCreationWorkflow::StepResult AccountCreationWorkflow::start (const Step2& step)
{
    if (state_ != 1)
        return StepResult::failure (InvalidState);
    // The checks run in a fixed order and the first failure is the one reported, so a customer
    // with several mistakes learns of them one at a time.
    if (! step.password.isValid())
        return StepResult::failure (InvalidPassword);
    if (step.firstName.isEmpty() || step.lastName.isEmpty() || step.password.getMD5Form().isEmpty())
        return StepResult::failure (EmptyField);
    // Day 0 is refused but month 0 passes. Upper bounds are left to the web service, whose refusal
    // below also comes back as InvalidBirthDate.
    if (step.birthDay < 1 || step.birthMonth < 0 || step.birthYear < 1900)
        return StepResult::failure (InvalidBirthDate);
    // The two entries are compared by their digests, so the plain passwords are not needed here.
    if (step.passwordConfirmation.getMD5Form() != step.password.getMD5Form())
        return StepResult::failure (InvalidPasswordConfirmation);

    const auto result = load (webService_.getIsNewCustomerURI (step), "Customer OK", InvalidBirthDate);
    if (! result.ok)
        return result;

    // Stored after the service agreed, so a refused attempt does not replace these values.
    email_ = step.email;
    password_ = step.password;
    state_ = 2;
    return StepResult::success();
}

AccountCreationWorkflow::StepResult AccountCreationWorkflow::start (const Step3& step)
{
    if (state_ != 2)
        return StepResult::failure (InvalidState);
    if (step.address1.isEmpty() || step.city.isEmpty() || step.postcode.isEmpty() || step.phone.isEmpty())
        return StepResult::failure (EmptyField);

    // The map is filled by now: state_ can reach 2 only by way of the first step, which fails
    // while the list is empty.
    const auto country = countries_.find (step.country);
    if (country == countries_.end())
        return StepResult::failure (InvalidCountry);

    // A state is compared when one was given and the country has a list. An empty state passes, as
    // does any text for a country without states.
    if (step.state.isNotEmpty() && country->second.hasStates())
    {
        const auto& states = country->second.states;
        if (std::none_of (states.begin(), states.end(), [&step] (const Country::State& s) { return s.name == step.state; }))
            return StepResult::failure (InvalidState);
    }

    // All local checks precede this request because it is the one that asks the service to create
    // the account.
    const auto result = load (webService_.getCreateNewCustomerURI (step, step, step.newsletter), "Pending registration", ServerError);
    if (! result.ok)
        return result;

    state_ = 3;
    return StepResult::success();
}

// Can be called repeatedly while the customer has yet to confirm the address: until the service
// replies "Email validated" the result is EmailNotValidated and state_ stays at 3.
AccountCreationWorkflow::StepResult AccountCreationWorkflow::checkEmailValidation (const Step2& step)
{
    if (state_ != 3)
        return StepResult::failure (InvalidState);

    const auto result = load (webService_.getIsValidEmailURI (step.email), "Email validated", EmailNotValidated);
    if (! result.ok)
        return result;

    state_ = 4;
    return StepResult::success();
}
} // namespace ecosystem
