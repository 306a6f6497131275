/*
 * Exercises the window manager through its command table, menus and tray icon, with a simulated
 * interface plugged in and the settings kept in a temporary folder. Tests make a manager, connect
 * the interface, queue answers on a modal driver and then invoke a command, after which they look
 * at the windows, menu entries, files, device controls or programs started. The later tests add a
 * fake update feed and check the order of software check, firmware check and notice. Much of the
 * state is process-wide, so the fixture sets it up before the manager exists and takes it down
 * after the manager has gone.
 */
#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>
#include <mixer/app/UpdateManager.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/shell/WindowManager.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/FakeXdgOpen.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>
#include <testsupport/TempFolder.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>
#include <uaclib_sim/SimulatedUsbBus.h>

#include "../ScopedEnvironment.h"
#include "WindowManagerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::ModalDriver;
using testsupport::ModalView;
using testsupport::WebReply;
using UacSim::SimulatedInterface;
using WM = WindowManager;

namespace
{
// Address of the control that tells whether the interface mixes by itself. The tests read 1 from
// it until the user agrees to show the mixer, and 0 afterwards.
constexpr uint8_t monitorUnit = SimulatedInterface::monitorUnitId;
constexpr uint8_t hwMonitorSelector = 0x19;

/** Counts the firmware checks it is asked for (the firmware flow itself is not here). */
struct CountingWindowManager : WindowManager
{
    // Leaves out the real check, so that a test can tell from the count whether the software check
    // handed over to the firmware check.
    void performCheckForFirmwareUpdate() override { ++firmwareChecks; }
    int firmwareChecks = 0;
};

/** The Lyrel under another product id, offering both styles; modern by default. */
struct TwoStyleDefinition : lyrelProductDefinition
{
    // An id of its own lets the dictionary tell this product from the Lyrel. The simulated
    // interface has to be created with the same id for the window manager to pick this definition.
    static constexpr int productId = 0x0098;
    int getPID() const override { return productId; }
    juce::String getName() const override { return "twostyle"; }
    bool isGuiStyleSupported (ZoTypes::GUI_STYLE) const override { return true; }
};

/** The OK button of the program's boxes: the modern style's once an interface has set it,
    the classic one's before. */
juce::String okButtonName (bool modernStyle)
{
    // The two names differ in the case of one letter. A script therefore has to know whether an
    // interface has been connected before it can click the button.
    return modernStyle ? "OK Button" : "Ok Button";
}

/** What a box looks like: its frame, its size and the colour of a band across its top,
    above any text. */
struct Look
{
    bool programsDialog = false, nativeTitleBar = false;
    juce::Rectangle<int> size;
    juce::Colour band;
};

Look lookOf (ModalView& v)
{
    Look look;
    // The program's boxes are dialog windows around a content of theirs.
    auto* dialog = dynamic_cast<juce::DialogWindow*> (&v.getComponent());
    // A box that is not a dialogue window is measured as a whole and marked as not the program's
    // own. A dialogue without content gives a default look, which fails the tests' first check
    // instead of comparing colours that mean nothing.
    auto* content = dialog != nullptr ? dialog->getContentComponent() : &v.getComponent();
    if (content == nullptr)
        return look;
    look.programsDialog = dialog != nullptr;
    look.nativeTitleBar = dialog != nullptr && dialog->isUsingNativeTitleBar();
    look.size = content->getLocalBounds();
    // The colour is averaged over the full width and the top 6 pixels, which keeps the differing
    // texts of the boxes out of the comparison.
    look.band = testsupport::Snapshot (*content).averageColour ({ 0, 0, content->getWidth(), 6 });
    return look;
}

/** One item of a menu as the user sees it; a separator has the name "-". */
struct Item
{
    juce::String name;
    bool enabled = false, ticked = false;
    juce::CommandID command = 0;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // A separator keeps the defaults: disabled, not ticked and command 0. An item without a
        // command manager also gets command 0, so its id cannot be mistaken for a command to
        // invoke.
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.push_back ({ "-" });
        else
            items.push_back ({ item.text, item.isEnabled, item.isTicked, item.commandManager != nullptr ? item.itemID : 0 });
    }
    return items;
}

juce::StringArray namesOf (const std::vector<Item>& items)
{
    juce::StringArray names;
    for (auto& i : items)
        names.add (i.name);
    return names;
}

/** The window manager with Lyrel's simulated interface plugged in and the application's
    command manager, in folders of the test's own; "manual-path" names a manual that exists
    unless a test removes it before the window manager is made. */
class WindowManagerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before anything else in the test, so that what is read or written from here on
        // finds the temporary folders. The old value is copied before setenv() replaces it, as the
        // pointer from getenv() need not stay valid. An empty copy stands for an unset variable.
        for (auto [name, folder] : { std::pair { "XDG_DATA_HOME", "data" }, std::pair { "XDG_CONFIG_HOME", "config" } })
        {
            if (const char* previous = std::getenv (name))
                saved.push_back ({ name, previous });
            else
                saved.push_back ({ name, {} });
            ::setenv (name, home.getFolder().getChildFile (folder).getFullPathName().toRawUTF8(), 1);
        }
        manual.create();
        // The window manager looks for the manual once, when it is made, so the setting and the
        // file have to be in place by then. Tests that want no manual delete the file before they
        // call makeManager().
        writeSettings ("manual-path", manual.getFullPathName());
        marquen::setApplicationCommandManager (&commands);

        // The interface is plugged in before the device list is first fetched, so the list is
        // created with the simulated bus behind it.
        wmtest::plugSimulatedLyrel (bus, lyrel, {});
        devices = UacLib::UsbDevices::getInstance();
    }

    void TearDown() override
    {
        // The window manager goes first, because it still uses the command manager, the device
        // list and the interface that are taken away below.
        manager.reset();
        marquen::setApplicationCommandManager (nullptr);
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
        UacLib::UsbDevices::deleteInstance();
        UacLib::UsbDevices::setBackendFactory ({});
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Lets messages posted during the teardown run while the test's objects still exist.
        testsupport::drainMessageQueue();
        // A notice the test left up (the update check's) would be the next test's top modal.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        for (auto& [name, value] : saved)
            if (value.empty())
                ::unsetenv (name.c_str());
            else
                ::setenv (name.c_str(), value.c_str(), 1);
    }

    void writeSettings (const juce::String& key, const juce::String& value)
    {
        // Writes the form that a JUCE properties file has: a PROPERTIES root with one VALUE
        // element per key. The whole file is replaced, so a second call would drop the key written
        // by the first.
        juce::XmlElement properties ("PROPERTIES");
        auto* entry = properties.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", value);
        auto file = home.getFolder().getChildFile ("config/Marquen/Lyrel/settings.xml");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (properties.writeTo (file));
    }

    /** A window manager as the application object makes it; with a status area, so a first
        connection opens nothing by itself. */
    CountingWindowManager& makeManager()
    {
        // make_unique builds the new manager before the assignment destroys the old one. Loops
        // that need a fresh manager each time therefore call reset() at the end of every pass, so
        // that two of them do not exist together.
        manager = std::make_unique<CountingWindowManager>();
        manager->setUsbDevices (devices);
        // The sleeper does nothing, so pauses the manager asks for cost the test no time. Both
        // this and the tray probe have to be set before the first deviceAdded().
        manager->setSleeper ([] (int) {});
        manager->setTrayProbe ([] { return true; });
        return *manager;
    }

    /** Connects the interface, then opens the mixer as "Show Mixer" does, agreeing to leave
        the interface's own monitor mix. */
    void connectAndShowMixer()
    {
        // Several tests have already connected the interface when they call this, so the
        // notification then arrives a second time and must leave a usable interface in place.
        manager->deviceAdded (nullptr);
        ASSERT_NE (manager->getInterface(), nullptr);
        ModalDriver driver;
        // The warning about leaving the interface's own mix is modal, so its answer is queued
        // before the command that raises it. The button carries the modern name because an
        // interface is connected by now.
        driver.answer().click ("OK Button");
        EXPECT_TRUE (commands.invokeDirectly (WM::showMixerCommand, false));
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_NE (manager->getConsoleWindow(), nullptr);
    }

    juce::ApplicationCommandInfo info (juce::CommandID id)
    {
        // Starts from a blank record that holds just the id. For a command the manager does not
        // know it stays blank, and a test can see that from the empty name.
        juce::ApplicationCommandInfo result (id);
        manager->getCommandInfo (id, result);
        return result;
    }

    // The index is 0 throughout; the name alone picks the menu.
    std::vector<Item> menu (const juce::String& name) { return itemsOf (manager->getMenuForIndex (0, name)); }

    // Has to stay above the manual's path, which is worked out from this folder when the members
    // are initialised in order of declaration. As the first member it is also the last to be
    // destroyed.
    testsupport::TempFolder home;
    juce::File manual = home.getFolder().getChildFile ("doc/Lyrel-Manual.pdf");
    std::vector<std::pair<std::string, std::string>> saved;
    juce::ApplicationCommandManager commands;
    lyrelProductDefinition definition;
    std::shared_ptr<UacSim::SimulatedUsbBus> bus;
    std::shared_ptr<SimulatedInterface> lyrel;
    UacLib::UsbDevices* devices = nullptr;
    std::unique_ptr<CountingWindowManager> manager;
};
} // namespace

//==============================================================================
TEST_F (WindowManagerCommandsTest, TheCommandTableMatchesTheMenusTextsKeysAndOrder)
{
    auto& wm = makeManager();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // The rows stand in the order in which the manager lists its commands, and the loop compares
    // by position. A new command has to be put in the same place here, or every row after it
    // fails.
    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        juce::KeyPress key;
    } table[] = {
        { 0x20002, "Open", "Open a configuration file.", { 'o', ctrl, 0 } },
        { 0x20005, "Save", "Save the current configuration.", { 's', ctrl, 0 } },
        { 0x20003, "Close", "Close the mixer window.", { 'w', ctrl, 0 } },
        { 0x20004, "Quit", "Quit.", { 'q', ctrl, 0 } },
        { 0x2000e, "Check for Updates", "Checks for Software and Firmware updates.", {} },
        { 0x2000d, "Show Mixer", "Open the Mixer Window.", {} },
        { 0x20011, "About Lyrel", "About the Lyrel Application.", {} },
        { 0x2000c, "Show System Panel", "Show system panel.", { '4', ctrl, 0 } },
        { 0x20035, "Classic", "Classic User Interface", {} },
        { 0x20036, "Modern", "Modern User Interface", {} },
        { 0x20038, "Save state and close", "Save state and close", {} },
        { 0x20039, "Restore state", "Restore previous state", {} },
        { 0x2000f, "Open Manual", "Open the Lyrel Manual.", {} },
        { 0x20010, "Visit Lyrel Knowledge Base", "Visit Lyrel Knowledge Base.", {} },
    };

    juce::Array<juce::CommandID> all;
    wm.getAllCommands (all);
    // Has to stop the test when it fails, as the loop below uses the manager's positions to index
    // this table.
    ASSERT_EQ (all.size(), (int) std::size (table));
    for (int i = 0; i < all.size(); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (all[i], row.id) << "position " << i;
        const auto got = info (row.id);
        EXPECT_EQ (got.shortName, row.name);
        EXPECT_EQ (got.description, row.description);
        EXPECT_EQ (got.categoryName, "General");
        // A row with an empty key gives an invalid key press, which means that the command must
        // have no shortcut at all.
        if (row.key.isValid())
        {
            ASSERT_EQ (got.defaultKeypresses.size(), 1);
            EXPECT_EQ (got.defaultKeypresses[0], row.key);
        }
        else
        {
            EXPECT_TRUE (got.defaultKeypresses.isEmpty());
        }
        EXPECT_NE (commands.getCommandForID (row.id), nullptr) << "registered by the constructor";
        EXPECT_EQ (commands.getFirstCommandTarget (row.id), &wm);
    }

    // An id of another target is neither described nor performed here.
    auto other = info (marquen::CommandIDs::showAnalogueInputs);
    EXPECT_TRUE (other.shortName.isEmpty());
    EXPECT_FALSE (wm.perform (juce::ApplicationCommandTarget::InvocationInfo (marquen::CommandIDs::showAnalogueInputs)));
}

TEST_F (WindowManagerCommandsTest, WithoutTheManualFileThereIsNoOpenManualForTheWholeRun)
{
    manual.deleteFile();
    auto& wm = makeManager();
    juce::Array<juce::CommandID> all;
    wm.getAllCommands (all);
    EXPECT_FALSE (all.contains (WM::openManualCommand));
    // With the manual present, Open Manual comes just before the knowledge base at the end of the
    // list. The last entry stays the same without it, so the list closes up and leaves no gap.
    EXPECT_EQ (all.getLast(), WM::knowledgeBaseCommand);
    EXPECT_EQ (commands.getCommandForID (WM::openManualCommand), nullptr);

    manual.create(); // too late: the manual is looked for once
    wm.deviceAdded (nullptr);
    EXPECT_FALSE (namesOf (menu ("Help")).contains ("Open Manual"));
}

TEST_F (WindowManagerCommandsTest, BeforeAnyConnectionOnlyFileAndHelpAreOfferedAndDeviceCommandsAreDisabled)
{
    auto& wm = makeManager();
    EXPECT_EQ (wm.getMenuBarNames(), (juce::StringArray { "File", "Help" }));
    // The style and mixer commands are asked for directly, although no menu offers them yet: a
    // shortcut or another caller could still reach them, and their flags have to say no.
    for (auto id : { WM::openCommand, WM::saveCommand, WM::closeCommand, WM::checkForUpdatesCommand, WM::openManualCommand,
                     WM::showMixerCommand, WM::showSystemPanelCommand, WM::classicStyleCommand, WM::modernStyleCommand })
        EXPECT_TRUE (info (id).flags & juce::ApplicationCommandInfo::isDisabled) << std::hex << id;
    for (auto id : { WM::quitCommand, WM::aboutCommand, WM::knowledgeBaseCommand })
        EXPECT_FALSE (info (id).flags & juce::ApplicationCommandInfo::isDisabled) << std::hex << id;
    EXPECT_EQ (info (WM::showMixerCommand).shortName, "Show Mixer");

    EXPECT_EQ (namesOf (menu ("File")), (juce::StringArray { "Open", "Save", "-", "Close", "-", "Quit" }));
    EXPECT_EQ (namesOf (menu ("Help")),
               (juce::StringArray { "Open Manual", "Visit Lyrel Knowledge Base", "-", "Check for Updates", "-", "About Lyrel" }));
    EXPECT_TRUE (menu ("View").empty());
    EXPECT_TRUE (menu ("Window").empty());

    // No interface has named its knowledge base yet: the registered product's is opened.
    testsupport::FakeXdgOpen opener;
    EXPECT_TRUE (commands.invokeDirectly (WM::knowledgeBaseCommand, false));
    // The opener is a separate program, so its call may be recorded some time after the command
    // has returned.
    ASSERT_TRUE (opener.waitForCalls (1));
    EXPECT_EQ (opener.getCalls()[0], juce::StringArray { definition.getHelpdeskURL().toString (true) });
}

TEST_F (WindowManagerCommandsTest, TheViewMenuFollowsTheProductAndTheFirstModernWindow)
{
    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    ASSERT_NE (wm.getInterface(), nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);

    EXPECT_EQ (wm.getMenuBarNames(), (juce::StringArray { "File", "View", "Help" })) << "no standalone operation: no Setup";
    EXPECT_EQ (namesOf (menu ("View")), juce::StringArray { "Show System Panel" })
        << "the input-group commands come with the first modern window";

    // The interface was connected above without a window. This opens the window, and the View menu
    // gains its input-group commands, while the entry it had before stays last.
    connectAndShowMixer();
    const auto view = menu ("View");
    EXPECT_EQ (namesOf (view), (juce::StringArray { "Show Analogue Inputs", "Show Digital Inputs", "Show DAW Returns", "-",
                                                    "Show System Panel" }))
        << "one style only: no User Interface Style";
    // The ticks follow the style in use even though this product's menu does not show the choice.
    EXPECT_TRUE (info (WM::modernStyleCommand).flags & juce::ApplicationCommandInfo::isTicked);
    EXPECT_FALSE (info (WM::classicStyleCommand).flags & juce::ApplicationCommandInfo::isTicked);

    // The window shows the menus as its own bar.
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (wm.getConsoleWindow()->getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getModel(), &wm);
}

TEST_F (WindowManagerCommandsTest, AProductWithBothStylesOffersTheChoiceAndASwitchRebuildsTheWindow)
{
    // Static because the dictionary is given its address and nothing here takes it out again. A
    // local object would leave the dictionary with a dangling pointer for later tests.
    static TwoStyleDefinition twoStyles;
    ProductDictionary::getInstance()->addDefinition (&twoStyles);
    // The Lyrel that SetUp() plugged in is swapped for an interface with the other product id. The
    // queue is drained before the manager is made, so that messages posted by the swap do not
    // reach it.
    bus->unplug (lyrel);
    SimulatedInterface::Options options;
    options.productId = TwoStyleDefinition::productId;
    lyrel = SimulatedInterface::createLyrel (options);
    bus->plug (lyrel);
    testsupport::drainMessageQueue();

    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    ASSERT_EQ (wm.getProductDefinition(), &twoStyles);
    for (auto id : { WM::classicStyleCommand, WM::modernStyleCommand })
        EXPECT_TRUE (info (id).flags & juce::ApplicationCommandInfo::isDisabled) << "no window to carry the choice";

    connectAndShowMixer();
    // The menu is kept in a variable because the pointer to the submenu found below belongs to it
    // and would not outlive a temporary.
    const auto view = manager->getMenuForIndex (0, "View");
    juce::PopupMenu::MenuItemIterator it (view);
    const juce::PopupMenu* styles = nullptr;
    while (it.next())
        if (it.getItem().text == "User Interface Style")
            styles = it.getItem().subMenu.get();
    ASSERT_NE (styles, nullptr);
    const auto choices = itemsOf (*styles);
    ASSERT_EQ (namesOf (choices), (juce::StringArray { "Classic", "Modern" }));
    EXPECT_FALSE (choices[0].ticked);
    EXPECT_TRUE (choices[1].ticked);

    // Kept for a comparison of addresses and not to be dereferenced later: the style switch
    // destroys this window.
    auto* before = wm.getConsoleWindow();
    EXPECT_TRUE (commands.invokeDirectly (WM::classicStyleCommand, false));
    ASSERT_NE (wm.getConsoleWindow(), nullptr);
    EXPECT_NE (wm.getConsoleWindow(), before) << "saved, destroyed and built again";
    EXPECT_EQ (wm.getConsoleWindow()->getGuiStyle(), ZoTypes::GUI_STYLE::Classic);
    EXPECT_EQ (wm.getGuiStyle(), ZoTypes::GUI_STYLE::Classic);
    EXPECT_TRUE (info (WM::classicStyleCommand).flags & juce::ApplicationCommandInfo::isTicked);
    // Read back from the saved state and not from the new window, which shows that the choice was
    // stored as well as applied.
    const auto stored = SaveRestore::getGuiElementFromPreviousState (twoStyles);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("gui-type"), "classic");
}

TEST_F (WindowManagerCommandsTest, ShowMixerIsOfferedOnlyWithoutAWindowAndCancelKeepsTheHardwareMix)
{
    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    ASSERT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    EXPECT_FALSE (info (WM::showMixerCommand).flags & juce::ApplicationCommandInfo::isDisabled);
    EXPECT_EQ (info (WM::showMixerCommand).shortName, "Show Mixer") << "the product's own label";

    {
        ModalDriver driver;
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("Cancel Button");
        // The command's own result is not checked here; what counts is that there is no window and
        // that the interface keeps its mix.
        commands.invokeDirectly (WM::showMixerCommand, false);
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    // Asks the simulated interface itself, so a program that changed its own record without
    // sending anything, or the reverse, would be found out.
    EXPECT_EQ (lyrel->getControl (monitorUnit, hwMonitorSelector, 0), std::vector<uint8_t> { 1 });

    connectAndShowMixer();
    EXPECT_FALSE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    EXPECT_EQ (lyrel->getControl (monitorUnit, hwMonitorSelector, 0), std::vector<uint8_t> { 0 });
    EXPECT_TRUE (info (WM::showMixerCommand).flags & juce::ApplicationCommandInfo::isDisabled);
    // The style commands become available with a window even for this product, whose View menu
    // does not list them.
    for (auto id : { WM::openCommand, WM::saveCommand, WM::closeCommand, WM::classicStyleCommand, WM::modernStyleCommand })
        EXPECT_FALSE (info (id).flags & juce::ApplicationCommandInfo::isDisabled) << std::hex << id;

    EXPECT_TRUE (commands.invokeDirectly (WM::closeCommand, false));
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_FALSE (info (WM::showMixerCommand).flags & juce::ApplicationCommandInfo::isDisabled);
}

TEST_F (WindowManagerCommandsTest, ShowSystemPanelOpensTicksAndClosesTheSeparateWindowKeepingItsPlace)
{
    auto& wm = makeManager();
    EXPECT_TRUE (info (WM::showSystemPanelCommand).flags & juce::ApplicationCommandInfo::isDisabled) << "no interface yet";
    connectAndShowMixer();
    EXPECT_FALSE (info (WM::showSystemPanelCommand).flags & juce::ApplicationCommandInfo::isDisabled);
    EXPECT_FALSE (info (WM::showSystemPanelCommand).flags & juce::ApplicationCommandInfo::isTicked);

    EXPECT_TRUE (commands.invokeDirectly (WM::showSystemPanelCommand, false));
    ASSERT_NE (wm.getSystemWindow(), nullptr);
    EXPECT_EQ (wm.getSystemWindow()->getName(), "SYSTEM PANEL");
    EXPECT_TRUE (wm.getSystemWindow()->isShowing());
    EXPECT_TRUE (info (WM::showSystemPanelCommand).flags & juce::ApplicationCommandInfo::isTicked);
    // Copied while the window exists, because the second command destroys it. The settings must
    // then hold the same two numbers; the fallback of -1 shows up as a difference if they were not
    // stored.
    const auto position = wm.getSystemWindow()->getPosition();

    EXPECT_TRUE (commands.invokeDirectly (WM::showSystemPanelCommand, false));
    EXPECT_EQ (wm.getSystemWindow(), nullptr);
    EXPECT_FALSE (info (WM::showSystemPanelCommand).flags & juce::ApplicationCommandInfo::isTicked);
    EXPECT_EQ (wm.getSystemSettings().getIntAttribute ("window-pos-x", -1), position.x);
    EXPECT_EQ (wm.getSystemSettings().getIntAttribute ("window-pos-y", -1), position.y);
}

TEST_F (WindowManagerCommandsTest, SaveStateAndCloseWritesAndClosesRestoreStateOpensNothing)
{
    auto& wm = makeManager();
    connectAndShowMixer();
    const auto stateFile = juce::File (SaveRestore::getStateFilePath (definition));
    // Removed so that the file found after the command must have been written by it and not when
    // the mixer was opened.
    stateFile.deleteFile();

    EXPECT_TRUE (commands.invokeDirectly (WM::saveStateAndCloseCommand, false));
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    ASSERT_TRUE (stateFile.existsAsFile());

    // A change made behind the program's back is undone by "Restore state".
    auto* master = wm.getInterface()->getMonitorController();
    ASSERT_NE (master, nullptr);
    // Flipping the present value makes a real change whatever the saved state holds. Restoring has
    // to bring the old value back, without opening a window or asking anything.
    const bool dim = master->getDim();
    master->setDim (! dim);
    EXPECT_TRUE (commands.invokeDirectly (WM::restoreStateCommand, false));
    EXPECT_EQ (master->getDim(), dim);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
}

TEST_F (WindowManagerCommandsTest, ReturnAfterPickingAPresetWithTheMouseOnTheLoadPageDeletesNothing)
{
    auto& wm = makeManager();
    connectAndShowMixer();
    {
        SaveRestore saveRestore (wm.getInterface(), nullptr, definition);
        ASSERT_TRUE (saveRestore.savePreset ("P1"));
        ASSERT_TRUE (saveRestore.savePreset ("P2"));
    }
    const auto folder = juce::File (SaveRestore::getPresetPath (definition));
    // The presets are stored under lower-case names: "P1" becomes p1.xml. The checks at the end
    // look for the same two files.
    ASSERT_TRUE (folder.getChildFile ("p1.xml").existsAsFile());
    ASSERT_TRUE (folder.getChildFile ("p2.xml").existsAsFile());

    auto* window = wm.getConsoleWindow();
    auto* content = dynamic_cast<ModernWindowContent*> (window->getContent());
    ASSERT_NE (content, nullptr);
    auto& files = content->getFileManagement();
    testsupport::InputInjector input (*window);
    input.keyPress (*window, juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 0));
    // The page is created on demand, so the pointer is checked before the visibility. Once it is
    // there, the animations of page and list have to end too, or a click could land where a row
    // has already moved away.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&files] {
        return files.getLoadPage() != nullptr && files.getLoadPage()->isVisible();
    }));
    auto& page = *files.getLoadPage();
    auto& list = page.getPresetList();
    auto settled = [&list] { return ! list.getViewport().getAnimator().isAnimating(); };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&page] { return ! page.getMotion().isAnimating(); }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil (settled));

    // The user picks P2, then P1, and presses Return as if to load it.
    for (const int row : { 1, 0 })
    {
        auto* preset = page.getListModel().getRowComponent (row);
        ASSERT_NE (preset, nullptr) << row;
        // Moves the input clock on by a second, so that the two clicks cannot be taken for one
        // double click.
        input.advanceClock (1000);
        input.click (*preset, { 10.0f, 5.0f });
        ASSERT_TRUE (list.isRowSelected (row));
        ASSERT_TRUE (testsupport::runMessageLoopUntil (settled));
    }
    // Sent without naming a component, unlike the shortcut above, so it goes where a user's key
    // press would go after the clicks.
    input.keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::drainMessageQueue();

    EXPECT_TRUE (folder.getChildFile ("p1.xml").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("p2.xml").existsAsFile());
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
}

TEST_F (WindowManagerCommandsTest, OpenManualAndTheKnowledgeBaseGoToXdgOpenAsTheirOnlyArgument)
{
    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    testsupport::FakeXdgOpen opener;
    EXPECT_TRUE (commands.invokeDirectly (WM::openManualCommand, false));
    // Waiting for the first call before the second command fixes the order of the records.
    // Otherwise two programs started close together could be logged either way round.
    ASSERT_TRUE (opener.waitForCalls (1));
    EXPECT_TRUE (commands.invokeDirectly (WM::knowledgeBaseCommand, false));
    ASSERT_TRUE (opener.waitForCalls (2));

    const auto calls = opener.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], juce::StringArray { manual.getFullPathName() });
    EXPECT_EQ (calls[1], juce::StringArray { definition.getHelpdeskURL().toString (true) });
}

TEST_F (WindowManagerCommandsTest, APageOrManualThatCannotBeOpenedIsNamedToTheUserFromEitherMenu)
{
    enum class Opener { missing, failing };
    struct Case
    {
        const char* name;
        Opener opener;
        bool connected;
        bool fromTray;
    };
    const auto page = definition.getHelpdeskURL().toString (true);
    // A folder with nothing in it. With PATH pointing there, no program can be found, which stands
    // for a system without the opener.
    testsupport::TempFolder emptyPath;
    for (const auto& c : { Case { "no xdg-open, Help menu", Opener::missing, true, false },
                           Case { "no xdg-open, tray menu without an interface", Opener::missing, false, true },
                           Case { "failing xdg-open, Help menu without an interface", Opener::failing, false, false },
                           Case { "failing xdg-open, tray menu", Opener::failing, true, true } })
    {
        SCOPED_TRACE (c.name);
        auto& wm = makeManager();
        if (c.connected)
            wm.deviceAdded (nullptr);

        // Made in just one of the two branches, as a fake opener would defeat the case of a
        // missing one. Both this and the changed PATH last for one pass of the loop.
        std::optional<testsupport::FakeXdgOpen> opener;
        mixertest::ScopedEnvironment path;
        if (c.opener == Opener::missing)
        {
            path.set ("PATH", emptyPath.getFolder().getFullPathName().toRawUTF8());
        }
        else
        {
            opener.emplace();
            opener->setExitStatus (3); // nothing on the system opens the address
        }

        // The item as the menu offers it; choosing it invokes its command.
        const auto items = itemsOf (c.fromTray ? wm.getTrayIcon()->buildMenu() : wm.getMenuForIndex (0, "Help"));
        // The iterator points into the vector above, which therefore has to stay alive until the
        // item's command has been invoked.
        const auto item = std::find_if (items.begin(), items.end(), [] (const Item& i) { return i.name == "Visit Lyrel Knowledge Base"; });
        ASSERT_NE (item, items.end());
        EXPECT_TRUE (item->enabled);

        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                EXPECT_EQ (v.getTitle(), "COULD NOT OPEN PAGE");
                const auto texts = v.getTexts().joinIntoString ("\n");
                EXPECT_TRUE (texts.contains ("COULD NOT OPEN THE PAGE")) << texts;
                EXPECT_TRUE (texts.contains (page)) << texts << " names the address as it is";
            })
            .click (okButtonName (c.connected));
        // Invoked asynchronously, as a menu does it: the call returns at once and the box appears
        // while the driver runs the loop. The long limit leaves time for the opener to start, fail
        // and be noticed.
        EXPECT_TRUE (commands.invokeDirectly (item->command, true));
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        if (opener)
        {
            // One attempt per request: a failure is reported to the user and not tried again.
            EXPECT_EQ (opener->getCalls().size(), 1u);
        }
        manager.reset();
    }

    // The manual, likewise, with its path.
    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    testsupport::FakeXdgOpen opener;
    opener.setExitStatus (4);
    ModalDriver driver;
    driver.answer()
        .then ([&] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), "COULD NOT OPEN MANUAL");
            const auto texts = v.getTexts().joinIntoString ("\n");
            EXPECT_TRUE (texts.contains ("COULD NOT OPEN THE MANUAL")) << texts;
            EXPECT_TRUE (texts.contains (manual.getFullPathName())) << texts << " names the path as it is";
        })
        .click (okButtonName (true));
    EXPECT_TRUE (commands.invokeDirectly (WM::openManualCommand, true));
    EXPECT_TRUE (driver.runUntilAnswered (20000));
}

TEST_F (WindowManagerCommandsTest, APageOrManualThatCannotBeOpenedIsToldInABoxDrawnAsTheProgramsOtherBoxes)
{
    testsupport::FakeXdgOpen opener;
    opener.setExitStatus (testsupport::FakeXdgOpen::failedStatus);

    for (const bool connected : { false, true })
    {
        SCOPED_TRACE (connected ? "with an interface" : "with no interface");
        auto& wm = makeManager();
        if (connected)
            wm.deviceAdded (nullptr);

        // The program's boxes as they are drawn now: its About box.
        Look about;
        {
            ModalDriver driver;
            driver.answer().then ([&] (ModalView& v) { about = lookOf (v); }).click (okButtonName (connected));
            EXPECT_TRUE (commands.invokeDirectly (WM::aboutCommand, false));
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        ASSERT_TRUE (about.programsDialog);

        struct Opening
        {
            juce::CommandID command;
            juce::String title, where;
        };
        std::vector<Opening> openings { { WM::knowledgeBaseCommand, "COULD NOT OPEN PAGE", definition.getHelpdeskURL().toString (true) } };
        // Open Manual is disabled until an interface is connected, so without one the page is the
        // only address that can fail to open.
        if (connected)
            openings.push_back ({ WM::openManualCommand, "COULD NOT OPEN MANUAL", manual.getFullPathName() });
        for (const auto& o : openings)
        {
            SCOPED_TRACE (o.title);
            ModalDriver driver;
            driver.answer()
                .then ([&] (ModalView& v) {
                    const auto look = lookOf (v);
                    EXPECT_TRUE (look.programsDialog) << "a box of the program's, not the framework's stock alert";
                    EXPECT_TRUE (look.nativeTitleBar) << "framed with a title bar, as the program's boxes are";
                    EXPECT_EQ (v.getTitle(), o.title);
                    // The text is longer or shorter from box to box, but the size has to be that
                    // of the About box. The colour may differ by a small tolerance, which absorbs
                    // rounding in the average.
                    EXPECT_EQ (look.size.toString(), about.size.toString());
                    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (look.band, about.band, 3))
                        << testsupport::Snapshot::describe (look.band) << " where the program's boxes show "
                        << testsupport::Snapshot::describe (about.band);
                    EXPECT_TRUE (v.getTexts().joinIntoString ("\n").contains (o.where)) << "in its own letter case";
                })
                .click (okButtonName (connected));
            EXPECT_TRUE (commands.invokeDirectly (o.command, false));
            EXPECT_TRUE (driver.runUntilAnswered (20000));
        }
        EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
        manager.reset();
    }
}

TEST_F (WindowManagerCommandsTest, AboutNamesTheProgramTheInterfaceAndItsFirmware)
{
    auto& wm = makeManager();
    wm.deviceAdded (nullptr);
    ModalDriver driver;
    juce::String title, message;
    driver.answer()
        .then ([&] (ModalView& v) {
            title = v.getTitle();
            message = v.getTexts().joinIntoString ("|");
        })
        .click ("OK Button");
    EXPECT_TRUE (commands.invokeDirectly (WM::aboutCommand, false));
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_EQ (title, "ABOUT MARQUEN LYREL");
    EXPECT_TRUE (message.contains ("LYREL APPLICATION VERSION: 4.1.2")) << message;
    // The box shows its texts in capitals, so the product name is converted before it is looked
    // for.
    const auto product = wm.getConnectedDevice()->getProductName().toUpperCase();
    EXPECT_TRUE (message.contains (product + " FIRMWARE: 1.0.3")) << message;
    EXPECT_TRUE (message.contains ("MARQUEN LTD. ALL RIGHTS RESERVED.")) << message;
}

TEST_F (WindowManagerCommandsTest, CheckForUpdatesAsksTheSoftwareFeedFirstThenTheFirmware)
{
    testsupport::FakeWebServer server;
    auto feed = [] (const char* version) {
        return WebReply::text (juce::String ("{\"version\": \"") + version + "\", \"notes\": \"https://www.marquen.com/notes\"}");
    };
    // The second read of the newer feed (the background check that follows the user's) answers
    // only once the test lets it, so that it is still under way when the test looks.
    auto secondAnswer = std::make_shared<juce::WaitableEvent> (true);
    // Signals on every way out of the test, so a failed ASSERT does not leave the server waiting
    // for its full 20 seconds. It is declared after the server and so is destroyed before it.
    struct Release
    {
        std::shared_ptr<juce::WaitableEvent> event;
        ~Release() { event->signal(); }
    } const release { secondAnswer };
    // Atomic because the handler counts on another thread: it can sit waiting in the second read
    // while the test goes on running the message loop.
    auto newerReads = std::make_shared<std::atomic<int>> (0);
    server.addRoute ("GET", "/newer", {}, [feed, secondAnswer, newerReads] (const testsupport::WebRequestRecord&) {
        // The counter goes up first, so the first read sees 1 and is answered at once, while the
        // second sees 2 and waits. Both get the newer version.
        if (++*newerReads == 2)
            secondAnswer->wait (20000);
        return feed ("4.1.3");
    });
    server.addRoute ("/same", feed ("4.1.2"));

    // With the same version on the feed there is no software to offer, and the firmware check
    // follows: one read and one count. With a newer version the firmware check is left out, and a
    // second read shows the notice: two reads and a count of 0.
    for (const auto* route : { "/same", "/newer" })
    {
        SCOPED_TRACE (route);
        UpdateManager updates (juce::URL (server.urlFor (route)), "4.1.2");
        auto& wm = makeManager();
        wm.setUpdateManager (&updates);
        EXPECT_TRUE (info (WM::checkForUpdatesCommand).flags & juce::ApplicationCommandInfo::isDisabled);
        wm.deviceAdded (nullptr);

        EXPECT_TRUE (commands.invokeDirectly (WM::checkForUpdatesCommand, false));
        ASSERT_NE (wm.getProgressDialogue(), nullptr);
        ASSERT_NE (wm.getProgressDialogue()->getDialogWindow(), nullptr);
        EXPECT_EQ (wm.getProgressDialogue()->getTitle(), "CHECKING FOR UPDATES");
        EXPECT_TRUE (wm.getProgressDialogue()->getProgressBarPercentageDisplay());
        EXPECT_EQ (updates.getStatus(), UpdateManager::pending);

        const bool newer = juce::String (route) == "/newer";
        // The progress dialogue goes away when the software check has been answered, which makes
        // it the sign that the count can be looked at.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return wm.getProgressDialogue() == nullptr; }));
        EXPECT_EQ (wm.firmwareChecks, newer ? 0 : 1);
        if (newer)
        {
            // The background check runs next and shows its notice; the window manager is
            // no longer listening.
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return server.getRequestCount (route) == 2; }))
                << server.getRequestCount (route) << " reads of the feed";
            // Gives any answer that was already on its way a chance to arrive. The status still
            // has to be pending, which shows that the second read is in progress and that the
            // status is not left over from the first.
            testsupport::drainMessageQueue();
            EXPECT_EQ (updates.getStatus(), UpdateManager::pending) << "its read is held";
            secondAnswer->signal();
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return updates.getStatus() != UpdateManager::pending; }));
            EXPECT_EQ (updates.getStatus(), UpdateManager::updateAvailable);
            EXPECT_EQ (server.getRequestCount (route), 2);
        }
        else
        {
            EXPECT_EQ (server.getRequestCount (route), 1);
        }
        // Looked at again after the background check has finished; a manager that still listened
        // would have acted on its result too.
        EXPECT_EQ (wm.firmwareChecks, newer ? 0 : 1) << "the window manager stopped listening";
        // The manager points at the update manager of this pass, which is destroyed when the pass
        // ends, so the manager has to go first.
        manager.reset();
    }
}

TEST_F (WindowManagerCommandsTest, QuitEndsTheApplicationsMessageLoop)
{
    makeManager();
    EXPECT_TRUE (commands.invokeDirectly (WM::quitCommand, false));
    // Quitting asks the message loop to stop and does not end the process, so the test can see the
    // request itself.
    EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F (WindowManagerCommandsTest, TheTrayIconHearsTheDockWishesAndTheProductAndItsDoubleClickOpensTheMixer)
{
    auto& wm = makeManager();
    auto* tray = wm.getTrayIcon();
    ASSERT_NE (tray, nullptr);
    // Follows the window through the test: not wanted at the start, wanted once the mixer is open,
    // and not wanted again after the close command.
    EXPECT_FALSE (tray->isDockIconWanted()) << "not wanted from the start";
    EXPECT_EQ (tray->getProductDefinition(), nullptr);

    wm.deviceAdded (nullptr);
    EXPECT_EQ (tray->getProductDefinition(), wm.getProductDefinition());

    // The tray's double click does what "Show Mixer" does: while the interface mixes by
    // itself it asks first, and Cancel keeps the interface's own mix.
    ASSERT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    {
        ModalDriver driver;
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("Cancel Button");
        // Called directly and not through the command manager. The title of the box and the state
        // left behind have to match those of the menu command.
        wm.systemTrayIconDoubleClicked();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    EXPECT_TRUE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    {
        ModalDriver driver;
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "WARNING"); }).click ("OK Button");
        wm.systemTrayIconDoubleClicked();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    ASSERT_NE (wm.getConsoleWindow(), nullptr);
    EXPECT_FALSE (wm.getInterface()->getMonitorController()->getHwMonitorMode());
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
    EXPECT_TRUE (tray->isDockIconWanted());

    // With the window open, a double click opens nothing more.
    auto* window = wm.getConsoleWindow();
    wm.systemTrayIconDoubleClicked();
    testsupport::drainMessageQueue();
    EXPECT_EQ (wm.getConsoleWindow(), window);
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);

    EXPECT_TRUE (commands.invokeDirectly (WM::closeCommand, false));
    EXPECT_FALSE (tray->isDockIconWanted());

    // What the device list reports when the interface is unplugged.
    wm.deviceRemoved (wm.getConnectedDevice());
    EXPECT_EQ (wm.getConnectedDevice(), nullptr);
    EXPECT_EQ (tray->getProductDefinition(), nullptr);
}

//==============================================================================
// The notice of a newer version of the program.

namespace
{
const juce::String newerNotes = "https://www.marquen.com/lyrel/4.1.3?from=4.1.2";

WebReply newerFeed()
{
    return WebReply::text ("{\"version\": \"4.1.3\", \"notes\": \"" + newerNotes + "\"}");
}

struct HeardStatus : UpdateManager::Listener
{
    // Keeps every result in order of arrival. The number heard tells a test how many checks have
    // finished, including those that showed nothing.
    void updateAvailabilityComplete (UpdateManager::Status s) override { heard.push_back (s); }
    std::vector<UpdateManager::Status> heard;
};
} // namespace

TEST_F (WindowManagerCommandsTest, ANoticeWhoseOkOpensNoPageSaysSoInTheBoxOfTheHelpMenusPages)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/feed", newerFeed());
    for (const bool connected : { false, true })
        for (auto behaviour : { testsupport::FakeXdgOpen::Behaviour::missing, testsupport::FakeXdgOpen::Behaviour::fails })
        {
            // Decides what is expected at the end: a missing opener can record no call, while a
            // failing one records exactly one.
            const bool missing = behaviour == testsupport::FakeXdgOpen::Behaviour::missing;
            SCOPED_TRACE (juce::String (missing ? "no xdg-open" : "a failing xdg-open") + (connected ? ", with an interface" : ""));
            testsupport::FakeXdgOpen opener (behaviour);
            UpdateManager updates (juce::URL (server.urlFor ("/feed")), "4.1.2");
            auto& wm = makeManager();
            wm.setUpdateManager (&updates);
            if (connected)
                wm.deviceAdded (nullptr);

            ModalDriver driver;
            // Two boxes come one after the other and take the answers in this order: first the
            // notice, whose OK tries to open the notes, then the box that reports the failure.
            // Both use the button name of the present style.
            driver.answer()
                .then ([] (ModalView& v) { EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("4.1.3")) << v.getTexts().joinIntoString (" "); })
                .click (okButtonName (connected));
            driver.answer()
                .then ([&] (ModalView& v) {
                    EXPECT_EQ (v.getTitle(), "COULD NOT OPEN PAGE");
                    const auto texts = v.getTexts().joinIntoString ("\n");
                    EXPECT_TRUE (texts.contains ("COULD NOT OPEN THE PAGE")) << texts;
                    EXPECT_TRUE (texts.contains (newerNotes)) << texts << " names the address as it is";
                })
                .click (okButtonName (connected));
            // Begun just before the check and ended before the log is examined, so that the
            // assertions below write to the real error stream.
            testing::internal::CaptureStderr();
            updates.startBackgroundCheck(); // as at launch
            EXPECT_TRUE (driver.runUntilAnswered (20000));
            const auto log = testing::internal::GetCapturedStderr();
            EXPECT_NE (log.find ("xdg-open"), std::string::npos) << "the line on the error stream stays: " << log;
            EXPECT_EQ (opener.getCalls().size(), missing ? 0u : 1u);
            manager.reset();
        }
}

TEST_F (WindowManagerCommandsTest, TheNewerVersionNoticeIsABoxDrawnAsTheProgramsOtherBoxesInTheStyleOfTheMoment)
{
    testsupport::FakeWebServer server;
    server.addRoute ("/feed", newerFeed());
    for (const bool connected : { false, true })
    {
        SCOPED_TRACE (connected ? "with an interface" : "with no interface");
        UpdateManager updates (juce::URL (server.urlFor ("/feed")), "4.1.2");
        auto& wm = makeManager();
        wm.setUpdateManager (&updates);
        if (connected)
            wm.deviceAdded (nullptr);

        Look about;
        {
            ModalDriver driver;
            // The About box is shown and closed before the check starts, so it is measured alone
            // and its answer cannot be used up by the notice.
            driver.answer().then ([&] (ModalView& v) { about = lookOf (v); }).click (okButtonName (connected));
            EXPECT_TRUE (commands.invokeDirectly (WM::aboutCommand, false));
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        ASSERT_TRUE (about.programsDialog);

        ModalDriver driver;
        driver.answer()
            .then ([&] (ModalView& v) {
                const auto look = lookOf (v);
                EXPECT_TRUE (look.programsDialog) << "a box of the program's, not the framework's stock alert";
                EXPECT_TRUE (look.nativeTitleBar) << "framed with a title bar, as the program's boxes are";
                EXPECT_EQ (look.size.toString(), about.size.toString());
                EXPECT_TRUE (testsupport::Snapshot::coloursMatch (look.band, about.band, 3))
                    << testsupport::Snapshot::describe (look.band) << " where the program's boxes show "
                    << testsupport::Snapshot::describe (about.band);
                EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("4.1.3")) << v.getTexts().joinIntoString (" ");
                EXPECT_NE (v.findClickable ("Information Sign"), nullptr) << "its round sign";
            })
            .click ("Later Button");
        updates.startBackgroundCheck(); // as at launch
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        manager.reset();
    }
}

TEST_F (WindowManagerCommandsTest, ChecksThatOverlapShowOneNoticePerVersionFound)
{
    // The requests to the feed in order: the check started at launch, the user's "Check for
    // Updates", the one that shows what the user's found; each later one is answered at once.
    struct Held
    {
        // Both events stay signalled once set, so it does not matter whether the request they
        // release has begun to wait yet.
        juce::WaitableEvent launch { true }, users { true };
        std::atomic<int> requests { 0 };
        ~Held()
        {
            launch.signal();
            users.signal();
        }
    };
    testsupport::FakeXdgOpen opener;
    for (const bool launchAnswersFirst : { true, false })
    {
        SCOPED_TRACE (launchAnswersFirst ? "the launch's check answers first" : "the user's check answers first");
        testsupport::FakeWebServer server;
        auto held = std::make_shared<Held>();
        // Requests are told apart by number alone. The test therefore has to make sure that one
        // check has reached the server before it starts the next.
        server.addRoute ("GET", "/feed", {}, [held] (const testsupport::WebRequestRecord&) {
            const auto request = ++held->requests;
            if (request == 1)
                held->launch.wait (20000);
            else if (request == 2)
                held->users.wait (20000);
            return newerFeed();
        });
        UpdateManager updates (juce::URL (server.urlFor ("/feed")), "4.1.2");
        HeardStatus status;
        updates.addListener (&status);
        auto& wm = makeManager();
        wm.setUpdateManager (&updates);
        wm.deviceAdded (nullptr);

        updates.startBackgroundCheck();
        // Without this wait the user's request could arrive first and be held by the event meant
        // for the launch.
        ASSERT_TRUE (server.waitForRequests (1));
        ModalDriver driver;
        EXPECT_TRUE (commands.invokeDirectly (WM::checkForUpdatesCommand, false));
        ASSERT_NE (wm.getProgressDialogue(), nullptr);
        ASSERT_NE (wm.getProgressDialogue()->getDialogWindow(), nullptr);
        // The progress box is modal as well. The driver has to pass over it, or the answer meant
        // for the notice would be spent on it.
        driver.ignore (*wm.getProgressDialogue()->getDialogWindow());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return server.getRequestCount ("/feed") == 2; }));

        // One notice, answered Later; a second one finds no answer and fails the case.
        driver.answer()
            .then ([] (ModalView& v) { EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("4.1.3")) << v.getTexts().joinIntoString (" "); })
            .click ("Later Button");
        (launchAnswersFirst ? held->launch : held->users).signal();
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        (launchAnswersFirst ? held->users : held->launch).signal();
        // The launch's check, the user's and the one showing the user's find have all answered.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return status.heard.size() == 3; }, 20000));
        testsupport::drainMessageQueue();
        EXPECT_EQ (ModalDriver::getTopModal(), nullptr) << "a second notice of 4.1.3";
        EXPECT_EQ (server.getRequestCount ("/feed"), 3);

        // A check the user starts once that is over shows its find again.
        driver.answer()
            .then ([] (ModalView& v) { EXPECT_TRUE (v.getTexts().joinIntoString (" ").contains ("4.1.3")) << v.getTexts().joinIntoString (" "); })
            .click ("Later Button");
        EXPECT_TRUE (commands.invokeDirectly (WM::checkForUpdatesCommand, false));
        // This time the feed answers at once, so the progress box may already have gone, and both
        // pointers are checked before it is passed to the driver.
        if (auto* progress = wm.getProgressDialogue(); progress != nullptr && progress->getDialogWindow() != nullptr)
            driver.ignore (*progress->getDialogWindow());
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        // The user's new check and the one that shows its find add two results, 3 + 2 = 5. Being
        // told Later keeps a version from appearing twice for overlapping checks, but not from
        // being shown when the user asks again.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return status.heard.size() == 5; }, 20000));
        EXPECT_TRUE (opener.getCalls().empty());
        // Taken off while both objects exist: the listener is declared after the update manager
        // and is destroyed before it.
        updates.removeListener (&status);
        manager.reset();
    }
}
