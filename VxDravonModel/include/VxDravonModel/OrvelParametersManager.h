#pragma once

#include <VxDravonModel/ModelManager.h>
#include <VxDravonModel/ParameterCommandManagers.h>

#include <VxDravonHardware/Dravon.h>

#include <memory>

namespace dravonmodel
{
class Model;

namespace orvel
{
/** The two-channel unit selects its current preset and its compare state by unit commands
    rather than by parameter messages. This manager ties the parameters
    "raw/hardware/preset/current" and "raw/hardware/preset/compare" to those commands through
    one command manager each, and hands them the unit's reports. */
class OrvelParametersManager : public ModelManager
{
public:
    /** The value-changed trigger functions that templates name on the two parameters. */
    static constexpr const char* presetTriggerName = "change-orvel-preset";
    static constexpr const char* compareTriggerName = "change-orvel-compare";

    explicit OrvelParametersManager (Model& model);
    ~OrvelParametersManager() override;

    void initializeContext (model::InitializationContext& context) override;
    /** New command managers for the new parameter set; the previous ones go with their state. */
    void modelBuilt() override;

    /** To be registered with the unit's incoming-message subject, under the subject's mutex;
        it leaves the subject when the manager goes. */
    common::Observer<dravon::Dravon::IncomingMessageEvent>& getDravonMessageObserver() noexcept { return dravonMessageObserver_; }

    PresetParameterCommandManager* getPresetManager() const noexcept { return presetManager_.get(); }
    CompareParameterCommandManager* getCompareManager() const noexcept { return compareManager_.get(); }

private:
    Model& model_;
    std::unique_ptr<CompareParameterCommandManager> compareManager_;
    std::unique_ptr<PresetParameterCommandManager> presetManager_;
    common::ObserverFunction<dravon::Dravon::IncomingMessageEvent> dravonMessageObserver_;
    // The trigger functions live in the parameter set, which may outlive this manager.
    std::shared_ptr<OrvelParametersManager*> self_;
};
} // namespace orvel
} // namespace dravonmodel
