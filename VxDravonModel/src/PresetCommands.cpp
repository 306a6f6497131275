/*
 * Commands that read, write, move and clear the presets of a unit without blocking. A command's
 * start() sends one message and returns the current status; the function set on that message runs
 * later, and either sends the next message or ends the command with finish() or failed(). The
 * shared base checks slots, re-reads the preset names and reaches the unit's preset list, which
 * the commands keep in step with what the unit holds. The unit is fetched anew in the later steps,
 * since it may be gone by then.
 */
#include <VxDravonModel/PresetCommands.h>

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/QueryMessages.h>

#include <algorithm>

namespace dravonmodel
{
using dravon::protocol::PresetNamesQuery;

namespace
{
const char* const notConnected = "Not connected";
const char* const namesNotRead = "Fail to get updated presets";
} // namespace

//==============================================================================
dravon::PresetManager* PresetCommandBase::presetList()
{
    // On null the command has already been marked as failed, so callers just return getStatus().
    if (auto* unit = getDravon())
        return &unit->getPresetManager();
    failed (notConnected);
    return nullptr;
}

bool PresetCommandBase::checkSlots (const std::vector<int>& slots, bool starAllowed)
{
    auto* unit = getDravon();
    if (unit == nullptr)
    {
        failed (notConnected);
        return false;
    }
    // The star preset sits one past the numbered ones. With a presetCount of 100, slots 0 to 99
    // are ordinary and 100 is the star, accepted when starAllowed is true.
    const int star = unit->getHardwareDescription().presetCount;
    const int highest = starAllowed ? star : star - 1;
    // The first bad slot fails the command, so callers must stop on false. An empty list passes as
    // long as a unit is connected.
    for (const int slot : slots)
    {
        if (slot < 0 || slot > highest)
        {
            failed ("Preset " + juce::String (slot) + " is not on the unit");
            return false;
        }
    }
    return true;
}

model::Command::Status PresetCommandBase::readAllPresetNames (std::function<void()> onAnswer)
{
    sendMessage<PresetNamesQuery> (getTimeoutMs()).function_ = [this, onAnswer] (const auto& names) {
        // Called before the answer is looked at, so a progress bar moves on even when the names
        // could not be read.
        if (onAnswer)
            onAnswer();
        if (! names)
            return failed (namesNotRead);
        auto* list = presetList();
        if (list == nullptr)
            return getStatus();
        // The list is replaced from the unit's answer, so no caller has to work out how its own
        // change shifted the names.
        list->update (*names.get());
        return finish();
    };
    return getStatus();
}

model::Command::Status PresetCommandBase::finish()
{
    setStatus (statusFinished);
    return statusFinished;
}

//==============================================================================
ChangePresetCommand::ChangePresetCommand (std::vector<int> indices, std::vector<dravon::FullPresetDescription> presets,
                                          common::ProgressBar& progressBar)
    : indices_ (std::move (indices)), descriptions_ (std::move (presets)), progressBar_ (progressBar)
{
    progressBar_.reset (1, (int) indices_.size());
}

model::Command::Status ChangePresetCommand::start()
{
    // start() runs again for each preset, with current_ moved on by the answer to the one before.
    // The checks on the whole batch are needed just once, before anything is sent.
    if (current_ == 0)
    {
        // The two lists are walked with one index, so they must have equal lengths. An empty batch
        // is refused here because element 0 is read below.
        if (indices_.empty() || indices_.size() != descriptions_.size())
            return failed ("Each preset slot needs one preset");
        if (! checkSlots (indices_, true))
            return getStatus();
    }

    const auto& description = descriptions_[(size_t) current_];
    progressBar_.tick();
    progressBar_.putMessage (description.descriptor.name);

    auto* unit = getDravon();
    if (unit == nullptr)
        return failed (notConnected);

    auto& sent = sendMessage<dravon::protocol::UpdatePresetCommand> (getTimeoutMs(), indices_[(size_t) current_], description, *unit);
    sent.function_ = [this] (const auto&) {
        // For slots 4 and 9, the first answer raises current_ to 1 and sends slot 9; the second
        // raises it to 2, which equals the size, and closes the batch.
        if (++current_ < (int) indices_.size())
            return start();
        return sendEndOfBatch();
    };
    return getStatus();
}

model::Command::Status ChangePresetCommand::sendEndOfBatch()
{
    auto* list = presetList();
    if (list == nullptr)
        return getStatus();

    std::vector<dravon::PresetDescriptor> descriptors;
    descriptors.reserve (descriptions_.size());
    // The descriptors keep the order of indices_, because the list pairs the two by position.
    for (const auto& description : descriptions_)
        descriptors.push_back (description.descriptor);
    list->update (indices_, descriptors);

    // The batch is closed once, after the last preset, and the command ends when this message is
    // answered.
    sendMessage<dravon::protocol::EndOfBatchCommand> (getTimeoutMs()).function_ = [this] (const auto&) { return finish(); };
    return getStatus();
}

//==============================================================================
model::Command::Status ChangeStarPresetCommand::start()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed (notConnected);

    using Message = dravon::protocol::UpdateStarPresetCommand;
    auto& sent = postMessage (getTimeoutMs(), std::make_unique<Message> (preset_, *unit), std::make_unique<ObserverWithNoResult<Message>> (*this));
    // The observer hands over no result, so there is nothing to check. The command stays alive for
    // settleTimeMs before end() runs.
    sent.function_ = [this] { return waitForTimer (settleTimeMs, [this] { return end(); }); };
    return getStatus();
}

model::Command::Status ChangeStarPresetCommand::end()
{
    if (auto* target = getModel())
    {
        // Queued behind this command, the name is stored once this one has ended. The model's
        // own unit is found again through the model, which outlives the queue, so a unit gone
        // meanwhile is simply skipped. A unit the creator chose instead is the one that took
        // the preset, so its list is the one to change; its creator keeps it for the commands
        // it queued.
        const auto* provider = dynamic_cast<const DravonModelInterface*> (target);
        auto* const modelUnit = provider != nullptr ? provider->getDravon() : nullptr;
        auto* const chosenUnit = getDravon() != modelUnit ? getDravon() : nullptr;

        model::Editor editor (*target);
        // The name is copied into the lambda because preset_ belongs to this command, which has
        // ended by the time the lambda runs.
        editor.post (std::make_unique<model::LambdaCommand> (
            [name = preset_.descriptor.name, chosenUnit] (model::Model& m, common::ProgressBarProvider&) {
                auto* unit = chosenUnit;
                if (unit == nullptr)
                    if (auto* owner = dynamic_cast<DravonModelInterface*> (&m))
                        unit = owner->getDravon();
                if (unit != nullptr)
                    unit->getPresetManager().setStarPresetName (name);
                return model::Command::statusFinished;
            }));
    }
    return finish();
}

//==============================================================================
bool GetStarPresetNameCommand::canReplace (const model::Command& other) const
{
    // Such a query carries no data of its own, so one of them can stand for another.
    return dynamic_cast<const GetStarPresetNameCommand*> (&other) != nullptr;
}

model::Command::Status GetStarPresetNameCommand::start()
{
    sendMessage<dravon::protocol::StarPresetQuery> (getTimeoutMs()).function_ = [this] (const auto& name) {
        if (! name)
            return failed ("cannot retrieve star preset name");
        auto* list = presetList();
        if (list == nullptr)
            return getStatus();
        list->setStarPresetName (*name.get());
        return finish();
    };
    return getStatus();
}

//==============================================================================
const juce::String MovePresetsCommand::overallProgressContextName_ { "overall" };
// Uses the same text as overallProgressContextName_, by which overallBar() asks for its bar; the
// two must stay equal.
const std::list<common::ProgressBarContext> MovePresetsCommand::progressContexts_ { common::ProgressBarContext ("overall") };

MovePresetsCommand::MovePresetsCommand (int destination, std::list<int> sources)
    : userMessages_ ("Dialogs/PresetManager/Progress/MovingPresets"), sources_ (std::move (sources)), destination_ (destination)
{
}

// Gathers the sources into one block around the destination, in slot order. Sources below it end
// just before it, the others start at it. For destination 5 and sources 2, 7, 3 the result is 3 to
// 4, 2 to 3, then 7 to 5.
MovePresetsCommand::Moves MovePresetsCommand::computeMoves (int destination, const std::list<int>& sources)
{
    std::vector<int> sorted (sources.begin(), sources.end());
    std::stable_sort (sorted.begin(), sorted.end());

    const int n = (int) sorted.size();
    // Counts the sources strictly below the destination, so a source equal to it belongs to the
    // upper group and maps to its own slot.
    const int below = (int) (std::lower_bound (sorted.begin(), sorted.end(), destination) - sorted.begin());

    Moves moves;
    moves.reserve (sorted.size());
    // Runs downwards so that the source nearest the destination comes first: slot 4 is named as a
    // target before slot 3. The upper group runs upwards for the same reason.
    for (int k = below - 1; k >= 0; --k)
        moves.emplace_back (sorted[(size_t) k], destination - (below - k));
    for (int k = below; k < n; ++k)
        moves.emplace_back (sorted[(size_t) k], destination + (k - below));
    return moves;
}

common::ProgressBar& MovePresetsCommand::overallBar()
{
    const common::ProgressBarContext context (overallProgressContextName_);
    // A command run without a provider of its own falls back on the model's default one, so
    // getModel() must not be null then.
    if (auto* provider = getProgressBarProvider())
        return provider->getProgressBar (context);
    return getModel()->getDefaultProgressBarProvider().getProgressBar (context);
}

model::Command::Status MovePresetsCommand::start()
{
    auto& bar = overallBar();
    // One step more than the number of sources leaves room for work besides the moves themselves.
    bar.reset (0, (int) sources_.size() + 1);
    bar.putMessage (userMessages_ ("MovingPresets"));
    bar.tick();

    const auto moves = computeMoves (destination_, sources_);
    std::vector<int> from, to;
    for (const auto& [source, destination] : moves)
    {
        from.push_back (source);
        to.push_back (destination);
    }
    // Repeated sources would be sent to slots before the first or after the last one.
    if (! checkSlots (from, false) || ! checkSlots (to, false))
        return getStatus();

    // The slot lists are moved into the message, so the checks above have to come first.
    sendMessage<dravon::protocol::MovePresetsCommand> (getTimeoutMs(), std::move (from), std::move (to), &bar).function_ =
        [this] (const auto&) { return endOfMove(); };
    return getStatus();
}

model::Command::Status MovePresetsCommand::endOfMove()
{
    overallBar().putMessage (userMessages_ ("RefreshingPresets"));

    return readAllPresetNames ([this] { overallBar().tick(); });
}

//==============================================================================
model::Command::Status ResetPresetsCommand::start()
{
    // Copied into a vector, the form that both checkSlots() and the message take.
    std::vector<int> slots (indices_.begin(), indices_.end());
    if (! checkSlots (slots, false))
        return getStatus();

    sendMessage<dravon::protocol::ClearPresetsCommand> (getTimeoutMs(), std::move (slots)).function_ = [this] (const auto&) {
        return getDravonPresets();
    };
    return getStatus();
}

model::Command::Status ResetPresetsCommand::getDravonPresets()
{
    return readAllPresetNames();
}

//==============================================================================
RetrievePresetCommand::RetrievePresetCommand (std::vector<int> indices) : indices_ (std::move (indices))
{
    descriptions_.reserve (indices_.size());
}

model::Command::Status RetrievePresetCommand::start()
{
    if (! checkSlots (indices_, true))
        return getStatus();
    // Tested after checkSlots(), so an empty request still fails without a unit. It must end here,
    // because retrieveCurrent() reads the element at current_ straight away.
    if (indices_.empty())
        return finish();
    return retrieveCurrent();
}

// Asks for one slot and calls itself from the answer until indices_ is used up. Results are
// appended in the order of indices_, so position n in descriptions_ belongs to indices_[n]. A
// failure ends the command with the earlier results still in place.
model::Command::Status RetrievePresetCommand::retrieveCurrent()
{
    const int slot = indices_[(size_t) current_];
    sendMessage<dravon::protocol::PresetQuery> (getTimeoutMs(), slot).function_ = [this, slot] (const auto& result) {
        if (! result)
            return failed ("Not able to retrieve preset from the dravon.");
        const auto& preset = *result.get();

        auto* unit = getDravon();
        if (unit == nullptr)
            return failed (notConnected);

        dravon::PresetDescriptor descriptor { preset.presetMode, preset.name };
        if (unit->getHardwareDescription().type == dravon::Dravon::Orvel.type)
        {
            // An Orvel's preset answer carries no name: the list holds it.
            const auto& listed = unit->getPresetManager().getPresets();
            // A slot outside the list, which the star slot may be, keeps the name from the answer.
            if (slot >= 0 && slot < (int) listed.size())
                descriptor.name = listed[(size_t) slot].name;
        }
        descriptions_.emplace_back (descriptor, preset.values, preset.speakerNames[0], preset.speakerNames[1]);

        if (++current_ < (int) indices_.size())
            return retrieveCurrent();
        return finish();
    };
    return getStatus();
}
} // namespace dravonmodel
