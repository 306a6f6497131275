#include <mixer/ProductDictionary.h>

// Defined with the registered products' definitions; calling it keeps their static
// registration linked into every program that uses the dictionary.
void linkRegisteredProducts();

namespace
{
ProductDictionary* instance = nullptr;
}

ProductDictionary* ProductDictionary::getInstance()
{
    if (instance == nullptr)
    {
        instance = new ProductDictionary();
        linkRegisteredProducts();
    }
    return instance;
}

ProductDictionary::~ProductDictionary()
{
    if (instance == this)
        instance = nullptr;
}

void ProductDictionary::addDefinition (const ProductDefinition* definition)
{
    definitions.add (definition);
}

juce::Array<const ProductDefinition*> ProductDictionary::getDefinitions() const
{
    return definitions;
}
