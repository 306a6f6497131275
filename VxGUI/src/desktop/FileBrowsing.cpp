/*
 * Lets the user pick a place to save a file, and keeps a file tree usable while files are dropped
 * on it or its contents are reread. The selector wraps a JUCE browser in save mode and is created
 * through the service. The drop target adds a root of its own and turns a drop position into a
 * folder. The refresher saves which folders are open, refreshes the browser, and then reopens them
 * from a timer.
 */
#include <VxGUI/desktop/FileBrowsing.h>

namespace gui
{
void FileSelectorForComputer::Listener::fileDoubleClicked (const juce::File&)
{
    juce::Component::unfocusAllComponents();
}

// The browser holds a pointer to filter_ without owning it, so filter_ has to outlive browser_.
FileSelectorForComputer::FileSelectorForComputer (const juce::File& initialLocation, const juce::String& fileName,
                                                  const juce::String& wildcardPatterns, const juce::String& filterDescription)
    : filter_ (wildcardPatterns, {}, filterDescription),
      browser_ (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::useTreeView | juce::FileBrowserComponent::warnAboutOverwriting,
                initialLocation, &filter_, nullptr)
{
    browser_.setFileName (fileName);
    browser_.addListener (&listener_);
    browser_.setSize (defaultWidth, defaultHeight);
    addAndMakeVisible (browser_);
    setSize (defaultWidth, defaultHeight);
}

FileSelectorForComputer::~FileSelectorForComputer()
{
    browser_.removeListener (&listener_);
}

juce::File FileSelectorForComputer::getSelectedFileName() const
{
    return browser_.getSelectedFile (0);
}

void FileSelectorForComputer::resized()
{
    browser_.setBounds (getLocalBounds());
}

std::unique_ptr<FileSelectorComponent> ComputerFileSelectorService::createSaveFileSelector (
    juce::File initialLocation, const juce::String& fileName, const juce::String&, const juce::String&,
    const juce::String& wildcardPatterns, const juce::String& filterDescription) const
{
    return std::make_unique<FileSelectorForComputer> (initialLocation, fileName, wildcardPatterns, filterDescription);
}

//==============================================================================
void DragAndDropTargetFileBrowser::setExtraRoot (const juce::String& name, const juce::String& path)
{
    rootName_ = name;
    rootPath_ = path;
    // Makes the browser ask getRoots() again, so that the new root appears in its list.
    resetRecentPaths();
}

void DragAndDropTargetFileBrowser::getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths)
{
    juce::FileBrowserComponent::getRoots (rootNames, rootPaths);
    if (rootName_.isEmpty())
        return;

    // A root of the same name gives way to the extra one, whatever its case: "Home", "Music" with
    // the extra root "music" becomes "music", "Home". Names and paths are matched by index, so
    // both lists must change together.
    for (int i = 0; i < rootNames.size(); ++i)
        if (rootNames[i].equalsIgnoreCase (rootName_))
        {
            rootNames.remove (i);
            rootPaths.remove (i);
            break;
        }
    rootNames.insert (0, rootName_);
    rootPaths.insert (0, rootPath_);
}

// Finds the folder meant by a drop at a position in this browser's coordinates: a folder's row
// gives that folder, a file's row the folder holding it, and anything else the current root.
juce::File DragAndDropTargetFileBrowser::itemDropped (const juce::Point<int>& position)
{
    auto target = getRoot();
    if (auto* tree = dynamic_cast<juce::TreeView*> (getDisplayComponent()))
    {
        const auto inTree = tree->getLocalPoint (this, position);
        if (auto* item = tree->getItemAt (inTree.y))
        {
            // The identifier joins the unique names (a file item's is its full path) of the item
            // and its parents, each after a "/", with a "/" inside a name written as "\".
            const auto path = item->getItemIdentifierString().fromLastOccurrenceOf ("/", false, false).replaceCharacter ('\\', '/');
            if (juce::File::isAbsolutePath (path))
            {
                const juce::File file (path);
                target = file.isDirectory() ? file : file.getParentDirectory();
            }
        }
    }

    if (dropCallback_)
        dropCallback_ (target);
    return target;
}

//==============================================================================
FileBrowserRefresher::FileBrowserRefresher (juce::FileBrowserComponent* browser)
    : browser_ (browser), timer_ ([this] { tick(); })
{
}

juce::TreeView* FileBrowserRefresher::getTree() const
{
    if (browser_ == nullptr)
        return nullptr;
    auto* tree = dynamic_cast<juce::TreeView*> (browser_->getDisplayComponent());
    return tree != nullptr && tree->getRootItem() != nullptr ? tree : nullptr;
}

void FileBrowserRefresher::refresh()
{
    auto* tree = getTree();
    if (tree == nullptr)
        return;

    // The state has to be taken before the refresh, which rebuilds the tree and loses the open
    // folders.
    savedState_ = tree->getOpennessState (false);
    browser_->refresh();
    tickCount_ = 0;
    timer_.startTimer (tickMilliseconds);
}

void FileBrowserRefresher::tick()
{
    auto* tree = getTree();
    if (tree == nullptr || savedState_ == nullptr)
    {
        timer_.stopTimer();
        return;
    }

    const auto current = tree->getOpennessState (false);
    ++tickCount_;
    // Comparing before restoring means that each tick checks what the previous one achieved. The
    // limit ends the attempts when a saved folder no longer exists and the states can never match.
    if (tickCount_ >= maxTicks || (current != nullptr && current->isEquivalentTo (savedState_.get(), false)))
    {
        timer_.stopTimer();
        return;
    }
    // Folders are read in the background, so a nested one can be opened only after its parent's
    // contents have arrived; hence the repeated restoring.
    tree->restoreOpennessState (*savedState_, false);
}
} // namespace gui
