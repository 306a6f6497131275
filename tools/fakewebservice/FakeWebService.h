#pragma once

#include <testsupport/FakeWebServer.h>

#include <JuceHeader.h>

#include <mutex>

namespace fakewebservice
{
/** The maker's web service as Orrinet uses it in normal use, on a fake server of this
    computer, so that the program can be run and tried without the real service:

    - "/ws/api.php?opt=services": the service list, every address on this server;
    - "opt=clp": the login of any account succeeds;
    - "opt=glcb": the store's details of the listed cabinets, the first one bought;
    - "/files/products.xml", "/files/mics.dat" (scrambled as the service sends it),
      "/files/cabinet_sizes.xml": the store's list and the reference lists;
    - "/store/info/<name>.infocab", "/store/preview/<name>.vxcab", "/store/bought/<name>.vxcab":
      each cabinet's documents, recorded with every microphone of the reference list;
    - "/ws/update.php": a feed that offers nothing newer;
    - "opt=trk", "opt=fsts": the connection tracking and the feature usage, taken;
    - "opt=gac", "opt=iev", "opt=cnc", "opt=cna": what the account creation asks, with the
      accepted answers; an account created here ("opt=cna") is taken as confirmed at once, and
      its address is then registered;
    - "/modules/emailverify/resend.php": the page of a resent confirmation message;
    - "/helpdesk/submit_ticket.php": a ticket taken with a tracking id.

    The reference lists are read from the program's resource folder. With failingDownloads,
    the store still lists its cabinets but each of their documents answers 503, as a store
    that cannot be reached for them. */
class FakeWebService
{
public:
    explicit FakeWebService (const juce::File& resourceFolder, bool failingDownloads = false);

    /** The address to give the program: "http://127.0.0.1:<port>/ws/". */
    juce::String getServiceAddress() const;

    /** The helpdesk's root folder on this server. */
    juce::String getHelpdeskAddress() const;

    testsupport::FakeWebServer& getServer() noexcept { return server_; }

    /** The service list document for the server at base ("http://127.0.0.1:<port>"). */
    static juce::String serviceList (const juce::String& base);

    /** The store's details ("opt=glcb") of the cabinets it sells. */
    static juce::String storeDetails();

private:
    /** The e-mail addresses of the accounts created so far; used from the server's threads. */
    class Accounts
    {
    public:
        void add (const juce::String& email);
        bool has (const juce::String& email) const;

    private:
        mutable std::mutex lock_;
        juce::StringArray emails_;
    };

    void addAccountCreation();
    void addCabinets (const juce::StringArray& microphones, bool failingDownloads);
    void addApiRoute (const juce::String& option, const testsupport::WebReply& reply);

    testsupport::FakeWebServer server_;
};
} // namespace fakewebservice
