/*
 * Runs the same checks over two firmware update contents, the modern and the classic, so that both
 * keep one behaviour behind different layouts. A factory builds each content and records pointers
 * to its parts, which lets the behaviour tests work through FirmwareUpdateInterface and plain JUCE
 * types without knowing the class. One test drives the states from ready through updating to an
 * end, and another sends clicks and reads what a recording listener heard. The layout test builds
 * the concrete classes instead, because it needs getters and numbers that differ between them.
 */
#include "DialogueFixture.h"

#include <mixer/gui/ModernFirmwareUpdateComponent.h>
#include <mixer/windows/FirmwareUpdateDialogueComponent.h>
#include <testsupport/InputInjector.h>

#include <functional>
#include <memory>

using namespace mixertest;
using testsupport::Snapshot;

namespace
{
using FirmwareContents = ModernLookAndFeelTest;

/** One style's content seen through what the tests need of it. */
struct Content
{
    const char* style;
    // Owns the content; the pointers below aim into it and the callback holds one too, so none may
    // be used once this is destroyed. Moving a Content leaves them valid, since the component
    // itself stays where it is on the heap.
    std::unique_ptr<juce::Component> component;
    FirmwareUpdateInterface* firmware;
    juce::ProgressBar* bar;
    juce::Button* cancel;
    juce::Button* update;
    juce::Button* ok;
    std::function<void (FirmwareUpdateComponentListener*)> addListener;
};

template <typename C>
Content make (const char* style)
{
    auto c = std::make_unique<C>();
    // Kept because the initialisers below run from left to right: after std::move (c) the local
    // pointer is empty, while raw still reaches the object.
    auto* raw = c.get();
    return { style, std::move (c), raw, &raw->getProgressBar(), &raw->getCancelButton(), &raw->getUpdateButton(),
             &raw->getOkButton(), [raw] (FirmwareUpdateComponentListener* l) { raw->addListener (l); } };
}

std::vector<Content> bothStyles()
{
    // Filled by push_back because unique_ptr makes Content move-only, and an initialiser list
    // would need to copy its elements.
    std::vector<Content> contents;
    contents.push_back (make<ModernFirmwareUpdateComponent> ("modern"));
    contents.push_back (make<FirmwareUpdateDialogueComponent> ("classic"));
    return contents;
}

struct Presses : FirmwareUpdateComponentListener
{
    juce::StringArray heard;
    void cancelButtonPressed() override { heard.add ("cancel"); }
    void updateButtonPressed() override { heard.add ("update"); }
};
} // namespace

TEST_F (FirmwareContents, GoFromReadyThroughUpdatingToCompleteOrFailed)
{
    for (const bool failing : { false, true })
    {
        // New contents for each outcome, since a content that has ended no longer shows the ready
        // state checked first.
        for (auto& c : bothStyles())
        {
            SCOPED_TRACE (juce::String (c.style) + (failing ? " failing" : " completing"));
            EXPECT_EQ (c.component->getName(), "Firmware Update Dialogue Component");
            EXPECT_EQ (c.bar->getName(), "Progress Bar");
            EXPECT_TRUE (c.update->isVisible() && c.update->isEnabled());
            EXPECT_TRUE (c.cancel->isVisible() && c.cancel->isEnabled());
            EXPECT_FALSE (c.ok->isVisible());
            EXPECT_EQ (progressBarText (*c.bar), "");

            c.firmware->setUpdating();
            EXPECT_EQ (progressBarText (*c.bar), "INITIALISING");
            EXPECT_FALSE (c.update->isEnabled());
            EXPECT_FALSE (c.cancel->isEnabled());

            c.firmware->setProgress (0.0);
            EXPECT_EQ (progressBarText (*c.bar), "INITIALISING") << "kept until real progress arrives";
            c.firmware->setProgress (0.01);
            EXPECT_EQ (progressBarText (*c.bar), "");

            if (failing)
                c.firmware->setFailed();
            else
                c.firmware->setComplete();
            EXPECT_EQ (progressBarText (*c.bar), failing ? "FAILED" : "COMPLETE");
            EXPECT_TRUE (c.ok->isVisible());
            EXPECT_FALSE (c.update->isVisible());
            EXPECT_EQ (c.ok->getBounds(), c.update->getBounds()) << "OK takes Update's place";
            EXPECT_FALSE (c.cancel->isEnabled()) << "still disabled: only OK closes";

            // The enable switches act in the ended state too, even on Update, which was hidden
            // above.
            c.firmware->setUpdateButtonEnabled (true);
            c.firmware->setCancelButtonEnabled (true);
            EXPECT_TRUE (c.update->isEnabled());
            EXPECT_TRUE (c.cancel->isEnabled());
        }
    }
}

TEST_F (FirmwareContents, ReportTheirButtonsAsAUserClicksThem)
{
    for (auto& c : bothStyles())
    {
        SCOPED_TRACE (c.style);
        Presses presses;
        c.addListener (&presses);
        testsupport::InputInjector input (*c.component);

        input.click (*c.update);
        input.click (*c.cancel);
        // OK is hidden until the end state, so this must come before the click on it.
        c.firmware->setComplete();
        // OK has no callback of its own: it reports a cancel, also when Ctrl is held, which gives
        // the second cancel in the list.
        input.click (*c.ok, juce::ModifierKeys::ctrlModifier);
        EXPECT_EQ (presses.heard.joinIntoString (" "), "update cancel cancel");
    }
}

TEST_F (FirmwareContents, LayOutAsEachStyleDraws)
{
    ModernFirmwareUpdateComponent modern;
    EXPECT_EQ (modern.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (modern.getHeadingLabel().getBounds(), juce::Rectangle<int> (30, 20, 340, 16));
    EXPECT_EQ (modern.getHeadingLabel().getText(), "UPDATE FIRMWARE");
    EXPECT_EQ (modern.getLineBounds(), juce::Rectangle<int> (30, 48, 340, 2));
    // The bar is centred: (400 - 302) / 2 = 49. Update ends at the 30 pixel margin: 400 - 30 - 120
    // = 250.
    EXPECT_EQ (modern.getProgressBar().getBounds(), juce::Rectangle<int> (49, 120, 302, 32));
    EXPECT_EQ (modern.getCancelButton().getBounds(), juce::Rectangle<int> (30, 230, 120, 50));
    EXPECT_EQ (modern.getUpdateButton().getBounds(), juce::Rectangle<int> (250, 230, 120, 50));
    EXPECT_EQ (modern.getOkButton().getBounds(), juce::Rectangle<int> (250, 230, 120, 50));
    EXPECT_EQ (modern.getCancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ (modern.getUpdateButton().getButtonText(), "UPDATE");
    {
        Snapshot shown (modern);
        EXPECT_TRUE (shown.regionIs (modern.getLineBounds(), juce::Colours::white)) << "the rule under the heading";
        EXPECT_TRUE (shown.regionIs ({ 30, 60, 340, 50 }, lookAndFeel.findColour (ZoModernLookAndFeel::backgroundColourId)));
    }

    FirmwareUpdateDialogueComponent classic;
    EXPECT_EQ (classic.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (classic.getProgressBar().getBounds(), juce::Rectangle<int> (49, 149, 302, 32));
    EXPECT_EQ (classic.getCancelButton().getBounds(), juce::Rectangle<int> (44, 224, 120, 60));
    EXPECT_EQ (classic.getUpdateButton().getBounds(), juce::Rectangle<int> (235, 224, 120, 60));
    EXPECT_EQ (classic.getOkButton().getBounds(), juce::Rectangle<int> (235, 224, 120, 60));

    // Wider: the bar stays centred, the buttons keep their places.
    classic.setSize (600, 300);
    // (600 - 302) / 2 = 149, up from 49.
    EXPECT_EQ (classic.getProgressBar().getBounds(), juce::Rectangle<int> (149, 149, 302, 32));
    EXPECT_EQ (classic.getCancelButton().getBounds(), juce::Rectangle<int> (44, 224, 120, 60));
    Snapshot shown (classic);
    EXPECT_TRUE (shown.regionIs ({ 410, 10, 180, 130 }, juce::Colours::white)) << "the picture keeps to 400 x 300";

    // Less than the two 30 pixel margins: 40 - 60 would be -20, and every child must end with no
    // width, even the bar with its usual 302.
    modern.setSize (40, 10);
    for (auto* child : modern.getChildren())
        EXPECT_EQ (child->getWidth(), 0) << child->getName();
}
