#pragma once

#include <VxOrrinet/CabinetIRData.h>
#include <VxOrrinet/SharedFlag.h>

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxEcosystem/Cabinet.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <map>
#include <memory>
#include <vector>

namespace remote
{
/** Carries out a cabinet choice on the unit: puts the channel into the preview mode of the
    cabinet's source, then plays the cabinet. Units other than the Orvel take the mode in the
    model's "speaker_mode" (0 none, 1 computer preview, 2 store preview); the Orvel takes
    "orvel-speaker-mode" of the handler's set through orvelModes_. A newer cabinet choice
    replaces one still waiting in the queue. Message thread only. */
class SelectCabinetBaseCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;
    /** Preview mode to Orvel speaker-simulation mode: 0 to 1, 1 to 4, 2 to 6. */
    static const std::map<int, int> orvelModes_;

    /** How long a preview block may take to reach the unit. */
    static constexpr int sendTimeoutMs = 60000;

    SelectCabinetBaseCommand (const ecosystem::Cabinet& cabinet, int previewMode, std::shared_ptr<model::ParameterSet> parameterSet);

    bool canReplace (const Command& other) const override;
    Status start() override;

    const ecosystem::Cabinet& getCabinet() const noexcept { return cabinet; }

protected:
    /** Puts the unit into the preview mode, then sendCabinet(). */
    Status setPreviewMode();
    virtual Status sendCabinet() = 0;

    model::NumericalParameter<int>* intParameter (const juce::String& path) const;
    bool isOrvel() const;
    /** The preview block of the cabinet data for the microphone and position: 96 kHz on the
        Orvel, 48 kHz elsewhere; empty when it cannot be cut. */
    juce::MemoryBlock extractPreview (const juce::MemoryBlock& data, const ecosystem::Microphone* microphone, int position) const;
    /** Posts the preview block into the bank and waits for it: the byte after the mode is the
        Orvel's speaker mode (0 elsewhere), slot 0, file type 5. */
    Status sendPreview (const juce::MemoryBlock& block, int bank, common::ProgressBar* bar);

    const ecosystem::Cabinet& cabinet;
    int previewMode;
    std::shared_ptr<model::ParameterSet> parameterSet;
};

/** Points the channel at a cabinet stored in the unit: "speaker" to its slot, the microphone
    parameters to the indexes of the microphones; the unit follows the parameters. Fails,
    touching nothing, when the unit does not list the cabinet. */
class SelectDravonCabinetCommand : public SelectCabinetBaseCommand
{
public:
    SelectDravonCabinetCommand (const ecosystem::Cabinet& cabinet, std::vector<const ecosystem::Microphone*> microphones,
                                std::shared_ptr<model::ParameterSet> parameterSet);

protected:
    Status sendCabinet() override;

private:
    std::vector<const ecosystem::Microphone*> microphones;
};

/** Previews a cabinet of the computer's library: its preview block for one microphone and
    position goes to bank 6. */
class SelectComputerCabinetCommand : public SelectCabinetBaseCommand
{
public:
    SelectComputerCabinetCommand (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone, int position,
                                  SharedCountToken sendingFlag, common::ProgressBar* progressBar,
                                  std::shared_ptr<model::ParameterSet> parameterSet);

protected:
    Status sendCabinet() override;

private:
    int position;
    int sendTimeout = sendTimeoutMs;
    SharedCountToken sendingFlag;
    common::ProgressBar* progressBar;
    const ecosystem::Microphone* microphone;
};

/** Previews a cabinet of the online store: its data is downloaded and cut on a worker while
    the runner waits, then the block goes to bank 7. Data that cannot be had or read shows one
    warning and fails the command. */
class SelectStoreCabinetCommand : public SelectCabinetBaseCommand
{
public:
    SelectStoreCabinetCommand (common::UserMessageAccessor messages, const ecosystem::Cabinet& cabinet,
                               const ecosystem::Microphone* microphone, int position, SharedCountToken sendingFlag,
                               common::ProgressBar* progressBar, std::shared_ptr<model::ParameterSet> parameterSet);

    Status start() override;

protected:
    Status sendCabinet() override;

private:
    void prepareData();
    Status cabReady();

    common::UserMessageAccessor messages;
    juce::MemoryBlock data;
    int position;
    int sendTimeout = sendTimeoutMs;
    SharedCountToken sendingFlag;
    common::ProgressBar* progressBar;
    juce::String errorMessage;
    const ecosystem::Microphone* microphone;
    // Read on the message thread for the worker.
    bool orvel_ = false;
    cabinet_ir_data::Source source_;
};
} // namespace remote
