/*
 * Keeps the store's catalogue of cabinets and the cart that sells from it. update() chooses by
 * login status what to load, loadURI() fetches the replies, and browse() parses them and rebuilds
 * the catalogue: first the cabinets from the list, then their details by name. cabinetsByName_
 * holds pointers to elements of cabinets_, so the two must be changed together and elements of
 * cabinets_ must not move while indexed. Cart items find their texts through the store by product
 * id, which is why the cart is emptied whenever the catalogue is cleared.
 */
#include <VxEcosystem/Store.h>

#include "LogLine.h"
#include "XmlChildren.h"

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/UserSession.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/URILoader.h>

#include <cmath>
#include <cstdlib>

namespace ecosystem
{
namespace
{
// A missing child and an empty one both give an empty string, which the number parsers below turn
// into their fallback values.
juce::String childText (const juce::XmlElement& parent, const juce::String& tag)
{
    const auto* child = firstChildIgnoringCase (parent, tag);
    return child != nullptr ? child->getAllSubText() : juce::String();
}

/** Decimal digits only (no sign, no trailing letters), within 64 bits; else 0. */
juce::uint64 parseFileSize (const juce::String& text)
{
    // Surrounding blanks are allowed, but "12 MB" or "-5" gives 0. A file size of 0 can therefore
    // mean either a real zero or an unreadable text.
    const auto digits = text.trim();
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return 0;
    bool ok = false;
    const auto value = vx::Converter::stringToUInt64 (digits, ok);
    return ok ? (juce::uint64) value : 0;
}

/** A whole signed decimal number within int; else -1. */
int parseInt (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The sign is taken off only for the digit check; the conversion gets the signed text. "-7" is
    // checked as "7" and converted as "-7", while "--7" leaves "-7" to check and is refused
    // because of the remaining sign.
    const auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return -1;
    bool ok = false;
    const auto value = vx::Converter::stringToInt (trimmed, ok);
    return ok ? value : -1;
}

/** A whole decimal number (sign, fraction and exponent allowed); else -1.0. */
float parsePrice (const juce::String& text)
{
    const auto trimmed = text.trim();
    // strtod would also take words such as "inf" and "nan" and hexadecimal numbers, so the
    // characters are limited first. The filter alone is not enough: "1-2" passes it, but strtod
    // stops at the second sign and the end test below returns -1.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return -1.0f;
    char* end = nullptr;
    // Both start and end point into the text of trimmed, which must stay alive and unchanged until
    // the end test is done.
    const auto* start = trimmed.toRawUTF8();
    const double value = std::strtod (start, &end);
    if (end == start || *end != '\0' || ! std::isfinite (value))
        return -1.0f;
    return (float) value;
}

/** A name from the server as one path segment of a download address. */
juce::String pathSegment (const juce::String& name)
{
    // A slash within the name is escaped too, so "Rock/Blues" becomes "Rock%2FBlues" and stays one
    // segment instead of adding a folder level.
    return juce::URL::addEscapeChars (name, true);
}
} // namespace

//==============================================================================
DefaultStoreCartItem::DefaultStoreCartItem (ProductId productId, unsigned int quantity, float price, const DefaultStore& store)
    : CartItem (productId, quantity), price_ (price), store_ (store)
{
}

// Looked up by product id on each call rather than stored in the item. If the store no longer
// lists the id, the title is that of the store's empty cabinet.
juce::String DefaultStoreCartItem::getTitle() const
{
    return store_.getCabinetWithProductId (getProductId().getValue()).name;
}

juce::String DefaultStoreCartItem::getDescription() const
{
    return store_.getCabinetWithProductId (getProductId().getValue()).description;
}

// The price comes from the catalogue, not from the caller. An unknown product id returns false,
// with nothing added and no observer told. Adding the same product twice makes two items;
// quantities are not merged.
bool DefaultStoreCart::addItem (CartItem::ProductId productId, unsigned int quantity)
{
    const auto& cabinets = store_.getCabinets();
    for (const auto& cabinet : cabinets)
    {
        if (cabinet.productId == productId.getValue())
        {
            items.push_back (std::make_unique<DefaultStoreCartItem> (productId, quantity, cabinet.price, store_));
            // Sent after the item is in the list, because the event carries a pointer to the
            // stored item.
            notifyObservers (CartEvent { this, items.back().get(), CartEvent::added });
            return true;
        }
    }
    return false;
}

//==============================================================================
DefaultStore::DefaultStore() : DefaultStore (createWebService())
{
}

// Takes ownership of the web service, which must not be null: the address methods and update() use
// it without a test, and jassert checks it in debug builds only.
DefaultStore::DefaultStore (std::unique_ptr<VelaruneWebService> webService)
    : webService_ (std::move (webService))
{
    jassert (webService_ != nullptr);
}

DefaultStore::~DefaultStore()
{
    // The items read their texts from this store, so they are removed while its other members
    // still exist.
    cart_.deleteAllItems();
}

common::URIInfo DefaultStore::getCartCheckoutURI()
{
    return webService_->getCheckoutURI (cart_);
}

common::URIInfo DefaultStore::getVxcabURI (const ecosystem::Cabinet* cabinet)
{
    // A null cabinet counts as an empty name, so the last segment is then just ".vxcab".
    return getVxcabURI (cabinet != nullptr ? cabinet->name.get() : juce::String());
}

common::URIInfo DefaultStore::getInfoURI (const ecosystem::Cabinet* cabinet)
{
    return getInfoURI (cabinet != nullptr ? cabinet->name.get() : juce::String());
}

common::URIInfo DefaultStore::getVxcabURI (const juce::String& name)
{
    // This is the preview address. parseProductsDetails() replaces it with one from another folder
    // for a bought cabinet.
    return webService_->getStoreCabinetPreviewZelDownloadURI().combine (pathSegment (name) + ".vxcab");
}

common::URIInfo DefaultStore::getInfoURI (const juce::String& name)
{
    return webService_->getStoreCabinetInfoDownloadURI().combine (pathSegment (name) + ".infocab");
}

// Returns a reference in every case, with emptyCabinet_ standing for an unknown id, so callers
// need no null test. If two cabinets share an id, the first listed is returned. The reference into
// the catalogue ends with the next clear().
const Store::Cabinet& DefaultStore::getCabinetWithProductId (int productId) const
{
    for (const auto& cabinet : cabinets_)
        if (cabinet.productId == productId)
            return cabinet;
    return emptyCabinet_;
}

// The pointer leads into cabinets_ and is null for an unknown name. It must not be kept across
// update(), browse() or clear(), which can remove the cabinet.
const Store::Cabinet* DefaultStore::getCabinetWithName (const juce::String& name) const
{
    const auto found = cabinetsByName_.find (name);
    return found != cabinetsByName_.end() ? found->second : nullptr;
}

//==============================================================================
juce::MemoryBlock DefaultStore::loadURI (const common::URIInfo& uri)
{
    // Without the service list (offline) the web service gives no address: there is nothing
    // to open, and nothing to log that the failed login has not said already.
    if (uri.getURI().isEmpty())
        return {};

    // The product-detail address carries the user's login: the log gets it without its query.
    common::URILoader loader (uri);
    // The limit is in place before the transfer is opened, so it applies from the first byte read.
    loader.setMaxContentBytes ((juce::int64) maxReplyBytes);
    if (! loader.open())
    {
        // The loader's error text goes through the same two filters as the address, since such a
        // text may quote the address.
        logError ("loadURI", 35, "Failed to open " + common::LogRedaction::redact (common::LogRedaction::withoutQueries (uri.getURI())) + ":"
                                     + common::LogRedaction::redact (common::LogRedaction::withoutQueries (loader.getLastError())));
        return {};
    }

    juce::MemoryBlock result (loader.loadAll());
    if (loader.isOnError())
    {
        // A transfer that broke off can leave part of a reply. Dropping it makes an empty block
        // the one sign of failure, which update() and browse() test.
        result.reset();
        logError ("loadURI", 41, "Failed to load " + common::LogRedaction::redact (common::LogRedaction::withoutQueries (uri.getURI())) + ":"
                                     + common::LogRedaction::redact (common::LogRedaction::withoutQueries (loader.getLastError())));
    }
    return result;
}

void DefaultStore::clear()
{
    // The order matters: cart items refer to listed cabinets, and the name index points into the
    // list, so the list goes last.
    cart_.deleteAllItems();
    cabinetsByName_.clear();
    cabinets_.clear();
}

bool DefaultStore::browse (const juce::MemoryBlock& cabinetList, const juce::MemoryBlock& productDetails)
{
    // An empty list clears the store, unlike an unreadable one, which leaves it untouched. In
    // update() this difference shows for a guest, whose failed load reaches this point; a
    // logged-in user's failed load returns before the call.
    if (cabinetList.isEmpty())
    {
        clear();
        return false;
    }

    // Both replies are read before anything changes: a reply that cannot be read leaves the
    // store as it was.
    juce::String error;
    const auto list = common::GuardedXml::parse (cabinetList, common::GuardedXml::Options ("store cabinet list").withoutLog(), &error);
    if (list == nullptr)
    {
        logError ("parseStoreCabinets", 54, "Failed to parse store: " + error);
        return false;
    }

    // Stays null only when productDetails is empty, because a parse failure returns below. The
    // null test after the rebuild can therefore stand for "no details were given".
    std::unique_ptr<juce::XmlElement> details;
    if (! productDetails.isEmpty())
    {
        details = common::GuardedXml::parse (productDetails, common::GuardedXml::Options ("store details").withoutLog(), &error);
        if (details == nullptr)
        {
            logError ("parseProductsDetails", 90, "Failed to parse store details : " + error);
            logError ("browse", 142, "Failed to parse product details");
            return false;
        }
    }

    // Both replies are readable from here on, and no later step fails, so the old content can go.
    clear();
    parseStoreCabinets (*list);

    // A guest has no details: every listed cabinet stays as it is.
    if (details == nullptr)
        return true;

    parseProductsDetails (*details);

    // What the details do not describe is not offered to this user.
    for (auto it = cabinetsByName_.begin(); it != cabinetsByName_.end();)
    {
        // parseInt() gives -1 for an unreadable number, so a cabinet described with a bad cabID is
        // removed just like one that the details do not mention.
        if (it->second->productId != -1)
        {
            ++it;
            continue;
        }
        // Copied because the key dies with the map entry erased on the next line, and the name is
        // still needed to find the cabinet in the list.
        const auto name = it->first;
        it = cabinetsByName_.erase (it);
        for (auto cabinet = cabinets_.begin(); cabinet != cabinets_.end(); ++cabinet)
        {
            // The index keeps the first cabinet of a name, so the first match in the list is the
            // very one whose entry was just erased. The index entry goes first, so no pointer to a
            // removed cabinet remains.
            if (cabinet->name == name)
            {
                cabinets_.erase (cabinet);
                break;
            }
        }
    }
    return true;
}

void DefaultStore::parseStoreCabinets (const juce::XmlElement& root)
{
    for (const auto* element : root.getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("vxcab"))
            continue;

        Cabinet cabinet;
        cabinet.name = childText (*element, "name");
        cabinet.fileURI = getVxcabURI (cabinet.name);
        cabinet.infoURI = getInfoURI (cabinet.name);
        cabinet.fileSize = parseFileSize (childText (*element, "filesize"));
        cabinet.fileChecksum = childText (*element, "filechecksum");
        // Stored before indexing, because the index must point at the list's own element and not
        // at the local variable, which ends with this pass.
        cabinets_.push_back (cabinet);

        // A later cabinet of the same name stays listed but gets no details.
        cabinetsByName_.emplace (cabinet.name, &cabinets_.back());
    }
}

void DefaultStore::parseProductsDetails (const juce::XmlElement& root)
{
    for (const auto* element : root.getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("cab"))
            continue;

        // Details of a cabinet that is not listed are skipped: nothing is made for them.
        const auto found = cabinetsByName_.find (element->getStringAttribute ("fileName"));
        if (found == cabinetsByName_.end())
            continue;

        // A reference into the list, so the details are written to the listed cabinet itself.
        auto& cabinet = *found->second;
        cabinet.description = element->getStringAttribute ("cabDescription");
        cabinet.size = element->getStringAttribute ("cabSize");
        cabinet.productId = parseInt (element->getStringAttribute ("cabID"));
        cabinet.instrument = parseInt (element->getStringAttribute ("cabInstrument"));
        cabinet.imageId = parseInt (element->getStringAttribute ("imageID"));
        cabinet.rate = parseInt (element->getStringAttribute ("cabRate"));
        cabinet.price = parsePrice (element->getStringAttribute ("cabPrice"));
        // Only the exact text "1" counts as bought; a missing attribute or "true" does not.
        cabinet.bought = element->getStringAttribute ("cabBought") == "1";

        // A bought cabinet is downloaded whole from the licensed folder.
        if (cabinet.bought)
            cabinet.fileURI = webService_->getStoreCabinetZelDownloadURI().combine (pathSegment (cabinet.name) + ".vxcab");
    }
}

//==============================================================================
void DefaultStore::update (const UserSession& session)
{
    // Any status other than logged in or guest empties the catalogue and the cart without a
    // request.
    const auto status = session.getUserStatus();
    if (status != UserSession::LoggedIn && status != UserSession::Guest)
    {
        clear();
        return;
    }

    // Kind 2: the store's own context, referring to the session whose status changed.
    webService_->setContext (std::make_unique<WebServiceContext> (WebServiceContext { 2, &session }));
    // Requested after the context is set, so the web service already knows the session when it is
    // asked for an address. The context holds a pointer to the session, which must outlive its use
    // there.
    const auto list = loadURI (webService_->getStoreCabinetListURI());

    if (status == UserSession::Guest)
    {
        browse (list, {});
        return;
    }

    // A logged-in user whose list cannot be loaded keeps what the store had.
    if (list.isEmpty())
        return;

    // Stays empty when there is no valid details address or the load fails. browse() then keeps
    // the listed cabinets without details and removes none.
    juce::MemoryBlock details;
    const auto detailsURI = webService_->getStoreProductDetailListURI();
    if (detailsURI.isValid())
        details = loadURI (detailsURI);
    browse (list, details);
}
} // namespace ecosystem
