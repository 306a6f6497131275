#pragma once

#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace gui
{
/** A component in which the user names a file. */
class FileSelectorComponent : public juce::Component
{
public:
    virtual juce::File getSelectedFileName() const = 0;
};

/** Builds the save-file selectors that panels embed. */
class FileSelectorService
{
public:
    static constexpr const char* serviceKey = "gui::FileSelectorService";

    virtual ~FileSelectorService() = default;

    /** The heading and the file-name label are for selectors that show them. */
    virtual std::unique_ptr<FileSelectorComponent> createSaveFileSelector (juce::File initialLocation, const juce::String& fileName,
                                                                          const juce::String& heading, const juce::String& fileNameLabel,
                                                                          const juce::String& wildcardPatterns,
                                                                          const juce::String& filterDescription) const = 0;
};

/** A save browser of the computer's folders, shown as a tree, 450 by 400 pixels. */
class FileSelectorForComputer : public FileSelectorComponent
{
public:
    static constexpr int defaultWidth = 450;
    static constexpr int defaultHeight = 400;

    FileSelectorForComputer (const juce::File& initialLocation, const juce::String& fileName,
                             const juce::String& wildcardPatterns, const juce::String& filterDescription);
    ~FileSelectorForComputer() override;

    /** The file named in the file-name box within the current folder. */
    juce::File getSelectedFileName() const override;

    juce::FileBrowserComponent& getBrowser() noexcept { return browser_; }

    void resized() override;

private:
    /** A double click on a file takes the keyboard focus away from every component, so that
        no key of the user lands in the browser afterwards. */
    struct Listener : juce::FileBrowserListener
    {
        void selectionChanged() override {}
        void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
        void fileDoubleClicked (const juce::File&) override;
        void browserRootChanged (const juce::File&) override {}
    };

    Listener listener_;
    juce::WildcardFileFilter filter_;
    juce::FileBrowserComponent browser_;
};

/** Builds FileSelectorForComputer. The computer's browser shows its own texts, so the heading
    and the file-name label are not used. */
class ComputerFileSelectorService : public FileSelectorService
{
public:
    std::unique_ptr<FileSelectorComponent> createSaveFileSelector (juce::File initialLocation, const juce::String& fileName,
                                                                  const juce::String& heading, const juce::String& fileNameLabel,
                                                                  const juce::String& wildcardPatterns,
                                                                  const juce::String& filterDescription) const override;
};

/** A file browser with an extra root of the owner's choice shown first, that names the folder
    under the point where the user drops items onto it. */
class DragAndDropTargetFileBrowser : public juce::FileBrowserComponent
{
public:
    using juce::FileBrowserComponent::FileBrowserComponent;

    /** Receives the folder a drop targets. */
    void setDropCallback (std::function<void (const juce::File&)> callback) { dropCallback_ = std::move (callback); }

    /** Shows the root first in the list of roots (replacing a platform root of the same name,
        compared without case); an empty name shows only the platform's roots. */
    void setExtraRoot (const juce::String& name, const juce::String& path);

    /** The folder of the item at the position (the browser's coordinates): a folder item
        names itself, a file item its folder, no item (below the last) the current root. The
        drop callback, when set, receives it. */
    juce::File itemDropped (const juce::Point<int>& position);

protected:
    void getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths) override;

private:
    std::function<void (const juce::File&)> dropCallback_;
    juce::String rootName_;
    juce::String rootPath_;
};

/** Re-reads a tree browser's folder and then puts back which tree folders were open: the
    tree is rebuilt as the folder is read again, so the saved openness is applied at each tick
    until the tree matches it, for at most maxTicks ticks. A browser shown as a list, or a tree
    without a root item, is left alone. */
class FileBrowserRefresher
{
public:
    static constexpr int tickMilliseconds = 50;
    static constexpr int maxTicks = 40;

    explicit FileBrowserRefresher (juce::FileBrowserComponent* browser);

    /** Starts again when a refresh is still running. */
    void refresh();

    bool isRefreshing() const { return timer_.isTimerRunning(); }
    int getTickCount() const noexcept { return tickCount_; }

    /** One step of the refresh, as the timer runs it. */
    void tick();

private:
    juce::TreeView* getTree() const;

    juce::Component::SafePointer<juce::FileBrowserComponent> browser_;
    common::Timer timer_;
    std::unique_ptr<juce::XmlElement> savedState_;
    int tickCount_ = 0;
};
} // namespace gui
