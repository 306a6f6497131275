/*
 * JUCE's macro supplies the platform's entry point, which creates and runs OrrinetApplication.
 */
#include <OrrinetShell/OrrinetApplication.h>

START_JUCE_APPLICATION (OrrinetApplication)
