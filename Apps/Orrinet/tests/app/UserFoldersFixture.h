#pragma once

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/TempFolder.h>

#include <cstdlib>

namespace apptest
{
/** The user's data, configuration and documents folders in a temporary folder, the runtime
    environment's company folders located there for "Orrinet", and the logger's records
    collected while the fixture lives. */
class UserFolders : private common::Observer<common::Logger::Event>
{
public:
    UserFolders()
    {
        const auto data = temp.getChildFile ("data");
        const auto config = temp.getChildFile ("config");
        documents = temp.getChildFile ("Documents");
        for (const auto& folder : { data, config, documents })
            folder.createDirectory();
        config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + documents.getFullPathName() + "\"\n");
        ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
        auto& environment = common::RuntimeEnvironment::instance();
        environment.setApplicationName ("Orrinet");
        environment.locateCompanyFolders();
        common::Logger::instance().registerObserver (this);
    }

    ~UserFolders() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        records.add (event.message);
        return {};
    }

    testsupport::TempFolder temp;
    juce::File documents;
    juce::StringArray records;
};
} // namespace apptest
