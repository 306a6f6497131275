/*
 * Defines the three function key texts of Zo31MonitorControls, in order.
 */
#include <mixer/UnregisteredProducts.h>

std::vector<juce::String> Zo31MonitorControls::_funcKeyText { "F1", "F2", "F3" };
