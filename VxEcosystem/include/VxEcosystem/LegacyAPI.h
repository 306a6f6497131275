#pragma once

#include <VxCommon/VersionNumber.h>
#include <VxEcosystem/ServiceListParser.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <map>

namespace ecosystem
{
/** The web service of the maker's "api.php" endpoint: GET requests whose query names the
    operation with "opt=" and carries the application's identity, the interface version and,
    where needed, the user's credentials.

    Credentials and personal data are put only into requests to https addresses (plain http is
    accepted for the loopback host, which only tests use); for any other address such an
    operation logs an error and returns an empty URI. */
class LegacyAPI : public VelaruneWebService
{
public:
    /** The default addresses of the maker's store server. */
    static const char* const defaultBaseURI;
    static const char* const defaultStoreURI;

    static const common::VersionNumber webServiceVersion_;
    static const juce::String webServiceApplication_;

    LegacyAPI();

    common::URIInfo getLoginURI (const juce::String& login, const juce::String& passwordForm) override;
    common::URIInfo getStoreCabinetPreviewZelDownloadURI() override;
    common::URIInfo getStoreCabinetZelDownloadURI() override;
    common::URIInfo getStoreCabinetInfoDownloadURI() override;
    common::URIInfo getStoreCabinetListURI() override;
    common::URIInfo getStoreProductDetailListURI() override;
    common::URIInfo getCheckoutURI (const Cart& cart) override;
    common::URIInfo getMicrophonesURI() override;
    common::URIInfo getCabinetSizesURI() override;
    common::URIInfo getProductUpdatesURI() override;
    common::URIInfo getUserAccountURI() override;
    common::URIInfo getDravonSessionTrackingURI (unsigned int type, unsigned int embeddedType, const juce::String& firmwareVersion) override;
    common::URIInfo getIsValidEmailURI (const juce::String& email) override;
    common::URIInfo getIsEmailRegisteredURI (const juce::String& email) override;
    common::URIInfo getIsNewCustomerURI (const NewCustomerData& customer) override;
    common::URIInfo getCreateNewCustomerURI (const NewCustomerData& customer, const CustomerContactData& contact, bool newsletter) override;
    common::URIInfo getEmailConfirmationURI (const juce::String& email) override;
    common::URIInfo getCountryListURI() override;
    common::URIInfo getFeatureUsageURI (const juce::String& usageData) override;

    /** baseURI combined with "api.php?" [extra parameters "&"] "device=remote&ver=5.0.0&" query. */
    common::URIInfo getFullUri (const juce::String& query) const;

    /** name=value (first) or &name=value, both trimmed, the value escaped as a query value. */
    static juce::String createParameter (const juce::String& name, const juce::String& value, bool first);

    /** The parameters of a new customer: email (first), pwdR, firstName, lastName, birthDay,
        birthMonth, birthYear. */
    juce::String createParameterFrom (const NewCustomerData& customer) const;

    /** "login=" escaped login "&pwdR=" the password form (hexadecimal, sent as it is). */
    juce::String getLoginParameters (const juce::String& login, const juce::String& passwordForm) const;

    /** Downloads and reads the service list once; true when its addresses are known. */
    bool ensureServiceListReady();

    void setBaseURI (const common::URIInfo& uri) { baseURI = uri; }
    void setStoreURI (const common::URIInfo& uri) { storeURI = uri; }
    void setExtraParameters (const juce::String& parameters) { extraParameters = parameters; }
    const common::URIInfo& getBaseURI() const noexcept { return baseURI; }
    const juce::String& getExtraParameters() const noexcept { return extraParameters; }
    const ServiceListParser& getServiceList() const noexcept { return serviceList; }

    /** The largest service list accepted. */
    static constexpr size_t maxServiceListBytes = 1024 * 1024;

private:
    /** The request when its address may carry personal data, else an empty URI and an error. */
    common::URIInfo personal (const common::URIInfo& uri, const char* function) const;
    /** script "?" [extra parameters "&"] "device=remote&ver=5.0.0": the start of every request. */
    juce::String getClientPath (const char* script) const;
    common::URIInfo fromServiceList (const common::URIInfo& address);
    static juce::String getOperatingSystemText();

    common::URIInfo baseURI;
    common::URIInfo storeURI;
    std::map<juce::String, juce::MemoryBlock> replyCache;
    juce::String extraParameters;
    ServiceListParser serviceList;
};

/** Makes a LegacyAPI per request. The address may be moved, for development and tests, by the
    "WebServiceUrl" feature flag (its option "url-extra-parameters" gives extra parameters) or,
    when the runtime environment allows it, by the environment variables "VX_WEB_SERVICE_URL"
    and "VX_WEB_SERVICE_URL_EXTRA_PARAMETERS"; the flag wins. An address that is neither https
    nor loopback http is refused with an error, and the default stays. */
class LegacyApiProvider : public VelaruneWebServiceProvider
{
public:
    std::unique_ptr<VelaruneWebService> getWebService() override;
};

/** A web service from the "ecosystem::VelaruneWebServiceProvider" service, or from a
    LegacyApiProvider when none is registered. */
std::unique_ptr<VelaruneWebService> createWebService();
} // namespace ecosystem
