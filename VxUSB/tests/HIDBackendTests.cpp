/*
 * Checks the hidapi and simulated backends directly, then the choice between them through the
 * environment. The simulated cases plug units into a bus and drive them through a control file,
 * whose lines take effect only at an enumeration. The choice cases change process-wide state, the
 * variable and the shared backend, so each resets both at its end for the tests that follow.
 */
#include <VxUSB/HIDBackend.h>
#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/SimulatedBus.h>

#include <VxCommon/Logger.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using namespace usb;

// Needs no HID device: the enumeration may be empty, and then the loop checks nothing.
TEST (HidapiBackend, InitialisesEnumeratesAndRefusesBadPaths)
{
    auto hidapi = makeHidapiBackend();
    ASSERT_TRUE (hidapi->initialise());
    EXPECT_EQ (hidapi->getName(), "hidapi");

    // No unit is attached to this machine; the calls must simply work.
    for (const auto& info : hidapi->enumerate (0, 0))
        EXPECT_FALSE (info.path.isEmpty());

    EXPECT_EQ (hidapi->open (""), nullptr);
    // This open reaches hidapi, unlike the empty path before it, so the text checked next comes
    // from hidapi.
    EXPECT_EQ (hidapi->open ("/dev/no-such-hidraw-node"), nullptr);
    EXPECT_FALSE (hidapi->getLastError().isEmpty());
    hidapi->shutdown();
}

TEST (SimulatedHIDBackend, ShowsTheBusRecordsAndOpensByPath)
{
    auto bus = std::make_shared<dravonsim::Bus>();
    auto unit = bus->plugModel ("orvel");
    SimulatedHIDBackend backend (bus);

    const auto records = backend.enumerate (0x0483, 0xA334);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].serialNumber, juce::String (unit->getSerialNumber()));
    EXPECT_EQ (records[0].product, "Dravon Orvel");
    EXPECT_TRUE (backend.enumerate (0x2708, 0x0004).empty());

    auto handle = backend.open (records[0].path);
    ASSERT_NE (handle, nullptr);
    const juce::uint8 frame[64] = { 4, 1 };
    // The simulated handle answers as hidapi does, with the number of bytes written.
    EXPECT_EQ (handle->write (frame, 64), 64);
    EXPECT_EQ (unit->getWrittenCount(), 1u);

    EXPECT_EQ (backend.open ("/dev/elsewhere"), nullptr);
    EXPECT_TRUE (backend.getLastError().contains ("/dev/elsewhere"));
}

// Takes one control file through a series of appended commands. The steps build on each other,
// since each line is done once and the units' state carries over, so their order matters.
TEST (SimulatedHIDBackend, AControlFileUnplugsAndPlugsBackUnitsAtTheNextEnumeration)
{
    auto bus = std::make_shared<dravonsim::Bus>();
    auto tessel = bus->plugModel ("tessel");
    auto orvel = bus->plugModel ("orvel");
    const auto control = juce::File::createTempFile ("control");
    SimulatedHIDBackend backend (bus, control);
    // Enumerating is what makes the backend read the control file, so each call both carries out
    // new lines and shows their effect.
    const auto serials = [&]
    {
        juce::StringArray found;
        for (const auto& record : backend.enumerate (0, 0))
            found.add (record.serialNumber);
        return found;
    };
    const juce::String tesselSerial (tessel->getSerialNumber()), orvelSerial (orvel->getSerialNumber());
    EXPECT_EQ (serials(), juce::StringArray (tesselSerial, orvelSerial)) << "no file: nothing to do";

    // The last argument sets the line ending; without it JUCE would write "\r\n".
    control.replaceWithText ("unplug " + tesselSerial + "\nunplug " + orvelSerial, false, false, "\n");
    EXPECT_EQ (serials(), juce::StringArray (orvelSerial)) << "a line without its line feed waits";
    // The leading line feed completes the waiting unplug line; the unknown command after it is
    // counted and passed over.
    control.appendText ("\nbogus line\n", false, false, "\n");
    EXPECT_TRUE (serials().isEmpty());

    control.appendText ("plug " + tesselSerial + "\n", false, false, "\n");
    EXPECT_EQ (serials(), juce::StringArray (tesselSerial));
    EXPECT_EQ (bus->findUnit (tesselSerial.toStdString()), tessel) << "the same unit comes back";
    EXPECT_EQ (serials(), juce::StringArray (tesselSerial)) << "each line is carried out once";

    // Without a serial the command takes every unit still on the bus, here just one.
    control.appendText ("unplug\n", false, false, "\n");
    EXPECT_TRUE (serials().isEmpty());

    // Lines ended by "\r\n" (JUCE's own default) count once each, however they arrive.
    control.appendText ("plug\n"); // written as "plug\r\n"
    EXPECT_EQ (serials().size(), 2) << "a plug without a serial puts every unit back";
    control.appendText ("unplug\n");
    EXPECT_TRUE (serials().isEmpty());
    control.appendText ("plug " + tesselSerial + "\n");
    EXPECT_EQ (serials(), juce::StringArray (tesselSerial));
    control.deleteFile();
}

/** An open refused for the device's permission (a node no udev rule gives to the user) is
    told apart from a device that is not there: hidapi's side asks the node itself; the
    simulated bus has units that deny, set from its control file too. */
TEST (HIDBackendAccess, AnOpenRefusedForLackOfPermissionIsToldApartFromAMissingDevice)
{
    // A plain file can take the place of a device node, as the check only looks at permissions.
    auto hidapi = makeHidapiBackend();
    const auto node = juce::File::createTempFile ("node");
    ASSERT_TRUE (node.replaceWithText ("x"));
    ASSERT_EQ (::chmod (node.getFullPathName().toRawUTF8(), 0), 0);
    EXPECT_EQ (hidapi->isAccessDenied (node.getFullPathName()), ::geteuid() != 0) << "root may open any node";
    ASSERT_EQ (::chmod (node.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (hidapi->isAccessDenied (node.getFullPathName()));
    // Neither a missing node nor an empty path counts as a refusal.
    EXPECT_FALSE (hidapi->isAccessDenied ("/dev/no-such-hidraw-node"));
    EXPECT_FALSE (hidapi->isAccessDenied (""));
    node.deleteFile();

    auto bus = std::make_shared<dravonsim::Bus>();
    auto tessel = bus->plugModel ("tessel");
    const auto control = juce::File::createTempFile ("control");
    SimulatedHIDBackend backend (bus, control);
    control.replaceWithText ("deny\n", false, false, "\n");
    const auto records = backend.enumerate (0, 0);
    ASSERT_EQ (records.size(), 1u) << "listed all the same";
    const auto path = records[0].path;
    // Refused although the enumeration lists it: a denial concerns opening a unit, not seeing it.
    EXPECT_EQ (backend.open (path), nullptr);
    EXPECT_TRUE (backend.isAccessDenied (path));
    EXPECT_TRUE (backend.getLastError().startsWith ("Permission denied")) << backend.getLastError();
    EXPECT_FALSE (backend.isAccessDenied ("/dev/elsewhere")) << "a device that is not there is no refusal";

    control.appendText ("allow " + juce::String (tessel->getSerialNumber()) + "\n", false, false, "\n");
    // Called for its side effect: isAccessDenied and open do not read the control file themselves.
    backend.enumerate (0, 0);
    EXPECT_FALSE (backend.isAccessDenied (path));
    EXPECT_NE (backend.open (path), nullptr);

    // A refusal or a leave given while the unit is unplugged holds once it is plugged again,
    // as its node's permission does; with or without a serial.
    const juce::String serial (tessel->getSerialNumber());
    struct Case
    {
        juce::String line;
        bool denied;
    };
    // Each case reverses the state left by the one before, so a command that did nothing would
    // show. The first starts from the allow given above.
    const Case cases[] = { { "deny", true }, { "allow", false }, { "deny " + serial, true }, { "allow " + serial, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // All three lines are carried out in one enumeration, so the middle one meets the unit
        // while it is off the bus.
        control.appendText ("unplug\n" + c.line + "\nplug\n", false, false, "\n");
        ASSERT_EQ (backend.enumerate (0, 0).size(), 1u);
        EXPECT_EQ (backend.isAccessDenied (path), c.denied);
        EXPECT_EQ (backend.open (path) == nullptr, c.denied);
    }
    control.deleteFile();
}

TEST (HIDBackendChoice, TheEnvironmentSelectsSimulatedUnitsElseHidapi)
{
    ::unsetenv (HIDBackend::simulatedUnitsVariable);
    // Clearing the shared backend makes the next getInstance read the environment again; without
    // this, a backend chosen by an earlier test would stay.
    HIDBackend::setInstance (nullptr);
    EXPECT_EQ (HIDBackend::getInstance()->getName(), "hidapi");

    ::setenv (HIDBackend::simulatedUnitsVariable, "orvel,lyrel", 1);
    HIDBackend::setInstance (nullptr);
    auto chosen = HIDBackend::getInstance();
    EXPECT_EQ (chosen->getName(), "simulated");
    // Each name in the list gives one unit, and the id pairs tell the two apart.
    EXPECT_EQ (chosen->enumerate (0x0483, 0xA334).size(), 1u);
    EXPECT_EQ (chosen->enumerate (0x2708, 0x0004).size(), 1u);
    EXPECT_EQ (HIDBackend::getInstance(), chosen) << "the choice is made once";

    ::unsetenv (HIDBackend::simulatedUnitsVariable);
    HIDBackend::setInstance (nullptr);
}

TEST (HIDBackendChoice, UnknownSimulatedModelsAreLoggedAndSkipped)
{
    juce::StringArray warnings;
    // Must be in place before getInstance is called, which logs the unknown names while it makes
    // the backend.
    common::ObserverFunction<common::Logger::Event> logged (common::Logger::instance().getEventSubject(),
        [&] (const common::Logger::Event& e) {
            if (e.type == common::Logger::Warning)
                warnings.add (e.message);
        });

    ::setenv (HIDBackend::simulatedUnitsVariable, "orvel, gizmo", 1);
    HIDBackend::setInstance (nullptr);
    EXPECT_EQ (HIDBackend::getInstance()->enumerate (0, 0).size(), 1u);
    // Of the two names, the known one gives a unit and the other a single warning; the Information
    // entries logged by the same call are left out by the type check above.
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("gizmo"));

    ::unsetenv (HIDBackend::simulatedUnitsVariable);
    HIDBackend::setInstance (nullptr);
}
