#pragma once

#include <VxOrrinet/ReadIRDataFromFileCommand.h>

#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/ProgressBar.h>

#include <map>
#include <vector>

namespace remote
{
/** The unit's preview modes outside the Orvel family ("speaker_mode"). */
enum SimuHPreviewMode : juce::int32
{
    noPreview = 0,
    computerPreview = 1,
    storePreview = 2
};

/** The Orvel's speaker modes ("orvel-speaker-mode"). */
enum OrvelSimuHPMode : juce::int32
{
    orvelUnitCabinet = 1,
    orvelUnitUserIR = 2,
    orvelCabinetData = 3,
    orvelComputerCabinetPreview = 4,
    orvelUserIRPreview = 5,
    orvelStoreCabinetPreview = 6
};

/** The bank a user-IR bank parameter value (0 to 4) stands for: 1, 2, 3, 4 and the memory
    card 8; -1 for any other value. */
dravon::Banks userIRBankFromParameterValue (int value);

/** "Bank<p>_<s>": how a slot of the unit is named among the user IRs. */
juce::String userIRDescriptionFromBank (int bankParameterValue, int slot);
/** The bank parameter value of such a name (its fifth character), -1 when it has none. */
int bankParameterValueFromDescription (const juce::String& description);
/** The slot of such a name (the digits after its last "_"). */
int slotFromDescription (const juce::String& description);

/** An integer parameter of a handler's set: the set's own, else its "channel-data" one
    (where the Orvel keeps its speaker mode). Null when neither exists. */
model::NumericalParameter<int>* findHandlerIntParameter (const model::ParameterSet& set, const juce::String& name);

/** What choosing a user IR asks of the unit: first its preview switch (the Orvel's speaker
    mode, set through the model, or "PARAM_SIMUHP_PREVIEW" sent to other units), then the IR
    itself. A newer selection drops one still queued. */
class SelectUserIRBaseCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;
    /** The Orvel speaker mode for a preview mode: selection plays a unit IR, preview the
        previewed one. */
    static const std::map<SimuHPreviewMode, OrvelSimuHPMode> orvelModes_;

    static constexpr int previewTimeoutMs = 10000;

    bool canReplace (const Command& other) const override;
    Status start() override;

    const ecosystemgui::UserIRHandler::UserIR& getUserIR() const noexcept { return userIR; }

protected:
    SelectUserIRBaseCommand (const model::ParameterSet* parameterSet, ecosystemgui::UserIRHandler::UserIR ir, SimuHPreviewMode mode,
                             int sendTimeoutMs);

    virtual Status sendUserIR() = 0;
    Status setPreviewMode();
    bool isOrvel() const;

    const model::ParameterSet* parameterSet;
    int previewTimeout = previewTimeoutMs;
    ecosystemgui::UserIRHandler::UserIR userIR;
    SimuHPreviewMode previewMode;
    int sendTimeout;
};

/** Makes the unit play a user IR stored in one of its slots: on the Orvel its "wave0" takes
    the slot; other units get the bank and then the slot of the handler's speaker. */
class SelectDravnoUserIRCommand : public SelectUserIRBaseCommand
{
public:
    static constexpr int sendTimeoutMs = 10000;

    SelectDravnoUserIRCommand (const model::ParameterSet* parameterSet, const ecosystemgui::UserIRHandler::UserIR& ir, int speaker);

private:
    Status sendUserIR() override;

    int speaker;
};

/** Previews a user-IR file of the computer on the unit: converts it on a worker (the 96 kHz
    block on the Orvel, the 40 ms 48 kHz block elsewhere), switches the unit to preview, then
    sends the block to bank 5, slot 0.

    The path comes from a list the user chose from, but also from presets and the unit: only
    a regular file known to the user-IR library or inside the impulse-response folder is
    opened ("Failed to read " and the path otherwise). A conversion that gives nothing fails
    with "Failed to extract" and the path, before anything reaches the unit. */
class SelectComputerUserIRCommand : public SelectUserIRBaseCommand
{
public:
    static constexpr int sendTimeoutMs = 60000;
    static constexpr dravon::Banks previewBank = 5;

    SelectComputerUserIRCommand (const ecosystemgui::UserIRHandler::UserIR& ir, ecosystem::UserIRDataExtractor::LatencyMode latencyMode,
                                 const model::ParameterSet* parameterSet, common::ProgressBar* progressBar);

    Status start() override;

    const juce::MemoryBlock& getData() const noexcept { return data; }

private:
    struct Conversion
    {
        juce::MemoryBlock data;
        bool readable = false;
        juce::String error;
    };

    Status sendUserIR() override;
    Status converted();

    ecosystem::UserIRDataExtractor::LatencyMode latencyMode;
    common::ProgressBar* progressBar;
    juce::MemoryBlock data;
    std::shared_ptr<Conversion> conversion_;
};

/** Reads the samples of a stored user IR back from the unit. A unit that has gone by the time
    the command starts is asked nothing: the command ends cancelled, with no data. */
class RetrieveUserIRDataCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static constexpr int timeoutMs = 60000;

    RetrieveUserIRDataCommand (dravon::Banks bank, int slot);

    bool canReplace (const Command&) const override { return false; }
    Status start() override;

    dravon::Banks getBank() const noexcept { return bank; }
    int getSlot() const noexcept { return slot; }
    const std::vector<int>& getData() const noexcept { return data; }

private:
    int timeout = timeoutMs;
    dravon::Banks bank;
    int slot;
    std::vector<int> data;
};
} // namespace remote
