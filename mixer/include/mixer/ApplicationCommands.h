#pragma once

#include <JuceHeader.h>

namespace marquen
{
/** Application command IDs of the window manager, the monitor section and the interface
    object. */
namespace CommandIDs
{
enum : juce::CommandID
{
    openFile = 0x20002,
    closeWindow = 0x20003,
    quit = 0x20004,
    saveFile = 0x20005,
    showAnalogueInputs = 0x20009,
    showDigitalInputs = 0x2000A,
    showDawReturns = 0x2000B,
    showSystemPanel = 0x2000C,
    showMixer = 0x2000D,
    checkForUpdates = 0x2000E,
    openManual = 0x2000F,
    visitKnowledgeBase = 0x20010,
    aboutLyrel = 0x20011,
    sampleRate44100 = 0x20030,
    sampleRate48000 = 0x20031,
    sampleRate88200 = 0x20032,
    sampleRate96000 = 0x20033,
    storeStandaloneState = 0x20034,
    classicStyle = 0x20035,
    modernStyle = 0x20036,
    softwareControlledMixerMode = 0x20037,
    saveStateAndClose = 0x20038,
    restoreState = 0x20039,
    clockSourceInternal = 0x20040,
    clockSourceOptical1 = 0x20041,
    clockSourceOptical2 = 0x20042,
    loopbackMainOutput = 0x20043,
    loopbackDaw34 = 0x20044,
    loopbackSend = 0x20045
};
} // namespace CommandIDs

/** The application's command manager, with which command targets register and through which
    commands are invoked. The application object installs its own at start-up and removes it
    at shut-down; null while there is none. */
juce::ApplicationCommandManager* getApplicationCommandManager() noexcept;
void setApplicationCommandManager (juce::ApplicationCommandManager* manager) noexcept;
} // namespace marquen
