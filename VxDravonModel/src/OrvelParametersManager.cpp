/*
 * Connects the preset and compare parameters of the two-channel unit with the commands that select
 * them. Changes in the model arrive through two trigger functions, reports from the unit through
 * the message observer, and both end in the same pair of command managers. That pair exists only
 * after modelBuilt; until then triggers and messages are dropped.
 */
#include <VxDravonModel/OrvelParametersManager.h>

#include <VxDravonModel/Model.h>

namespace dravonmodel
{
namespace orvel
{
OrvelParametersManager::OrvelParametersManager (Model& model)
    : model_ (model),
      dravonMessageObserver_ ([this] (const dravon::Dravon::IncomingMessageEvent& event) {
          dispatchDravonMessage (event, presetManager_.get(), compareManager_.get());
      }),
      self_ (std::make_shared<OrvelParametersManager*> (this))
{
}

OrvelParametersManager::~OrvelParametersManager()
{
    *self_ = nullptr;
}

void OrvelParametersManager::initializeContext (model::InitializationContext& context)
{
    // The functions may outlive this manager, so they hold a weak reference and do nothing once it
    // is gone.
    const std::weak_ptr<OrvelParametersManager*> self = self_;
    auto& functions = context.getTriggerFunctions();
    // The command manager is looked up at each call instead of being captured, because modelBuilt
    // replaces it.
    functions.registerFunction (presetTriggerName, [self] (const model::Parameter& parameter) {
        if (const auto manager = self.lock())
            if (*manager != nullptr && (*manager)->presetManager_ != nullptr)
                (*manager)->presetManager_->parameterChanged (parameter);
    });
    functions.registerFunction (compareTriggerName, [self] (const model::Parameter& parameter) {
        if (const auto manager = self.lock())
            if (*manager != nullptr && (*manager)->compareManager_ != nullptr)
                (*manager)->compareManager_->parameterChanged (parameter);
    });
}

void OrvelParametersManager::modelBuilt()
{
    // A fresh pair starts with nothing in flight or waiting, so no state of the previous set
    // carries over.
    presetManager_ = std::make_unique<PresetParameterCommandManager> (model_);
    compareManager_ = std::make_unique<CompareParameterCommandManager> (model_);
}
} // namespace orvel
} // namespace dravonmodel
