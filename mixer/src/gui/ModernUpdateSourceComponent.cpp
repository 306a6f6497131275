/*
 * Lets the user choose between an update from the web and one from a file, then reports Next or
 * Cancel to its listeners. The choice, the browsing and the download are handled by
 * UpdateSourceBehaviour, which works on the widgets owned here. Next stores the resulting path and
 * the reason for an empty one before it notifies anyone. Browse reports through the plain button
 * callback, Next and Cancel through the one with modifier keys.
 */
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/gui/ModernUpdateSourceComponent.h>
#include <mixer/WebTransfer.h>
#include <mixer/gui/UpdateSourceBehaviour.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

ModernUpdateSourceComponent::ModernUpdateSourceComponent (const juce::String& productNameToUse,
                                                          const juce::String& componentNameToUse)
    : productName (productNameToUse), componentName (componentNameToUse)
{
    const auto font = ModernDialogueStyle::font (12.0f);

    ModernDialogueStyle::setUpLabel (headingLabel, font.withPointHeight (14.0f), juce::Justification::centred);
    addAndMakeVisible (headingLabel);

    ModernDialogueStyle::setUpLabel (webUpdateLabel, font, juce::Justification::centredLeft);
    addAndMakeVisible (webUpdateLabel);
    ModernDialogueStyle::setUpLabel (fileUpdateLabel, font, juce::Justification::centredLeft);
    addAndMakeVisible (fileUpdateLabel);

    browseButton.setButtonText (TRANS ("Browse"));
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);

    UpdateSourceBehaviour::setUpPathEditor (filePathEditor);
    addAndMakeVisible (filePathEditor);

    nextButton.setButtonText (TRANS ("NEXT"));
    cancelButton.setButtonText (TRANS ("CANCEL"));
    for (auto* button : { &nextButton, &cancelButton })
    {
        ModernDialogueStyle::setUpButton (*button);
        // This class is a listener of two kinds, and the cast names the one meant here.
        button->addListener (static_cast<ModifierKeyButton::Listener*> (this));
        addAndMakeVisible (*button);
    }

    webToggle.setName ("Web Option");
    fileToggle.setName ("File Option");
    addAndMakeVisible (webToggle);
    addAndMakeVisible (fileToggle);

    versionLabel.setText (TRANS ("v1.1.1"), juce::dontSendNotification);
    ModernDialogueStyle::setUpLabel (versionLabel, font, juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);

    // Needs the toggles and the version label set up already, as it is handed all three.
    UpdateSourceBehaviour::chooseInitialOption (webToggle, fileToggle, versionLabel, productName, componentName);
    setSize (400, 300);
}

ModernUpdateSourceComponent::~ModernUpdateSourceComponent()
{
    browseButton.removeListener (this);
}

void ModernUpdateSourceComponent::addListener (UpdateSourceListener* listener)
{
    listeners.add (listener);
}

void ModernUpdateSourceComponent::removeListener (UpdateSourceListener* listener)
{
    listeners.remove (listener);
}

void ModernUpdateSourceComponent::paint (juce::Graphics& g)
{
    static const juce::Colour background = findColour (ZoModernLookAndFeel::backgroundColourId);
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    // The rule under the heading, placed by resized().
    g.fillRect (lineBounds);
}

// Heading, rule and gaps take 45 pixels from the top, and the two option rows take 60 each. Each
// removeFrom call shrinks the rectangle it is called on, so the order of the calls is the layout.
void ModernUpdateSourceComponent::resized()
{
    auto area = ModernDialogueStyle::innerArea (*this);
    ModernDialogueStyle::placeButtons (area, &cancelButton, &nextButton);

    headingLabel.setBounds (area.removeFromTop (16));
    area.removeFromTop (12);
    lineBounds = area.removeFromTop (2);
    area.removeFromTop (15);

    const auto w = area.getWidth();
    const auto toggleColumn = juce::jmin (30, w);
    const auto placeToggle = [toggleColumn] (juce::Button& toggle, juce::Rectangle<int> row)
    {
        // Centres a 30-pixel toggle in its column and row. In a column narrower than 30 it sticks
        // out equally on both sides.
        toggle.setBounds (row.getX() + (toggleColumn - 30) / 2, row.getY() + (row.getHeight() - 30) / 2, 30, 30);
    };

    auto webRow = area.removeFromTop (60);
    placeToggle (webToggle, webRow);
    webRow.removeFromLeft (toggleColumn);
    webUpdateLabel.setBounds (webRow.removeFromLeft (juce::jmin (180, w - toggleColumn)));
    versionLabel.setBounds (webRow);

    auto fileRow = area.removeFromTop (60);
    placeToggle (fileToggle, fileRow);
    fileRow.removeFromLeft (toggleColumn);
    const auto labelWidth = juce::jmin (110, w - toggleColumn);
    fileUpdateLabel.setBounds (fileRow.removeFromLeft (labelWidth));
    // With w at 360, the toggle takes 30 and the label 110, which leaves 220 for the editor and
    // the Browse button.
    const auto rest = w - toggleColumn - labelWidth;
    const auto editorColumn = juce::jmin (120, rest);
    // The editor is 128 wide in a column of 120 at most, so at full width it overhangs by 4 on
    // each side.
    filePathEditor.setBounds (fileRow.getX() + (editorColumn - 128) / 2, fileRow.getY() + (fileRow.getHeight() - 30) / 2,
                              128, 30);
    // Centred in what the editor column leaves: with rest at 220 the button starts at 120 + 30 =
    // 150 and ends at 190, midway between 120 and 220.
    browseButton.setBounds (fileRow.getX() + editorColumn + (rest - 40 - editorColumn) / 2,
                            fileRow.getY() + (fileRow.getHeight() - 45) / 2, 40, 45);
}

void ModernUpdateSourceComponent::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
        UpdateSourceBehaviour::browse (browseButton, fileToggle, filePathEditor);
}

void ModernUpdateSourceComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == &nextButton)
    {
        // A download lets the message loop run: Next stays off until it is over, so a second
        // click starts no second download.
        juce::Component::SafePointer<ModernUpdateSourceComponent> alive (this);
        nextButton.setEnabled (false);
        // Shared ownership lets the download go on using this flag even if the component is
        // deleted meanwhile.
        const auto download = std::make_shared<TransferCancellation>();
        MarquenUpdate::DownloadFailure failure;
        const auto path = UpdateSourceBehaviour::next ({ webToggle, fileToggle, browseButton, filePathEditor, versionLabel }, productName,
                                                        componentName, filePath, download, &failure);
        // A dialogue taken down during the download has given its answer already.
        if (alive == nullptr || download->isCancelled())
            return;
        // Members may be touched again only from here, after the check that this object still
        // exists.
        nextButton.setEnabled (true);
        filePath = path;
        // A successful choice also clears the problem left by an earlier attempt.
        problem = path.isEmpty() ? UpdateSourceBehaviour::whyNothingChosen (webToggle, filePathEditor, failure) : FirmwareSourceProblem();
        // Sent for an empty path too, so listeners must not take the call as proof of a usable
        // file. Both filePath and problem are current by now.
        listeners.call ([] (UpdateSourceListener& l) { l.updateButtonClicked(); });
    }
    else if (button == &cancelButton)
    {
        listeners.call ([] (UpdateSourceListener& l) { l.cancelButtonClicked(); });
    }
}
