/*
 * Drives the dialogue that offers firmware from the web feed or from a local file, in its modern
 * and its classic content. A fixture serves a product listing and an image from a fake web server
 * and points the download cache at a temporary folder. Tests build a window, reach its controls
 * through one helper that hides which content is in use, and queue scripted answers before the
 * modal loop starts. They then compare the modal result with the file path the window holds. The
 * update address and the cache variable are process-wide, so the fixture puts both back when a
 * test ends.
 */
#include "DialogueFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenUpdate.h>
#include <mixer/gui/ModernUpdateSourceComponent.h>
#include <mixer/windows/UpdateSourceComponent.h>
#include <mixer/windows/UpdateSourceDialogueWindow.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>

#include <cstdlib>

using namespace mixertest;
using testsupport::Snapshot;
using testsupport::ModalDriver;
using testsupport::ModalView;
using testsupport::WebReply;
using Style = ZoTypes::GUI_STYLE;

namespace
{
/** A fake feed listing the Lyrel's firmware, its image, and a private download cache. */
class UpdateSource : public ModernLookAndFeelTest
{
protected:
    UpdateSource()
    {
        // Each pass appends the first byte of the counter, which on a little-endian machine is its
        // low byte. The image therefore counts 0 to 255 sixteen times over, 16 x 256 = 4096 bytes.
        for (int i = 0; i < 4096; ++i)
            image.append (&i, 1);
        server.addRoute ("/image/lyrel-2.3.1.bin", WebReply::bytes (image));
        // The checksum is computed from the same block that the image route serves, so a normal
        // download matches the listing. A test that puts other bytes on the image route leaves
        // this checksum as it is and so produces a mismatch.
        server.addRoute ("/products.json",
                         WebReply::text ("{ \"products\": [ { \"name\": \"LYREL\", \"components\": [ { \"name\": "
                                         "\"firmware\", \"latest_release\": { \"version\": \"2.3.1\", \"checksum\": \""
                                         + juce::MD5 (image).toHexString() + "\", \"binary\": { \"url\": \""
                                         + server.urlFor ("/image/lyrel-2.3.1.bin") + "\" } } } ] } ] }"));
        MarquenUpdate::setUpdateServerURL (server.urlFor ("/products.json"));

        // Read before the variable is replaced, or the caller's value would be lost. An empty
        // string stands for "not set", and the destructor then removes the variable instead of
        // setting it.
        previousCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
        ::setenv ("XDG_CACHE_HOME", cache.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    // The body of a destructor runs before the members are destroyed, so the update address and
    // the cache variable have stopped pointing at the fake server and the temporary folder by the
    // time those go.
    ~UpdateSource() override
    {
        MarquenUpdate::setUpdateServerURL (MarquenUpdate::defaultUpdateServerURL);
        if (previousCache.isEmpty())
            ::unsetenv ("XDG_CACHE_HOME");
        else
            ::setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);
    }

    // Takes the place of the listing on the same route. Nothing puts the listing back during the
    // test, so a test that needs both states has to do its reachable part first.
    void feedUnreachable() { server.addRoute ("/products.json", WebReply::closed()); }

    static juce::String product() { return lyrelProductDefinition().getName(); }
    static juce::String component() { return lyrelProductDefinition().getFirmwareUpdateComponentName(); }

    /** Runs the window's dialog with one scripted answer; gives the modal result. */
    int run (UpdateSourceDialogueWindow& window, const std::function<void (ModalDriver::Answer&)>& script)
    {
        // The answer has to be queued before the window is shown, because showModalDialogue()
        // returns only when the dialogue has ended, and by then there would be nothing left to
        // answer.
        ModalDriver driver;
        script (driver.answer());
        // What the dialogue writes to the error stream is caught and dropped. Google Test allows
        // one such capture at a time, so a script must not start another before the matching call
        // below.
        testing::internal::CaptureStderr();
        const auto result = window.showModalDialogue();
        EXPECT_TRUE (driver.runUntilAnswered());
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE (waitUntilNoDialogs());
        return result;
    }

    juce::MemoryBlock image;
    testsupport::FakeWebServer server;
    testsupport::TempFolder cache;
    testsupport::TempFolder files;
    juce::String previousCache;
};

/** What the tests need of either content. */
struct Options
{
    // References into the content, valid for as long as the window that owns it. A test must not
    // keep them past the end of the window's scope.
    juce::Button& web;
    juce::Button& file;
    juce::Label& version;
};

// Tries the modern content first, then the classic one. Null or any other content ends in the
// exception, since the references in the result cannot be left empty; Google Test reports that as
// a failure of the running test.
Options optionsOf (juce::Component* content)
{
    if (auto* modern = dynamic_cast<ModernUpdateSourceComponent*> (content))
        return { modern->getWebOption(), modern->getFileOption(), modern->getVersionLabel() };
    auto* classic = dynamic_cast<UpdateSourceComponent*> (content);
    if (classic == nullptr)
        throw std::runtime_error ("no firmware-source content");
    return { classic->getWebOption(), classic->getFileOption(), classic->getVersionLabel() };
}

const char* nameOf (Style style) { return style == Style::Modern ? "modern" : "classic"; }
// The style makes no difference here: both contents give the button the same name, so a script
// reads the same for either.
juce::String nextName (Style) { return "Next Button"; }
} // namespace

TEST_F (UpdateSource, ModernContentLaysOutItsRows)
{
    // The expected rows share a centre line. In the web row the option gives 80 + 15 = 95 and its
    // label 65 + 30 = 95; in the file row they give 140 + 15 = 155 and 125 + 30 = 155. A change to
    // one control's height has to move its top as well.
    ModernUpdateSourceComponent content (product(), component());
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (content.getHeadingLabel().getBounds(), juce::Rectangle<int> (30, 20, 340, 16));
    EXPECT_EQ (content.getLineBounds(), juce::Rectangle<int> (30, 48, 340, 2));
    EXPECT_EQ (content.getWebOption().getBounds(), juce::Rectangle<int> (30, 80, 30, 30));
    EXPECT_EQ (content.getWebUpdateLabel().getBounds(), juce::Rectangle<int> (60, 65, 180, 60));
    EXPECT_EQ (content.getVersionLabel().getBounds(), juce::Rectangle<int> (240, 65, 130, 60));
    EXPECT_EQ (content.getFileOption().getBounds(), juce::Rectangle<int> (30, 140, 30, 30));
    EXPECT_EQ (content.getFileUpdateLabel().getBounds(), juce::Rectangle<int> (60, 125, 110, 60));
    EXPECT_EQ (content.getPathEditor().getBounds(), juce::Rectangle<int> (166, 140, 128, 30));
    EXPECT_EQ (content.getBrowseButton().getBounds(), juce::Rectangle<int> (310, 132, 40, 45));
    EXPECT_EQ (content.getCancelButton().getBounds(), juce::Rectangle<int> (30, 230, 120, 50));
    EXPECT_EQ (content.getNextButton().getBounds(), juce::Rectangle<int> (250, 230, 120, 50));
    EXPECT_EQ (content.getWebUpdateLabel().getText(), "From marquen.com:");
    EXPECT_EQ (content.getFileUpdateLabel().getText(), "From file:");
    EXPECT_EQ (content.getPathEditor().getName(), "new text editor");

    Snapshot shown (content);
    EXPECT_TRUE (shown.regionIs (content.getLineBounds(), juce::Colours::white));

    // The heading is 340 wide in a content of 400, which leaves 30 on each side. At 59 the same
    // margins leave 59 - 60 = -1, so this is the widest size at which the room turns negative, and
    // the widths have to stop at 0.
    content.setSize (59, 300);
    // The toggles, editor and Browse keep their sizes, centred in columns of no width.
    for (auto* child : content.getChildren())
    {
        if (child != &content.getWebOption() && child != &content.getFileOption() && child != &content.getPathEditor()
            && child != &content.getBrowseButton())
        {
            EXPECT_EQ (child->getWidth(), 0) << child->getName();
        }
    }
}

TEST_F (UpdateSource, ClassicContentLaysOutOnItsPanel)
{
    // Same outer size as the modern content, but with places of its own: the path editor is 24
    // high here and 30 there, and the lower buttons are 60 high against 50.
    UpdateSourceComponent content (product(), component());
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (content.getBrowseButton().getBounds(), juce::Rectangle<int> (320, 142, 40, 45));
    EXPECT_EQ (content.getPathEditor().getBounds(), juce::Rectangle<int> (176, 152, 128, 24));
    EXPECT_EQ (content.getNextButton().getBounds(), juce::Rectangle<int> (240, 224, 120, 60));
    EXPECT_EQ (content.getCancelButton().getBounds(), juce::Rectangle<int> (40, 224, 120, 60));
    EXPECT_EQ (content.getWebOption().getBounds(), juce::Rectangle<int> (44, 87, 196, 24));
    EXPECT_EQ (content.getFileOption().getBounds(), juce::Rectangle<int> (44, 152, 116, 24));
    EXPECT_EQ (content.getVersionLabel().getBounds(), juce::Rectangle<int> (242, 88, 100, 24));
    EXPECT_EQ (content.getPathEditor().getName(), "new text editor");
    EXPECT_EQ (content.getCancelButton().getName(), "Cancel Button");
}

TEST_F (UpdateSource, OpensOnTheWebWhenTheFeedNamesAVersionElseOnTheFile)
{
    // The reachable pass has to come first, because feedUnreachable() replaces the listing for the
    // rest of the test.
    for (const bool reachable : { true, false })
    {
        if (! reachable)
            feedUnreachable();
        for (const auto style : { Style::Modern, Style::Classic })
        {
            SCOPED_TRACE (juce::String (nameOf (style)) + (reachable ? " reachable" : " unreachable"));
            // The checks follow straight on construction, with no message loop run in between. The
            // constructor therefore has to have the feed's answer, or its failure, in the controls
            // before it returns.
            UpdateSourceDialogueWindow window (product(), component(), style);
            auto options = optionsOf (window.getContent());
            EXPECT_EQ (options.web.getToggleState(), reachable);
            EXPECT_EQ (options.web.isEnabled(), reachable);
            EXPECT_EQ (options.file.getToggleState(), ! reachable);
            // An option that cannot be chosen says why where its version would stand.
            EXPECT_EQ (options.version.getText(), reachable ? "2.3.1" : "Server not reached");
            EXPECT_EQ (window.getFilePath(), "");

            // The two options are one choice.
            if (reachable)
            {
                // A notification is sent so that whatever reacts to a user's click reacts here
                // too; setting the state silently would not show that the web option gives way.
                options.file.setToggleState (true, juce::sendNotification);
                EXPECT_FALSE (options.web.getToggleState());
            }
        }
    }
}

TEST_F (UpdateSource, NextGivesTheDownloadedImageOrTheTypedFile)
{
    // The name holds a space, so a path that was quoted, cut or escaped on its way through the
    // editor would differ from this one.
    const auto typed = files.writeFile ("my firmware.bin", "image").getFullPathName();
    for (const auto style : { Style::Modern, Style::Classic })
    {
        SCOPED_TRACE (nameOf (style));
        {
            UpdateSourceDialogueWindow window (product(), component(), style);
            EXPECT_EQ (run (window, [&] (auto& a) { a.click (nextName (style)); }), 1);
            const juce::File stored (window.getFilePath());
            EXPECT_TRUE (stored.isAChildOf (MarquenUpdate::getDefaultDownloadFolder())) << window.getFilePath();
            // Shows that the redirected cache variable is in force. Without this check, a download
            // that landed in the user's real cache could still pass the comparison above.
            EXPECT_TRUE (MarquenUpdate::getDefaultDownloadFolder().isAChildOf (cache.getFolder()));
            juce::MemoryBlock bytes;
            ASSERT_TRUE (stored.loadFileAsData (bytes));
            EXPECT_EQ (juce::MD5 (bytes).toHexString(), juce::MD5 (image).toHexString());
        }
        {
            UpdateSourceDialogueWindow window (product(), component(), style);
            optionsOf (window.getContent()).file.setToggleState (true, juce::sendNotification);
            EXPECT_EQ (run (window, [&] (auto& a) { a.typeInto ("new text editor", typed).click (nextName (style)); }),
                       1);
            EXPECT_EQ (window.getFilePath(), typed) << "exactly as typed";
        }
        struct Case
        {
            const char* what;
            juce::String text;
        };
        // Four entries that do not lead to a usable file. The last is the bare name of the file
        // written above, which exists, but is given without its folder. For each of them Next
        // still ends the dialogue with 1, so a caller has to look at the path and not just at the
        // result.
        const Case notFiles[] = { { "empty", "" },
                                  { "missing", files.getChildFile ("missing.bin").getFullPathName() },
                                  { "folder", files.getFolder().getFullPathName() },
                                  { "relative", "my firmware.bin" } };
        for (const auto& c : notFiles)
        {
            SCOPED_TRACE (c.what);
            UpdateSourceDialogueWindow window (product(), component(), style);
            optionsOf (window.getContent()).file.setToggleState (true, juce::sendNotification);
            EXPECT_EQ (run (window, [&] (auto& a) {
                           // The empty case types nothing and so tests the editor as it is when
                           // the window opens.
                           if (c.text.isNotEmpty())
                               a.typeInto ("new text editor", c.text);
                           a.click (nextName (style));
                       }),
                       1);
            EXPECT_EQ (window.getFilePath(), "");
        }
    }
}

TEST_F (UpdateSource, AFailedDownloadEndsWithAnEmptyPath)
{
    // Five bytes that do not match the listed checksum, although the transfer itself succeeds. The
    // dialogue still ends with 1, and the empty path is what tells the caller that there is no
    // image.
    server.addRoute ("/image/lyrel-2.3.1.bin", WebReply::bytes (juce::MemoryBlock ("other", 5)));
    for (const auto style : { Style::Modern, Style::Classic })
    {
        UpdateSourceDialogueWindow window (product(), component(), style);
        EXPECT_EQ (run (window, [&] (auto& a) { a.click (nextName (style)); }), 1);
        EXPECT_EQ (window.getFilePath(), "");
    }
}

TEST_F (UpdateSource, CancelEscapeAndCloseGiveZeroAndNoPath)
{
    const auto typed = files.writeFile ("firmware.bin", "image").getFullPathName();
    // Three ways out of the same dialogue, each added as the last step of a script. They hold no
    // state, so one table serves both styles.
    const std::function<void (ModalDriver::Answer&)> endings[] = {
        [] (auto& a) { a.click ("Cancel Button"); },
        [] (auto& a) { a.pressEscape(); },
        [] (auto& a) { a.close(); },
    };
    for (const auto style : { Style::Modern, Style::Classic })
    {
        for (const auto& ending : endings)
        {
            SCOPED_TRACE (nameOf (style));
            UpdateSourceDialogueWindow window (product(), component(), style);
            // The file option is on and a real path is typed before the dialogue is left. A window
            // that took over the path too early would therefore show it at the end; with an empty
            // editor that mistake would go unseen.
            optionsOf (window.getContent()).file.setToggleState (true, juce::sendNotification);
            EXPECT_EQ (run (window, [&] (auto& a) {
                           a.typeInto ("new text editor", typed).then ([&] (ModalView& v) {
                               EXPECT_EQ (v.getTitle(), "UPDATE FIRMWARE") << "the frame names its window";
                           });
                           ending (a);
                       }),
                       0);
            EXPECT_EQ (window.getFilePath(), "");
        }
    }
}

TEST_F (UpdateSource, BrowseMovesToTheFileOptionAndFillsThePath)
{
    const auto chosen = files.writeFile ("chosen.bin", "image");
    for (const auto style : { Style::Modern, Style::Classic })
    {
        SCOPED_TRACE (nameOf (style));
        UpdateSourceDialogueWindow window (product(), component(), style);
        auto options = optionsOf (window.getContent());
        ASSERT_TRUE (options.web.getToggleState());

        // This test queues three answers, which is more than run() provides for, so it repeats
        // that helper's steps by hand. The first answer serves the dialogue and carries on after
        // each chooser closes; the second and third serve the two choosers in the order they open.
        ModalDriver driver;
        juce::String chooserTitle;
        juce::StringArray seen;
        driver.answer()
            .click ("Browse Button")
            .then ([&] (ModalView& v) {
                seen.add (options.file.getToggleState() ? "file" : "web");
                seen.add (v.findTextEditor ("new text editor")->getText());
            })
            .click ("Browse Button")
            .then ([&] (ModalView& v) { seen.add (v.findTextEditor ("new text editor")->getText()); })
            .click (nextName (style));
        driver.answer().then ([&] (ModalView& v) { chooserTitle = v.getTitle(); }).cancelFileChooser();
        driver.answer().pickFile (chosen);

        testing::internal::CaptureStderr();
        EXPECT_EQ (window.showModalDialogue(), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_TRUE (waitUntilNoDialogs());

        EXPECT_EQ (chooserTitle, "Please select the firmware file you want to load...");
        // The entries are the option after the cancelled chooser, the editor's text then, and its
        // text after the second chooser: "file", nothing, and the chosen path. Joined with bars
        // they give "file", two bars and the path, the double bar being the empty text.
        EXPECT_EQ (seen.joinIntoString ("|"), "file||" + chosen.getFullPathName())
            << "a cancelled chooser still leaves the file option on";
        EXPECT_EQ (window.getFilePath(), chosen.getFullPathName());
        EXPECT_FALSE (options.web.getToggleState());
    }
}

TEST_F (UpdateSource, UnknownStyleBuildsNoContent)
{
    // A style that is neither of the two the window knows. It has to stay without content, give 0
    // without waiting for an answer, as no driver is set up here, and leave the feed unread.
    UpdateSourceDialogueWindow window (product(), component(), static_cast<Style> (3));
    EXPECT_EQ (window.getContent(), nullptr);
    EXPECT_EQ (window.showModalDialogue(), 0);
    EXPECT_EQ (server.getRequestCount ("/products.json"), 0);
}
