#include <mixer/shell/ProcessController.h>

#include <mixer/windows/ConsoleWindow.h>

namespace lyrel
{
namespace
{
class DesktopProcessController final : public ProcessController
{
public:
    explicit DesktopProcessController (juce::Component& window) : ownWindow (&window) {}

    void showDockIcon() override {}
    void hideDockIcon() override {}

    bool activate() override
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            if (auto* window = dynamic_cast<ConsoleWindow*> (desktop.getComponent (i)); window != nullptr && window->isVisible())
            {
                if (window->isMinimised())
                    window->setMinimised (false);
                window->toFront (true);
                return true;
            }
        }
        if (ownWindow != nullptr && ownWindow->isOnDesktop() && ownWindow->isVisible())
        {
            ownWindow->toFront (true);
            return true;
        }
        return false;
    }

    bool isActive() override { return juce::Process::isForegroundProcess(); }

private:
    juce::Component::SafePointer<juce::Component> ownWindow;
};
} // namespace

std::unique_ptr<ProcessController> makeDesktopProcessController (juce::Component& ownWindow)
{
    return std::make_unique<DesktopProcessController> (ownWindow);
}
} // namespace lyrel
