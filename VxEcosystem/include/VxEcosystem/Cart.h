#pragma once

#include <VxCommon/Id.h>
#include <VxCommon/Subject.h>
#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <list>
#include <memory>

namespace ecosystem
{
class Cart;
class CartItem;

/** Sent by a cart when an item is added (kind 0) or removed (kind 1). */
struct CartEvent
{
    enum Kind : int
    {
        added = 0,
        removed = 1
    };

    Cart* cart = nullptr;
    CartItem* item = nullptr;
    int kind = added;
};

/** One entry of a shopping cart: a store product and a quantity. */
class CartItem
{
public:
    using ProductId = common::Id<int, 0>;

    CartItem (ProductId productId, unsigned int quantity) : productId_ (productId), quantity_ (quantity) {}
    virtual ~CartItem() = default;

    ProductId getProductId() const noexcept { return productId_; }
    unsigned int getQuantity() const noexcept { return quantity_; }

    virtual juce::String getTitle() const = 0;
    virtual juce::String getDescription() const = 0;
    virtual common::URIInfo getImageURI() const = 0;
    virtual common::URIInfo getThumbnailImageURI() const = 0;
    virtual common::URIInfo getIconURI() const = 0;

private:
    ProductId productId_;
    unsigned int quantity_;
};

/** A shopping cart: its items in the order they were added, owned by the cart. Checkout turns
    them into the numbered product parameters of the web service's checkout address. */
class Cart : public common::Subject<CartEvent>
{
public:
    virtual ~Cart() = default;

    /** Adds an entry for the product; false when the product is unknown. */
    virtual bool addItem (CartItem::ProductId productId, unsigned int quantity) = 0;

    /** Takes the entry out of the cart. Its observers hear of it (kind removed) while the item
        still exists; it is deleted afterwards. False when the item is not in this cart. */
    bool removeItem (const CartItem* item);

    const std::list<std::unique_ptr<CartItem>>& getItems() const noexcept { return items; }

protected:
    /** Deletes every item without telling the observers (the store empties its cart this way
        when its cabinets go). */
    void deleteAllItems() noexcept { items.clear(); }

    std::list<std::unique_ptr<CartItem>> items;
};
} // namespace ecosystem
