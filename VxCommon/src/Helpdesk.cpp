/*
 * Creates and deletes support tickets by sending form requests to a web helpdesk. HelpdeskSettings
 * supplies the address and service account from the configuration, and in developer mode
 * applyDeveloperAddress may replace the address. create checks the ticket and builds the form
 * through getCreationURL, posts it, and has parseSubmissionResult find the tracking id in the page
 * that comes back. remove takes such an id, logs in with the service account and uses the session
 * cookie for the deletion request. Expected failures are returned as a juce::Result with a user
 * message.
 */
#include <VxCommon/Helpdesk.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/URILoader.h>
#include <VxCommon/UserMessages.h>

#include <sys/utsname.h>


namespace common::helpdesk
{
namespace
{
// The id is a key into the "Helpdesk/Errors" messages, not the text that the user sees.
juce::Result failure (const char* id)
{
    return juce::Result::fail (UserMessageAccessor ("Helpdesk/Errors") (id));
}

/** A fresh random UUID as 32 hexadecimal digits. */
juce::String freshToken()
{
    return juce::Uuid().toString();
}

juce::String readSetting (const Configuration::Section& section, const char* name, const juce::String& defaultValue)
{
    return section.getValue<juce::String> (name, defaultValue);
}
} // namespace

// A missing section leaves the defaults in place. So does a single missing entry, because each
// current value is passed in as its own fallback.
HelpdeskSettings HelpdeskSettings::fromConfiguration (const Configuration& configuration)
{
    HelpdeskSettings settings;
    if (! configuration.hasSection (sectionName))
        return settings;

    const auto& section = configuration.getSection (sectionName);
    settings.baseUrl = readSetting (section, "url", settings.baseUrl);
    settings.serviceUser = readSetting (section, "service-user", settings.serviceUser);
    settings.servicePassword = readSetting (section, "service-password", settings.servicePassword);
    settings.serviceEmail = readSetting (section, "service-email", settings.serviceEmail);
    settings.antiSpamAnswer = readSetting (section, "anti-spam-answer", settings.antiSpamAnswer);
    return settings;
}

// Call this before a service is built from the settings, since the service turns baseUrl into its
// own URL on construction. Outside developer mode the environment variable isn't even read.
void HelpdeskSettings::applyDeveloperAddress()
{
    if (! RuntimeEnvironment::instance().isDeveloperMode())
        return;
    const auto address = juce::SystemStats::getEnvironmentVariable ("VX_HELPDESK_URL", {});
    if (address.isEmpty())
        return;
    // A refused address leaves baseUrl as it was. Both log entries drop the query and redact the
    // rest, because an address can carry credentials.
    if (! URILoader::isAllowedExternalAddress (URIInfo (address)))
    {
        Logger::instance().log (Logger::Error, "Ignoring the helpdesk address " + LogRedaction::redact (LogRedaction::withoutQueries (address))
                                                   + ": only https (or http to this computer) may be used");
        return;
    }
    baseUrl = address;
    Logger::instance().log (Logger::Warning, "Using VX_HELPDESK_URL environment variable for the helpdesk :"
                                                 + LogRedaction::redact (LogRedaction::withoutQueries (address)));
}

//==============================================================================
VelaruneHelpdeskService::VelaruneHelpdeskService (juce::URL baseUrl, HelpdeskSettings settings)
    : baseUrl_ (std::move (baseUrl)), settings_ (std::move (settings))
{
}

// Requests are built from baseUrl_, so with the other constructor the address passed separately
// counts and settings.baseUrl is not used.
VelaruneHelpdeskService::VelaruneHelpdeskService (const HelpdeskSettings& settings)
    : VelaruneHelpdeskService (juce::URL (settings.baseUrl), settings)
{
}

juce::String VelaruneHelpdeskService::describeOperatingSystem()
{
    auto text = juce::SystemStats::getOperatingSystemName();
    utsname names {};
    // If uname fails, the release is simply left out, so the description is still usable.
    if (uname (&names) == 0)
        text << " " << juce::String (names.release);
    text << (juce::SystemStats::isOperatingSystem64Bit() ? " (64 bit)" : " (32 bit)");
    return text;
}

// Sends nothing: it returns either the first problem found, in the order name, email, subject,
// message, with an empty URL, or success with the complete form. Fields made up only of spaces
// count as empty.
std::pair<juce::Result, juce::URL> VelaruneHelpdeskService::getCreationURL (const Ticket& ticket)
{
    const auto name = ticket.userName.trim();
    const auto email = ticket.emailAddress.trim();
    const auto subject = ticket.subjectText.trim();
    const auto message = ticket.messageText.trim();

    if (name.isEmpty())
        return { failure ("Name"), {} };
    if (email.isEmpty() || ! juce::URL::isProbablyAnEmailAddress (ticket.emailAddress))
        return { failure ("Email"), {} };
    if (subject.isEmpty())
        return { failure ("Subject"), {} };
    if (message.isEmpty())
        return { failure ("Message"), {} };

    // juce::URL is not changed in place: each call returns a new URL with one more field, which is
    // why the calls are chained and the attachment loop assigns its result back to url.
    auto url = baseUrl_.getChildURL ("submit_ticket.php")
                   .withParameter ("submit", "1")
                   .withParameter ("name", name)
                   .withParameter ("email", email)
                   .withParameter ("email2", email)
                   .withParameter ("priority", "2")
                   .withParameter ("subject", subject)
                   .withParameter ("message", message)
                   .withParameter ("custom1", ticket.deviceNames)
                   .withParameter ("custom2", describeOperatingSystem())
                   .withParameter ("custom3", "")
                   .withParameter ("custom4", RuntimeEnvironment::instance().getVersion().toString())
                   .withParameter ("question", settings_.antiSpamAnswer)
                   .withParameter ("hx", "3")
                   .withParameter ("hy", "")
                   .withParameter ("category", "3")
                   .withParameter ("token", freshToken())
                   .withParameter ("submit", "Submit ticket");

    // Attachment fields are numbered from 1, so two files become "attachment[1]" and
    // "attachment[2]".
    int number = 1;
    for (const auto& attachment : ticket.attachments)
        url = url.withFileToUpload ("attachment[" + juce::String (number++) + "]", attachment.file, attachment.mimeType);

    return { juce::Result::ok(), url };
}

HelpdeskService::CreationResult VelaruneHelpdeskService::create (const Ticket& ticket)
{
    const auto [checked, url] = getCreationURL (ticket);
    if (checked.failed())
        return { checked, {}, {} };

    // Stays empty both when no stream could be opened and when the reply is blank, so a single
    // test below covers the two cases.
    juce::String answer;
    // The fields go into the body of a POST request, which keeps the message and email out of the
    // address.
    if (auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                                 .withConnectionTimeoutMs (timeoutMs_)))
        answer = stream->readEntireStreamAsString().trim();

    if (answer.isEmpty())
        return { failure ("ServerError"), {}, {} };
    return parseSubmissionResult (answer, ticket.emailAddress);
}

// Works only on the text it is given and contacts no server. If no tracking id is found the result
// is a failure, otherwise it holds the id and a link for viewing the ticket.
HelpdeskService::CreationResult VelaruneHelpdeskService::parseSubmissionResult (const juce::String& answer,
                                                                                const juce::String& emailAddress)
{
    // The first "Ticket ID: <b>" followed by a tracking id: three, three and four characters
    // other than line ends, joined by "-". Scanned by hand: the answer is outside text.
    const std::string text (answer.toRawUTF8());
    const std::string marker ("Ticket ID: <b>");
    const auto isTrackingId = [] (const std::string& candidate)
    {
        // Indexes 3 and 7 hold the dashes: "ABC-DEF-GH12" has three characters, a dash, three
        // more, a dash and four, 12 in all. A candidate cut short by the end of the text fails the
        // size test.
        for (size_t i = 0; i < candidate.size(); ++i)
            if ((i == 3 || i == 7) ? candidate[i] != '-' : (candidate[i] == '\n' || candidate[i] == '\r'))
                return false;
        return candidate.size() == 12;
    };

    std::string found;
    // After a marker with no valid id behind it the search goes on one character further, and the
    // first valid id ends it. The marker was found whole, so substr starts at the end of the text
    // at the latest and can't throw.
    for (auto at = text.find (marker); at != std::string::npos && found.empty(); at = text.find (marker, at + 1))
        if (const auto candidate = text.substr (at + marker.size(), 12); isTrackingId (candidate))
            found = candidate;
    if (found.empty())
        return { failure ("InvalidServerResponse"), {}, {} };

    const auto trackingId = juce::String::fromUTF8 (found.data(), (int) found.size());
    const auto ticketUrl = baseUrl_.getChildURL ("ticket.php").withParameter ("track", trackingId).withParameter ("e", emailAddress);
    return { juce::Result::ok(), trackingId, ticketUrl };
}

// Needs two requests in this order, because the deletion is sent with the cookie that the login
// hands out. Without a service user and password it fails before contacting the server.
juce::Result VelaruneHelpdeskService::remove (const juce::String& trackingId)
{
    if (settings_.serviceUser.isEmpty() || settings_.servicePassword.isEmpty())
        return failure ("FailedToLogin");

    const auto login = baseUrl_.getChildURL ("admin/index.php")
                           .withParameter ("user", settings_.serviceUser)
                           .withParameter ("pass", settings_.servicePassword)
                           .withParameter ("remember_user", "AUTOLOGIN")
                           .withParameter ("a", "do_login")
                           .withParameter ("submit", "Click here to login");

    // The login answers with a redirect that carries the session cookie: it must be seen, not followed.
    juce::WebInputStream loginStream (login, true);
    loginStream.withNumRedirectsToFollow (0).withConnectionTimeout (timeoutMs_);
    if (! loginStream.connect (nullptr))
        return failure ("FailedToLogin");

    const auto headers = loginStream.getResponseHeaders();
    // A redirect that sets a cookie is taken as a successful login; any other status, or a missing
    // cookie, ends the removal before the deletion is sent.
    if (loginStream.getStatusCode() != 302 || ! headers.getAllKeys().contains ("Set-Cookie"))
        return failure ("FailedToLogin");

    // The service email goes along as a second cookie, with '@' percent-encoded.
    const auto cookie = headers["Set-Cookie"] + "; hesk_myemail = " + settings_.serviceEmail.replace ("@", "%40");

    const auto deletion = baseUrl_.getChildURL ("admin/delete_tickets.php")
                              .withParameter ("track", trackingId)
                              .withParameter ("delete_ticket", "1")
                              .withParameter ("token", freshToken());
    // As with the login, the second argument places the parameters in the request body instead of
    // the address.
    juce::WebInputStream deletionStream (deletion, true);
    deletionStream.withExtraHeaders ("Cookie: " + cookie + "\n").withConnectionTimeout (timeoutMs_);
    if (! deletionStream.connect (nullptr) || deletionStream.getStatusCode() == 0)
        return failure ("ServerError");
    deletionStream.readEntireStreamAsString();
    return juce::Result::ok();
}
} // namespace common::helpdesk
