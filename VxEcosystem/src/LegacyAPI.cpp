#include <VxEcosystem/LegacyAPI.h>

#include "LogLine.h"

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URILoader.h>
#include <VxEcosystem/Cart.h>
#include <VxEcosystem/UserSession.h>

#include <mutex>

namespace ecosystem
{
namespace
{
/** The address with the value of every query parameter masked but the few that only describe
    the request (operation, client, interface version, options). Sign-up requests carry names,
    birth dates and postal addresses that no general rule recognises. */
juce::String maskPersonalValues (const juce::String& address)
{
    static const juce::StringArray descriptive { "device", "ver", "opt", "activationByUrl", "newsletter" };

    const int queryStart = address.indexOfChar ('?');
    if (queryStart < 0)
        return address;

    juce::StringArray parameters;
    parameters.addTokens (address.substring (queryStart + 1), "&", {});
    for (auto& parameter : parameters)
    {
        const int equals = parameter.indexOfChar ('=');
        if (equals >= 0 && equals + 1 < parameter.length() && ! descriptive.contains (parameter.substring (0, equals)))
            parameter = parameter.substring (0, equals + 1) + common::LogRedaction::mask;
    }
    return address.substring (0, queryStart + 1) + parameters.joinIntoString ("&");
}

/** Requests with personal data go to the log scrambled, and with their credential and personal
    values masked first: the scrambling alone would not keep them safe. */
void logRequest (const juce::String& label, const common::URIInfo& uri)
{
    common::Logger::instance().cipherLog (common::Logger::Information, label,
                                          common::LogRedaction::redact (maskPersonalValues (uri.getURI())));
}

const juce::String serviceListQuery ("opt=services");
} // namespace

const char* const LegacyAPI::defaultBaseURI = "https://store.velarune.com/webservice/";
const char* const LegacyAPI::defaultStoreURI = "https://store.velarune.com/";
const common::VersionNumber LegacyAPI::webServiceVersion_ (5, 0, 0);
const juce::String LegacyAPI::webServiceApplication_ ("remote");

LegacyAPI::LegacyAPI()
    : baseURI (juce::String (defaultBaseURI)),
      storeURI (juce::String (defaultStoreURI))
{
}

//==============================================================================
juce::String LegacyAPI::getClientPath (const char* script) const
{
    juce::String path (script);
    path << "?";
    if (extraParameters.isNotEmpty())
        path << extraParameters << "&";
    path << "device=" << webServiceApplication_ << "&ver=" << webServiceVersion_.toString();
    return path;
}

common::URIInfo LegacyAPI::getFullUri (const juce::String& query) const
{
    return baseURI.combine (getClientPath ("api.php") + "&" + query);
}

juce::String LegacyAPI::createParameter (const juce::String& name, const juce::String& value, bool first)
{
    juce::String parameter (first ? "" : "&");
    parameter << name.trim() << "=" << juce::URL::addEscapeChars (value.trim(), true);
    return parameter;
}

juce::String LegacyAPI::getLoginParameters (const juce::String& login, const juce::String& passwordForm) const
{
    return "login=" + juce::URL::addEscapeChars (login, true) + "&pwdR=" + passwordForm;
}

juce::String LegacyAPI::createParameterFrom (const NewCustomerData& customer) const
{
    return createParameter ("email", customer.email, true)
           + createParameter ("pwdR", customer.password.getRSAForm(), false)
           + createParameter ("firstName", customer.firstName, false)
           + createParameter ("lastName", customer.lastName, false)
           + createParameter ("birthDay", juce::String (customer.birthDay), false)
           + createParameter ("birthMonth", juce::String (customer.birthMonth), false)
           + createParameter ("birthYear", juce::String (customer.birthYear), false);
}

common::URIInfo LegacyAPI::personal (const common::URIInfo& uri, const char* function) const
{
    if (common::URILoader::isAllowedExternalAddress (uri))
        return uri;
    logLine (common::Logger::Error, function, 0, "Refusing to send personal data to an address that is not https");
    return {};
}

//==============================================================================
common::URIInfo LegacyAPI::getLoginURI (const juce::String& login, const juce::String& passwordForm)
{
    auto uri = personal (getFullUri ("opt=clp&" + getLoginParameters (login, passwordForm)), "getLoginURI");
    logRequest ("login:", uri);
    return uri;
}

common::URIInfo LegacyAPI::fromServiceList (const common::URIInfo& address)
{
    if (! ensureServiceListReady())
        return {};
    return address;
}

common::URIInfo LegacyAPI::getStoreCabinetPreviewZelDownloadURI() { return fromServiceList (serviceList.previewCabinetServer); }
common::URIInfo LegacyAPI::getStoreCabinetZelDownloadURI() { return fromServiceList (serviceList.boughtCabinetServer); }
common::URIInfo LegacyAPI::getStoreCabinetInfoDownloadURI() { return fromServiceList (serviceList.cabinetInfoServer); }
common::URIInfo LegacyAPI::getStoreCabinetListURI() { return fromServiceList (serviceList.productsFile); }
common::URIInfo LegacyAPI::getMicrophonesURI() { return fromServiceList (serviceList.microphonesFile); }
common::URIInfo LegacyAPI::getCabinetSizesURI() { return fromServiceList (serviceList.cabinetSizesFile); }

common::URIInfo LegacyAPI::getStoreProductDetailListURI()
{
    if (context == nullptr || context->session == nullptr)
    {
        logLine (common::Logger::Error, "getStoreProductDetailListURI", 215, "WebService context not defined");
        return {};
    }

    const auto& session = *context->session;
    // The login is the user's e-mail address: it stays out of the log.
    if (session.getUserStatus() != UserSession::LoggedIn)
        logLine (common::Logger::Warning, "getStoreProductDetailListURI", 219, "User not logged");

    return personal (getFullUri ("opt=glcb&" + getLoginParameters (session.getLogin(), session.getPassword().getRSAForm())),
                     "getStoreProductDetailListURI");
}

common::URIInfo LegacyAPI::getCheckoutURI (const Cart& cart)
{
    if (context == nullptr || context->session == nullptr)
    {
        logLine (common::Logger::Error, "getCheckoutURI", 236, "WebService context not defined");
        return {};
    }

    const auto& session = *context->session;
    if (session.getUserStatus() != UserSession::LoggedIn)
    {
        logLine (common::Logger::Warning, "getCheckoutURI", 243, "User not logged");
        return {};
    }

    if (! ensureServiceListReady())
    {
        logLine (common::Logger::Error, "getCheckoutURI", 249, "WebService not initialized");
        return {};
    }

    juce::String text (serviceList.fillCartServer.getURI());
    text << "&" << getLoginParameters (session.getLogin(), session.getPassword().getRSAForm()) << "&add=0";
    int index = 0;
    for (const auto& item : cart.getItems())
        text << "&id_" << index++ << "=" << item->getProductId().getValue();

    return personal (common::URIInfo::external (text), "getCheckoutURI");
}

common::URIInfo LegacyAPI::getProductUpdatesURI()
{
    return baseURI.combine (getClientPath ("update.php"));
}

common::URIInfo LegacyAPI::getUserAccountURI()
{
    return storeURI.combine ("mon-compte");
}

juce::String LegacyAPI::getOperatingSystemText()
{
    return juce::SystemStats::getOperatingSystemName() + (juce::SystemStats::isOperatingSystem64Bit() ? "(64)" : "(32)");
}

common::URIInfo LegacyAPI::getDravonSessionTrackingURI (unsigned int type, unsigned int embeddedType, const juce::String& firmwareVersion)
{
    const auto& environment = common::RuntimeEnvironment::instance();

    juce::String query ("opt=trk");
    query << createParameter ("idDravonType", juce::String (type), false);
    if (embeddedType != 0)
        query << createParameter ("idDravonEmbeddedType", juce::String (embeddedType), false);
    query << createParameter ("fver", firmwareVersion, false)
          << createParameter ("exe", environment.getPlatformKindName(), false)
          << createParameter ("os", getOperatingSystemText(), false)
          << createParameter ("appVersion", environment.getVersion().toString(), false);
    return getFullUri (query);
}

common::URIInfo LegacyAPI::getIsValidEmailURI (const juce::String& email)
{
    auto uri = personal (getFullUri ("opt=iev&" + getLoginParameters (email, "dummy")), "getIsValidEmailURI");
    logRequest ("isValidEmail:", uri);
    return uri;
}

common::URIInfo LegacyAPI::getIsEmailRegisteredURI (const juce::String& email)
{
    auto uri = personal (getFullUri ("opt=iev&" + createParameter ("email", email, false)), "getIsEmailRegisteredURI");
    logRequest ("isEmailRegistered:", uri);
    return uri;
}

common::URIInfo LegacyAPI::getIsNewCustomerURI (const NewCustomerData& customer)
{
    auto uri = personal (getFullUri ("opt=cnc&" + createParameterFrom (customer)), "getIsNewCustomerURI");
    logRequest ("isNewCustomer:", uri);
    return uri;
}

common::URIInfo LegacyAPI::getCreateNewCustomerURI (const NewCustomerData& customer, const CustomerContactData& contact, bool newsletter)
{
    juce::String query ("opt=cna&");
    query << createParameterFrom (customer)
          << createParameter ("phone", contact.phone, false)
          << createParameter ("country", contact.country, false)
          << createParameter ("state", contact.state, false)
          << createParameter ("address1", contact.address1, false)
          << createParameter ("address2", contact.address2, false)
          << createParameter ("city", contact.city, false)
          << createParameter ("postcode", contact.postcode, false)
          << "&activationByUrl=true"
          << "&newsletter=" << (newsletter ? "1" : "0");
    auto uri = personal (getFullUri (query), "getCreateNewCustomerURI");
    logRequest ("createNewCustomer:", uri);
    return uri;
}

common::URIInfo LegacyAPI::getEmailConfirmationURI (const juce::String& email)
{
    // Scheme and network location of the base address; the page lies at the server's root.
    const auto base = baseURI.getURI();
    const int afterScheme = base.indexOf ("://");
    const int pathStart = afterScheme < 0 ? -1 : base.indexOfChar (afterScheme + 3, '/');
    const auto root = pathStart < 0 ? base : base.substring (0, pathStart);

    return personal (common::URIInfo (root + "/modules/emailverify/resend.php?" + createParameter ("email", email, false)),
                     "getEmailConfirmationURI");
}

common::URIInfo LegacyAPI::getCountryListURI()
{
    return getFullUri ("opt=gac");
}

common::URIInfo LegacyAPI::getFeatureUsageURI (const juce::String& usageData)
{
    auto uri = getFullUri ("opt=fsts");
    uri.setPostData (usageData);
    return uri;
}

//==============================================================================
bool LegacyAPI::ensureServiceListReady()
{
    if (serviceList.isReady())
        return true;

    auto cached = replyCache.find (serviceListQuery);
    if (cached == replyCache.end())
    {
        juce::MemoryBlock bytes;
        common::URILoader loader (getFullUri (serviceListQuery));
        loader.setMaxContentBytes ((juce::int64) maxServiceListBytes);
        if (loader.open())
            bytes = loader.loadAll();
        if (loader.isOnError() || bytes.isEmpty())
        {
            loadFailed = true;
            lastError = loader.getLastError();
        }
        cached = replyCache.emplace (serviceListQuery, bytes).first;
    }

    if (loadFailed)
        return false;

    const auto document = common::GuardedXml::parse (cached->second, { "service list" });
    if (document == nullptr)
        return false;
    return serviceList.parse (*document);
}

//==============================================================================
std::unique_ptr<VelaruneWebService> LegacyApiProvider::getWebService()
{
    auto api = std::make_unique<LegacyAPI>();

    juce::String address, parameters, source;
    if (common::FeatureFlagCheckerAccessor::hasFeature ("WebServiceUrl"))
    {
        address = common::FeatureFlagCheckerAccessor::getFeatureValue ("WebServiceUrl");
        parameters = common::FeatureFlagCheckerAccessor::getFeatureOptionValue ("WebServiceUrl", "url-extra-parameters");
        source = "Using feature flag for WebService configuration :";
    }
    else if (common::RuntimeEnvironment::instance().isDeveloperMode())
    {
        const auto variable = juce::SystemStats::getEnvironmentVariable ("VX_WEB_SERVICE_URL", {});
        if (variable.isNotEmpty())
        {
            address = variable;
            parameters = juce::SystemStats::getEnvironmentVariable ("VX_WEB_SERVICE_URL_EXTRA_PARAMETERS", {});
            source = "Using VX_WEB_SERVICE_URL environment variable for WebService configuration :";
        }
    }

    if (source.isEmpty())
        return api;

    if (! common::URILoader::isAllowedExternalAddress (common::URIInfo (address)))
    {
        logLine (common::Logger::Error, "LegacyAPI", 0, "Ignoring the WebService address " + common::LogRedaction::redact (common::LogRedaction::withoutQueries (address))
                                                             + ": only https (or http to this computer) may be used");
        return api;
    }

    api->setBaseURI (common::URIInfo (address));
    api->setExtraParameters (parameters);

    // Every part of the program makes its own web service: the address it was moved to is
    // worth one line, not one per service.
    static std::mutex announcedLock;
    static juce::String announced;
    const auto announcement = source + address + " (parameters:" + parameters + ")";
    const std::lock_guard<std::mutex> lock (announcedLock);
    if (announcement != announced)
    {
        announced = announcement;
        logLine (common::Logger::Warning, "LegacyAPI", 0, announcement);
    }
    return api;
}

std::unique_ptr<VelaruneWebService> createWebService()
{
    if (auto* provider = common::ServiceLocator::instance().getServiceInstance<VelaruneWebServiceProvider> (VelaruneWebServiceProvider::serviceKey))
        if (auto service = provider->getWebService())
            return service;
    return LegacyApiProvider().getWebService();
}
} // namespace ecosystem
