#include <VxDravonModel/Model.h>

#include <VxDravonModel/OrvelParametersManager.h>
#include <VxDravonModel/ParameterChangeManager.h>

namespace dravonmodel
{
Model::Model (dravon::Dravon& dravon, std::chrono::milliseconds delay) : dravon_ (dravon)
{
    auto changeManager = std::make_unique<ParameterChangeManager> (*this, delay);
    changeManager_ = changeManager.get();
    managers_.push_back (std::move (changeManager));

    // Managers of a particular unit family follow the change manager here.
    if (dravon_.getHardwareDescription().type == dravon::Dravon::Orvel.type)
    {
        // The two-channel unit selects presets and compare by commands, not parameters.
        auto orvelManager = std::make_unique<orvel::OrvelParametersManager> (*this);
        dravon_.getIncomingMessageSubject().registerLocked (&orvelManager->getDravonMessageObserver());
        managers_.push_back (std::move (orvelManager));
    }
}

Model::~Model()
{
    for (auto& manager : managers_)
        manager.reset();
    managers_.clear();
}

void Model::setParameterSet (std::shared_ptr<model::ParameterSet> set)
{
    model::ParameterSetModel::setParameterSet (std::move (set));
    for (auto& manager : managers_)
        manager->modelBuilt();
}
} // namespace dravonmodel
