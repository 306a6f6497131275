/*
 * Defines the three function key texts of Zo17MonitorControls, in order.
 */
#include <mixer/UnregisteredProducts.h>

std::vector<juce::String> Zo17MonitorControls::_funcKeyText { "F1", "F2", "F3" };
