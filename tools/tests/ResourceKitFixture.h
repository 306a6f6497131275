#pragma once

#include <GuiTestEnvironment.h>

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
    PackTest()
    {
        auto handler = std::make_unique<common::CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (packFile()));
        packOpened = handler->initialize();
        common::ResourceManager::instance().setHandler (std::move (handler));
        // The pack's own texts, as the program reads them at start-up.
        messagesLoaded = messages.loadFromResources();
        common::ServiceLocator::instance().registerServiceInstance<common::UserMessageLibrary> (common::UserMessageLibrary::serviceKey,
                                                                                               &messages, false);
    }

    static juce::File packFile() { return juce::File (VX_ORRINET_RESOURCE_PACK); }
    static juce::File stagedTree() { return juce::File (VX_ORRINET_RESOURCE_FOLDER); }
    static juce::File manifestFile() { return juce::File (VX_ORRINET_ARTWORK_MANIFEST); }

    guitest::GuiTestEnvironment env;
    bool packOpened = false;
    common::DefaultUserMessageLibrary messages;
    bool messagesLoaded = false;
};
} // namespace kittest
