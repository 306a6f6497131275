#pragma once

#include "../../VxDravonHardware/tests/SimulatedUnitFixture.h"

#include <VxDravonModel/DravonBasedModelCommand.h>
#include <VxModel/ModelCommandRunner.h>

#include <vector>

namespace dravonmodeltest
{
/** Posts the command to the model and runs the message loop until the command has ended, for
    at most @p maxMs; returns its status (-1 when it did not end) and its message in @p reason. */
inline int runToEnd (model::Model& model, std::unique_ptr<model::Command> command, juce::String& reason, int maxMs = 10000)
{
    int endStatus = -1;
    juce::String message;
    common::ObserverFunction<model::CommandExecutionEvent> ended ([&] (const model::CommandExecutionEvent& e) {
        endStatus = e.command.getStatus();
        message = e.command.getMessage();
    });
    {
        model::Editor editor (model);
        editor.post (std::move (command), &ended);
    }
    testsupport::runMessageLoopUntil ([&] { return endStatus != -1; }, maxMs);
    reason = message;
    return endStatus;
}

/** A parameter model whose unit is a simulated one. */
struct UnitModel : model::ParameterSetModel, dravonmodel::DravonModelInterface
{
    dravon::Dravon* getDravon() const override { return unit; }
    dravon::Dravon* unit = nullptr;
};

/** Runs model commands on a model bound to a simulated unit with memory. */
struct ModelCommandTest : dravontest::SimulatedUnitTest
{
    ~ModelCommandTest() override
    {
        runner.reset();
        dravon.reset();
        testsupport::drainMessageQueue();
    }

    void connectModel (const std::string& modelName)
    {
        connect (modelName);
        model.unit = dravon.get();
        runner = std::make_unique<model::ModelCommandRunner> (model);
        runner->setEnabled (true);
        unit->clearWrittenReports();
    }

    /** Posts the command and runs the message loop until it has ended; returns its status
        (-1 when it did not end) and keeps its message in lastReason. */
    int run (std::unique_ptr<model::Command> command) { return runToEnd (model, std::move (command), lastReason); }

    /** The frames the host wrote, acknowledgements and the channel's test writes left out,
        each cut to @p length bytes. */
    std::vector<std::vector<int>> commandFrames (size_t length = 3) const
    {
        std::vector<std::vector<int>> frames;
        for (const auto& report : unit->getWrittenReports())
            if (report[0] != 0 && report[0] != 0x7E)
                frames.emplace_back (report.begin(), report.begin() + (std::ptrdiff_t) length);
        return frames;
    }

    UnitModel model;
    std::unique_ptr<model::ModelCommandRunner> runner;
    juce::String lastReason;
};
} // namespace dravonmodeltest
