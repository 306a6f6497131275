/*
 * Shows message boxes asynchronously and keeps the unit's model suspended while at least one is
 * open. The count in open_ rises in show and falls in closed, so with two boxes up the model
 * resumes only after the second closes.
 */
#include <OrrinetShell/TabAlerts.h>

namespace vx
{
TabAlerts::TabAlerts (model::Model& unitModel) : model_ (unitModel)
{
}

TabAlerts::~TabAlerts()
{
    if (open_ == 0)
        return;
    open_ = 0;
    model_.setSuspended (false);
    model_.notifyCommandPending();
}

void TabAlerts::show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& button,
                      juce::Component* associatedComponent)
{
    ++open_;
    model_.setSuspended (true);
    // A box can outlive this object. Its callback then finds null and does nothing, the destructor
    // having resumed the model already.
    juce::WeakReference<TabAlerts> self (this);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (button)
                                      .withAssociatedComponent (associatedComponent),
                                  [self] (int)
                                  {
                                      if (auto* alerts = self.get())
                                          alerts->closed();
                                  });
}

void TabAlerts::closed()
{
    if (open_ == 0 || --open_ > 0)
        return;
    model_.setSuspended (false);
    model_.notifyCommandPending();
}
} // namespace vx
