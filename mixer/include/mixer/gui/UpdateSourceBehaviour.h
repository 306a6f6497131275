#pragma once

#include <mixer/MarquenUpdate.h>
#include <mixer/gui/UpdateSourceInterface.h>

#include <JuceHeader.h>

#include <memory>

class TransferCancellation;

/** What both firmware-source contents do with their controls: the web option stands only
    when the feed names a version; Browse moves to the file option and fills the path editor;
    Next downloads the latest image or takes an existing typed file. */
class UpdateSourceBehaviour
{
public:
    static constexpr const char* chooserTitle = "Please select the firmware file you want to load...";

    /** Single line, editable, white text on a clear background, empty; Escape in it closes the
        dialog it is in. */
    static void setUpPathEditor (juce::TextEditor&);

    /** Puts both options in one radio group, shows the feed's latest version (read now) and
        selects the web option when there is one, else disables it, says why in the version
        label (the server could not be reached, its answer could not be used, or it lists no
        firmware for the product) and selects the file option. */
    static void chooseInitialOption (juce::Button& webOption, juce::Button& fileOption, juce::Label& versionLabel,
                                     const juce::String& productName, const juce::String& componentName);

    /** Selects the file option, asks for a "*.bin" file from the home folder and puts the
        chosen file's path into the editor; the Browse button ends in its normal state. */
    static void browse (juce::Button& browseButton, juce::Button& fileOption, juce::TextEditor& pathEditor);

    /** The controls of one firmware-source content that make up the user's choice. */
    struct Controls
    {
        juce::Button& webOption;
        juce::Button& fileOption;
        juce::Button& browseButton;
        juce::TextEditor& pathEditor;
        juce::Label& versionLabel;
    };

    /** The path Next chooses: the downloaded and checked latest image with the web option
        (empty when that fails, with `failure`, when given, saying what of it to tell), else
        the editor's text as typed when it names an existing file, else `current`. The download goes while the message loop runs: whatever takes
        down the dialogue meanwhile (its Cancel, Escape, its close button, the program's quit)
        abandons it through `download`, and the call returns at once with nothing. While it
        downloads, the choice cannot change (both options, the path editor and Browse are off)
        and the version label says downloadingText; both come back as they were once it ends. */
    static juce::String next (const Controls& controls, const juce::String& productName, const juce::String& componentName,
                              const juce::String& current, const std::shared_ptr<TransferCancellation>& download,
                              MarquenUpdate::DownloadFailure* failure = nullptr);

    /** Why Next chose nothing, for the user: the download failed (the status the image's
        server answered with, or where and why the image could not be stored, when `failure`
        says so), or the file option names no file, or none that exists. */
    static FirmwareSourceProblem whyNothingChosen (const juce::Button& webOption, const juce::TextEditor& pathEditor,
                                                   const MarquenUpdate::DownloadFailure& failure = {});

    /** What the version label says when the web option cannot be used. */
    static constexpr const char* serverNotReachedText = "Server not reached";
    static constexpr const char* answerUnusableText = "Answer unusable";
    static constexpr const char* noFirmwareListedText = "No firmware listed";
    /** What the version label says while the image downloads. */
    static constexpr const char* downloadingText = "Downloading...";

private:
    UpdateSourceBehaviour() = delete;
};
