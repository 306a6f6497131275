#pragma once

#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>

#include <VxModel/Parameter.h>

#include <map>

namespace remote::preference
{
/** The user impulse-response transfer options last used (group "user-ir-transfer"): the
    length ("definition") per unit key and the latency offset. The user-IR tab registers the
    two observers with its options, after setting those from the stored values, and enters
    each length option with its unit key (unit type × 1000 + embedded identifier). */
class UserIRTransferPreferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "remote::preference::UserIRTransferPreferences";
    static constexpr const char* groupName = "user-ir-transfer";

    using LengthMap = common::IntIntMap;
    using ParameterObserver = common::ObserverFunction<model::ParameterValueChangedEvent>;

    UserIRTransferPreferences();

    /** The unit key of a unit type and embedded identifier (0 when the unit has none). */
    static int unitKey (int unitType, int embeddedIdentifier) noexcept { return unitType * 1000 + embeddedIdentifier; }

    common::PropertyImpl<LengthMap> irLength_;
    common::PropertyImpl<int> irOffset_ { 0 };

    /** Stores the latency option's value into "irOffset". */
    ParameterObserver offsetChangedObserver_;
    /** Stores a length option's value under its unit key in "irLength"; an option without a
        key changes nothing. */
    ParameterObserver lengthChangedObserver_;

    std::map<const model::Parameter*, int> lengthParameterKeys_;
};
} // namespace remote::preference
