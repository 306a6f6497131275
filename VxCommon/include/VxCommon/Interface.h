#pragma once

namespace common
{
/** Empty polymorphic root of the system's abstract interfaces, so that any of them can be
    deleted and cast safely through a common base. */
class Interface
{
public:
    virtual ~Interface() = default;
};
} // namespace common
