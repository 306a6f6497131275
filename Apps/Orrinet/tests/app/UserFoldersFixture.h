#pragma once

#include "SessionTestEnvironment.h"

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/TempFolder.h>

namespace apptest
{
/** The user's data, configuration and documents folders in a temporary folder, the runtime
    environment's company folders located there for "Orrinet", and the logger's records
    collected while the fixture lives. */
class UserFolders : private common::Observer<common::Logger::Event>
{
public:
    UserFolders() : documents (orrinettest::useTemporaryUserFolders (temp.getFolder()))
    {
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
