/*
 * Writes stored values into the model as changes that came from the unit. Each execute opens a
 * scope that marks the change manager as applying a unit change, sets the value and records the
 * finished status before the scope closes. For integer values the scope also ignores echoes and
 * lifts read-only during the write. Two commands count as replaceable when they are of the same
 * kind and point at the same target object, whatever values they carry.
 */
#include <VxDravonModel/ChangeParameterCommands.h>

#include <VxDravonModel/ParameterChangeManager.h>

namespace dravonmodel
{
namespace
{
/** Restores what a write of a reported value changed, also when the write throws. */
struct ReportedWriteScope
{
    ReportedWriteScope (ParameterChangeManager& manager, IntParameterValue* value) : manager_ (manager), value_ (value)
    {
        // Kept rather than assumed false, so a scope opened inside another leaves the outer one's
        // flag set when it ends.
        previousApplying_ = manager_.isApplyingDravonChange();
        manager_.setApplyingDravonChange (true);
        if (value_ != nullptr)
        {
            readOnly_ = value_->isReadOnly();
            value_->setIgnoreEchoes (true);
            value_->setReadOnly (false);
        }
    }
    ~ReportedWriteScope()
    {
        if (value_ != nullptr)
        {
            value_->setReadOnly (readOnly_);
            value_->setIgnoreEchoes (false);
        }
        manager_.setApplyingDravonChange (previousApplying_);
    }

    ReportedWriteScope (const ReportedWriteScope&) = delete;
    ReportedWriteScope& operator= (const ReportedWriteScope&) = delete;

private:
    ParameterChangeManager& manager_;
    IntParameterValue* value_;
    bool previousApplying_ = false;
    bool readOnly_ = false;
};
} // namespace

model::Command::Status ChangeParameterValue::execute (model::Model&, common::ProgressBarProvider&)
{
    {
        // Null for a value of another type; the write then runs with the manager's flag alone.
        auto* value = dynamic_cast<IntParameterValue*> (&parameter_.getParameterValueReference());
        const ReportedWriteScope scope (manager_, value);
        parameter_.setValue (value_);
        status_ = statusFinished;
    }
    return statusFinished;
}

bool ChangeParameterValue::canReplace (const model::Command& other) const
{
    const auto* change = dynamic_cast<const ChangeParameterValue*> (&other);
    return change != nullptr && &change->parameter_ == &parameter_;
}

model::Command::Status ChangeStringParameterValue::execute (model::Model&, common::ProgressBarProvider&)
{
    {
        const ReportedWriteScope scope (manager_, nullptr);
        value_.set (text_);
        status_ = statusFinished;
    }
    return statusFinished;
}

bool ChangeStringParameterValue::canReplace (const model::Command& other) const
{
    const auto* change = dynamic_cast<const ChangeStringParameterValue*> (&other);
    return change != nullptr && &change->value_ == &value_;
}
} // namespace dravonmodel
