#pragma once

#include "../LyrelSimFixture.h"
#include "DialogueFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/SaveRestore.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/FileManagementComponent.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/gui/utility/FlexListViewport.h>
#include <testsupport/InputInjector.h>
#include <testsupport/TempFolder.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace mixertest
{
/** Points the XDG data folder, and with it the preset folder, at a temporary folder. */
class ScopedDataFolder
{
public:
    ScopedDataFolder()
    {
        if (const char* value = std::getenv ("XDG_DATA_HOME"))
            previous = juce::String (value);
        ::setenv ("XDG_DATA_HOME", temp.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataFolder()
    {
        if (previous)
            ::setenv ("XDG_DATA_HOME", previous->toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    testsupport::TempFolder temp;

private:
    std::optional<juce::String> previous;
};

/** A window content of the modern kind as far as the preset pages need one: a component that
    keeps the file-management layer as a hidden child and records the names it is told and
    the settings restored into it. */
struct StubWindowContent : juce::Component, WindowContent
{
    explicit StubWindowContent (MarquenInterface& interface)
        : fileManagement (&interface, this, [this] (const juce::String& name) { names.push_back (name); })
    {
        // A window the user works in has the keyboard, as the mixer window does.
        setWantsKeyboardFocus (true);
        addChildComponent (fileManagement);
    }

    void initialise() override {}
    void serialiseSettings (juce::XmlElement*) override {}
    void restoreSerialisedSettings (juce::XmlElement) override { ++restored; }
    int getMinimumWidth() const override { return 0; }
    int getMaximumWidth() const override { return 0; }
    int getFixedHeight() const override { return 0; }
    bool setVisibility (GuiProperty, bool) override { return false; }
    bool getVisibility (GuiProperty) override { return false; }
    void addListener (WindowContentListener*) override {}
    void removeListener (WindowContentListener*) override {}
    void showLoadPresetUI() override { fileManagement.showLoadPresetUI(); }
    void showSavePresetUI() override { fileManagement.showSavePresetUI(); }

    FileManagementComponent fileManagement;
    std::vector<juce::String> names;
    int restored = 0;
};

/** A simulated Lyrel with a preset folder of its own and the modern look and feel. */
class PresetPagesTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        LyrelSimTest::SetUp();
        interface = std::make_unique<MarquenInterface> (definition, *audio);
    }

    void TearDown() override
    {
        input.reset();
        content.reset();
        interface.reset();
        LyrelSimTest::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A window of 500 x 650 (pages of 500 x 600) on the desktop. */
    StubWindowContent& showWindow (int width = 500, int height = 650)
    {
        content = std::make_unique<StubWindowContent> (*interface);
        content->setBounds (100, 100, width, height);
        input = std::make_unique<testsupport::InputInjector> (*content);
        EXPECT_TRUE (input->focus (*content));
        return *content;
    }

    void storePresets (const std::vector<const char*>& names)
    {
        SaveRestore saveRestore (interface.get(), nullptr, definition);
        for (auto* name : names)
            ASSERT_TRUE (saveRestore.savePreset (name));
    }

    juce::StringArray storedNames() const
    {
        juce::Array<juce::String> names;
        SaveRestore::listPresets (definition, names);
        return juce::StringArray (names);
    }

    /** Runs the message loop until the open page is revealed. */
    bool waitForPage()
    {
        auto& files = content->fileManagement;
        return testsupport::runMessageLoopUntil ([&files] {
            auto* page = files.getLoadPage() != nullptr ? static_cast<juce::Component*> (files.getLoadPage())
                                                        : static_cast<juce::Component*> (files.getSavePage());
            return page != nullptr && page->isVisible();
        });
    }

    /** Runs the message loop until the layer has hidden itself. */
    bool waitUntilHidden()
    {
        auto& files = content->fileManagement;
        return testsupport::runMessageLoopUntil ([&files] { return ! files.isVisible(); });
    }

    /** Opens the load page and waits until it shows, its entrance and the expansion of the
        selected row ended. */
    LoadPresetComponent& openLoadPage()
    {
        if (content == nullptr)
            showWindow();
        content->showLoadPresetUI();
        EXPECT_TRUE (waitForPage());
        auto& page = *content->fileManagement.getLoadPage();
        settle (page);
        auto& list = page.getPresetList();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&list] {
            return ! list.getViewport().getAnimator().isAnimating();
        }));
        return page;
    }

    SavePresetComponent& openSavePage()
    {
        if (content == nullptr)
            showWindow();
        content->showSavePresetUI();
        EXPECT_TRUE (waitForPage());
        auto& page = *content->fileManagement.getSavePage();
        settle (page);
        return page;
    }

    /** Clicks into the name editor and types; the editor has let go of its placeholder
        (which it does through a posted message) before the first key. */
    void typeName (SavePresetComponent& page, const juce::String& text)
    {
        auto& editor = page.getNameEditor();
        input->click (editor);
        ASSERT_TRUE (input->focus (editor));
        testsupport::drainMessageQueue();
        EXPECT_EQ (editor.getText(), "") << "the placeholder leaves when the editor takes the focus";
        input->typeText (editor, text);
    }

    /** Ends a page's entrance at once, as a layout does. */
    static void settle (juce::Component& page)
    {
        const auto bounds = page.getBounds();
        page.setBounds (bounds.withHeight (bounds.getHeight() + 1));
        page.setBounds (bounds);
    }

    ZoModernLookAndFeel lookAndFeel;
    ScopedDataFolder data;
    lyrelProductDefinition definition;
    std::unique_ptr<MarquenInterface> interface;
    std::unique_ptr<StubWindowContent> content;
    std::unique_ptr<testsupport::InputInjector> input;
};
} // namespace mixertest
