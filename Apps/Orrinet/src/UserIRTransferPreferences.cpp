/*
 * Keeps two transfer preferences, a map of lengths and a single offset, in step with integer
 * parameters through two observers. Each registers under its property name before it gets its
 * default, an empty map or 0.
 */
#include <OrrinetShell/UserIRTransferPreferences.h>

namespace remote::preference
{
namespace
{
const model::NumericalParameter<int>* asInt (const model::ParameterValueChangedEvent& event)
{
    return dynamic_cast<const model::NumericalParameter<int>*> (&event.parameter);
}
} // namespace

UserIRTransferPreferences::UserIRTransferPreferences()
{
    registerProperty ("irLength", irLength_, "LengthMap");
    irLength_.set ({});
    registerProperty ("irOffset", irOffset_, "int");
    irOffset_.set (0);

    offsetChangedObserver_.setFunction ([this] (const model::ParameterValueChangedEvent& event)
    {
        if (const auto* parameter = asInt (event))
            irOffset_.set (parameter->getValue());
    });
    lengthChangedObserver_.setFunction ([this] (const model::ParameterValueChangedEvent& event)
    {
        const auto* parameter = asInt (event);
        const auto key = lengthParameterKeys_.find (&event.parameter);
        // Parameters that are not integers, or have no key in lengthParameterKeys_, change
        // nothing.
        if (parameter == nullptr || key == lengthParameterKeys_.end())
            return;
        // Changes a copy and sets it whole, so the other lengths are kept.
        auto lengths = irLength_.get();
        lengths[key->second] = parameter->getValue();
        irLength_.set (lengths);
    });
}
} // namespace remote::preference
