#pragma once

// The project's one JUCE header: every module the programs use, compiled once into juce_lib.

// GCC 12 reports a dangling pointer in JUCE's ListenerList wherever a listener call is inlined
// into our code, though the iterator it names is taken off the list before the call returns.
#if defined (__GNUC__) && ! defined (__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
 #define VX_JUCE_DIAGNOSTICS_PUSHED 1
#endif

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_opengl/juce_opengl.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_dsp/juce_dsp.h>

#if VX_JUCE_DIAGNOSTICS_PUSHED
 #pragma GCC diagnostic pop
 #undef VX_JUCE_DIAGNOSTICS_PUSHED
#endif

#if ! DONT_SET_USING_JUCE_NAMESPACE
using namespace juce;
#endif
