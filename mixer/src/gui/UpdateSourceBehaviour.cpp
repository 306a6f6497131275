#include <mixer/CheckedFiles.h>
#include <mixer/MarquenUpdate.h>
#include <mixer/WebTransfer.h>
#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/UpdateSourceBehaviour.h>

#include <vector>

void UpdateSourceBehaviour::setUpPathEditor (juce::TextEditor& editor)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (true);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (true);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    editor.setText ({}, true);

    // The editor keeps Escape for itself; in the dialogue it closes the dialog as it does
    // everywhere else.
    editor.onEscapeKey = [&editor]
    {
        if (auto* dialog = editor.findParentComponentOfClass<juce::DialogWindow>())
            dialog->escapeKeyPressed();
    };
}

void UpdateSourceBehaviour::chooseInitialOption (juce::Button& webOption, juce::Button& fileOption,
                                                 juce::Label& versionLabel, const juce::String& productName,
                                                 const juce::String& componentName)
{
    for (auto* option : { &webOption, &fileOption })
    {
        option->setClickingTogglesState (true);
        option->setRadioGroupId (1);
    }

    auto feed = MarquenUpdate::FeedState::notReached;
    int failedStatus = 0;
    const auto version = MarquenUpdate::getLatestVersionString (productName, componentName, feed, &failedStatus);

    if (version.isNotEmpty())
    {
        versionLabel.setText (version, juce::dontSendNotification);
        webOption.setToggleState (true, juce::sendNotification);
    }
    else
    {
        // An option that cannot be chosen says why, where its version would stand.
        const auto* why = feed == MarquenUpdate::FeedState::read       ? noFirmwareListedText
                          : feed == MarquenUpdate::FeedState::unusable ? answerUnusableText
                                                                       : serverNotReachedText;
        auto text = juce::translate (why);
        // A server that answered with a failure status is told by it, on a line of its own
        // so that neither line is squeezed.
        if (feed == MarquenUpdate::FeedState::unusable && failedStatus != 0)
            text << "\n(" << juce::translate ("status") << " " << failedStatus << ")";
        versionLabel.setText (text, juce::dontSendNotification);
        webOption.setEnabled (false);
        fileOption.setToggleState (true, juce::sendNotification);
    }
}

void UpdateSourceBehaviour::browse (juce::Button& browseButton, juce::Button& fileOption, juce::TextEditor& pathEditor)
{
    if (! fileOption.getToggleState())
        fileOption.setToggleState (true, juce::sendNotification);

    juce::Component::SafePointer<juce::Component> editor (&pathEditor), button (&browseButton);
    const auto file = FileChooserHelper::choose (chooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                 "*.bin", FileChooserHelper::Mode::openFile, &browseButton);

    // The dialogue may have gone while the chooser was up.
    if (file.has_value() && editor != nullptr)
        pathEditor.setText (file->getFullPathName(), true);
    if (button != nullptr)
        browseButton.setState (juce::Button::buttonNormal);
}

namespace
{
/** Abandons a download once the dialogue it was started from is no longer up, however it went. */
class DownloadWatch : private juce::Timer
{
public:
    DownloadWatch (const juce::Component& inDialogue, std::shared_ptr<TransferCancellation> downloadToEnd)
        : dialog (inDialogue.findParentComponentOfClass<juce::DialogWindow>()), download (std::move (downloadToEnd))
    {
        if (dialog != nullptr && download != nullptr)
            startTimer (20);
    }

    ~DownloadWatch() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (dialog == nullptr || ! dialog->isCurrentlyModal (false))
        {
            stopTimer();
            download->cancel();
        }
    }

    juce::Component::SafePointer<juce::DialogWindow> dialog;
    std::shared_ptr<TransferCancellation> download;
};

/** Holds the user's choice still while the image downloads, so that what goes on is what the
    dialogue shows chosen, and says that the image is downloading; puts back what it changed
    once the download is over, for whatever of the dialogue is still there. */
class HeldChoice
{
public:
    explicit HeldChoice (const UpdateSourceBehaviour::Controls& controls) : label (&controls.versionLabel)
    {
        for (auto* control : { static_cast<juce::Component*> (&controls.webOption),
                               static_cast<juce::Component*> (&controls.fileOption),
                               static_cast<juce::Component*> (&controls.browseButton),
                               static_cast<juce::Component*> (&controls.pathEditor) })
        {
            held.push_back ({ control, control->isEnabled(), control->getAlpha() });
            control->setEnabled (false);
            // The dialogue's look draws an enabled and a disabled control alike.
            control->setAlpha (0.4f);
        }
        labelText = controls.versionLabel.getText();
        controls.versionLabel.setText (juce::translate (UpdateSourceBehaviour::downloadingText), juce::dontSendNotification);
    }

    ~HeldChoice()
    {
        for (auto& was : held)
        {
            if (was.control == nullptr)
                continue;
            was.control->setEnabled (was.enabled);
            was.control->setAlpha (was.alpha);
        }
        if (label != nullptr)
            label->setText (labelText, juce::dontSendNotification);
    }

private:
    struct Was
    {
        juce::Component::SafePointer<juce::Component> control;
        bool enabled;
        float alpha;
    };
    std::vector<Was> held;
    juce::Component::SafePointer<juce::Label> label;
    juce::String labelText;

    JUCE_DECLARE_NON_COPYABLE (HeldChoice)
};
} // namespace

juce::String UpdateSourceBehaviour::next (const Controls& controls, const juce::String& productName,
                                          const juce::String& componentName, const juce::String& current,
                                          const std::shared_ptr<TransferCancellation>& download,
                                          MarquenUpdate::DownloadFailure* failure)
{
    if (controls.webOption.getToggleState())
    {
        const HeldChoice choice (controls);
        const DownloadWatch watch (controls.webOption, download);
        return MarquenUpdate::downloadLatestVersion (productName, componentName, {}, download, failure);
    }

    const auto typed = controls.pathEditor.getText();
    if (typed.isNotEmpty() && juce::File::isAbsolutePath (typed) && CheckedFiles::isPlainFile (juce::File (typed)))
        return typed;
    return current;
}

FirmwareSourceProblem UpdateSourceBehaviour::whyNothingChosen (const juce::Button& webOption, const juce::TextEditor& pathEditor,
                                                                const MarquenUpdate::DownloadFailure& failure)
{
    if (webOption.getToggleState())
    {
        // An image that came but could not be stored is no fault of the connection, and
        // neither is a server that answered with a failure status: named as the feeds' are.
        if (failure.notStored.failed())
            return { juce::translate ("The downloaded firmware could not be stored:"),
                     "\n\n" + failure.notStored.getErrorMessage() };
        // The server named is the one asked for the image, wherever the feed pointed.
        const auto host = failure.host.isNotEmpty() ? failure.host : juce::translate ("the update server");
        if (failure.status != 0)
            return { juce::translate ("The latest firmware could not be downloaded:") + " " + host + " "
                         + juce::translate ("answered with status") + " " + juce::String (failure.status)
                         + juce::translate (". Please try again later, or update from a firmware file."),
                     {} };
        return { juce::translate ("The latest firmware could not be downloaded from") + " " + host + ", "
                     + juce::translate ("or it was not the file the server announced. Please check the internet "
                                        "connection and try again, or update from a firmware file."),
                 {} };
    }

    const auto typed = pathEditor.getText();
    if (typed.isEmpty())
        return { juce::translate ("No firmware file was chosen. Please choose one with Browse, or type its full path, "
                                  "before clicking Next."),
                 {} };
    if (! juce::File::isAbsolutePath (typed))
        return { juce::translate ("The firmware file must be given with its full path, starting with /."), {} };
    // A pipe or a device there is named for what it is: the path looks like a file's.
    if (const auto notAFile = CheckedFiles::whyNotAFile (juce::File (typed)); notAFile.isNotEmpty() && ! juce::File (typed).isDirectory())
        return { juce::translate ("The firmware file named in the field is not a file:"),
                 "\n\n" + CheckedFiles::failure (juce::File (typed), notAFile).getErrorMessage() };
    return { juce::translate ("The firmware file named in the field does not exist, or is a folder."), {} };
}
