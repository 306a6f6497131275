#include "DeclarativeTestSupport.h"
#include "LogLines.h"
#include "ProgramLayouts.h"
#include "SessionTestEnvironment.h"

#include <OrrinetShell/DravonMainMenu.h>
#include <OrrinetShell/DravonWindow.h>
#include <OrrinetShell/main_flight_case/MainFlightCase.h>
#include <OrrinetShell/main_flight_case/RackedDravon.h>

#include <VxDravonHardware/Identification.h>

#include <VxUSB/USBChannel.h>

#include <VxModel/Command.h>

#include <VxCommon/CommunicationChannel.h>

#include <OrrinetShell/main_flight_case/MainFlightCaseTicketCreationService.h>

#include <VxOrrinet/DravonBackupManager.h>
#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>
#include <VxEcosystemGUI/preference/PlayingModePreferences.h>

#include <VxModel/ComponentModelService.h>
#include <VxCommon/Configuration.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxGUI/dialogs/ProgressComponents.h>

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/lists/TableListBoxBase.h>
#include <VxGUI/helpdesk/TicketCreation.h>

#include <VxCommon/Helpdesk.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <testsupport/DesktopSession.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>
#include <testsupport/TempFolder.h>
#include <testsupport/XWindows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using vx::MainFlightCase;

/** A unit of a simulated model under a product string of the test's choosing. */
std::shared_ptr<dravonsim::MemoryUnit> makeUnit (const std::string& model, const std::string& serial, const std::string& product = {})
{
    auto unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (dravonsim::makeProtocolUnit (model, serial));
    if (unit == nullptr || product.empty())
        return unit;
    auto record = unit->getRecord();
    record.product = product;
    return std::make_shared<dravonsim::MemoryUnit> (record, unit->getIdentity());
}

/** A unit that sends a report of mode 0x12 every 100 ms while it lives, from its own thread:
    a unit whose panel is being played with and never stops. */
struct ChatteringUnit
{
    explicit ChatteringUnit (std::shared_ptr<dravonsim::Unit> u) : unit (std::move (u))
    {
        worker = std::thread ([this]
        {
            while (! stop)
            {
                unit->queueReport ({ 0x12, 1 });
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        });
    }
    ~ChatteringUnit()
    {
        stop = true;
        worker.join();
    }

    std::shared_ptr<dravonsim::Unit> unit;
    std::atomic<bool> stop { false };
    std::thread worker;
};

/** Counts what the channel's probes hear. */
struct CountingProbe : common::CommunicationChannelProbe
{
    void dataWritten (const uint8_t*, size_t size) override { written.push_back ((int) size); }
    void failedToWriteData (const uint8_t*, size_t size) override { failedWrites.push_back ((int) size); }
    void dataRead (uint8_t*, size_t size) override { read.push_back ((int) size); }
    void failedToReadData() override { ++failedReads; }

    std::vector<int> written, failedWrites, read;
    int failedReads = 0;
};

/** Identifications of the reports the unit received: [4, 1] commands. */
int identificationCommands (const dravonsim::Unit& unit)
{
    int count = 0;
    for (const auto& report : unit.getWrittenReports())
        if (report[0] == 4 && report[1] == 1)
            ++count;
    return count;
}

/** Each racked unit asks to open its window once racked; with nobody logged in, the unit
    says so in a box of its own. This closes those boxes as they come and counts them: the
    openings the rack asked for. */
struct OpeningCounter : juce::Timer
{
    OpeningCounter() { startTimer (20); }
    ~OpeningCounter() override { stopTimer(); }

    void timerCallback() override
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        if (box != nullptr && box->isVisible() && box->getName() == common::UserMessageAccessor ("Windows/DravonWindow/UserNotLogged") ("Title"))
        {
            ++openings;
            box->setVisible (false);
            box->exitModalState (0);
        }
    }

    int openings = 0;
};

struct RackTest : ::testing::Test
{
    RackTest() { environment.copyStagedResources ("ui/default/main-flightcase"); }

    ~RackTest() override
    {
        rack.reset();
        testsupport::drainMessageQueue();
    }

    MainFlightCase& makeRack()
    {
        rack = std::make_unique<MainFlightCase>();
        return *rack;
    }

    std::shared_ptr<dravonsim::MemoryUnit> plug (const std::string& model, const std::string& serial, const std::string& product = {})
    {
        auto unit = makeUnit (model, serial, product);
        environment.getBus().plug (unit);
        return unit;
    }

    usb::HIDDeviceInfo recordOf (const dravonsim::Unit& unit)
    {
        usb::SimulatedHIDBackend backend (std::shared_ptr<dravonsim::Bus> (&environment.getBus(), [] (dravonsim::Bus*) {}));
        for (const auto& device : backend.enumerate (0, 0))
            if (device.serialNumber == juce::String (unit.getSerialNumber()))
                return device;
        ADD_FAILURE() << "not on the bus: " << unit.getSerialNumber();
        return {};
    }

    /** Waits until the rack's scanner has reported the unit (or its absence). */
    bool scanned (const juce::String& serial, bool present = true)
    {
        return testsupport::runMessageLoopUntil ([&]
        {
            const auto& units = rack->getScanner().getCurrentUnits();
            const bool seen = std::any_of (units.begin(), units.end(), [&] (const auto& d) { return d.serialNumber == serial; });
            return seen == present;
        }, 10000);
    }

    /** A Tessel that takes commands and never answers them; its own reports still flow. */
    std::shared_ptr<dravonsim::ProtocolUnit> plugMuteToCommands (const std::string& serial)
    {
        struct MuteToCommands : dravonsim::ProtocolUnit
        {
            using ProtocolUnit::ProtocolUnit;
            bool answer (const dravonsim::Report&) override { return false; }
        };
        auto model = makeUnit ("tessel", serial);
        auto unit = std::make_shared<MuteToCommands> (model->getRecord(), model->getIdentity());
        environment.getBus().plug (unit);
        return unit;
    }

    bool racked (const juce::String& serial)
    {
        return testsupport::runMessageLoopUntil ([&] { return rack->findRackedDravon (serial) != nullptr; }, 10000);
    }

    bool isPending (const juce::String& serial) const
    {
        const auto& pending = rack->getPendingDravons();
        return std::any_of (pending.begin(), pending.end(), [&] (const auto& d) { return d.serialNumber == serial; });
    }

    orrinettest::SessionTestEnvironment environment;
    OpeningCounter openings;
    std::unique_ptr<MainFlightCase> rack;
};

//==================================================================================
TEST_F (RackTest, TheIdentificationReadsPastOtherReportsUpToItsBounds)
{
    struct Case
    {
        const char* what;
        std::function<void (dravonsim::MemoryUnit&)> prepare;
        bool identified;
        const char* error;
        int reads;      // reports the unit handed over
        int probeReads; // reads the probes heard of, failed ones included
    };
    const std::vector<Case> cases {
        { "a unit that answers", [] (dravonsim::MemoryUnit&) {}, true, "", 1, 1 },
        { "a unit that sends three other reports first",
          [] (dravonsim::MemoryUnit& u) { u.injectBeforeNextAnswer ({ dravonsim::makeReport ({ 8, 1 }), dravonsim::makeReport ({ 1, 2 }), dravonsim::makeReport ({ 0x12 }) }); },
          true, "", 4, 4 },
        { "a mute unit", [] (dravonsim::MemoryUnit& u) { u.setSilent (true); }, false, "Failed to receive identification", 0, 1 },
        { "a unit whose reads fail", [] (dravonsim::MemoryUnit& u) { u.setReadFailure (true); }, false, "Failed to receive identification", 0, 1 },
        { "a unit that sends 100 other reports before its reply",
          [] (dravonsim::MemoryUnit& u) { u.injectBeforeNextAnswer (std::vector<dravonsim::Report> (100, dravonsim::makeReport ({ 0x12 }))); },
          false, "Failed to receive identification", MainFlightCase::identificationMaxSkippedReports,
          MainFlightCase::identificationMaxSkippedReports },
        { "a unit of type 0", [] (dravonsim::MemoryUnit& u) { auto i = u.getIdentity(); i.type = 0; u.setIdentity (i); },
          false, "Failed to initialize hardware description", 1, 1 },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto unit = plug ("tessel", "TI" + std::to_string (++n));
        c.prepare (*unit);
        usb::USBChannel channel (recordOf (*unit));
        ASSERT_FALSE (channel.isOnError());
        auto probe = std::make_shared<CountingProbe>();
        channel.addProbe (probe);

        const auto identification = MainFlightCase::identify (channel);
        EXPECT_EQ (identification.succeeded, c.identified);
        EXPECT_EQ (identification.error, c.error);
        EXPECT_EQ (unit->getReadCount(), (size_t) c.reads);
        EXPECT_EQ (probe->written, std::vector<int> { 2 }) << "the two bytes of [4, 1], once";
        EXPECT_EQ ((int) probe->read.size() + probe->failedReads, c.probeReads);
        if (c.identified)
        {
            EXPECT_EQ (identification.description.type, 4);
            EXPECT_TRUE (identification.description.serialNumber.isNotEmpty());
            EXPECT_EQ (probe->read.back(), 64);
        }
        environment.getBus().unplug (unit->getSerialNumber());
    }
}

TEST_F (RackTest, AUnitThatChattersWithoutEndIsGivenUpOnAfterTheTotalBound)
{
    // Reports every 100 ms and never the reply: each read gets something, so only the bound
    // on the whole identification ends it.
    auto unit = plugMuteToCommands ("TCHAT");
    ChatteringUnit chatter (unit);
    usb::USBChannel channel (recordOf (*unit));

    const auto identification = MainFlightCase::identify (channel);
    EXPECT_FALSE (identification.succeeded);
    EXPECT_EQ (identification.error, "Failed to receive identification");
    EXPECT_GT (unit->getReadCount(), 5u) << "the chatter was read and skipped";
    EXPECT_LT (unit->getReadCount(), (size_t) MainFlightCase::identificationMaxSkippedReports)
        << "the time bound ended it, not the count";
}

//==================================================================================
TEST_F (RackTest, TheRackTakesItsPicturesSizeAndKeepsItsProgressLineAtItsFoot)
{
    auto& rack = makeRack();
    EXPECT_EQ (MainFlightCase::instance_, &rack);
    ASSERT_TRUE (rack.getBackground().getImage().isValid());
    EXPECT_EQ (rack.getBounds(), juce::Rectangle<int> (0, 0, rack.getBackground().getImage().getWidth(),
                                                        rack.getBackground().getImage().getHeight()));
    EXPECT_EQ (rack.getChildComponent (0), &rack.getBackground()) << "the picture lies under everything";
    EXPECT_TRUE (rack.getScanner().isRunning());
    ASSERT_NE (rack.getLoaderProgress(), nullptr);
    EXPECT_EQ (rack.getLoaderProgress()->getParentComponent(), &rack);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> progress;
    };
    const Case cases[] {
        { 1200, 760, { 37, 760 - 37 - 25, 1200 - 74, 25 } },
        { 200, 90, { 37, 37, 126, 16 } },      // less than the line's height between the margins
        { 60, 60, { 37, 37, 0, 0 } },          // narrower and lower than both margins
    };
    for (const auto& c : cases)
    {
        rack.setSize (c.width, c.height);
        EXPECT_EQ (rack.getLoaderProgress()->getBounds(), c.progress) << c.width << "x" << c.height;
    }

    this->rack.reset();
    EXPECT_EQ (MainFlightCase::instance_, nullptr);
}

TEST_F (RackTest, UnitsStackFromTheMarginInTheOrderOfTheirSerials)
{
    auto& rack = makeRack();
    plug ("tessel", "TB2");
    plug ("orvel", "TA1");
    ASSERT_TRUE (racked ("TA1"));
    ASSERT_TRUE (racked ("TB2"));
    rack.updateLayout();

    auto* first = rack.findRackedDravon ("TA1");
    auto* second = rack.findRackedDravon ("TB2");
    EXPECT_EQ (first->getParentComponent(), &rack);
    const int width = rack.getWidth() - 74;
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (37, 37, width, first->getHeight()));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (37, 37 + first->getHeight(), width, second->getHeight()));
    EXPECT_GT (rack.getIndexOfChildComponent (first), rack.getIndexOfChildComponent (rack.getLoaderProgress()))
        << "units lie above the picture and the progress line";

    // A unit that leaves keeps its slot empty until the next layout.
    const auto secondPlace = second->getBounds();
    environment.getBus().unplug ("TA1");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon ("TA1") == nullptr; }, 10000));
    EXPECT_EQ (second->getBounds(), secondPlace);
    rack.setSize (rack.getWidth() - 100, rack.getHeight());
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (37, 37, width - 100, second->getHeight()));
}

TEST_F (RackTest, AnEmptyRackAsksForAUnitAndEveryRackedUnitShowsItsNameAndSerial)
{
    // Light pixels: text on the dark case and plates (the artwork itself stays darker).
    const auto written = [] (juce::Component& component, juce::Rectangle<int> area)
    {
        const testsupport::Snapshot shot (component, area);
        return shot.countPixelsWhere (area, [] (juce::Colour c) { return c.getBrightness() > 0.7f; });
    };

    auto& rack = makeRack();
    const auto& hint = rack.getEmptyRackHint();
    EXPECT_TRUE (hint.isVisible());
    EXPECT_EQ (hint.getText(), common::UserMessageAccessor (MainFlightCase::messageGroup) (MainFlightCase::emptyRackMessage));
    EXPECT_TRUE (hint.getText().containsIgnoreCase ("connect")) << hint.getText();
    ASSERT_TRUE (rack.getBounds().contains (hint.getBounds()));
    EXPECT_GT (written (rack, hint.getBounds()), 200) << "the invitation is drawn on the case";

    plug ("tessel", "TN1");
    ASSERT_TRUE (racked ("TN1"));
    auto& unit = *rack.findRackedDravon ("TN1");
    EXPECT_FALSE (hint.isVisible()) << "a rack with a unit asks for nothing";

    const auto& plate = unit.getNameplate();
    const auto& description = unit.getSession().getDravon()->getHardwareDescription();
    EXPECT_EQ (plate.getText(), "Dravon Tessel #" + description.serialNumber);
    EXPECT_EQ (plate.getText(), unit.getDravonName());
    EXPECT_TRUE (plate.isVisible());
    EXPECT_TRUE (unit.getRackFace().getBounds().contains (plate.getBounds()));
    EXPECT_GT (written (unit, unit.getRackFace().getBounds()), 200) << "the name is drawn on the unit's front";

    // Clicks on the name reach the unit as clicks on its picture.
    EXPECT_EQ (unit.getComponentAt (plate.getBounds().getCentre()), &unit.getRackFace());

    // The last unit gone, the rack asks again.
    environment.getBus().unplug ("TN1");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon ("TN1") == nullptr; }, 10000));
    EXPECT_TRUE (hint.isVisible());
}

TEST_F (RackTest, ANewUnitIsAskedToOpenOnceAfterItIsRackedUnlessTheRackWentFirst)
{
    auto& rack = makeRack();
    plug ("tessel", "TW1");
    ASSERT_TRUE (racked ("TW1"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return openings.openings == 1; }, 10000));
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (openings.openings, 1) << "once per racking";

    // Added and gone before the posted opening runs: nothing opens.
    environment.getGui().getFeatureFlags().set (dravon::USBDravonScanner::ignoredSerialsFeatureFlag, "TW2");
    auto late = plug ("tessel", "TW2");
    rack.addDravon (recordOf (*late));
    ASSERT_NE (rack.findRackedDravon ("TW2"), nullptr);
    this->rack.reset();
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (openings.openings, 1);
}

TEST_F (RackTest, OnlyKnownProductNamesAreIdentifiedUnlessTheFlagSaysOtherwise)
{
    orrinettest::LogLines log;
    auto& rack = makeRack();
    auto stranger = plug ("tessel", "TX1", "Dravon X");
    auto known = plug ("tessel", "TK1");
    ASSERT_TRUE (scanned ("TX1"));
    ASSERT_TRUE (racked ("TK1"));
    EXPECT_EQ (rack.findRackedDravon ("TX1"), nullptr);
    EXPECT_FALSE (isPending ("TX1"));
    EXPECT_EQ (identificationCommands (*stranger), 0) << "not even asked who it is";
    EXPECT_FALSE (log.contains (common::Logger::Information, "TX1") || log.contains (common::Logger::Warning, "TX1")
                  || log.contains (common::Logger::Error, "TX1"));
}

TEST_F (RackTest, WithTheFlagAnyNameIsTakenButRefusedEmbeddedProductsAreStillIgnored)
{
    environment.getGui().getFeatureFlags().set (MainFlightCase::doNotCheckKnownDravonFlag, "1");
    auto& rack = makeRack();

    struct Case
    {
        const char* serial;
        std::int32_t embeddedProduct;
        bool taken;
    };
    const Case cases[] { { "TE3", 3, false }, { "TE7", 7, false }, { "TEM", -1, false }, { "TE4", 4, true }, { "TE127", 127, true } };
    for (const auto& c : cases)
    {
        auto unit = makeUnit ("vostrel", c.serial);
        auto identity = unit->getIdentity();
        identity.embeddedProductType = c.embeddedProduct;
        unit->setIdentity (identity);
        environment.getBus().plug (unit);
    }
    auto stranger = plug ("tessel", "TX2", "Dravon X");

    ASSERT_TRUE (racked ("TX2")) << "any name passes";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        if (c.taken)
            EXPECT_TRUE (racked (c.serial));
        else
        {
            ASSERT_TRUE (scanned (c.serial));
            EXPECT_EQ (rack.findRackedDravon (c.serial), nullptr);
            EXPECT_FALSE (isPending (c.serial));
        }
    }
    EXPECT_EQ (rack.getRackedDravons().size(), 3u);
}

TEST_F (RackTest, AMuteUnitWaitsOnThePendingListUntilItAnswersOrIsUnplugged)
{
    // Kept from the scanner, so that only these calls add them; the test steps the retries
    // itself, as each would hold the message thread for the read's whole wait.
    environment.getGui().getFeatureFlags().set (dravon::USBDravonScanner::ignoredSerialsFeatureFlag, "TM1,TM2");
    auto& rack = makeRack();
    auto leaving = plug ("tessel", "TM1");
    auto waking = plug ("tessel", "TM2");
    leaving->setSilent (true);
    waking->setSilent (true);

    rack.addDravon (recordOf (*leaving));
    rack.addDravon (recordOf (*waking));
    rack.addDravon (recordOf (*leaving));
    EXPECT_TRUE (isPending ("TM1"));
    EXPECT_TRUE (isPending ("TM2"));
    EXPECT_EQ (rack.getPendingDravons().size(), 2u) << "one entry per unit";
    EXPECT_TRUE (rack.isRescanning());

    EXPECT_EQ (rack.getRescanPeriodMs(), 100);

    rack.retryPendingDravons();
    EXPECT_EQ (identificationCommands (*leaving), 3) << "each try asks again";
    EXPECT_EQ (rack.getPendingDravons().size(), 2u);
    EXPECT_TRUE (rack.isRescanning());
    EXPECT_EQ (rack.getRescanPeriodMs(), 200) << "a try that leaves a unit pending doubles the wait";

    waking->setSilent (false);
    rack.retryPendingDravons();
    EXPECT_NE (rack.findRackedDravon ("TM2"), nullptr);
    EXPECT_FALSE (isPending ("TM2"));
    EXPECT_TRUE (isPending ("TM1"));
    // The wait goes on doubling while one stays mute, up to a bound.
    std::vector<int> periods { rack.getRescanPeriodMs() };
    for (int i = 0; i < 5; ++i)
    {
        rack.retryPendingDravons();
        periods.push_back (rack.getRescanPeriodMs());
    }
    EXPECT_EQ (periods, (std::vector<int> { 400, 800, 1600, 3200, 6400, 6400 }));

    // Unplugged: the removal tick takes it off the list, which stops the retries.
    environment.getBus().unplug ("TM1");
    const std::vector<usb::HIDDeviceInfo> none, gone { recordOf (*waking) };
    auto removed = gone;
    removed[0].serialNumber = "TM1";
    rack.observe (dravon::USBDravonScannerEvent { none, removed, {} });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! isPending ("TM1"); }, 10000));
    EXPECT_TRUE (rack.getPendingDravons().empty());
    EXPECT_FALSE (rack.isRescanning());
    EXPECT_EQ (rack.getRescanPeriodMs(), 100) << "the next device that fails is tried again soon";
    EXPECT_EQ (rack.findRackedDravon ("TM1"), nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! rack.isRemovingDisconnectedDravons(); }, 10000));
}

/** A unit whose device this user may not open (its hidraw node without the project's udev
    rule) is found at every scan and never opens. The user is told once which unit it is and
    how to install the rule, and the log says it once, however often the rack tries again; a
    unit that fails otherwise (a mute one) is no such case. Once allowed, the unit comes. */
TEST_F (RackTest, AUnitRefusedForLackOfPermissionIsToldOnceWithTheUdevRuleAndComesOnceAllowed)
{
    orrinettest::LogLines log;
    auto refused = plug ("tessel", "TPD");
    refused->setAccessDenied (true);
    auto mute = plug ("tessel", "TMU");
    mute->setSilent (true);
    const auto countTold = [&]
    {
        const std::lock_guard<std::mutex> guard (log.lock);
        return std::count_if (log.lines.begin(), log.lines.end(), [] (const auto& line)
        {
            return line.first == common::Logger::Warning && line.second.startsWith ("Dravon #TPD found")
                   && line.second.contains ("cannot be opened for lack of permission") && line.second.contains ("70-orrinet-dravon.rules");
        });
    };

    {
        testsupport::ModalDriver driver;
        driver.answer().click (common::UserMessageAccessor ("Words") ("Ok"));
        auto& rack = makeRack();
        ASSERT_TRUE (driver.runUntilAnswered (20000));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return isPending ("TPD") && isPending ("TMU"); }, 20000));
        const common::UserMessageAccessor messages (MainFlightCase::messageGroup);
        ASSERT_EQ (driver.getRecords().size(), 1u);
        EXPECT_EQ (driver.getRecords()[0].title, messages (MainFlightCase::accessDeniedTitle));
        const auto said = driver.getRecords()[0].message;
        EXPECT_EQ (said, messages (MainFlightCase::accessDeniedMessage, recordOf (*refused).product, "TPD"));
        EXPECT_TRUE (said.contains ("TPD") && said.contains ("packaging/udev/70-orrinet-dravon.rules /etc/udev/rules.d/")) << said;
        EXPECT_EQ (countTold(), 1);

        // Tried again and again: refused each time, and not told again.
        rack.removePendingDravon ("TMU");
        for (int i = 0; i < 3; ++i)
            rack.retryPendingDravons();
        EXPECT_TRUE (isPending ("TPD"));
        EXPECT_EQ (rack.findRackedDravon ("TPD"), nullptr);
        testsupport::runMessageLoopFor (300);
        EXPECT_EQ (driver.getRecords().size(), 1u) << "told once, not at each try";
        EXPECT_EQ (countTold(), 1);
    }

    refused->setAccessDenied (false);
    rack->retryPendingDravons();
    EXPECT_NE (rack->findRackedDravon ("TPD"), nullptr) << "allowed, the unit comes";
    EXPECT_FALSE (isPending ("TPD"));
    EXPECT_EQ (countTold(), 1);
}

/** While a unit this user may not open is connected, the empty rack says so rather than ask
    for a unit; it asks again once that unit is unplugged. The box that told of the unit, left
    up by the user, goes once the unit is let in and comes: it never stands over the unit. */
TEST_F (RackTest, ARefusedUnitIsSaidOnTheRackAndItsBoxGoesOnceTheUnitComes)
{
    const common::UserMessageAccessor messages (MainFlightCase::messageGroup);
    const auto noUnit = messages (MainFlightCase::emptyRackMessage);
    const auto refusedText = messages (MainFlightCase::refusedUnitMessage);
    ASSERT_NE (refusedText, noUnit);
    auto refused = plug ("tessel", "TPD");
    refused->setAccessDenied (true);

    juce::Component::SafePointer<juce::Component> box;
    {
        testsupport::ModalDriver driver;
        driver.answer().then ([&] (testsupport::ModalView& view)
        {
            box = &view.getComponent();
            driver.ignore (view.getComponent()); // the user leaves it up
        });
        makeRack();
        ASSERT_TRUE (driver.runUntilAnswered (20000));
    }
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return isPending ("TPD"); }, 20000));
    const auto& hint = rack->getEmptyRackHint();
    EXPECT_TRUE (hint.isVisible());
    EXPECT_EQ (hint.getText(), refusedText);

    // Unplugged, the rack asks for a unit again; back, it says so again, with no second box.
    environment.getBus().unplug ("TPD");
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return hint.getText() == noUnit; }, 20000)) << hint.getText();
    environment.getBus().plug (refused);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return hint.getText() == refusedText; }, 20000)) << hint.getText();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "told once per unit";

    // Let in, the unit comes and the box that said otherwise goes.
    refused->setAccessDenied (false);
    rack->retryPendingDravons();
    ASSERT_TRUE (racked ("TPD"));
    EXPECT_TRUE (box == nullptr || (! box->isVisible() && ! box->isCurrentlyModal()));
    testsupport::drainMessageQueue();
    EXPECT_EQ (box, nullptr) << "the box is gone for good";
    EXPECT_FALSE (hint.isVisible());
    EXPECT_EQ (hint.getText(), noUnit);
}

TEST_F (RackTest, AUnitThatChattersGoesPendingAfter64ReportsInsteadOfHoldingTheRack)
{
    // Kept from the scanner, so that only this call adds it.
    environment.getGui().getFeatureFlags().set (dravon::USBDravonScanner::ignoredSerialsFeatureFlag, "TCH");
    auto& rack = makeRack();
    auto unit = plugMuteToCommands ("TCH");
    for (int i = 0; i < 100; ++i)
        unit->queueReport ({ 0x12, (std::uint8_t) i });

    rack.addDravon (recordOf (*unit));
    EXPECT_TRUE (isPending ("TCH"));
    EXPECT_EQ (unit->getReadCount(), (size_t) MainFlightCase::identificationMaxSkippedReports);
    EXPECT_TRUE (rack.isRescanning());
    rack.removePendingDravon ("TCH");
    EXPECT_FALSE (rack.isRescanning()) << "an empty list stops the retries";
}

TEST_F (RackTest, AnUnpluggedUnitStaysUntilNothingIsQueuedOnItsModelOrTheRacks)
{
    auto& rack = makeRack();
    plug ("tessel", "TQ1");
    plug ("tessel", "TQ2");
    ASSERT_TRUE (racked ("TQ1"));
    ASSERT_TRUE (racked ("TQ2"));

    std::atomic<bool> rackDone { false }, unitDone { false };
    const auto blocking = [] (std::atomic<bool>& done)
    {
        return std::make_unique<model::LambdaCommand> (model::LambdaCommand::Function ([&done]
        {
            return done ? model::Command::statusFinished : model::Command::statusRunning;
        }));
    };
    {
        model::Editor editor (rack.getModel());
        editor.post (blocking (rackDone));
    }
    auto* unitModel = rack.findRackedDravon ("TQ2")->getSession().getDravonModel();
    ASSERT_NE (unitModel, nullptr);
    {
        model::Editor editor (*unitModel);
        editor.post (blocking (unitDone));
    }

    environment.getBus().unplug ("TQ1");
    environment.getBus().unplug ("TQ2");
    ASSERT_TRUE (scanned ("TQ1", false));
    ASSERT_TRUE (scanned ("TQ2", false));
    testsupport::runMessageLoopFor (400);
    EXPECT_NE (rack.findRackedDravon ("TQ1"), nullptr) << "the rack's model is busy";
    EXPECT_NE (rack.findRackedDravon ("TQ2"), nullptr);
    EXPECT_TRUE (rack.isRemovingDisconnectedDravons());

    rackDone = true;
    testsupport::runMessageLoopFor (400);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon ("TQ1") == nullptr; }, 10000));
    EXPECT_NE (rack.findRackedDravon ("TQ2"), nullptr) << "its own model is still busy";

    unitDone = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon ("TQ2") == nullptr; }, 10000));
    EXPECT_TRUE (rack.getDisconnectedDravons().empty());
    EXPECT_FALSE (rack.isRemovingDisconnectedDravons());
}

namespace
{
/** The first visible button of the component or its children with this caption. */
juce::Button* findButton (juce::Component& root, const juce::String& caption)
{
    if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->isShowing() && button->getButtonText() == caption)
        return button;
    for (auto* child : root.getChildren())
        if (auto* found = findButton (*child, caption))
            return found;
    return nullptr;
}

/** Plays the user over a unit's question: the first box or dialog that comes (progress
    windows aside) is the question; while it is up the unit is taken off the bus and the
    rack given time to notice, then the question is answered. Every later box is closed with
    its cancelling answer, as a user who only wants them gone. */
struct UnpluggingUser : juce::Timer
{
    using Answer = std::function<void (juce::Component& question)>;

    UnpluggingUser (MainFlightCase& r, dravonsim::Bus& b, juce::String s, Answer a)
        : rack (r), bus (b), serial (std::move (s)), answer (std::move (a))
    {
        startTimer (20);
    }
    ~UnpluggingUser() override { stopTimer(); }

    void timerCallback() override
    {
        auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        if (top == nullptr || ! top->isShowing() || dynamic_cast<gui::ProgressWindow*> (top) != nullptr || top == answering)
            return;
        if (asked)
        {
            top->exitModalState (0);
            return;
        }
        asked = true;
        answering = top;
        question = top->getName();
        // From a message of its own: the wait below runs a loop in which the timers must fire.
        juce::Component::SafePointer<juce::Component> modal (top);
        juce::MessageManager::callAsync ([this, modal]
        {
            bus.unplug (serial.toStdString());
            const auto& disconnected = rack.getDisconnectedDravons();
            noticed = testsupport::runMessageLoopUntil ([&]
            {
                return std::find (disconnected.begin(), disconnected.end(), serial) != disconnected.end();
            }, 10000);
            // Several ticks of the removal.
            testsupport::runMessageLoopFor (4 * MainFlightCase::removalPeriodMs);
            keptWhileAsked = rack.findRackedDravon (serial) != nullptr;
            if (modal != nullptr)
                answer (*modal);
            answered = true;
        });
    }

    MainFlightCase& rack;
    dravonsim::Bus& bus;
    juce::String serial;
    Answer answer;
    juce::Component::SafePointer<juce::Component> answering;
    juce::String question;
    bool asked = false, noticed = false, keptWhileAsked = false, answered = false;
};

/** Clicks the button of that caption in the box. */
UnpluggingUser::Answer clickOn (const juce::String& caption)
{
    return [caption] (juce::Component& question)
    {
        auto* button = findButton (question, caption);
        ASSERT_NE (button, nullptr) << "no " << caption << " in " << question.getName();
        button->triggerClick();
    };
}

/** Names a file in a save dialog and saves. */
UnpluggingUser::Answer saveAs (const juce::File& file)
{
    return [file] (juce::Component& question)
    {
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (&question);
        ASSERT_NE (dialog, nullptr) << question.getName();
        juce::FileBrowserComponent* browser = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
                browser = b;
            for (auto* child : c.getChildren())
                find (*child);
        };
        find (*dialog);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());
        auto* save = findButton (*dialog, browser->getActionVerb());
        ASSERT_NE (save, nullptr);
        save->triggerClick();
    };
}

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}
} // namespace

/** Every question a unit asks in a nested modal loop (from its rack entry, its window's menu or
    the managers they start) keeps the unit in the rack until it is answered, however long the
    unit has been gone: what runs after the answer finds its session, unit and model (the
    sanitiser watches), and the unit leaves the rack once the answer is through. */
TEST_F (RackTest, AUnitUnpluggedWhileOneOfItsQuestionsIsUpLeavesOnceItIsAnswered)
{
    const testsupport::TempFolder temp;
    const auto legacy = temp.getChildFile ("Legacy");
    ASSERT_TRUE (legacy.createDirectory());
    for (const int minor : { 29, 32 })
    {
        const auto part = dravon::FirmwarePackageBuilder::makePartFile (4, { 3, minor }, juce::MemoryBlock (256, true));
        ASSERT_TRUE (legacy.getChildFile ("Dravon_Tessel_v3_" + juce::String (minor) + ".kfu").replaceWithData (part.getData(), part.getSize()));
    }

    struct Case
    {
        const char* what;
        int minor;            // the unit's firmware, 3.minor or 4.minor
        bool opensItself;     // the question comes from the rack's own opening of the unit
        std::function<void (vx::RackedDravon&)> ask;
        UnpluggingUser::Answer answer;
    };
    const Case cases[] = {
        { "backup file dialog", 22, false,
          [] (vx::RackedDravon& unit) { remote::DravonBackupManager (unit.getSession()).launch (&unit); },
          saveAs (temp.getChildFile ("gone.vxtb")) },
        { "firmware update confirmation", 22, false,
          [] (vx::RackedDravon& unit) { remote::FirmwareUpdateManager (unit.getSession()).launchFirmwareUpdate (false); }, clickOn (word ("Yes")) },
        { "generation 3 question", 22, false,
          [legacy] (vx::RackedDravon& unit)
          {
              model::ExecutionContext::LaunchOption option;
              option.component = &unit;
              remote::Firmware3To4UpgradeManager (unit.getSession()).startDowngrade (legacy, option, {});
          },
          clickOn (word ("Yes")) },
        { "firmware compatibility box of the opening", -20, true, {}, clickOn (word ("Upgrade")) },
    };

    auto& rack = makeRack();
    // The backup's file dialog opens inside the unit's rack entry: the rack is on screen, as
    // in the program, so that the dialog shows.
    rack.setBounds (0, 0, 800, 600);
    rack.addToDesktop (0);
    rack.setVisible (true);
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto serial = "TU" + juce::String (++n);
        const bool generation3 = c.minor < 0;
        environment.getUserSession().setUserStatus (c.opensItself ? ecosystem::UserSession::LoggedIn : ecosystem::UserSession::NotLoggedIn);
        auto unit = makeUnit ("tessel", serial.toStdString());
        auto identity = unit->getIdentity();
        identity.firmwareMajor = generation3 ? 3 : 4;
        identity.firmwareMinor = (std::uint8_t) std::abs (c.minor);
        unit->setIdentity (identity);

        std::unique_ptr<UnpluggingUser> user;
        if (c.opensItself)
            user = std::make_unique<UnpluggingUser> (rack, environment.getBus(), serial, c.answer);
        const int openingsBefore = openings.openings;
        environment.getBus().plug (unit);
        // A question the opening asks by itself may come, be answered and take the unit away
        // within one turn of the message loop: the user's record says it was racked then.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon (serial) != nullptr || (user != nullptr && user->answered); }, 10000));
        if (! c.opensItself)
        {
            // The rack's own opening asks for a login first: that box goes before the question.
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return openings.openings > openingsBefore; }, 10000));
            user = std::make_unique<UnpluggingUser> (rack, environment.getBus(), serial, c.answer);
            auto* racked = rack.findRackedDravon (serial);
            juce::MessageManager::callAsync ([ask = c.ask, racked] { ask (*racked); });
        }

        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return user->answered; }, 30000)) << "no question came";
        EXPECT_TRUE (user->noticed) << user->question;
        EXPECT_TRUE (user->keptWhileAsked) << user->question << ": the unit left while its question was up";
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon (serial) == nullptr; }, 30000))
            << user->question << ": the unit stayed after the answer";
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000));
        user.reset();
    }
    environment.getUserSession().setUserStatus (ecosystem::UserSession::NotLoggedIn);
}

namespace
{
/** Every descendant of the component of that type, depth first. */
template <class T>
std::vector<T*> descendantsOf (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
        const auto deeper = descendantsOf<T> (*child);
        found.insert (found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

/** The rack with what the unit windows it opens are built from, as the program has it. */
struct RackWithWindowsTest : RackTest
{
    using PlayingModePreferences = ecosystemgui::preference::PlayingModePreferences;
    using CabinetSearchPreferences = ecosystemgui::preference::CabinetSearchPreferences;

    RackWithWindowsTest()
    {
        environment.getGui().initialiseTheme();
        guitest::registerDeclarativeBuilders();
        environment.getGui().getFeatureFlags().set ("DisableOpenGL");
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey, &playingModes, false);
        configuration.load (common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile ("app.config"));
        locator.registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
        locator.registerServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey, &searchPreferences, false);
        locator.registerServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey, &componentModels, false);
        environment.getUserSession().setUserStatus (ecosystem::UserSession::LoggedIn);
    }

    ~RackWithWindowsTest() override
    {
        // The units and their windows go before the services they were built from.
        rack.reset();
        testsupport::drainMessageQueue();
        auto& locator = common::ServiceLocator::instance();
        locator.unregisterService (model::ComponentModelService::serviceKey);
        locator.unregisterService (CabinetSearchPreferences::serviceKey);
        locator.unregisterService ("common::Configuration");
        locator.unregisterService (PlayingModePreferences::serviceKey);
        environment.getUserSession().setUserStatus (ecosystem::UserSession::NotLoggedIn);
    }

    /** The window the rack opened by itself for the unit, once it shows and its opening is
        through; null when none came within the bound. */
    vx::DravonWindow* openedWindow (const juce::String& serial)
    {
        vx::DravonWindow* window = nullptr;
        testsupport::runMessageLoopUntil ([&]
        {
            auto* unit = rack->findRackedDravon (serial);
            window = unit != nullptr ? unit->getDravonWindow() : nullptr;
            return window != nullptr && window->isShowing() && ! unit->hasQueuedWork()
                   && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        }, 60000);
        return window;
    }

    /** A cabinet as the unit lists it in its bank. */
    static std::vector<std::uint8_t> cabinetListing (const std::string& name)
    {
        std::vector<std::uint8_t> block (180, 0);
        std::copy (name.begin(), name.end(), block.begin() + 3);
        return block;
    }


    /** The entries of the menu on the screen, as it reads them out. */
    static juce::StringArray shownMenuEntries()
    {
        juce::StringArray entries;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* menu = desktop.getComponent (i); menu != nullptr && menu->getName() == "menu" && menu->isVisible())
                for (auto* item : menu->getChildren())
                    if (auto* handler = item->getAccessibilityHandler())
                        entries.add (handler->getTitle());
        return entries;
    }

    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
    PlayingModePreferences playingModes;
    CabinetSearchPreferences searchPreferences;
    common::ConfigurationFile configuration { "remote" };
    model::DefaultComponentModelService componentModels;
};
} // namespace

/** A pop-up menu goes with the window it was opened from: the preset menu open when its unit
    is unplugged leaves with the unit's window, and what the user then presses picks nothing
    (the sanitiser watches what the menu's answer would reach). */
TEST_F (RackWithWindowsTest, ThePresetMenuOpenWhenItsUnitIsUnpluggedGoesWithTheWindowAndPicksNothing)
{
    auto& rack = makeRack();
    testsupport::InputInjector input (rack);
    // A unit with named presets and a cabinet: nothing to restore when it opens.
    const auto plugged = environment.plug ("tessel");
    plugged.unit->setBankSlot (0, 0, cabinetListing ("A"));
    const auto serial = plugged.device.serialNumber;
    ASSERT_TRUE (racked (serial));
    juce::Component::SafePointer<vx::DravonWindow> window (openedWindow (serial));
    ASSERT_NE (window, nullptr) << "the unit's window did not open";

    remote::PresetPanel* panel = nullptr;
    for (auto* candidate : descendantsOf<remote::PresetPanel> (*window))
        if (candidate->isShowing())
            panel = candidate;
    ASSERT_NE (panel, nullptr);
    input.click (panel->getNameScreen());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 1; }, 10000)) << "the preset menu did not open";
    const common::UserMessageAccessor presetMenus ("Dialogs/PresetManager");
    EXPECT_EQ (shownMenuEntries(), juce::StringArray (presetMenus ("Dravon"), presetMenus ("Computer")));

    environment.getBus().unplug (serial.toStdString());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon (serial) == nullptr; }, 30000))
        << "the unit stayed in the rack under its menu";
    EXPECT_EQ (window, nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 0; }, 5000)) << "the menu stayed on the screen without its window";

    // The user goes on in the menu as if it were still there: into the unit's presets, and
    // the first one picked.
    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::rightKey, juce::KeyPress::returnKey })
    {
        input.keyPress (juce::KeyPress (key));
        testsupport::drainMessageQueue();
    }
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000));
    EXPECT_EQ (testsupport::countShownMenus(), 0);
}

/** The column menu of a list's header (a right click on Slot, Name or Type) goes with its
    window too, in each tab that lists the unit's memory: unplugged under it, the unit leaves
    with the window and the menu, and what the user then presses picks nothing. */
TEST_F (RackWithWindowsTest, AListHeadersColumnMenuOpenWhenItsUnitIsUnpluggedGoesWithTheWindow)
{
    auto& rack = makeRack();
    testsupport::InputInjector input (rack);
    for (const int tab : { vx::DravonWindow::memoryMenu, vx::DravonWindow::presetsMenu, vx::DravonWindow::userIRsMenu })
    {
        SCOPED_TRACE ("tab " + juce::String (tab).toStdString());
        const auto plugged = environment.plug ("tessel");
        plugged.unit->setBankSlot (0, 0, cabinetListing ("A"));
        const auto serial = plugged.device.serialNumber;
        ASSERT_TRUE (racked (serial));
        juce::Component::SafePointer<vx::DravonWindow> window (openedWindow (serial));
        ASSERT_NE (window, nullptr) << "the unit's window did not open";
        window->getTabbedContent().setCurrentTab (tab);

        gui::TableListBoxBase* list = nullptr;
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
        {
            for (auto* candidate : descendantsOf<gui::TableListBoxBase> (*window))
                if (candidate->isShowing() && candidate->getHeader().getNumColumns (true) > 0 && candidate->getHeader().getWidth() > 0)
                    list = candidate;
            return list != nullptr;
        }, 10000)) << "no list shows in the tab";
        auto& header = list->getHeader();
        input.click (header, header.getColumnPosition (0).toFloat().getCentre(), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 1; }, 10000)) << "the column menu did not open";

        environment.getBus().unplug (serial.toStdString());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.findRackedDravon (serial) == nullptr; }, 30000))
            << "the unit stayed in the rack under the menu";
        EXPECT_EQ (window, nullptr);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 0; }, 5000)) << "the menu stayed on the screen without its window";

        // The user goes on in the menu as if it were still there.
        for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::returnKey })
        {
            input.keyPress (juce::KeyPress (key));
            testsupport::drainMessageQueue();
        }
        // Left over by a failure above: the next case starts from a clear desktop.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000));
        EXPECT_EQ (testsupport::countShownMenus(), 0);
    }
}

/** Backup > Load's file chooser goes with its window: unplugged under it, the unit leaves with
    the window and the chooser closes, and nothing else comes. */
TEST_F (RackWithWindowsTest, TheLoadBackupChooserOpenWhenItsUnitIsUnpluggedGoesWithTheWindow)
{
    auto& rack = makeRack();
    const auto plugged = environment.plug ("tessel");
    plugged.unit->setBankSlot (0, 0, cabinetListing ("A"));
    const auto serial = plugged.device.serialNumber;
    ASSERT_TRUE (racked (serial));
    juce::Component::SafePointer<vx::DravonWindow> window (openedWindow (serial));
    ASSERT_NE (window, nullptr) << "the unit's window did not open";

    testsupport::TempFolder files;
    const auto backup = files.getFolder().getChildFile ("unit.vxtb");
    ASSERT_TRUE (backup.replaceWithText ("not a signed backup"));

    testsupport::ModalDriver driver;
    juce::Component::SafePointer<juce::Component> chooser;
    bool windowWent = false, chooserWent = false;
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        chooser = &view.getComponent();
        EXPECT_NE (view.findFileBrowser(), nullptr);
        environment.getBus().unplug (serial.toStdString());
        windowWent = testsupport::runMessageLoopUntil ([&] { return window == nullptr; }, 30000);
        chooserWent = testsupport::runMessageLoopUntil ([&] { return chooser == nullptr || ! chooser->isCurrentlyModal (false); }, 5000);
        // Still there: the user picks a file in it, as one would.
        if (! chooserWent && chooser != nullptr)
            view.pickFile (backup);
    });

    auto& menu = window->getMainMenu();
    const auto names = menu.getMenuBarNames();
    const common::UserMessageAccessor backupTexts (vx::DravonMainMenu::backupGroup);
    const int index = names.indexOf (backupTexts ("Title"));
    ASSERT_GE (index, 0);
    int load = 0;
    const auto backupMenu = menu.getMenuForIndex (index, names[index]);
    for (juce::PopupMenu::MenuItemIterator it (backupMenu); it.next();)
        if (it.getItem().text == backupTexts ("Load"))
            load = it.getItem().itemID;
    ASSERT_NE (load, 0);
    menu.menuItemSelected (load, index);
    EXPECT_TRUE (driver.runUntilAnswered (60000));
    EXPECT_TRUE (windowWent) << "the unit's window stayed";
    EXPECT_TRUE (chooserWent) << "the chooser stayed on the screen without its window";
    EXPECT_EQ (rack.findRackedDravon (serial), nullptr);
    testsupport::drainMessageQueue();
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "something came after the chooser";
    EXPECT_EQ (driver.getRecords().size(), 1u);
}

TEST_F (RackTest, AUnitExpectingItsDisconnectionStaysAndIsNotRackedTwiceWhenItComesBack)
{
    auto& rack = makeRack();
    auto unit = plug ("tessel", "TR1");
    ASSERT_TRUE (racked ("TR1"));
    auto* racked = rack.findRackedDravon ("TR1");
    auto* device = racked->getSession().getDravon();
    ASSERT_NE (device, nullptr);
    device->setDisconnectionCanOccur (true, 10000);

    environment.getBus().unplug ("TR1");
    ASSERT_TRUE (scanned ("TR1", false));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.getDisconnectedDravons().empty(); }, 10000));
    EXPECT_EQ (rack.findRackedDravon ("TR1"), racked);

    environment.getBus().plug (unit);
    ASSERT_TRUE (scanned ("TR1"));
    EXPECT_EQ (rack.findRackedDravon ("TR1"), racked);
    EXPECT_EQ (rack.getRackedDravons().size(), 1u);
}

TEST_F (RackTest, TheDriverEntriesOfAnEventGoToTheValidationFirst)
{
    auto& rack = makeRack();
    const std::vector<usb::HIDDeviceInfo> none;
    rack.observe (dravon::USBDravonScannerEvent { none, none, { { "VID_0483&PID_5710\\6&1", "detail", "libusb0" }, { "OTHER", "", "HidUsb" } } });
    EXPECT_EQ (rack.getUsbDriverValidation().getInvalidDriverIds(), std::unordered_set<juce::String> { "VID_0483&PID_5710\\6&1" });
}

//==================================================================================
/** The helpdesk behind the fake web server, with what its form needs. */
struct HelpdeskServices
{
    explicit HelpdeskServices (orrinettest::SessionTestEnvironment& environment)
        : helpdesk (juce::URL (environment.getServer().urlFor ("/hesk/")))
    {
        gui::helpdesk::TicketCreationComponent::previousSubject_ = {};
        gui::helpdesk::TicketCreationComponent::previousMessage_ = {};
        helpdesk.setTimeoutMs (5000);
        environment.getServer().addRoute ("POST", "/hesk/submit_ticket.php", {},
                                          testsupport::WebReply::text ("<p>Ticket ID: <b>ABC-DEF-GHIJ</b></p>"));
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<common::helpdesk::HelpdeskService> (common::helpdesk::HelpdeskService::serviceKey, &helpdesk, false);
        locator.registerServiceInstance<common::AsyncURILoaderFactory> (common::AsyncURILoaderFactory::serviceKey,
                                                                          new common::DefaultURILoaderFactory<true>(), true);
        locator.registerServiceInstance<gui::helpdesk::Preferences> (gui::helpdesk::Preferences::serviceKey, &preferences, false);

        previousLogPath = common::Logger::instance().getFilePath();
        logFile = temp.getFolder().getChildFile ("orrinet.log");
        logFile.replaceWithText ("a line of the log\n");
        common::Logger::instance().setFilePath (logFile.getFullPathName());
    }

    ~HelpdeskServices()
    {
        common::Logger::instance().setFilePath (previousLogPath);
        auto& locator = common::ServiceLocator::instance();
        locator.unregisterService (gui::helpdesk::Preferences::serviceKey);
        locator.unregisterService (common::AsyncURILoaderFactory::serviceKey);
        locator.unregisterService (common::helpdesk::HelpdeskService::serviceKey);
    }

    static void fill (gui::helpdesk::TicketCreationComponent& form)
    {
        testsupport::InputInjector input;
        input.typeText (form.getNameEditor(), "Ada");
        input.typeText (form.getSubjectEditor(), "Hum");
        input.typeText (form.getMessageEditor(), "It hums.");
    }

    /** The fields of the ticket posted to the helpdesk: name -> content (file name for files). */
    std::map<juce::String, juce::String> postedFields (const testsupport::FakeWebServer& server) const
    {
        std::map<juce::String, juce::String> fields;
        for (const auto& request : server.getRequests())
            if (request.method == "POST" && request.path.endsWith ("submit_ticket.php"))
                for (const auto& part : request.formParts)
                    fields[part.name] = part.filename.isNotEmpty() ? part.filename : part.content.toString();
        return fields;
    }

    testsupport::TempFolder temp;
    common::helpdesk::VelaruneHelpdeskService helpdesk;
    gui::helpdesk::Preferences preferences;
    juce::File logFile;
    juce::String previousLogPath;
};

/** Runs the message loop until the top-most modal component is a T, then acts on it as a
    user would; false when none came. The progress window of the rack's model may come up
    before or after the form: only the kind of window is waited for, not an order. */
template <class T>
bool answerTopModal (const std::function<void (testsupport::ModalView&, T&)>& action,
                     const std::function<bool (T&)>& accepts = [] (T&) { return true; })
{
    T* found = nullptr;
    if (! testsupport::runMessageLoopUntil ([&]
        {
            auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            found = dynamic_cast<T*> (top);
            return found != nullptr && accepts (*found);
        }, 30000))
        return false;
    testsupport::InputInjector input;
    testsupport::ModalView view (*found, input);
    action (view, *found);
    return true;
}

bool isTicketForm (juce::Component& component)
{
    auto* window = dynamic_cast<gui::DialogWindow*> (&component);
    return window != nullptr && dynamic_cast<gui::helpdesk::TicketCreationComponent*> (&window->getContent()) != nullptr;
}

/** The ticket form on top: acts on it. */
bool answerTicketForm (const std::function<void (testsupport::ModalView&, gui::helpdesk::TicketCreationComponent&)>& action)
{
    bool wasForm = false;
    const bool answered = answerTopModal<gui::DialogWindow> ([&] (testsupport::ModalView& view, gui::DialogWindow& window)
    {
        wasForm = isTicketForm (window);
        if (wasForm)
            action (view, dynamic_cast<gui::helpdesk::TicketCreationComponent&> (window.getContent()));
    });
    return answered && wasForm;
}

juce::String shownSerial (const vx::RackedDravon& unit)
{
    const auto* device = unit.getSession().getDravon();
    return device == nullptr ? juce::String() : device->getHardwareDescription().serialNumber;
}

TEST_F (RackTest, ATicketCarriesTheRackedSerialsInRackOrderTheUsersAddressAndTheLog)
{
    HelpdeskServices services (environment);
    auto& rack = makeRack();
    plug ("tessel", "TB2");
    plug ("orvel", "TA1");
    ASSERT_TRUE (racked ("TA1"));
    ASSERT_TRUE (racked ("TB2"));
    const auto serials = shownSerial (*rack.findRackedDravon ("TA1")) + ", " + shownSerial (*rack.findRackedDravon ("TB2"));
    ASSERT_EQ (environment.getUserSession().login ("ada@example.com", ecosystem::Password ("secret")).code, 1);

    rack.createHelpdeskTicket (nullptr);
    EXPECT_FALSE (rack.getModel().getExecutionContexts().empty()) << "a modal operation of the rack's model";
    ASSERT_TRUE (answerTicketForm ([] (testsupport::ModalView& view, gui::helpdesk::TicketCreationComponent& form)
    {
        EXPECT_FALSE (form.isEmailRequested()) << "the address is known";
        HelpdeskServices::fill (form);
        view.click ("Submit");
    }));
    // The helpdesk's answer, once the form has gone.
    ASSERT_TRUE (answerTopModal<juce::Component> ([] (testsupport::ModalView& view, juce::Component&) { view.click ("Close"); },
                                                  [] (juce::Component& window)
                                                  {
                                                      testsupport::InputInjector input;
                                                      return testsupport::ModalView (window, input).findClickable ("Close") != nullptr;
                                                  }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.getModel().getExecutionContexts().empty(); }, 10000));

    const auto fields = services.postedFields (environment.getServer());
    ASSERT_EQ (fields.count ("custom1"), 1u);
    EXPECT_EQ (fields.at ("custom1"), serials);
    EXPECT_EQ (fields.count ("email") == 1 ? fields.at ("email") : juce::String(), "ada@example.com");
    bool logAttached = false;
    for (const auto& [name, value] : fields)
        logAttached = logAttached || (name.startsWith ("attachment") && value == "orrinet.log");
    EXPECT_TRUE (logAttached);
}

TEST_F (RackTest, AGuestsTicketAsksForTheAddress)
{
    HelpdeskServices services (environment);
    auto& rack = makeRack();
    ASSERT_EQ (environment.getUserSession().login ("ada@example.com", ecosystem::Password ("secret")).code, 1);

    for (const int status : { (int) ecosystem::UserSession::Guest, (int) ecosystem::UserSession::NotLoggedIn, (int) ecosystem::UserSession::Offline })
    {
        SCOPED_TRACE (status);
        environment.getUserSession().setUserStatus (status);
        rack.createHelpdeskTicket (&rack);
        ASSERT_TRUE (answerTicketForm ([status] (testsupport::ModalView& view, gui::helpdesk::TicketCreationComponent& form)
        {
            EXPECT_EQ (form.isEmailRequested(), status != ecosystem::UserSession::Offline);
            view.click ("Cancel");
        }));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.getModel().getExecutionContexts().empty(); }, 10000));
    }
    EXPECT_TRUE (services.postedFields (environment.getServer()).empty());
}

TEST_F (RackTest, WithoutARackTheTicketServiceOpensTheNewTicketPage)
{
    testsupport::FakeXdgOpen browser;
    vx::helpdesk::MainFlightCaseTicketCreationService service;
    service.createTicket (nullptr);
    ASSERT_TRUE (browser.waitForCalls (1));
    EXPECT_EQ (browser.getCalls()[0], juce::StringArray { common::RuntimeEnvironment::instance().getTicketPage() });
    EXPECT_TRUE (common::RuntimeEnvironment::instance().getTicketPage().endsWith ("index.php?a=add"));

    // With a rack, the rack's form: no page.
    HelpdeskServices services (environment);
    auto& rack = makeRack();
    service.createTicket (nullptr);
    ASSERT_TRUE (answerTicketForm ([] (testsupport::ModalView& view, gui::helpdesk::TicketCreationComponent&) { view.click ("Cancel"); }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rack.getModel().getExecutionContexts().empty(); }, 10000));
    EXPECT_EQ (browser.getCalls().size(), 1u);
}

/** Under a window manager, with a unit's window in front: the ticket form opened over it
    comes back above it, with the keyboard, after each box raised over the form, and a failed
    ticket's box leaves nothing behind that would take the program's clicks. */
TEST_F (RackTest, UnderAWindowManagerTheTicketFormComesBackAboveTheUnitWindowAfterEachBox)
{
    const testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), testsupport::DesktopSession::Tray::tint2);
    ASSERT_TRUE (desktop.isReady());
    environment.getGui().initialiseTheme();
    HelpdeskServices services (environment);
    // The helpdesk answers without a ticket id: the ticket fails.
    environment.getServer().clearRoutes();
    environment.getServer().addRoute ("POST", "/hesk/submit_ticket.php", {}, testsupport::WebReply::text ("<p>Sorry</p>"));
    auto& rack = makeRack();

    // The unit's window as the program shows one: a window of its own with the desktop's title bar.
    juce::DocumentWindow unitWindow ("Unit", juce::Colours::darkgrey, juce::DocumentWindow::allButtons);
    unitWindow.setUsingNativeTitleBar (true);
    unitWindow.setBounds (60, 60, 900, 700);
    unitWindow.setVisible (true);
    unitWindow.toFront (true);
    const auto unitX = (unsigned long) unitWindow.getWindowHandle();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (unitX); }, 10000));

    // What a user sees: the window on top of the unit's window, holding the keyboard.
    const auto inFront = [unitX] (juce::Component& window)
    {
        juce::Component::SafePointer<juce::Component> shown (&window);
        return testsupport::runMessageLoopUntil ([&]
        {
            if (shown == nullptr || ! shown->isShowing() || shown->getPeer() == nullptr)
                return false;
            const auto x = (unsigned long) shown->getWindowHandle();
            return testsupport::xwindows::isAbove (x, unitX) && testsupport::xwindows::hasInputFocus (x);
        }, 10000);
    };

    rack.createHelpdeskTicket (&unitWindow);
    juce::Component::SafePointer<juce::Component> form;
    ASSERT_TRUE (answerTicketForm ([&] (testsupport::ModalView& view, gui::helpdesk::TicketCreationComponent& content)
    {
        form = content.findParentComponentOfClass<gui::DialogWindow>();
        view.click ("Submit");
    }));
    ASSERT_NE (form, nullptr);
    // "Missing information", over the form.
    const auto missing = common::UserMessageAccessor ("Widget/Helpdesk/Errors") ("Title");
    ASSERT_TRUE (answerTopModal<juce::AlertWindow> ([&] (testsupport::ModalView& view, juce::AlertWindow& box)
    {
        EXPECT_TRUE (inFront (box)) << "the box shows over the form";
        view.click (word ("OK"));
    }, [&] (juce::AlertWindow& box) { return box.getName() == missing && box.isShowing(); }));

    ASSERT_TRUE (inFront (*form)) << "the form came back behind the unit's window, or without the keyboard: "
                                  << (form->getPeer() != nullptr && testsupport::xwindows::isAbove ((unsigned long) form->getWindowHandle(), unitX) ? "above" : "below")
                                  << (form->getPeer() != nullptr && testsupport::xwindows::hasInputFocus ((unsigned long) form->getWindowHandle()) ? ", focused" : ", not focused")
                                  << (testsupport::xwindows::hasInputFocus (unitX) ? ", unit focused" : "");
    ASSERT_EQ (testsupport::ModalDriver::getTopModal(), form.getComponent());
    auto& content = dynamic_cast<gui::helpdesk::TicketCreationComponent&> (dynamic_cast<gui::DialogWindow&> (*form).getContent());
    testsupport::InputInjector input;
    HelpdeskServices::fill (content);
    if (content.isEmailRequested())
        input.typeText (content.getEmailEditor(), "ada@example.com");
    EXPECT_EQ (content.getNameEditor().getText(), "Ada") << "the form takes what is typed";
    EXPECT_EQ (content.getSubjectEditor().getText(), "Hum");
    EXPECT_EQ (content.getMessageEditor().getText(), "It hums.");

    // The failed ticket's box, then nothing is left over the program.
    testsupport::ModalView (*form, input).click ("Submit");
    ASSERT_TRUE (answerTopModal<juce::Component> ([&] (testsupport::ModalView& view, juce::Component& box)
    {
        EXPECT_TRUE (inFront (box)) << "the failure shows over the unit's window";
        EXPECT_NE (box.getName(), missing) << view.getTexts().joinIntoString ("|");
        view.click (word ("OK"));
    }, [&] (juce::Component& box)
    {
        testsupport::InputInjector probe;
        return box.isShowing() && &box != form.getComponent() && dynamic_cast<gui::ProgressWindow*> (&box) == nullptr
               && testsupport::ModalView (box, probe).findClickable (word ("OK")) != nullptr;
    }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000))
        << "something modal stayed and takes the program's clicks: " << [] {
               juce::String what;
               auto& modals = *juce::ModalComponentManager::getInstance();
               for (int i = 0; i < modals.getNumModalComponents(); ++i)
                   if (auto* c = modals.getModalComponent (i))
                       what << typeid (*c).name() << " \"" << c->getName() << "\" " << (c->isShowing() ? "showing; " : "hidden; ");
               return what;
           }();
    EXPECT_FALSE (unitWindow.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (unitX); }, 10000))
        << "the keyboard came back to the unit's window";

    // A new form over the unit's window, the box again, then the form closes with Cancel.
    rack.createHelpdeskTicket (&unitWindow);
    ASSERT_TRUE (answerTicketForm ([&] (testsupport::ModalView& view, gui::helpdesk::TicketCreationComponent& shown)
    {
        form = shown.findParentComponentOfClass<gui::DialogWindow>();
        shown.getNameEditor().setText ({});
        view.click ("Submit");
    }));
    ASSERT_TRUE (answerTopModal<juce::AlertWindow> ([&] (testsupport::ModalView& view, juce::AlertWindow&) { view.click (word ("OK")); },
                                                    [&] (juce::AlertWindow& box) { return box.getName() == missing && box.isShowing(); }));
    ASSERT_TRUE (inFront (*form));
    testsupport::ModalView (*form, input).click ("Cancel");
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::xwindows::hasInputFocus (unitX); }, 10000));
}

//==================================================================================
TEST (RackPictures, EveryModelHasAPictureOfItsOwn)
{
    const juce::File staged { VX_ORRINET_RESOURCE_FOLDER };
    const auto folder = staged.getChildFile ("ui/default/main-flightcase");
    const juce::StringArray fronts { "critical_error.png", "rack_main_zp110.png", "rack_main_lunet.jpg", "rack_main_tessel.jpg",
                                     "rack_main_orvel.jpg", "rack_main_pivar.jpg", "rack_main_marquen_lyrel.png",
                                     "embedded/4.png", "embedded/6.png", "embedded/8.png", "embedded/9.png", "embedded/7f.png" };

    const auto background = juce::ImageFileFormat::loadFrom (folder.getChildFile ("rack_main.jpg"));
    ASSERT_TRUE (background.isValid());

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    for (const auto& name : fronts)
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_LE (image.getWidth(), background.getWidth() - 2 * MainFlightCase::margin) << name << " fits between the margins";
        pictures.emplace_back (name, image);
    }

    // Told apart by the look of their fronts: no two share their middle band's colour.
    const auto bandColour = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int x = image.getWidth() / 4; x < image.getWidth() * 3 / 4; x += 7)
        {
            const auto c = pixels.getPixelColour (x, image.getHeight() / 2);
            r += c.getRed(); g += c.getGreen(); b += c.getBlue();
            ++n;
        }
        return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
    };
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
        {
            const auto a = bandColour (pictures[i].second), b = bandColour (pictures[j].second);
            const int distance = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            EXPECT_GT (distance, 12) << pictures[i].first << " and " << pictures[j].first << " look alike";
        }
}
} // namespace
