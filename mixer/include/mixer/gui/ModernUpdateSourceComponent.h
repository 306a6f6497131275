/*
 * Lets the user choose where new firmware comes from, the web feed or a file on disk, and holds
 * the outcome for the dialogue's owner. The owner registers as an UpdateSourceListener and reads
 * the choice back through getFilePath and getProblem, which return stored members. Clicks arrive
 * by two routes: Browse through the plain button callback, NEXT and CANCEL through the one with
 * modifier keys. Since a ModifierKeyButton also tells its plain listeners, adding this object to
 * NEXT or CANCEL both ways would report each click twice.
 */
#pragma once

#include <mixer/gui/BrowseButton.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/UpdateSourceInterface.h>
#include <mixer/gui/UpdateSourceListener.h>

/** The modern content of the firmware-source dialogue: the "UPDATE FIRMWARE" heading over a
    rule, the web row (the feed's latest version) and the file row (path editor and Browse),
    with CANCEL and NEXT at the bottom corners. 400 x 300. The feed is read once on
    construction. */
class ModernUpdateSourceComponent : public juce::Component,
                                    public juce::Button::Listener,
                                    public ModifierKeyButton::Listener,
                                    public UpdateSourceInterface
{
public:
    ModernUpdateSourceComponent (const juce::String& productName, const juce::String& componentName);
    ~ModernUpdateSourceComponent() override;

    void addListener (UpdateSourceListener*);
    void removeListener (UpdateSourceListener*);

    /* Gives a copy of the stored path rather than the text now in the editor; it is empty until a
       path has been stored. */
    juce::String getFilePath() override { return filePath; }
    FirmwareSourceProblem getProblem() override { return problem; }

    juce::Label& getHeadingLabel() noexcept { return headingLabel; }
    juce::Rectangle<int> getLineBounds() const noexcept { return lineBounds; }
    BrowseButton& getBrowseButton() noexcept { return browseButton; }
    juce::TextEditor& getPathEditor() noexcept { return filePathEditor; }
    IlluminatedButton& getNextButton() noexcept { return nextButton; }
    IlluminatedButton& getCancelButton() noexcept { return cancelButton; }
    juce::Label& getWebUpdateLabel() noexcept { return webUpdateLabel; }
    juce::Label& getFileUpdateLabel() noexcept { return fileUpdateLabel; }
    juce::ToggleButton& getWebOption() noexcept { return webToggle; }
    juce::ToggleButton& getFileOption() noexcept { return fileToggle; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Browse. */
    void buttonClicked (juce::Button*) override;
    /** NEXT and CANCEL. */
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    /* Bare pointers, not owned: a listener must call removeListener before it goes away. */
    juce::ListenerList<UpdateSourceListener> listeners;
    /* Both names are the content's own copies and fixed for its lifetime, so the caller's strings
       may go once construction is done. */
    const juce::String productName;
    const juce::String componentName;
    juce::String filePath;
    FirmwareSourceProblem problem;
    juce::Label headingLabel { "Heading Label", "UPDATE FIRMWARE" };
    juce::Rectangle<int> lineBounds;
    BrowseButton browseButton;
    juce::TextEditor filePathEditor { "new text editor" };
    IlluminatedButton nextButton { "Next Button", 0 };
    IlluminatedButton cancelButton { "Cancel Button", 0 };
    juce::Label webUpdateLabel { "Web Update Label", "From marquen.com:" };
    juce::Label fileUpdateLabel { "File Update Label", "From file:" };
    /* The toggles carry no text of their own; the labels beside them name the two sources. */
    juce::ToggleButton webToggle { "" };
    juce::ToggleButton fileToggle { "" };
    /* Only the component name is given here, so the label is blank until a version text is set. */
    juce::Label versionLabel { "Web Version Number Label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernUpdateSourceComponent)
};
