#include <VxEcosystem/Cart.h>

namespace ecosystem
{
bool Cart::removeItem (const CartItem* item)
{
    for (auto it = items.begin(); it != items.end(); ++it)
    {
        if (it->get() == item)
        {
            // The observers may still read the item; it goes only after them.
            auto removed = std::move (*it);
            items.erase (it);
            notifyObservers (CartEvent { this, removed.get(), CartEvent::removed });
            return true;
        }
    }
    return false;
}
} // namespace ecosystem
