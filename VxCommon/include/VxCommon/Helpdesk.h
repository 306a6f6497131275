#pragma once

#include <VxCommon/Configuration.h>

#include <JuceHeader.h>

#include <utility>
#include <vector>

namespace common::helpdesk
{
/** Sends support tickets to the maker's helpdesk and removes them again. Failure texts are
    the user messages of "Helpdesk/Errors" ("Name", "Email", "Subject", "Message",
    "ServerError", "InvalidServerResponse", "FailedToLogin"). */
class HelpdeskService
{
public:
    static constexpr const char* serviceKey = "common::helpdesk::HelpdeskService";

    struct Attachment
    {
        juce::File file;
        juce::String mimeType;
    };

    struct Ticket
    {
        juce::String emailAddress;
        juce::String userName;
        juce::String deviceNames; // joined by ", "
        juce::String subjectText;
        juce::String messageText;
        std::vector<Attachment> attachments;
    };

    struct CreationResult
    {
        juce::Result result = juce::Result::ok();
        juce::String trackingId; // empty on failure
        juce::URL ticketUrl;     // the ticket's page; empty on failure
    };

    virtual ~HelpdeskService() = default;

    /** Checks, sends and reads back the ticket; blocks until the helpdesk has answered. */
    virtual CreationResult create (const Ticket& ticket) = 0;

    /** The checked ticket as the form request to post, or the first invalid field's failure. */
    virtual std::pair<juce::Result, juce::URL> getCreationURL (const Ticket& ticket) = 0;

    /** Reads the tracking id from the helpdesk's answer page. */
    virtual CreationResult parseSubmissionResult (const juce::String& answer, const juce::String& emailAddress) = 0;

    /** Deletes the ticket through the administration pages; blocks. */
    virtual juce::Result remove (const juce::String& trackingId) = 0;
};

/** The helpdesk's address and the values of the maker's server configuration. They are read
    from the app.config section "helpdesk"; a missing value keeps its default. None of them is
    ever logged. */
struct HelpdeskSettings
{
    static constexpr const char* sectionName = "helpdesk";

    juce::String baseUrl { "https://helpdesk.velarune.com/" };
    juce::String serviceUser { "WebService" };
    juce::String servicePassword { "Wq7mRd3KfZp9HnLs" };
    juce::String serviceEmail { "webservice@velarune.com" };
    juce::String antiSpamAnswer { "V7rk2" };

    /** The settings of the configuration's "helpdesk" section: values "url", "service-user",
        "service-password", "service-email" and "anti-spam-answer". */
    static HelpdeskSettings fromConfiguration (const Configuration& configuration);

    /** For a program run from its build tree (developer mode): the address in the environment
        variable VX_HELPDESK_URL, when it is https or http to this computer, replaces baseUrl,
        so that a trial run on the fake web service sends its tickets there. Otherwise nothing. */
    void applyDeveloperAddress();
};

/** The helpdesk service on the maker's HESK installation. */
class VelaruneHelpdeskService : public HelpdeskService
{
public:
    /** baseUrl is the helpdesk's root folder. */
    explicit VelaruneHelpdeskService (juce::URL baseUrl, HelpdeskSettings settings = {});

    /** The service for the configured helpdesk. */
    explicit VelaruneHelpdeskService (const HelpdeskSettings& settings);

    CreationResult create (const Ticket& ticket) override;
    std::pair<juce::Result, juce::URL> getCreationURL (const Ticket& ticket) override;
    CreationResult parseSubmissionResult (const juce::String& answer, const juce::String& emailAddress) override;
    juce::Result remove (const juce::String& trackingId) override;

    /** The operating system as the ticket names it: its name, version and word size. */
    static juce::String describeOperatingSystem();

    /** The time-out of every request of the service. */
    void setTimeoutMs (int milliseconds) noexcept { timeoutMs_ = milliseconds; }

private:
    juce::URL baseUrl_;
    HelpdeskSettings settings_;
    int timeoutMs_ = 30000;
};
} // namespace common::helpdesk
