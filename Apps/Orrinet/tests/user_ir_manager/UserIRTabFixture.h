#pragma once

#include "UserIRFixtures.h"

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/UserIRTransferPreferences.h>
#include <OrrinetShell/user_ir_manager/UserIRManager.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <memory>

namespace irtab
{
/** A unit's user impulse-response tab as its window builds it: a simulated unit's session with
    its banks read (see orrinettest::UserIRSession), the theme, the transfer preferences
    registered as the program registers them, and the window's menu factory over the
    session's "active-menu". The tab is made by open(); it goes before the session. */
class TabFixture
{
public:
    explicit TabFixture (const std::string& model = "tessel") : irs (model)
    {
        irs.environment().getGui().initialiseTheme();
        common::ServiceLocator::instance().registerServiceInstance<remote::preference::UserIRTransferPreferences> (
            remote::preference::UserIRTransferPreferences::serviceKey, &preferences, false);
    }

    ~TabFixture()
    {
        close();
        common::ServiceLocator::instance().unregisterService (remote::preference::UserIRTransferPreferences::serviceKey);
    }

    TabFixture (const TabFixture&) = delete;
    TabFixture& operator= (const TabFixture&) = delete;

    vx::UserIRManager& open (int width = 1206, int height = 700)
    {
        if (factory == nullptr)
            factory = std::make_unique<vx::MenuFactory> (irs.sessionInt ("active-menu"),
                                                         std::vector<vx::MenuFactory::Item> { { 4, "Presets", "" }, { 3, "Memory", "" }, { 5, "User IRs", "" } });
        tab = std::make_unique<vx::UserIRManager> (irs.session(), *factory);
        tab->setBounds (0, 0, width, height);
        return *tab;
    }

    void close()
    {
        tab.reset();
        // Contexts still queued on the unit model end before the session goes.
        testsupport::runMessageLoopUntil ([this] { return ! irs.isReady() || irs.session().getDravonModel()->getExecutionContexts().empty(); }, 20000);
        testsupport::drainMessageQueue();
    }

    dravon::UserIRBankManager& banks() { return irs.unit().getUserIRBankManager(); }
    model::NumericalParameter<int>& option (const char* name) { return irs.unitInt (juce::String ("options/ir-manager/") + name); }

    /** Runs the message loop until the unit model has no context left (a transfer ended). */
    bool waitForTransfers (int maxMilliseconds = 60000)
    {
        return testsupport::runMessageLoopUntil ([this] { return irs.session().getDravonModel()->getExecutionContexts().empty(); },
                                                 maxMilliseconds);
    }

    orrinettest::UserIRSession irs;
    remote::preference::UserIRTransferPreferences preferences;
    std::unique_ptr<vx::MenuFactory> factory;
    std::unique_ptr<vx::UserIRManager> tab;
};

/** A listing entry. */
inline dravon::UserIRSlot entry (int slot, const char* name, int slots)
{
    dravon::UserIRSlot result;
    result.slot = slot;
    result.name = name;
    result.lengthCode = slots;
    return result;
}
} // namespace irtab
