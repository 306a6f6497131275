#include "ClassicFixture.h"
#include "PresetPagesFixture.h"

#include <mixer/LyrelFactory.h>
#include <mixer/SaveRestore.h>
#include <mixer/windows/ChannelStripContainer.h>
#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/LoadPresetDialogueComponent.h>
#include <mixer/windows/SavePresetDialogue.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

/* The classic mixer window as a user sees it on the screen. No product of ours uses the
   classic style, so these tests are the only way to look at it: with LYREL_SNAPSHOT_DIR set
   they write what they checked as PNG files into that folder. */

using namespace mixertest;
using testsupport::ModalDriver;
using testsupport::ModalView;
using testsupport::Snapshot;
using WC = WindowContent;
using Mode = InputChannelModel::Mode;

namespace
{
/** Writes the picture into LYREL_SNAPSHOT_DIR, when that is set. */
void keepForLooking (const Snapshot& snapshot, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("LYREL_SNAPSHOT_DIR", {});
    if (folder.isNotEmpty())
        snapshot.saveAsPng (juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (fileName));
}

class ClassicWindowViewTest : public ClassicSimTest
{
protected:
    void TearDown() override
    {
        window.reset();
        ClassicSimTest::TearDown();
    }

    ClassicWindowContent& openWindow (ProductFactory& factoryToUse)
    {
        window = std::make_unique<ConsoleWindow> (interface.get(), &factoryToUse, ZoTypes::GUI_STYLE::Classic);
        window->makeVisible();
        window->setTopLeftPosition (0, 0);
        auto* content = dynamic_cast<ClassicWindowContent*> (window->getContent());
        if (content == nullptr)
            throw std::runtime_error ("no classic content");
        return *content;
    }

    /** Lets the window, the system panel and the strips finish moving, then paints. */
    void settle (ClassicWindowContent& c)
    {
        EXPECT_TRUE (testsupport::runMessageLoopUntil (
            [&] {
                if (window->getAnimator().isAnimating() || c.getFlexAnimator().isAnimating())
                    return false;
                for (auto& [key, container] : c.getContainers())
                    if (container->getAnimator().isAnimating())
                        return false;
                return true;
            },
            5000));
        testsupport::drainMessageQueue();
    }

    /** The strips seen in the viewport from left to right, by name, with their bounds in the
        content. */
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> stripsShown (ClassicWindowContent& c)
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> out;
        auto& viewport = c.getInputsViewport();
        for (auto& [key, container] : c.getContainers())
            for (auto* strip : { container->getLeftStrip(), container->getStereoStrip(), container->getRightStrip() })
                if (strip != nullptr && strip->isVisible())
                {
                    const auto bounds = c.getLocalArea (strip, strip->getLocalBounds());
                    if (bounds.intersects (viewport.getBounds()) && bounds.getX() >= 0)
                        out.emplace_back (strip->getName(), bounds);
                }
        std::sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.second.getX() < b.second.getX(); });
        return out;
    }

    std::unique_ptr<ConsoleWindow> window;
};

bool isBright (juce::Colour c)
{
    return c.getBrightness() > 0.7f;
}
} // namespace

TEST_F (ClassicWindowViewTest, EveryInputKindAndTheSystemPanelStandInTheirPlaces)
{
    // An ADAT port gives all eight digital channels; the first pair linked, so that a stereo
    // strip stands beside mono pairs.
    system()->setOpticalInputMode (0, SystemModel::Adat);
    channel (ZoTypes::ChannelType::Digital, 0)->setMode (Mode::StereoLeft);
    channel (ZoTypes::ChannelType::Digital, 1)->setMode (Mode::StereoRight);

    // Shown one after the other, as a user does from the menu.
    auto& c = openWindow (factory);
    for (auto property : { WC::analogueInputsVisible, WC::digitalInputsVisible, WC::dawInputsVisible, WC::systemVisible })
    {
        ASSERT_TRUE (c.setVisibility (property, true));
        settle (c);
    }

    const int height = ClassicTestFactory::sectionHeight;
    const int width = c.getWidth();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (c.getHeight(), height + 13);
    EXPECT_LE (window->getRight(), screen.getRight()) << "the window stays on the screen";
    EXPECT_LT (width, c.getNaturalWidth()) << "more strips than the screen holds";

    // Master section, then the system panel, at the right; the strip row takes the rest.
    const auto panel = juce::Rectangle<int> (width - ClassicTestFactory::systemPanelWidth, 0,
                                             ClassicTestFactory::systemPanelWidth, height);
    const auto master = panel.translated (-ClassicTestFactory::masterWidth, 0).withWidth (ClassicTestFactory::masterWidth);
    EXPECT_EQ (c.getSystemPanel()->getBounds(), panel);
    EXPECT_EQ (c.getMasterSection()->getBounds(), master);
    EXPECT_EQ (c.getInputsViewport().getBounds(), juce::Rectangle<int> (0, 0, master.getX(), height + 13));

    const Snapshot shot (c);
    // The picture to look at is the window's, with what it paints around the content.
    keepForLooking (Snapshot (*window), "classic.png");

    EXPECT_TRUE (shot.regionIs (panel.reduced (2).withTrimmedTop (30), juce::Colour (ClassicTestFactory::systemPanelColour)));
    EXPECT_TRUE (shot.regionIs (master.reduced (2).withTrimmedTop (30), juce::Colour (ClassicTestFactory::masterColour)));

    // The strips in type and channel order from the left edge: the analogue pair, the linked
    // digital pair as one stereo strip, the other digital pairs.
    const auto strips = stripsShown (c);
    ASSERT_GE (strips.size(), 4u);
    const std::pair<juce::String, juce::Rectangle<int>> expected[] = {
        { "Mono 0", { 0, 0, 100, 640 } },
        { "Mono 1", { 100, 0, 100, 640 } },
        { "Stereo 3+4", { 200, 0, 200, 640 } },
        { "Mono 5", { 400, 0, 100, 640 } },
    };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (strips[i].first, expected[i].first) << i;
        EXPECT_EQ (strips[i].second, expected[i].second) << strips[i].first;
    }
    EXPECT_TRUE (shot.regionIs ({ 2, 40, 70, 200 }, juce::Colour (TestClassicStrip::colour)));

    // The link buttons sit on the seam of each pair at the strip's link height: two dots
    // apart while unlinked, one dot in the middle when linked.
    const auto linkAt = [] (int seamX, int y) {
        return juce::Rectangle<int> (seamX - 17, y, ChannelLinkButton::drawnSize, ChannelLinkButton::drawnSize);
    };
    const auto unlinked = linkAt (100, ClassicTestFactory::monoLinkY);
    const auto linked = linkAt (300, ClassicTestFactory::stereoLinkY);
    EXPECT_TRUE (isBright (shot.averageColour ({ unlinked.getX() + 8, unlinked.getY() + 16, 3, 3 })));
    EXPECT_FALSE (isBright (shot.averageColour ({ unlinked.getX() + 16, unlinked.getY() + 16, 3, 3 })));
    EXPECT_TRUE (isBright (shot.averageColour ({ linked.getX() + 16, linked.getY() + 16, 3, 3 })));
    EXPECT_FALSE (isBright (shot.averageColour ({ linked.getX() + 8, linked.getY() + 16, 3, 3 })));

    // The row scrolls: its scroll bar lies under the strips, in the 13 pixels below them.
    auto& bar = c.getInputsViewport().getHorizontalScrollBar();
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (c.getLocalArea (&bar, bar.getLocalBounds()), juce::Rectangle<int> (0, height, master.getX(), 13));
    EXPECT_FALSE (shot.regionIs ({ 0, height, master.getX(), 13 }, juce::Colour (TestClassicStrip::colour)));
}

TEST_F (ClassicWindowViewTest, TheLyrelFactoryBuildsNoClassicSectionsSoTheWindowHoldsOnlyItsEmptyRow)
{
    lyrelFactory lyrel (interface.get());
    auto& c = openWindow (lyrel);
    for (auto property : { WC::analogueInputsVisible, WC::digitalInputsVisible, WC::dawInputsVisible, WC::systemVisible })
        ASSERT_TRUE (c.setVisibility (property, true));
    settle (c);

    // Every classic build of the Lyrel's factory gives nothing: no strip, no section has a size.
    EXPECT_EQ (c.getStripHeight(), 0);
    EXPECT_EQ (c.getFixedHeight(), 13);
    EXPECT_EQ (c.getMasterSection()->getWidth(), 0);
    EXPECT_EQ (c.getSystemPanel()->getWidth(), 0);
    for (auto& [key, container] : c.getContainers())
    {
        EXPECT_EQ (container->getLeftStrip(), nullptr);
        EXPECT_EQ (container->getRightStrip(), nullptr);
        EXPECT_EQ (container->getStereoStrip(), nullptr);
    }
    EXPECT_TRUE (window->isOnDesktop());
    keepForLooking (Snapshot (*window), "classic-lyrel-factory.png");
}

TEST_F (ClassicWindowViewTest, ThePresetDialoguesShowTheirPicturesListAndNameEditor)
{
    ScopedDataFolder data;
    {
        SaveRestore saveRestore (interface.get(), nullptr, definition);
        for (auto name : { "Mix A", "Mix B" })
            ASSERT_TRUE (saveRestore.savePreset (name));
    }
    auto& c = openWindow (factory);

    // Both draw their heading picture over a white face; each control stands inside it.
    const auto look = [] (const juce::String& fileName, std::function<void (ModalView&, const Snapshot&)> check) {
        return [fileName, check] (ModalView& v) {
            const Snapshot shot (v.getComponent());
            keepForLooking (shot, fileName);
            check (v, shot);
        };
    };
    const auto inside = [] (juce::Component& parent, juce::Component* child) {
        return child != nullptr && child->isVisible() && parent.getLocalBounds().contains (child->getBoundsInParent());
    };

    juce::StringArray rows;
    ModalDriver driver;
    driver.answer()
        .then (look ("classic-load-preset.png",
                     [&] (ModalView& v, const Snapshot& shot) {
                         auto* list = dynamic_cast<juce::ListBox*> (v.findClickable ("Preset List Component"));
                         ASSERT_NE (list, nullptr);
                         auto& face = *list->getParentComponent();
                         EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (0, 0, 400, 600))
                             << "the dialogue window leaves its face the size of its picture";
                         for (auto* name : { "Ok Button", "Cancel Button", "Delete Button", "Browse Button" })
                             EXPECT_TRUE (inside (face, v.findClickable (name))) << name;
                         if (auto* model = dynamic_cast<PresetListModel*> (list->getModel()))
                             rows = model->getPresetNames();
                         EXPECT_GT (shot.countDistinctColours(), 8) << "the heading picture is drawn";
                     }))
        .close();
    driver.answer()
        .then (look ("classic-save-preset.png",
                     [&] (ModalView& v, const Snapshot& shot) {
                         auto* editor = v.findTextEditor ("Name Editor");
                         ASSERT_NE (editor, nullptr);
                         EXPECT_EQ (editor->getText(), "Name");
                         auto* face = dynamic_cast<SavePresetDialogueComponent*> (editor->getParentComponent());
                         ASSERT_NE (face, nullptr);
                         EXPECT_EQ (face->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
                         EXPECT_TRUE (inside (*face, editor));
                         for (juce::Component* button : std::initializer_list<juce::Component*> { &face->getSaveButton(), &face->getCancelButton(), &face->getBrowseButton() })
                             EXPECT_TRUE (inside (*face, button)) << button->getName();
                         EXPECT_GT (shot.countDistinctColours(), 8) << "the heading picture is drawn";
                     }))
        .close();

    c.showLoadPresetUI();
    c.showSavePresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (rows, juce::StringArray ({ "Mix A", "Mix B" }));
}
