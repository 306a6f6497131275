#pragma once

#include "GuiTestEnvironment.h"
#include "SessionTestEnvironment.h"

#include <OrrinetShell/GlobalServices.h>

#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/VxCommonLibrary.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <memory>

namespace shelltest
{
/** What a test of the shell's services stands on, undone when it goes: the GUI test
    environment with the program's texts, reference lists and component templates from the
    build's staged resources; the user's folders (XDG data, configuration and documents) in a
    temporary folder, with the three user folders set as the application sets them; the fake
    web server behind the web service; the configuration file "app.config" registered as
    "common::Configuration"; and a service scope of its own, in which the set registers. A set
    still alive at the end is deleted before that scope goes. */
class ShellFixture
{
public:
    ShellFixture()
    {
        VxCommonLibrary::use();
        VxEcosystemGUILibrary::use();
        VxOrrinetLibrary::use();

        // The theme is initialised by the set, from these fonts.
        gui.writeThemeFonts();
        const juce::File staged { VX_ORRINET_RESOURCE_FOLDER };
        for (const auto* path : { "config", "ui/component_templates" })
        {
            const auto target = gui.getResourceFolder().getChildFile (path);
            target.createDirectory();
            EXPECT_TRUE (staged.getChildFile (path).copyDirectoryTo (target)) << path;
        }

        documents = orrinettest::useTemporaryUserFolders (temp.getFolder());
        auto& environment = common::RuntimeEnvironment::instance();
        environment.setUserDirectoryPaths (documents.getChildFile ("Presets").getFullPathName(),
                                           documents.getChildFile ("Impulses").getFullPathName(),
                                           documents.getChildFile ("Backups").getFullPathName());

        juce::StringPairArray services;
        services.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", services, testsupport::WebReply::text (serviceList()));
        gui.getFeatureFlags().set ("WebServiceUrl", server.urlFor ("/ws/"));

        configuration.load (environment.getApplicationDataDirectory().getChildFile ("app.config"));
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
        locator.pushScope();
    }

    ~ShellFixture()
    {
        delete vx::GlobalServices::getInstanceWithoutCreating();
        auto& locator = common::ServiceLocator::instance();
        locator.popScope();
        locator.unregisterService ("common::Configuration");
    }

    ShellFixture (const ShellFixture&) = delete;
    ShellFixture& operator= (const ShellFixture&) = delete;

    /** The service list of the fake web service: the store's list under "/files/". */
    juce::String serviceList() const
    {
        const auto base = server.getBaseUrl();
        return "<services><servers>"
               "<server type=\"cabinet-info\">" + base + "/info/</server>"
               "<server type=\"license-cabinet\">" + base + "/bought/</server>"
               "<server type=\"preview-cabinet\">" + base + "/preview/</server>"
               "<server type=\"fill-cart\">" + base + "/cart.php?action=fill</server>"
               "</servers><uris>"
               "<uri file=\"mics.dat\">" + base + "/files/mics.dat</uri>"
               "<uri file=\"cabinet_sizes.xml\">" + base + "/files/cabinet_sizes.xml</uri>"
               "<uri file=\"products.xml\">" + base + "/files/products.xml</uri>"
               "<uri file=\"features.xml\"></uri>"
               "</uris></services>";
    }

    template <class T>
    static T* find (const juce::String& key)
    {
        return common::ServiceLocator::instance().getServiceInstance<T> (key);
    }

    /** Whether a logged line of that kind ends with the text. */
    static bool logged (const std::vector<juce::String>& lines, const juce::String& text)
    {
        for (const auto& line : lines)
            if (line.endsWith (text))
                return true;
        return false;
    }

    juce::File applicationData() const { return common::RuntimeEnvironment::instance().getApplicationDataDirectory(); }

    testsupport::TempFolder temp;
    guitest::GuiTestEnvironment gui;
    testsupport::FakeWebServer server;
    common::ConfigurationFile configuration { "remote" };
    juce::File documents;
};
} // namespace shelltest
