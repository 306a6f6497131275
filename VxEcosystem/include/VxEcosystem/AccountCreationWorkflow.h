#pragma once

#include <VxEcosystem/Password.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxCommon/Future.h>
#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <list>
#include <map>

namespace ecosystem
{
/** A country of the sign-up address form, with its states in the server's order. */
struct Country
{
    struct State
    {
        juce::String name;
    };

    juce::String name;
    std::list<State> states;

    bool hasStates() const noexcept { return ! states.empty(); }
};

/** The sign-up of a new account with the web service, stage by stage: e-mail (state 0 to 1),
    personal data (1 to 2), account creation (2 to 3) and e-mail validation (3 to 4). Each stage
    checks its input, sends its requests, compares the reply with the accepted answers and
    returns a StepResult; a failed stage leaves the state as it was.

    The list of countries, with their states, is loaded on a worker from construction on; the
    e-mail stage collects it. Everything else runs on the caller's thread and blocks it during
    the requests. */
class AccountCreationWorkflow
{
public:
    using Countries = std::map<juce::String, Country>;

    struct Step1
    {
        juce::String email;
    };

    /** The new customer's identity, as the personal-data page gives it. */
    using Identity = VelaruneWebService::NewCustomerData;

    struct Step2 : Identity
    {
        Password passwordConfirmation;
    };

    struct Step3 : Identity, VelaruneWebService::CustomerContactData
    {
        bool newsletter = false;
    };

    struct StepResult
    {
        bool ok = false;
        juce::String errorCode;  // one of the codes below; empty when ok
        juce::String serverText; // the reply that was not accepted

        static StepResult success() { return { true, {}, {} }; }
        static StepResult failure (const juce::String& code, const juce::String& text = {}) { return { false, code, text }; }
    };

    // The error codes; each holds its own name.
    static const juce::String UnexpectedError;
    static const juce::String ServerError;
    static const juce::String InvalidEmail;
    static const juce::String InvalidPassword;
    static const juce::String InvalidPasswordConfirmation;
    static const juce::String EmailAlreadyRegistered;
    static const juce::String EmptyField;
    static const juce::String InvalidBirthDate;
    static const juce::String InvalidCountry;
    static const juce::String InvalidState;
    static const juce::String EmailNotValidated;

    /** Starts loading the country list. The web service must outlive the workflow. */
    explicit AccountCreationWorkflow (VelaruneWebService& webService);

    /** Waits for a country-list worker whose result was never collected. */
    ~AccountCreationWorkflow();

    AccountCreationWorkflow (const AccountCreationWorkflow&) = delete;
    AccountCreationWorkflow& operator= (const AccountCreationWorkflow&) = delete;

    StepResult start (const Step1& step);
    StepResult start (const Step2& step);
    StepResult start (const Step3& step);
    StepResult checkEmailValidation (const Step2& step);

    /** The country list as collected by the e-mail stage (empty before). */
    const Countries& getCountries() const noexcept { return countries_; }

    int getState() const noexcept { return state_; }

    /** The progress counter as the sign-up pages move it: each page sets the next value once
        its request was accepted, and going back lowers it by one (never below 0). */
    void setState (int state) noexcept { state_ = state; }
    void lowerState() noexcept
    {
        if (state_ > 0)
            --state_;
    }

    /** The new account's credentials, as the personal-data page sets them when its request
        was accepted (read back with the getters once the counter is 4). */
    void setEmail (const juce::String& email) { email_ = email; }
    void setPassword (const Password& password) { password_ = password; }

    /** The web service the requests go to. */
    VelaruneWebService& getWebService() const noexcept { return webService_; }

    /** The new account's e-mail and password once the e-mail is validated; empty before. */
    juce::String getEmail() const { return state_ >= 4 ? email_ : juce::String(); }
    Password getPassword() const { return state_ >= 4 ? password_ : Password(); }

    /** The countries of a country-list reply; empty when it cannot be loaded or read. Runs on
        the worker. */
    Countries loadCountries (const common::URIInfo& uri) const;

    /** One request: ok when the reply begins with one of the accepted replies; an invalid
        address, a server that cannot be reached or an HTML page give their own codes. */
    StepResult load (const common::URIInfo& uri, const std::list<juce::String>& acceptedReplies, const juce::String& errorCode) const;
    StepResult load (const common::URIInfo& uri, const juce::String& acceptedReply, const juce::String& errorCode) const;

    /** Reads a country-list document. */
    static Countries parseCountries (const juce::XmlElement& root);

    /** The largest reply accepted. */
    static constexpr size_t maxReplyBytes = 4 * 1024 * 1024;

private:
    void startLoadingCountries();

    VelaruneWebService& webService_;
    int state_ = 0;
    vx::future<Countries> countriesFuture_;
    Countries countries_;
    juce::String email_;
    Password password_;
};
} // namespace ecosystem
