/*
 * Lets the user take an update from the web or from a file and keeps the outcome for whoever shows
 * the page. UpdateSourceBehaviour does the choosing, browsing and downloading, while this class
 * owns the controls and their fixed layout. Next stores a path or the reason for having none and
 * only then calls the listeners, who read both during the call.
 */
#include <mixer/gui/Artwork.h>
#include <mixer/WebTransfer.h>
#include <mixer/gui/UpdateSourceBehaviour.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/UpdateSourceComponent.h>

UpdateSourceComponent::UpdateSourceComponent (const juce::String& productNameToUse,
                                              const juce::String& componentNameToUse)
    : productName (productNameToUse), componentName (componentNameToUse)
{
    browseButton.setButtonText ("Browse");
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);

    UpdateSourceBehaviour::setUpPathEditor (pathEditor);
    addAndMakeVisible (pathEditor);

    nextButton.setButtonText ("Next");
    cancelButton.setButtonText ("Cancel");
    // The casts give the list one common element type, as the buttons are of different classes.
    for (auto* button : { static_cast<juce::Button*> (&nextButton), static_cast<juce::Button*> (&cancelButton),
                          static_cast<juce::Button*> (&webOption), static_cast<juce::Button*> (&fileOption) })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    webOption.setName ("Web Option");
    fileOption.setName ("File Option");

    ClassicDialogueStyle::setUpLabel (versionLabel, ClassicDialogueStyle::font (15.0f, false),
                                      juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);

    // The initial choice works on both options and the version label, so it follows their setup.
    UpdateSourceBehaviour::chooseInitialOption (webOption, fileOption, versionLabel, productName, componentName);

    background = artwork::get ("resource_UpdateSourceComponent_updateFirmware_800x600_png");
    // Setting the size last triggers resized when the controls are ready to be placed.
    setSize (400, 300);
}

UpdateSourceComponent::~UpdateSourceComponent()
{
    for (auto* button : { static_cast<juce::Button*> (&browseButton), static_cast<juce::Button*> (&nextButton),
                          static_cast<juce::Button*> (&cancelButton), static_cast<juce::Button*> (&webOption),
                          static_cast<juce::Button*> (&fileOption) })
        button->removeListener (this);
}

void UpdateSourceComponent::addListener (UpdateSourceListener* listener)
{
    listeners.add (listener);
}

void UpdateSourceComponent::removeListener (UpdateSourceListener* listener)
{
    listeners.remove (listener);
}

void UpdateSourceComponent::paint (juce::Graphics& g)
{
    ClassicDialogueStyle::paintBackground (g, background);
}

void UpdateSourceComponent::resized()
{
    // The coordinates are absolute and belong to the 400 by 300 size set in the constructor: Next,
    // for instance, ends at 360 across and 284 down. A different size needs new numbers here.
    browseButton.setBounds (320, 142, 40, 45);
    pathEditor.setBounds (176, 152, 128, 24);
    nextButton.setBounds (240, 224, 120, 60);
    cancelButton.setBounds (40, 224, 120, 60);
    webOption.setBounds (44, 87, 196, 24);
    fileOption.setBounds (44, 152, 116, 24);
    versionLabel.setBounds (242, 88, 100, 24);
}

void UpdateSourceComponent::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
    {
        UpdateSourceBehaviour::browse (browseButton, fileOption, pathEditor);
    }
    else if (button == &nextButton)
    {
        // A download lets the message loop run: Next stays off until it is over, so a second
        // click starts no second download.
        juce::Component::SafePointer<UpdateSourceComponent> alive (this);
        nextButton.setEnabled (false);
        // The local shared pointer keeps the cancellation object alive, so it can still be asked
        // after the download even if others have released it.
        const auto download = std::make_shared<TransferCancellation>();
        MarquenUpdate::DownloadFailure failure;
        // The path chosen before is passed in along with the controls. While this call runs the
        // component may be deleted, so no member may be used after it until the test of alive has
        // passed.
        const auto path = UpdateSourceBehaviour::next ({ webOption, fileOption, browseButton, pathEditor, versionLabel }, productName,
                                                        componentName, filePath, download, &failure);
        // A dialogue taken down during the download has given its answer already.
        if (alive == nullptr || download->isCancelled())
            return;
        // Next is enabled again before the listeners hear of the result, so the page can be used
        // once more if it stays open after a failure.
        nextButton.setEnabled (true);
        filePath = path;
        // A reason is worked out only for an empty path; otherwise the problem is reset, so that
        // one from an earlier attempt does not stay behind.
        problem = path.isEmpty() ? UpdateSourceBehaviour::whyNothingChosen (webOption, pathEditor, failure) : FirmwareSourceProblem();
        // The listeners are also called when no path was found, and learn the difference from the
        // stored path and problem.
        listeners.call ([] (UpdateSourceListener& l) { l.updateButtonClicked(); });
    }
    else if (button == &cancelButton)
    {
        // Cancelling leaves the stored path and problem as they are; a listener that keeps copies
        // has to clear its own.
        listeners.call ([] (UpdateSourceListener& l) { l.cancelButtonClicked(); });
    }
}
