/*
 * Shows a local file browser beside the unit's preset list and carries presets between the two by
 * drag and drop. Files dropped onto a list row are sent to the unit, presets dropped between rows
 * are moved, presets released over the browser are read from the unit and saved as files, and
 * presets dropped on the trash can are reset. A dragged preset travels as text, a prefix followed
 * by comma-separated numbers, which parseToken turns back into ints. Reading and resetting are
 * posted as commands whose observers finish the work in presetsRetrieved and clearUnitSelection,
 * so the target folder waits in retriever_.targetPath until then.
 */
#include <OrrinetShell/PresetManager.h>

#include <OrrinetShell/GlobalServices.h>
#include <OrrinetShell/TabLayout.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SafeFileName.h>
#include <VxOrrinet/SendComputerPresetCommands.h>

#include <VxDravonModel/PresetCommands.h>
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxCommon/UserMessages.h>

namespace vx
{
namespace
{
std::list<int> parseTokens (const std::list<juce::String>& tokens)
{
    std::list<int> numbers;
    for (const auto& token : tokens)
        numbers.push_back (PresetManager::parseToken (token));
    return numbers;
}

// Compares the paths as text and ignores case, so neither folder has to exist.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

// The session must have a unit at this point: the initializers and the body dereference
// getDravon() untested. The unit's model may still be missing, and each operation that needs it
// looks it up again and does nothing without it.
PresetManager::PresetManager (remote::DravonSession& session, const MenuFactory& menuFactory)
    : dragPrefix_ (juce::String (unitModelName) + ":"),
      fileFilter_ ("*.kop", "*.*", "Preset file"),
      session_ (session),
      unitPresetModel_ (unitModelName, session.getDravon()->getPresetManager()),
      trashCan_ ([this] (const juce::DragAndDropTarget::SourceDetails& details) { trash_ (details); }, dragPrefix_),
      unitList_ (unitListName, &unitPresetModel_, { fileDragDescription }, { unitModelName }, { "Slot", "Name", "Type" },
                 [this] (int row, bool betweenRows, juce::String prefix, std::list<juce::String>& tokens)
                 { unitListDrop (row, betweenRows, prefix, tokens); })
{
    const common::UserMessageAccessor messages (messageGroup);

    unitList_.setMultipleSelectionEnabled (true);
    addAndMakeVisible (unitList_);

    auto& unit = *session_.getDravon();
    TabLayout::setUpHeading (unitHeading_, messages ("DravonPresetLabel", unit.getHardwareDescription().name));
    addAndMakeVisible (unitHeading_);

    presetsChanged_.setFunction ([this] (const dravon::PresetsChangedEvent&) { unitList_.repaint(); });
    unit.getPresetManager().registerObserver (&presetsChanged_);

    menuBar_ = TabLayout::createMenuBar (menuFactory);
    addAndMakeVisible (*menuBar_);

    presetFolder_ = common::RuntimeEnvironment::instance().getPresetsDirectory();
    localBrowser_ = std::make_unique<gui::DragAndDropTargetFileBrowser> (browserFlags, presetFolder_, &fileFilter_, nullptr);

    TabLayout::setUpHeading (localHeading_, messages ("LocalPresetLabel"));
    addAndMakeVisible (localHeading_);

    setBrowserRootEntry();
    // The display component is a tree only if the browser flags ask for one, hence the cast. The
    // description is the same one unitList_ was built with, which is how the list recognizes a
    // drag of files.
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (localBrowser_->getDisplayComponent()))
        tree->setDragAndDropDescription (fileDragDescription);

    localBrowser_->setDropCallback ([this] (const juce::File& folder) { readPresetsInto (folder); });
    refresher_ = std::make_unique<gui::FileBrowserRefresher> (localBrowser_.get());

    // Drags of unit presets end over the browser, which is no drop target: the release
    // reaches the tab wherever the drag began.
    addMouseListener (this, true);

    addAndMakeVisible (*localBrowser_);
    addAndMakeVisible (trashCan_);
    setVisible (true);
    setSize (500, 400);

    // Without a model there is nothing to suspend, so alerts_ stays null and showSavedBox shows no
    // box.
    if (auto* model = session_.getDravonModel())
        alerts_ = std::make_unique<TabAlerts> (*model);

    // Registered last, because presetFolderChanged uses the browser and presetFolder_, which must
    // both be set up before the first event.
    environmentChanged_.setFunction ([this] (const common::RuntimeEnvironment::ChangedEvent& event) { presetFolderChanged (event.environment); });
    common::RuntimeEnvironment::instance().getChangedSubject().registerObserver (&environmentChanged_);
}

PresetManager::~PresetManager()
{
    removeMouseListener (this);
}

void PresetManager::paint (juce::Graphics& g)
{
    TabLayout::paintBackground (*this, g);
}

void PresetManager::visibilityChanged()
{
    // The constructor's setVisible (true) already leads here, by then with a refresher; the null
    // test covers a visibility change that comes before it is made.
    if (isVisible() && refresher_ != nullptr)
        refresher_->refresh();
}

void PresetManager::resized()
{
    TabLayout::Row row;
    row.local = { &localHeading_, localBrowser_.get() };
    row.unit = { &unitHeading_, &unitList_ };
    row.trash = &trashCan_;
    row.flow = TabLayout::Flow::wrapping;
    TabLayout::layOut (getLocalBounds(), *menuBar_, row);
}

//==============================================================================
void PresetManager::unitListDrop (int row, bool, const juce::String& prefix, std::list<juce::String>& tokens)
{
    // The list matched the prefix to the drop position already: files onto a row, unit
    // presets between rows.
    if (prefix != unitModelName)
        updateDravonPresets (row);
    else
        onDragOnDravon (row, prefix, tokens);
}

void PresetManager::updateDravonPresets (int row)
{
    // The files come from the browser's current selection, not from the drag's tokens, which
    // unitListDrop does not pass on.
    std::vector<juce::File> files;
    for (int i = 0; i < localBrowser_->getNumSelectedFiles(); ++i)
        files.push_back (localBrowser_->getSelectedFile (i));
    // Folders are never chosen: a drag of folders alone sends nothing.
    if (files.empty())
        return;

    remote::SendFilePresetsToDravonCommand::launch (session_, std::move (files), row, this);
    unitList_.repaint();
}

void PresetManager::onDragOnDravon (int row, const juce::String&, const std::list<juce::String>& tokens)
{
    auto* model = session_.getDravonModel();
    if (model == nullptr)
        return;

    const auto& contexts = dravonmodel::MovePresetsCommand::progressContexts_;
    auto* context = new remote::ModalExecutionContext (*model, { contexts.begin(), contexts.end() });
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor (movingMessageGroup) ("Title");
    option.component = this;
    // The tab can be deleted before the command ends. The weak reference then yields null and the
    // callback leaves the selection alone.
    juce::WeakReference<PresetManager> self (this);
    context->launch<dravonmodel::MovePresetsCommand> (option, [self] (const dravonmodel::MovePresetsCommand&)
    {
        // After a move the selected row numbers can stand for other presets, so the selection is
        // dropped.
        if (auto* tab = self.get())
            tab->clearUnitSelection();
    }, row, parseTokens (tokens));
}

void PresetManager::mouseUp (const juce::MouseEvent& event)
{
    // The tab listens to its nested children as well, so ordinary clicks also arrive here and are
    // turned away first.
    if (! isDragAndDropActive())
        return;
    // The component where the press began is often a row deep inside the list, hence the
    // isParentOf test. Drags that began in the browser itself stop here.
    auto* pressed = event.originalComponent;
    if (pressed == nullptr || ! (pressed == &unitList_ || unitList_.isParentOf (pressed)))
        return;
    // A null source component means the point is in screen coordinates. They are needed because
    // the event's own position is relative to another component than the browser.
    const auto point = localBrowser_->getLocalPoint (nullptr, event.getScreenPosition());
    if (! localBrowser_->getLocalBounds().contains (point))
        return;
    // The browser's drop callback is readPresetsInto, set in the constructor, which receives the
    // folder.
    localBrowser_->itemDropped (point);
}

void PresetManager::readPresetsInto (const juce::File& folder)
{
    auto* model = session_.getDravonModel();
    if (model == nullptr)
        return;

    std::vector<int> rows;
    const auto selected = unitList_.getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        rows.push_back (selected[i]);
    if (rows.empty())
        return;

    // Set before the post, because presetsRetrieved reads it when the command reports back.
    retriever_.targetPath = folder.getFullPathName();
    model::Editor editor (*model);
    editor.post<dravonmodel::RetrievePresetCommand> (&retriever_, std::move (rows));
}

void PresetManager::trash_ (const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* model = session_.getDravonModel();
    // Takes the prefix off, so that a description of the prefix and "3,5" leaves "3,5". If only
    // blanks remain, no preset was dragged and nothing is reset.
    const auto rest = details.description.toString().replace (dragPrefix_, {});
    if (model == nullptr || rest.trim().isEmpty())
        return;

    std::list<juce::String> tokens;
    // Cuts the text at its commas. For "3,5" the first pass finds the comma at 1, stores "3" and
    // continues at 2; the second finds none, stores "5" up to the end and leaves the loop.
    for (int start = 0;;)
    {
        const int comma = rest.indexOfChar (start, ',');
        tokens.push_back (rest.substring (start, comma < 0 ? rest.length() : comma));
        if (comma < 0)
            break;
        start = comma + 1;
    }

    model::Editor editor (*model);
    editor.post<dravonmodel::ResetPresetsCommand> (&resetter_, parseTokens (tokens));
}

// Reads an int at the start of the token, after optional white space and one sign, and stops at
// the first character that is no digit. " 12abc" gives 12, "-7" gives -7, and text without leading
// digits, such as "" or "abc", gives 0.
int PresetManager::parseToken (const juce::String& token)
{
    auto p = token.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    // 64 bits leave room for one digit too many: value is at most the largest int before each
    // step, so ten times that plus 9 still fits.
    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (p.getAndAdvance() - '0');
        // Clamps instead of overflowing, and ends the loop before value can grow further.
        // "2147483648" gives 2147483647, while "-2147483648" gives exactly the smallest int.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return (int) (negative ? -value : value);
}

//==============================================================================
common::observer::ObserveResult PresetManager::PresetRetrieverObserver::observe (const model::CommandExecutionEvent& event)
{
    owner.presetsRetrieved (event.command);
    return {};
}

common::observer::ObserveResult PresetManager::PresetResetObserver::observe (const model::CommandExecutionEvent&)
{
    owner.clearUnitSelection();
    return {};
}

void PresetManager::presetsRetrieved (const model::Command& command)
{
    if (command.getStatus() == model::Command::statusFailed)
    {
        showSavedBox (juce::MessageBoxIconType::WarningIcon, "ErrorRetrievingPreset");
        return;
    }
    const auto* retrieve = dynamic_cast<const dravonmodel::RetrievePresetCommand*> (&command);
    // The writer needs the unit's hardware description, so with the unit gone nothing is saved and
    // no box appears.
    if (retrieve == nullptr || session_.getDravon() == nullptr)
        return;

    // Picks the first usable folder: the one dropped on if it still is a directory, then the
    // user's preset directory from the settings, then the environment's. A folder deleted while
    // the presets were being read thus falls through to the second choice. Paths are tested for
    // being absolute first, because juce::File asserts on relative ones.
    const auto& target = retriever_.targetPath;
    juce::File folder;
    if (juce::File::isAbsolutePath (target) && juce::File (target).isDirectory())
        folder = juce::File (target);
    else if (auto* services = GlobalServices::getInstanceWithoutCreating();
             services != nullptr && juce::File::isAbsolutePath (services->getDirectoriesSetting().userPresetDirectory.get()))
        folder = juce::File (services->getDirectoriesSetting().userPresetDirectory.get());
    else
        folder = common::RuntimeEnvironment::instance().getPresetsDirectory();

    savePresets (retrieve->getDescriptionList(), folder, session_.getDravon()->getHardwareDescription());
    refresher_->refresh();
    showSavedBox (juce::MessageBoxIconType::InfoIcon, "Message");
}

juce::File PresetManager::fileNameFor (const juce::String& presetName, const juce::File& folder)
{
    // The name comes from the unit: made a plain file name, so that it stays in the folder.
    const auto base = remote::SafeFileName::part (presetName.trim());
    auto candidate = folder.getChildFile (base + dravonmodel::PresetFile::fileExtension);
    // Numbers the name until it is free: with "Lead" and "Lead(2)" taken, the third try is
    // "Lead(3)". The highest number tried is maxNameNumber; if that is taken too, an empty File is
    // returned.
    for (int n = 2; candidate.exists(); ++n)
    {
        if (n > maxNameNumber)
            return {};
        candidate = folder.getChildFile (base + "(" + juce::String (n) + ")" + dravonmodel::PresetFile::fileExtension);
    }
    // Checks the finished path once more; a candidate outside the folder becomes an empty File,
    // which savePresets skips.
    return remote::SafeFileName::isInside (candidate, folder) ? candidate : juce::File();
}

juce::Array<juce::File> PresetManager::savePresets (const std::vector<dravon::FullPresetDescription>& presets, const juce::File& folder,
                                                    const dravon::Dravon::HardwareDescription& description)
{
    juce::Array<juce::File> written;
    dravonmodel::PresetWriter writer (description);
    for (const auto& preset : presets)
    {
        // Chosen only after the preceding preset was written, so two presets of the same name in
        // one batch get different files. Collecting all names first would give both the same one.
        const auto file = fileNameFor (preset.descriptor.name, folder);
        if (file == juce::File())
            continue;
        const auto document = writer.createXmlDocument (preset);
        // A file that cannot be written is left out; the user sees what the folder holds.
        if (document != nullptr && dravonmodel::PresetFile::save (file, *document).wasOk())
            written.add (file);
    }
    return written;
}

void PresetManager::showSavedBox (juce::MessageBoxIconType icon, const juce::String& textId)
{
    if (alerts_ == nullptr)
        return;
    const common::UserMessageAccessor messages (savedMessageGroup);
    alerts_->show (icon, messages ("Title"), messages (textId), messages ("Button"), this);
}

//==============================================================================
void PresetManager::clearUnitSelection()
{
    unitList_.deselectAllRows();
    unitList_.repaint();
}

void PresetManager::setBrowserRootEntry()
{
    // setExtraRoot rebuilds the list of roots.
    localBrowser_->setExtraRoot (common::UserMessageAccessor (messageGroup) ("DirectoryFriendlyName"), presetFolder_.getFullPathName());
}

void PresetManager::presetFolderChanged (const common::RuntimeEnvironment& environment)
{
    const auto folder = environment.getPresetsDirectory();
    // An environment change that leaves the presets folder as it was needs no work here.
    if (samePath (folder, presetFolder_))
        return;
    // A browser the user took elsewhere stays there; only its root entry follows.
    if (samePath (localBrowser_->getRoot(), presetFolder_))
        localBrowser_->setRoot (folder);
    // Must follow the comparison above, which needs the old folder, and precede
    // setBrowserRootEntry, which reads the new one.
    presetFolder_ = folder;
    setBrowserRootEntry();
}
} // namespace vx
