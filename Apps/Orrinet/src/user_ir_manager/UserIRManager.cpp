/*
 * Moves user impulse responses between a local file browser and the slots of a connected unit, by
 * drag and drop. Files dropped on the slot list are sent, list rows dropped on the browser are
 * written to disk, and rows dropped on the trash are deleted. Each of these turns its input into
 * slot numbers or file entries, then launches a command in a modal context whose completion
 * callback reaches the tab through a weak reference. The options panel and the stored transfer
 * preferences share the unit model's "definition" and "latency" parameters, which the constructor
 * binds and the destructor partly unbinds.
 */
#include <OrrinetShell/user_ir_manager/UserIRManager.h>

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/TabLayout.h>
#include <OrrinetShell/UserIRTransferPreferences.h>

#include <VxOrrinet/DeleteFromDravonCommands.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>
#include <VxOrrinet/WriteDravonIRToDiskCommand.h>

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/UITheme.h>

#include <VxEcosystem/UserIRDataExtractor.h>

#include <VxDravonHardware/Identification.h>

#include <VxCommon/ServiceLocator.h>

#include <cstdlib>

namespace vx
{
namespace
{
constexpr int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectMultipleItems | juce::FileBrowserComponent::useTreeView
                           | juce::FileBrowserComponent::filenameBoxIsReadOnly;
// The sum is 1 + 4 + 16 + 32 + 64; the build stops if a flag is added or dropped without this
// number being changed too.
static_assert (browserFlags == 117, "the local browser's flags");

bool isOrvelFamily (const remote::DravonSession& session)
{
    // A session without a unit counts as not of this family.
    const auto* unit = session.getDravon();
    return unit != nullptr && unit->getHardwareDescription().type == dravon::Dravon::Orvel.type;
}

// Gives null when the session has no model, the model has no parameter set, or the parameter is
// absent or not an integer one, so callers need just one test.
model::NumericalParameter<int>* optionParameter (const remote::DravonSession& session, const char* name)
{
    auto* model = session.getDravonModel();
    if (model == nullptr || model->getParameterSet() == nullptr)
        return nullptr;
    const auto path = juce::String (UserIROptionComponent::parameterSetPath) + "/" + name;
    return dynamic_cast<model::NumericalParameter<int>*> (model->getParameterSet()->getParameter (path).get());
}

// Leading spaces are skipped, which the ", " between dragged rows relies on: " 4" gives 4. Text
// without a leading number gives 0.
int atoiOf (const juce::String& token)
{
    return std::atoi (token.toRawUTF8());
}
} // namespace

// Slots taken by one impulse response of each length. UserIRSlotListModel::lengthText maps the
// same counts back to text, so the two must change together.
const std::map<remote::SendIROptions::Definition, int> UserIRManager::numberOfSlotPerIR_ {
    { remote::SendIROptions::ms20, 1 }, { remote::SendIROptions::ms40, 2 }, { remote::SendIROptions::ms100, 6 }, { remote::SendIROptions::ms200, 11 }
};

// Works out where a batch starts and how many slots the bank would then hold. With entries at slot
// 0 of length 2 and slot 2 of length 6, used is 8 and start is 8; three more responses of 2 slots
// each make needed 3 * 2 + 8 = 14. An empty listing adds nothing to used and leaves start at its
// default.
UserIRManager::Placement UserIRManager::placeBatch (const std::vector<dravon::UserIRSlot>& listing, int slotsPerIR, size_t count)
{
    Placement placement;
    const dravon::UserIRSlot* last = nullptr;
    for (const auto& entry : listing)
    {
        // The length code is itself a count of slots, so it can be summed directly. The entry with
        // the highest slot is searched for, so the listing need not be sorted.
        placement.used += entry.lengthCode;
        if (last == nullptr || entry.slot > last->slot)
            last = &entry;
    }
    // Slots are numbered from 0 for the transfer: the first one past the last entry's slots.
    if (last != nullptr)
        placement.start = last->slot + last->lengthCode;
    // Both factors are widened before the multiplication, so a large batch cannot overflow int.
    placement.needed = (juce::int64) slotsPerIR * (juce::int64) count + placement.used;
    return placement;
}

// Reads back the text made by UserIRSlotListModel::getDragSourceDescription. After the model name,
// "[3]:0, 4" becomes "3,0, 4" and gives bank 3 with rows 0 and 4. The numbers after the bank are
// list rows, not slots; slotsOfRows translates them.
std::pair<dravon::Banks, std::vector<int>> UserIRManager::parseSlotDescription (const juce::String& description)
{
    const auto text = description.replace (juce::String (UserIRSlotListModel::modelName) + "[", "").replace ("]:", ",");
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    std::pair<dravon::Banks, std::vector<int>> result { 0, {} };
    if (tokens.isEmpty())
        return result;
    result.first = atoiOf (tokens[0]);
    for (int i = 1; i < tokens.size(); ++i)
        result.second.push_back (atoiOf (tokens[i]));
    return result;
}

//==============================================================================
UserIRManager::UserIRManager (remote::DravonSession& session, const MenuFactory& menuFactory)
    : session_ (session),
      slotList_ (session.getDravon()->getUserIRBankManager(), session),
      options_ (session),
      fileFilter_ ("*.wav;*.aif;*.kuv;*.irb", "*.*", common::UserMessageAccessor (messageGroup) ("FileTypeDescription")),
      trash_ ([this] (const juce::DragAndDropTarget::SourceDetails& details) { trash (parseSlotDescription (details.description.toString())); },
              dragPrefix_)
{
    const common::UserMessageAccessor messages (messageGroup);
    slotList_.sendUserIRs_ = [this] (dravon::Banks bank, int row, const std::list<juce::String>& files) { senduserIR (bank, row, files); };

    // Kept as the last known folder, against which followImpulsesDirectory detects a change.
    irFolder_ = common::RuntimeEnvironment::instance().getImpulsesDirectory().getFullPathName();

    menuBar_ = TabLayout::createMenuBar (menuFactory);
    addAndMakeVisible (*menuBar_);

    browser_ = std::make_unique<gui::DragAndDropTargetFileBrowser> (browserFlags, juce::File (irFolder_), &fileFilter_, nullptr);
    browser_->setDropCallback ([this] (const juce::File& folder) { retrieveUserIRs (folder); });
    // The tree flag makes the display component a file tree; the description set here is what
    // marks drags that start in it.
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (browser_->getDisplayComponent()))
        tree->setDragAndDropDescription (fileDragDescription);
    browser_->setExtraRoot (messages ("DirectoryFriendlyName"), irFolder_);
    refresher_ = std::make_unique<gui::FileBrowserRefresher> (browser_.get());

    // Listening to nested children too is what lets mouseUp see a release whose press began inside
    // the slot list.
    addMouseListener (this, true);

    // The unit is used without a null check here and in the initialisers, so the tab may be
    // created only for a session that has one.
    const auto& description = session_.getDravon()->getHardwareDescription();
    TabLayout::setUpHeading (unitHeading_, messages ("DravonUserIRsLabel", dravon::HardwareDescriptionInitializer::getProductName (
                                                                                description.type, description.embeddedProductType)));
    TabLayout::setUpHeading (localHeading_, messages ("LocalUserIRsLabel"));

    addAndMakeVisible (*browser_);
    addAndMakeVisible (slotList_);
    addAndMakeVisible (trash_);
    // The panel exists even where it is not shown, because senduserIR still asks it for the length
    // to send.
    if (! isOrvelFamily (session_))
        addAndMakeVisible (options_);
    addAndMakeVisible (unitHeading_);
    addAndMakeVisible (localHeading_);

    setSize (600, 400);

    // Without a model there is no alert holder, and showHeldAlert then does nothing.
    if (auto* model = session_.getDravonModel())
        alerts_ = std::make_unique<TabAlerts> (*model);

    environmentChanged_.setFunction ([this] (const common::RuntimeEnvironment::ChangedEvent&) { followImpulsesDirectory(); });
    common::RuntimeEnvironment::instance().getChangedSubject().registerObserver (&environmentChanged_);

    // The stored length has to be restored first: settling then replaces a value that is not
    // offered, and would otherwise act on the value before the restore.
    bindTransferPreferences();
    // The length the tab starts with is one it shows ticked.
    options_.settleDefinition();
}

UserIRManager::~UserIRManager()
{
    removeMouseListener (this);
    // The preferences outlive the tab; the unit model's parameter may not.
    if (boundDefinition_ != nullptr)
        if (auto* preferences = common::ServiceLocator::instance().getServiceInstance<remote::preference::UserIRTransferPreferences> (
                remote::preference::UserIRTransferPreferences::serviceKey))
            preferences->lengthParameterKeys_.erase (boundDefinition_);
    // The refresher was given a plain pointer to the browser, so it has to go first.
    refresher_.reset();
    menuBar_.reset();
    browser_.reset();
}

juce::Component& UserIRManager::getMenuBar() noexcept
{
    return *menuBar_;
}

// Connects the unit model's two transfer parameters to the preferences service and copies the
// stored values into them. Without the service, the parameters keep their values and nothing is
// bound.
void UserIRManager::bindTransferPreferences()
{
    using remote::preference::UserIRTransferPreferences;
    auto* preferences = common::ServiceLocator::instance().getServiceInstance<UserIRTransferPreferences> (UserIRTransferPreferences::serviceKey);
    if (preferences == nullptr)
        return;

    if (auto* definition = optionParameter (session_, "definition"))
    {
        definition->registerObserver (&preferences->lengthChangedObserver_);
        const auto& description = session_.getDravon()->getHardwareDescription();
        // The embedded product type counts only for embedded units; others use 0, so they are told
        // apart by their type alone.
        const auto key = UserIRTransferPreferences::unitKey (description.type, description.isEmbedded ? description.embeddedProductType : 0);
        preferences->lengthParameterKeys_.emplace (definition, key);
        // Remembered so that the destructor can erase this key even if the model's parameter no
        // longer exists; the pointer is used there only as a map key and is not followed.
        boundDefinition_ = definition;
        // This is a copy of the map, so the iterator found in it stays valid whatever the
        // observers of setValue do to the preference.
        const auto lengths = preferences->irLength_.get();
        const auto stored = lengths.find (key);
        // Only a length this unit is offered comes back.
        if (stored != lengths.end() && options_.offers (stored->second))
            definition->setValue (stored->second);
    }
    if (auto* latency = optionParameter (session_, "latency"))
    {
        // The offset is one value for every unit, unlike the length, which is looked up by unit
        // key.
        latency->registerObserver (&preferences->offsetChangedObserver_);
        latency->setValue (preferences->irOffset_.get());
    }
}

//==============================================================================
void UserIRManager::paint (juce::Graphics& g)
{
    TabLayout::paintBackground (*this, g);
}

void UserIRManager::resized()
{
    TabLayout::Row row;
    // A null entry stands for the options panel when it is not shown.
    row.local = { &localHeading_, browser_.get(), showsOptions() ? &options_ : nullptr };
    row.unit = { &unitHeading_, &slotList_ };
    row.trash = &trash_;
    row.flow = TabLayout::Flow::singleLine;
    TabLayout::layOut (getLocalBounds(), *menuBar_, row);
}

//==============================================================================
void UserIRManager::mouseUp (const juce::MouseEvent& e)
{
    // Handles a drag from the slot list that ends over the browser. The release is reported to the
    // component where the press began, so its position is converted to browser coordinates and
    // tested against the browser's bounds.
    if (! isDragAndDropActive() || browser_ == nullptr)
        return;
    const auto position = e.getEventRelativeTo (browser_.get()).getPosition();
    if (! browser_->getLocalBounds().contains (position))
        return;
    // Only a drag begun inside the slot list counts; one that started in the browser itself is
    // ignored here.
    if (e.originalComponent == nullptr || ! slotList_.isParentOf (e.originalComponent))
        return;
    browser_->itemDropped (position);
}

// Translates list rows into the unit's slot numbers. With entries at slots 0, 2 and 8, rows 1 and
// 3 give just slot 2, because row 3 is the drop row and has no entry.
std::vector<int> UserIRManager::slotsOfRows (dravon::Banks bank, const std::vector<int>& rows) const
{
    const auto& listing = session_.getDravon()->getUserIRBankManager().getSlots (bank);
    std::vector<int> slots;
    for (const auto row : rows)
        if (row >= 0 && row < (int) listing.size())
            slots.push_back (listing[(size_t) row].slot);
    return slots;
}

void UserIRManager::retrieveUserIRs (const juce::File& folder)
{
    auto* model = session_.getDravonModel();
    const auto bank = slotList_.getShownBank();
    // The slots come from the list's current selection, not from the dragged description.
    auto slots = slotsOfRows (bank, slotList_.getSelectedEntryRows());
    if (model == nullptr || slots.empty())
        return;

    auto* context = new remote::ModalExecutionContext (*model, remote::WriteDravonIRToDiskCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor (writeGroup) ("Title");
    option.component = this;
    // The command may finish after the tab is gone; the weak reference is then null and the
    // refresh is skipped.
    juce::WeakReference<UserIRManager> self (this);
    context->launch<remote::WriteDravonIRToDiskCommand> (option, [self] (const remote::WriteDravonIRToDiskCommand&)
    {
        if (auto* tab = self.get())
            tab->refresher_->refresh();
    }, folder, bank, std::move (slots));
}

// The row and file list handed over by the drop are not used: the files are the browser's own
// selection, and placeBatch picks the target slot.
void UserIRManager::senduserIR (dravon::Banks bank, int, const std::list<juce::String>&)
{
    auto* model = session_.getDravonModel();
    auto* unit = session_.getDravon();
    if (model == nullptr || unit == nullptr)
        return;

    auto& manager = unit->getUserIRBankManager();
    std::list<remote::SendUserIRToDravonCommand::Entry> irs;
    for (int i = 0; i < browser_->getNumSelectedFiles(); ++i)
    {
        const auto file = browser_->getSelectedFile (i);
        if (! file.existsAsFile())
            continue;
        // The name is made unique for the target bank, as the browser may offer a file whose short
        // name is already in use there.
        const auto name = manager.getUniqueName (ecosystem::UserIRDataExtractor::getUserIRShortName (file), bank);
        irs.emplace_back (file.getFullPathName(), name);
    }
    // Nothing to send: no file selected, or only folders.
    if (irs.empty())
        return;

    auto* latency = optionParameter (session_, "latency");
    remote::SendIROptions options;
    // What is sent is the length the tab shows ticked, never one this unit is not offered.
    options.definition = options_.settleDefinition();
    // Without a latency parameter the options keep their default mode.
    if (latency != nullptr)
        options.latency = (ecosystem::UserIRDataExtractor::LatencyMode) latency->getValue();
    const auto perIR = numberOfSlotPerIR_.find (options.definition);
    if (perIR == numberOfSlotPerIR_.end())
        return; // the options never offer another length

    // The whole batch is checked before anything is launched, so a batch that does not fit sends
    // none of its files. The alert names the shortfall, needed minus the bank's slots.
    const auto placement = placeBatch (manager.getSlots (bank), perIR->second, irs.size());
    if (! placement.fits())
    {
        const common::UserMessageAccessor noSpace (noSpaceGroup);
        showHeldAlert (noSpace ("Title"), noSpace ("NoSpaceLeft", juce::String (placement.needed - bankSlots)));
        return;
    }

    const common::UserMessageAccessor messages (sendGroup);
    auto* context = new remote::ModalExecutionContext (*model, remote::SendUserIRToDravonCommand::progressContexts_);
    // Set before the launch so that the bar has a text before the command reports any progress.
    if (auto* bar = context->getBar (remote::SendUserIRToDravonCommand::overallProgressContextName_))
        bar->putMessage (messages ("Initializing"));
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = this;
    juce::WeakReference<UserIRManager> self (this);
    context->launch<remote::SendUserIRToDravonCommand> (option, [self] (const remote::SendUserIRToDravonCommand& command)
    {
        auto* tab = self.get();
        if (tab == nullptr || command.getStatus() != model::Command::statusFailed)
            return;
        // Marks the failure as reported before the tab shows its own alert for it.
        command.setFailureReported();
        const common::UserMessageAccessor sending (sendGroup);
        tab->showHeldAlert (sending ("Title"), sending ("Error", command.getMessage()));
    }, messages, irs, options, bank, placement.start, sendTimeoutMs);
}

void UserIRManager::trash (const std::pair<dravon::Banks, std::vector<int>>& slots)
{
    auto* model = session_.getDravonModel();
    // Rows are resolved against the listing as it is at the time of the drop. An empty result, as
    // from a description without valid rows, launches nothing.
    const auto numbers = slotsOfRows (slots.first, slots.second);
    if (model == nullptr || numbers.empty())
        return;

    const common::UserMessageAccessor messages (deleteGroup);
    auto* context = new remote::ModalExecutionContext (*model, remote::DeleteUserIRsFromDravonCommand::progressContexts_);
    if (auto* bar = context->getBar (remote::DeleteUserIRsFromDravonCommand::overallProgressContextName_))
        bar->putMessage (messages ("Initializing"));
    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = this;
    juce::WeakReference<UserIRManager> self (this);
    context->launch<remote::DeleteUserIRsFromDravonCommand> (option, [self] (const remote::DeleteUserIRsFromDravonCommand& command)
    {
        auto* tab = self.get();
        if (tab == nullptr)
            return;
        if (command.getStatus() == model::Command::statusFailed)
        {
            command.setFailureReported();
            tab->showHeldAlert (deletionTitle, deletionFailure + command.getMessage());
        }
        // The selection is held as row numbers, which may stand for other entries once some are
        // deleted, so it is cleared after failure as well as success.
        tab->slotList_.getTable().deselectAllRows();
    }, slots.first, std::list<int> (numbers.begin(), numbers.end()), deleteTimeoutMs);
}

void UserIRManager::showHeldAlert (const juce::String& title, const juce::String& text)
{
    if (alerts_ != nullptr)
        alerts_->show (juce::MessageBoxIconType::WarningIcon, title, text, juce::translate ("OK"), this);
}

void UserIRManager::followImpulsesDirectory()
{
    const auto folder = common::RuntimeEnvironment::instance().getImpulsesDirectory();
    if (folder.getFullPathName().equalsIgnoreCase (irFolder_))
        return;
    // The browser follows only if it still shows the old folder; a user who has moved elsewhere
    // stays there. This test needs the old irFolder_, so the field is updated after it.
    if (browser_->getRoot().getFullPathName().equalsIgnoreCase (irFolder_))
        browser_->setRoot (folder);
    irFolder_ = folder.getFullPathName();
    browser_->setExtraRoot (common::UserMessageAccessor (messageGroup) ("DirectoryFriendlyName"), irFolder_);
}
} // namespace vx
