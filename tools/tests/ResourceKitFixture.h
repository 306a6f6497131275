#pragma once

#include <GuiTestEnvironment.h>
#include <PackTestSupport.h>

#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <gtest/gtest.h>

namespace kittest
{
/** The built "Orrinet.dat" installed as the program's resources, with the GUI test
    environment's services (fallback folders, user messages, theme, logged errors). */
struct PackTest : ::testing::Test
{
    PackTest() : pack (packFile()), packOpened (pack.isOpen()), messages (pack.getMessages()), messagesLoaded (pack.hasMessages()) {}

    static juce::File packFile() { return juce::File (VX_ORRINET_RESOURCE_PACK); }
    static juce::File stagedTree() { return juce::File (VX_ORRINET_RESOURCE_FOLDER); }
    static juce::File manifestFile() { return juce::File (VX_ORRINET_ARTWORK_MANIFEST); }

    guitest::GuiTestEnvironment env;
    guitest::PackResources pack;
    bool packOpened = false;
    const common::DefaultUserMessageLibrary& messages;
    bool messagesLoaded = false;
};
} // namespace kittest
