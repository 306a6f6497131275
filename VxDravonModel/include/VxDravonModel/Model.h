#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>
#include <VxDravonModel/ModelManager.h>
#include <VxModel/Command.h>

#include <chrono>
#include <memory>
#include <vector>

namespace dravonmodel
{
class ParameterChangeManager;

/** The parameter model of one connected unit: a parameter-set model that knows its unit and
    owns the managers keeping the set and the unit in step. The parameter change manager is
    always the first manager. */
class Model : public model::ParameterSetModel, public DravonModelInterface
{
public:
    using Managers = std::vector<std::unique_ptr<ModelManager>>;

    /** @param delay how long the change manager gathers the unit's reported changes before it
                     applies them as one batch; 0 applies each at once. */
    Model (dravon::Dravon& dravon, std::chrono::milliseconds delay);
    /** Destroys the managers in list order, then the rest of the model. */
    ~Model() override;

    /** Stores the set, then tells every manager, in list order, that the model was built. */
    void setParameterSet (std::shared_ptr<model::ParameterSet> set) override;

    dravon::Dravon* getDravon() const override { return &dravon_; }
    dravon::Dravon& getUnit() const noexcept { return dravon_; }

    const Managers& getManagers() const noexcept { return managers_; }
    ParameterChangeManager& getParameterChangeManager() const noexcept { return *changeManager_; }

private:
    dravon::Dravon& dravon_;
    Managers managers_;
    ParameterChangeManager* changeManager_ = nullptr;
};
} // namespace dravonmodel
