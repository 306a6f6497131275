#pragma once

#include <VxModel/InitializationContext.h>

namespace dravonmodel
{
/** Keeps one concern of a unit's model in step with the unit. A model owns its managers; each
    gets to register trigger functions before the parameter set is built, and binds itself to
    the parameters once the set is in place. */
class ModelManager
{
public:
    virtual ~ModelManager() = default;

    /** Called once per build, before the parameter set is built from the template. */
    virtual void initializeContext (model::InitializationContext& context) = 0;
    /** Called after each change of the model's parameter set. */
    virtual void modelBuilt() = 0;
};
} // namespace dravonmodel
