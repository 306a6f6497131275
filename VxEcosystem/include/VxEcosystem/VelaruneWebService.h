#pragma once

#include <VxCommon/URIInfo.h>
#include <VxEcosystem/Password.h>

#include <JuceHeader.h>

#include <memory>

namespace ecosystem
{
class Cart;
class UserSession;

/** Whose credentials a web service puts into the requests that need them. */
struct WebServiceContext
{
    int kind = 0;                         // the installer's own tag; the web service never reads it
    const UserSession* session = nullptr; // not owned
};

/** Builds every request of the program to the maker's online services. Each operation returns
    the complete request as a URI, which the caller loads and interprets; the web service itself
    sends nothing, except that it downloads the service list once (ensureServiceListReady).

    An empty, invalid URI means that the request cannot be made (no service list, no context,
    no logged-in user, or an address that must not carry credentials). */
class VelaruneWebService
{
public:
    /** The identity of a new customer, filled by the account-creation workflow. */
    struct NewCustomerData
    {
        juce::String email;
        Password password;
        juce::String firstName;
        juce::String lastName;
        int birthDay = 0;
        int birthMonth = 0;
        int birthYear = 0;
    };

    /** The postal and phone contact of a new customer. */
    struct CustomerContactData
    {
        juce::String address1;
        juce::String address2;
        juce::String city;
        juce::String postcode;
        juce::String state;
        juce::String country;
        juce::String phone;
    };

    VelaruneWebService() = default;
    virtual ~VelaruneWebService() = default;

    VelaruneWebService (const VelaruneWebService&) = delete;
    VelaruneWebService& operator= (const VelaruneWebService&) = delete;

    virtual common::URIInfo getLoginURI (const juce::String& login, const juce::String& passwordForm) = 0;
    virtual common::URIInfo getStoreCabinetPreviewZelDownloadURI() = 0;
    virtual common::URIInfo getStoreCabinetZelDownloadURI() = 0;
    virtual common::URIInfo getStoreCabinetInfoDownloadURI() = 0;
    virtual common::URIInfo getStoreCabinetListURI() = 0;
    virtual common::URIInfo getStoreProductDetailListURI() = 0;
    virtual common::URIInfo getCheckoutURI (const Cart& cart) = 0;
    virtual common::URIInfo getMicrophonesURI() = 0;
    virtual common::URIInfo getCabinetSizesURI() = 0;
    virtual common::URIInfo getProductUpdatesURI() = 0;
    virtual common::URIInfo getUserAccountURI() = 0;
    virtual common::URIInfo getDravonSessionTrackingURI (unsigned int type, unsigned int embeddedType, const juce::String& firmwareVersion) = 0;
    virtual common::URIInfo getIsValidEmailURI (const juce::String& email) = 0;
    virtual common::URIInfo getIsEmailRegisteredURI (const juce::String& email) = 0;
    virtual common::URIInfo getIsNewCustomerURI (const NewCustomerData& customer) = 0;
    virtual common::URIInfo getCreateNewCustomerURI (const NewCustomerData& customer, const CustomerContactData& contact, bool newsletter) = 0;
    virtual common::URIInfo getEmailConfirmationURI (const juce::String& email) = 0;
    virtual common::URIInfo getCountryListURI() = 0;
    virtual common::URIInfo getFeatureUsageURI (const juce::String& usageData) = 0;

    /** Replaces (and deletes) the current context. */
    void setContext (std::unique_ptr<WebServiceContext> newContext) { context = std::move (newContext); }
    const WebServiceContext* getContext() const noexcept { return context.get(); }

    /** Set when downloading the service list failed; never cleared. */
    bool hasLoadFailed() const noexcept { return loadFailed; }
    const juce::String& getLastError() const noexcept { return lastError; }

protected:
    bool loadFailed = false;
    juce::String lastError;
    std::unique_ptr<WebServiceContext> context;
};

/** The service that makes web-service objects; each user gets its own. */
class VelaruneWebServiceProvider
{
public:
    static constexpr const char* serviceKey = "ecosystem::VelaruneWebServiceProvider";

    virtual ~VelaruneWebServiceProvider() = default;
    virtual std::unique_ptr<VelaruneWebService> getWebService() = 0;
};
} // namespace ecosystem
