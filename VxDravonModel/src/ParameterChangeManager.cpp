#include <VxDravonModel/ParameterChangeManager.h>

#include <VxDravonModel/Model.h>

namespace dravonmodel
{
ParameterChangeManager::ParameterChangeManager (Model& model, std::chrono::milliseconds delay)
    : model_ (model), sendParameterTimer_ ([this] { applyPendingChanges(); }), delay_ (delay)
{
}

ParameterChangeManager::~ParameterChangeManager()
{
    sendParameterTimer_.stopTimer();
    pendingChanges_.clear();
}

// Synchronisation with the unit follows; until then a built model only holds the unit's values.
void ParameterChangeManager::initializeContext (model::InitializationContext&) {}

void ParameterChangeManager::modelBuilt() {}

common::observer::ObserveResult ParameterChangeManager::observe (const dravon::Dravon::IncomingMessageEvent&)
{
    return {};
}

common::observer::ObserveResult ParameterChangeManager::observe (const model::ParameterValueChangedEvent&)
{
    return {};
}

const std::multimap<int, model::NumericalParameter<int>*>& ParameterChangeManager::getParameters (IntParameterValue::DravonType kind) const
{
    static const std::multimap<int, model::NumericalParameter<int>*> none;
    const auto found = parameters_.find (kind);
    return found == parameters_.end() ? none : found->second;
}

void ParameterChangeManager::applyPendingChanges()
{
    sendParameterTimer_.stopTimer();
    pendingChanges_.clear();
}

void ParameterChangeManager::unbind() {}

void ParameterChangeManager::apply (const ChangeRecord&) {}

std::vector<ParameterChangeManager::ChangeRecord> ParameterChangeManager::recordsOf (const dravon::protocol::IncomingMessage&, dravon::Dravon::Type)
{
    return {};
}

void ParameterValueToDravonLowLatency::sendParameter (IntParameterValue&) {}
void ParameterValueToDravonHighLatency::sendParameter (IntParameterValue&) {}
void ParameterValueToDravonHighLatency::timerTick (int) {}
bool ParameterValueToDravonHighLatency::isTimerRunning (int) const { return false; }

model::Command::Status SendParameterValueToDravon::execute (model::Model&, common::ProgressBarProvider&)
{
    status_ = statusFinished;
    return statusFinished;
}

bool SendParameterValueToDravon::canReplace (const model::Command&) const { return false; }
} // namespace dravonmodel
