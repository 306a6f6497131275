#include <JuceHeader.h>
#include <gtest/gtest.h>

void installQuietXErrorHandler();

int main (int argc, char** argv)
{
    installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    // Brings up the message manager on this thread; it does not open the display.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
