#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/PresetDescription.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <functional>
#include <list>
#include <utility>
#include <vector>

namespace dravon
{
class PresetManager;
}

namespace dravonmodel
{
/** Base of the commands that change or read the presets stored in the unit; they keep the
    unit's preset list in step with what the unit holds. */
class PresetCommandBase : public DravonBasedModelCommand
{
protected:
    /** The preset list of the command's unit, or null (the command has then failed with
        "Not connected"). */
    dravon::PresetManager* presetList();

    /** Fails with a clear reason unless every slot is one of the unit's presets (the star
        preset's index included when allowed), so that no slot number wraps around in the
        single byte the unit receives. */
    bool checkSlots (const std::vector<int>& slots, bool starAllowed);

    /** Reads every preset name and replaces the preset list with them, then finishes;
        @p onAnswer runs first, whatever the answer. */
    Status readAllPresetNames (std::function<void()> onAnswer = {});

    Status finish();
};

/** Writes full presets into given slots, then stores their names in the preset list and
    closes the batch. The list is updated only once every preset was written. */
class ChangePresetCommand : public PresetCommandBase
{
public:
    /** Both lists have the same length; the bar must outlive the command. */
    ChangePresetCommand (std::vector<int> indices, std::vector<dravon::FullPresetDescription> presets,
                         common::ProgressBar& progressBar);

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

private:
    Status sendEndOfBatch();

    std::vector<int> indices_;
    std::vector<dravon::FullPresetDescription> descriptions_;
    int current_ = 0;
    common::ProgressBar& progressBar_;
};

/** Writes one full preset into the unit's star preset. The name reaches the preset list
    through a command queued behind this one, once the unit has had time to settle. */
class ChangeStarPresetCommand : public PresetCommandBase
{
public:
    static constexpr int settleTimeMs = 700;

    explicit ChangeStarPresetCommand (const dravon::FullPresetDescription& preset) : preset_ (preset) {}

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

private:
    Status end();

    dravon::FullPresetDescription preset_;
};

/** Reads the star preset's name into the preset list. A newer read replaces a queued one. */
class GetStarPresetNameCommand : public PresetCommandBase
{
public:
    GetStarPresetNameCommand() = default;

    bool canReplace (const model::Command& other) const override;
    Status start() override;
};

/** Moves presets next to a destination slot, then reads every preset name again. Drives the
    "overall" bar of its provider: one step before the moves, one per move, one after the
    names are read. */
class MovePresetsCommand : public PresetCommandBase
{
public:
    using Moves = std::vector<std::pair<int, int>>;

    static const juce::String overallProgressContextName_;
    /** The one bar the command drives; launchers give it to their execution context. */
    static const std::list<common::ProgressBarContext> progressContexts_;

    MovePresetsCommand (int destination, std::list<int> sources);

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    /** The (source, destination) pairs in sending order: the sources below the destination
        end just before it, nearest first; those at or after it start at it, upwards. */
    static Moves computeMoves (int destination, const std::list<int>& sources);

private:
    common::ProgressBar& overallBar();
    Status endOfMove();

    common::UserMessageAccessor userMessages_;
    std::list<int> sources_;
    int destination_;
};

/** Resets presets to the unit's initial preset, then reads every preset name again. */
class ResetPresetsCommand : public PresetCommandBase
{
public:
    explicit ResetPresetsCommand (std::list<int> indices) : indices_ (std::move (indices)) {}

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

private:
    Status getDravonPresets();

    std::list<int> indices_;
};

/** Reads full presets from given slots; the caller takes them with getDescriptionList()
    once the command has finished. The preset list is not changed. */
class RetrievePresetCommand : public PresetCommandBase
{
public:
    explicit RetrievePresetCommand (std::vector<int> indices);

    bool canReplace (const model::Command&) const override { return false; }
    Status start() override;

    std::vector<dravon::FullPresetDescription> getDescriptionList() const { return descriptions_; }

private:
    Status retrieveCurrent();

    std::vector<int> indices_;
    std::vector<dravon::FullPresetDescription> descriptions_;
    int current_ = 0;
};
} // namespace dravonmodel
