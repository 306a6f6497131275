#include <VxOrrinet/DefaultIRPopupMenu.h>

#include <VxOrrinet/DravonUserIRHandler.h>

#include <VxEcosystem/UserIRLibrary.h>

#include <VxGUI/UITheme.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/RuntimeEnvironmentEditor.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
common::UserMessageAccessor managerMessages()
{
    return common::UserMessageAccessor ("Windows/DravonWindow/UserIRManager");
}

/** The folder the library scans; the environment's impulse folder for a library that does
    not tell. */
juce::File libraryRoot (DravonUserIRHandler& handler)
{
    if (auto* library = dynamic_cast<ecosystem::DefaultUserIRLibrary*> (handler.getUserIRLibrary()))
    {
        const auto path = library->getRootPath();
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return common::RuntimeEnvironment::instance().getImpulsesDirectory();
}

/** The folder names from the root down to the file's folder; none for a file in the root.
    Folder names cannot hold a "/", so the path is split at every one, quotes included. */
juce::StringArray foldersBelowRoot (const juce::String& filePath, const juce::File& root)
{
    const auto folderPath = filePath.upToLastOccurrenceOf ("/", false, false);
    const auto relative = juce::File::isAbsolutePath (folderPath) ? juce::File (folderPath).getRelativePathFrom (root) : folderPath;
    auto tokens = juce::StringArray::fromTokens (relative, "/", "");
    tokens.removeEmptyStrings();
    if (! tokens.isEmpty() && tokens[0] == ".")
        tokens.remove (0);
    return tokens;
}
} // namespace

DefaultIRPopupMenuManager::DefaultIRPopupMenuManager (DravonUserIRHandler* handler, MenuMode mode)
    : mode_ (mode),
      environmentEditor_ (common::ServiceLocator::instance().getServiceInstance<common::RuntimeEnvironmentEditor> (
          "common::RuntimeEnvironmentEditor")),
      handler_ (handler)
{
}

DefaultIRPopupMenuManager::~DefaultIRPopupMenuManager() = default;

juce::String DefaultIRPopupMenuManager::bankTitle (const juce::String& position)
{
    // Only the unit's first four banks have titles; the memory card keeps its number.
    if (position.length() == 1 && position[0] >= '0' && position[0] <= '3')
        return managerMessages() ("Bank" + position);
    return position;
}

void DefaultIRPopupMenuManager::addIRsToMenu (juce::PopupMenu& menu, int firstId)
{
    irsById_.clear();
    auto* handler = handler_.get();
    if (handler == nullptr)
        return;

    firstId_ = firstId;
    nextId_ = firstId + 1;
    unitMenu_.clear();
    computerMenu_.clear();

    if (environmentEditor_ != nullptr && mode_ == AllSources)
    {
        computerMenu_.addItem (firstId_, managerMessages() ("SelectDirectory"), true, false);
        computerMenu_.addSeparator();
    }

    // The records stay alive while the tree of the computer section points at them.
    const auto irs = handler->getIRs();
    addUnitSection (irs);
    if (mode_ == AllSources)
        addComputerSection (irs);

    menu.addSubMenu (managerMessages() ("Dravon"), unitMenu_, true);
    if (mode_ == AllSources)
        menu.addSubMenu (managerMessages() ("Computer"), computerMenu_, true);

    unitMenu_.clear();
    computerMenu_.clear();
}

void DefaultIRPopupMenuManager::addEntry (juce::PopupMenu& menu, const UserIR& ir)
{
    menu.addItem (nextId_, ir.name, true, false);
    irsById_[nextId_] = ir;
    ++nextId_;
}

void DefaultIRPopupMenuManager::addUnitSection (const std::list<UserIR>& irs)
{
    std::map<juce::String, juce::PopupMenu> banks; // by title
    for (const auto& ir : irs)
        if (ir.location == ecosystemgui::UserIRHandler::Device)
            addEntry (banks[bankTitle (ir.description.substring (4, 5))], ir); // "Bank<position>_<slot>"

    if (banks.size() == 1)
        unitMenu_ = banks.begin()->second;
    else
        for (const auto& [title, bankMenu] : banks)
            unitMenu_.addSubMenu (title, bankMenu, true);
}

void DefaultIRPopupMenuManager::addComputerSection (const std::list<UserIR>& irs)
{
    const auto root = libraryRoot (*handler_);
    FolderAndIRs tree;
    for (const auto& ir : irs)
    {
        if (ir.location != ecosystemgui::UserIRHandler::Computer)
            continue;
        auto* folder = &tree;
        for (const auto& name : foldersBelowRoot (ir.description, root))
            folder = &folder->folders[name];
        folder->irs.push_back (&ir);
    }
    buildComputerMenu (computerMenu_, tree);
}

void DefaultIRPopupMenuManager::buildComputerMenu (juce::PopupMenu& menu, const FolderAndIRs& folder)
{
    for (const auto& [name, subFolder] : folder.folders)
    {
        juce::PopupMenu subMenu;
        buildComputerMenu (subMenu, subFolder);
        menu.addSubMenu (name, subMenu, true);
    }
    for (const auto* ir : folder.irs)
        addEntry (menu, *ir);
}

void DefaultIRPopupMenuManager::handleSelection (int id)
{
    auto* handler = handler_.get();
    if (handler == nullptr || id < firstId_ || id >= nextId_)
        return;

    if (id == firstId_)
    {
        if (environmentEditor_ != nullptr && mode_ == AllSources)
            environmentEditor_->changeImpulsesDirectory();
        return;
    }

    const auto found = irsById_.find (id);
    if (found == irsById_.end())
        return;
    const auto ir = found->second; // the handler's reaction may refill this manager
    handler->setCurrentIR (ir);
}

//==============================================================================
DefaultIRPopupMenu::DefaultIRPopupMenu (DravonUserIRHandler* handler, DefaultIRPopupMenuManager::MenuMode mode)
    : manager_ (handler, mode)
{
}

DefaultIRPopupMenu::~DefaultIRPopupMenu() = default;

void DefaultIRPopupMenu::show (juce::Component& anchor, bool deleteAfterUse)
{
    menu_.clear();
    manager_.addIRsToMenu (menu_, 1);

    // An empty menu is never shown, so no answer would come to end a self-deleting one.
    if (menu_.getNumItems() == 0)
    {
        if (deleteAfterUse)
            delete this;
        return;
    }

    // A self-deleting menu is owned by the functions that wait for its answer: they go after
    // the answer, or uncalled when the anchor went first, and the menu with them.
    std::shared_ptr<DefaultIRPopupMenu> owned;
    if (deleteAfterUse)
        owned.reset (this);
    juce::WeakReference<DefaultIRPopupMenu> self (this);
    gui::UITheme::showPopupMenuAsync (
        menu_, anchor.getScreenBounds(), common::UserMessageAccessor ("Dialogs/IRSelection") ("Title"), {},
        [self, owned] (int id)
        {
            if (auto* menu = self.get())
                menu->manager_.handleSelection (id);
        },
        {}, &anchor);
}

//==============================================================================
std::unique_ptr<ecosystemgui::UserIRPopupMenu> DravonUserIRMenuBuilder::createMenu() const
{
    return std::make_unique<DefaultIRPopupMenu> (handler_, allowComputerIRs_ ? DefaultIRPopupMenuManager::AllSources
                                                                             : DefaultIRPopupMenuManager::UnitOnly);
}
} // namespace remote
