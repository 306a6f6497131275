#include <testsupport/TestDisplay.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <cstring>

void installQuietXErrorHandler();

int main (int argc, char** argv)
{
    // Listing the tests (ctest's discovery) needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp (argv[i], "--gtest_list_tests") == 0;
    // Before JUCE opens its X connection, which reads DISPLAY once.
    if (! listing)
        testsupport::TestDisplay::prepareFromEnvironment();

    installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    // Brings up the message manager on this thread; it does not open the display.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
