/*
 * Gives the program its main(), through which JUCE creates and runs ConsoleApplication.
 */
#include <mixer/app/ConsoleApplication.h>

START_JUCE_APPLICATION (marquen::ConsoleApplication)
