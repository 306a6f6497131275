#pragma once

#include <JuceHeader.h>

#include <memory>

class UpdateManager;
class WindowManager;

namespace UacSim
{
class SimulatedUsbBus;
}

namespace marquen
{
class SingleInstance;

/** The mixer application: it owns the command manager, the window manager and the update
    manager for as long as the program runs, reads the command line, hands a later start's
    command line to the running program and decides when a quit request is obeyed. */
class ConsoleApplication : public juce::JUCEApplication
{
public:
    ConsoleApplication();
    ~ConsoleApplication() override;

    const juce::String getApplicationName() override { return "Lyrel"; }
    const juce::String getApplicationVersion() override { return "4.1.2"; }
    /** JUCE's own rule does nothing on Linux and shares its lock between users: initialise()
        applies the program's own (SingleInstance) instead, so JUCE is told to keep out. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Rewrites the stored GUI style ("modern" or "classic") of every known product. */
    static void setAllGuiTypes (juce::StringRef guiType);

    static ConsoleApplication* getApp();

    std::unique_ptr<UpdateManager> updateManager;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;

private:
    /** Ends the program: through JUCE's quit, so shutdown() still runs. */
    void quitProgram();
    static void runUnitTests();

    std::unique_ptr<SingleInstance> singleInstance;
    std::shared_ptr<UacSim::SimulatedUsbBus> simulatedBus;

    JUCE_DECLARE_NON_COPYABLE (ConsoleApplication)
};
} // namespace marquen
