#include <mixer/shell/ProcessController.h>

#include <mixer/shell/SystemTrayProbe.h>
#include <uaclib/Diagnostics.h>
#include <mixer/windows/ConsoleWindow.h>

namespace lyrel
{
namespace
{
/** A speck of a window under the mouse that takes the keyboard focus while a tray menu is
    open: JUCE closes the menus of a program none of whose windows holds the focus, and a tray
    takes the focus back from an icon window inside it at once. */
class FocusAnchor final : public juce::Component
{
public:
    FocusAnchor()
    {
        setOpaque (true);
        setSize (1, 1);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

class DesktopProcessController final : public ProcessController
{
public:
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
        if (desktop.getDisplays().getPrimaryDisplay() == nullptr)
            return false;

        UacLib::debugLine ("Tray icon: taking the focus for the menu");
        anchor.setTopLeftPosition (desktop.getMousePosition());
        if (! anchor.isOnDesktop())
            anchor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        anchor.setVisible (true);
        anchor.toFront (true);
        // JUCE asks for the focus with a time stamp the server may find too old.
        giveInputFocus ((unsigned long) (juce::pointer_sized_int) anchor.getWindowHandle());
        return true;
    }

    void release() override
    {
        if (anchor.isOnDesktop())
            anchor.removeFromDesktop();
        anchor.setVisible (false);
    }

    /** One of the program's windows holds the keyboard focus now (JUCE's own answer keeps
        the last focus it heard of, which a window manager or tray may since have moved). */
    bool isActive() override
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (juce::ComponentPeer::getPeer (i)->isFocused())
                return true;
        return false;
    }

private:
    FocusAnchor anchor;
};
} // namespace

std::unique_ptr<ProcessController> makeDesktopProcessController()
{
    return std::make_unique<DesktopProcessController>();
}
} // namespace lyrel
