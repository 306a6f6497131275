#pragma once

#include <mixer/ProductDefinition.h>

/** The registered product definitions, in registration order. It does not own them. */
class ProductDictionary : public juce::DeletedAtShutdown
{
public:
    static ProductDictionary* getInstance();

    void addDefinition (const ProductDefinition* definition);
    juce::Array<const ProductDefinition*> getDefinitions() const;

private:
    ProductDictionary() = default;
    ~ProductDictionary() override;

    juce::Array<const ProductDefinition*> definitions;
};
