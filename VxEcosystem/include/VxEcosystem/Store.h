#pragma once

#include <VxEcosystem/Cart.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <list>
#include <map>
#include <memory>

namespace ecosystem
{
class Cabinet;
class UserSession;

/** The program's picture of the cabinets offered in the maker's online store, with a cart
    whose content becomes a checkout address on the store's web site. */
class Store
{
public:
    /** One offered cabinet. The name (its file name in the store, without extension) is its
        key everywhere in the store. */
    struct Cabinet
    {
        juce::String name;
        common::URIInfo infoURI;  // the ".infocab" file
        common::URIInfo fileURI;  // the ".vxcab" file: the preview, or the full file once bought
        juce::String fileChecksum;
        juce::uint64 fileSize = 0;
        juce::String description;
        int productId = -1;       // the store's product number, which the cart uses
        juce::String size;
        int instrument = -1;
        int imageId = -1;
        float price = -1.0f;
        bool bought = false;
        int rate = -1;
    };

    virtual ~Store() = default;

    virtual const std::list<Cabinet>& getCabinets() const = 0;
    virtual Cart& getCart() = 0;
    virtual common::URIInfo getCartCheckoutURI() = 0;
    virtual common::URIInfo getVxcabURI (const ecosystem::Cabinet* cabinet) = 0;
    virtual common::URIInfo getInfoURI (const ecosystem::Cabinet* cabinet) = 0;
};

class DefaultStore;

/** A cart entry of the store: the product, its quantity and the price it had when added. */
class DefaultStoreCartItem : public CartItem
{
public:
    DefaultStoreCartItem (ProductId productId, unsigned int quantity, float price, const DefaultStore& store);

    float getPrice() const noexcept { return price_; }

    /** The name and description of the store cabinet with this product id; empty when the
        store no longer offers it. */
    juce::String getTitle() const override;
    juce::String getDescription() const override;
    common::URIInfo getImageURI() const override { return {}; }
    common::URIInfo getThumbnailImageURI() const override { return {}; }
    common::URIInfo getIconURI() const override { return {}; }

private:
    float price_;
    const DefaultStore& store_;
};

/** The store's cart: only products the store offers can be added. */
class DefaultStoreCart : public Cart
{
public:
    explicit DefaultStoreCart (DefaultStore& store) : store_ (store) {}

    /** Appends an entry (never merged with an earlier one of the same product) and announces
        it; false, with nothing announced, when no store cabinet has the product id. */
    bool addItem (CartItem::ProductId productId, unsigned int quantity) override;

private:
    friend class DefaultStore;
    DefaultStore& store_;
};

/** The store service ("ecosystem::Store"). It is filled from two replies of the web service:
    the cabinet list (every offered cabinet) and the user's product details (description,
    price, whether bought...). Without details (a guest) every listed cabinet is kept as it
    is; with details, only the cabinets they describe. */
class DefaultStore : public Store
{
public:
    static constexpr const char* serviceKey = "ecosystem::Store";

    /** Takes its web service from the provider service. */
    DefaultStore();
    explicit DefaultStore (std::unique_ptr<VelaruneWebService> webService);
    ~DefaultStore() override;

    DefaultStore (const DefaultStore&) = delete;
    DefaultStore& operator= (const DefaultStore&) = delete;

    const std::list<Cabinet>& getCabinets() const override { return cabinets_; }
    Cart& getCart() override { return cart_; }
    common::URIInfo getCartCheckoutURI() override;

    /** The addresses for a catalogue cabinet, by its name. */
    common::URIInfo getVxcabURI (const ecosystem::Cabinet* cabinet) override;
    common::URIInfo getInfoURI (const ecosystem::Cabinet* cabinet) override;

    /** The preview file of a store cabinet: the preview server's folder and name + ".vxcab".
        The name, which comes from the server, is escaped as one path segment. */
    common::URIInfo getVxcabURI (const juce::String& name);

    /** The information file: the cabinet-info server's folder and name + ".infocab". */
    common::URIInfo getInfoURI (const juce::String& name);

    /** The whole resource, loaded synchronously; empty (and a log line) on failure. Touches
        no store: workers load addresses found on the message thread with it. */
    static juce::MemoryBlock loadURI (const common::URIInfo& uri);

    /** Replaces the cabinets with those of the replies. True when the list was read and the
        details were absent or read. An empty list empties the store; a reply that cannot be
        read as XML leaves it as it was. */
    bool browse (const juce::MemoryBlock& cabinetList, const juce::MemoryBlock& productDetails);

    /** Deletes the cart's items (without announcing it), the cabinets and the name index. */
    void clear();

    /** Brings the store in line with the session's user status: a logged-in user gets the list
        and the product details, a guest the list alone, anyone else an empty store. A logged-in
        user whose list cannot be loaded keeps the cabinets there were. The web service gets
        the session as its context first. */
    void update (const UserSession& session);

    /** The first cabinet with the product id, else a cabinet with nothing set. */
    const Cabinet& getCabinetWithProductId (int productId) const;

    /** The cabinet reachable under the name (the first listed of that name), or null. */
    const Cabinet* getCabinetWithName (const juce::String& name) const;

    VelaruneWebService& getWebService() noexcept { return *webService_; }

    /** The largest reply accepted from the store. */
    static constexpr size_t maxReplyBytes = 16 * 1024 * 1024;

private:
    void parseStoreCabinets (const juce::XmlElement& cabinetList);
    void parseProductsDetails (const juce::XmlElement& productDetails);

    std::list<Cabinet> cabinets_;
    std::map<juce::String, Cabinet*> cabinetsByName_;
    std::unique_ptr<VelaruneWebService> webService_;
    DefaultStoreCart cart_ { *this };
    const Cabinet emptyCabinet_ {};
};
} // namespace ecosystem
