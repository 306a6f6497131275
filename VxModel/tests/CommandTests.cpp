/*
 * Exercises the command queue from posting to end: an Editor puts commands into a model, a
 * ModelCommandRunner steps them from its timer, and observers hear how they ended. Scripted
 * commands and recording observers write into a shared Journal, so a test can compare the exact
 * order of steps, ends and callbacks with a list. Some tests call execute() themselves and need no
 * runner; those that wait for timers, background work or self-deleting contexts must run the
 * message loop before they check. In the bare status numbers, 1 is finished, 2 failed, 3 running,
 * 4 replaced and 5 waiting for input.
 */
#include <VxModel/ASyncCommand.h>
#include <VxModel/ComponentModelService.h>
#include <VxModel/ExecutionContext.h>
#include <VxModel/ModelCommandRunner.h>
#include <VxModel/ZipFolderCommand.h>

#include <VxCommon/Logger.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <stdexcept>

using model::Command;

namespace
{
// The smallest concrete model: it has no parameters, since these tests use only its command queue,
// contexts and events.
struct TestModel : model::Model
{
    std::shared_ptr<model::ParameterSet> getParameterSet() const override { return {}; }
};

/** Records the names of the steps and ends of its commands, in order. */
struct Journal
{
    std::vector<juce::String> entries;
    void add (const juce::String& entry) { entries.push_back (entry); }
};

/** Returns the scripted statuses one per step; replaceable when asked. */
struct ScriptedCommand : Command
{
    // The journal is held by reference and must outlive every step. An empty script finishes on
    // the first step, and replacing lets this command push out an unstarted one when it is posted.
    ScriptedCommand (Journal& journal, juce::String name, std::vector<Status> script, bool replacing = false)
        : journal_ (journal), name_ (std::move (name)), script_ (std::move (script)), replacing_ (replacing)
    {
    }

    Status execute (model::Model&, common::ProgressBarProvider&) override
    {
        // The step is recorded before the status is chosen, so a failing step shows up in the
        // journal as well.
        journal_.add (name_ + ".step");
        // The front status is taken and removed, so { 3, 1 } gives running on the first step and
        // finished on the second. Once the script is used up, further steps give finished.
        const auto next = script_.empty() ? statusFinished : script_.front();
        if (! script_.empty())
            script_.erase (script_.begin());
        // A scripted failure goes through failed() rather than a plain assignment, so that it also
        // leaves a message. Command "X" fails with "X broke", which the batch and sequence tests
        // look for.
        if (next == statusFailed)
            return failed (name_ + " broke");
        status_ = next;
        return status_;
    }

    // The argument is ignored: the answer depends on the newly posted command alone, not on the
    // one it would replace.
    bool canReplace (const Command&) const override { return replacing_; }

    Journal& journal_;
    juce::String name_;
    std::vector<Status> script_;
    bool replacing_;
};

struct EndRecorder : common::Observer<model::CommandExecutionEvent>
{
    EndRecorder (Journal& journal) : journal_ (journal) {}
    common::observer::ObserveResult observe (const model::CommandExecutionEvent& event) override
    {
        // The event carries only the base class, so the cast is needed to reach the name. Any
        // other command type is written as "?" and does not break the recorder.
        const auto* scripted = dynamic_cast<const ScriptedCommand*> (&event.command);
        // The status number is part of the entry: "A.end1" for a finished A, "A.end4" for a
        // replaced one.
        journal_.add ((scripted != nullptr ? scripted->name_ : juce::String ("?")) + ".end" + juce::String (event.command.getStatus()));
        return {};
    }
    Journal& journal_;
};

struct InputRecorder : common::Observer<model::CommandInputEvent>
{
    common::observer::ObserveResult observe (const model::CommandInputEvent& event) override
    {
        // Only the type is kept, not the event, so the list stays usable after the command and its
        // input are gone.
        types.push_back (event.type);
        return {};
    }
    std::vector<int> types;
};

using Entries = std::vector<juce::String>;
} // namespace

// A replacing command removes the command at the front only while that one has not started and the
// model is not suspended. There is no runner here, so the entries can come only from replacement.
TEST (Editor, ReplacesOnlyTheUnstartedFront)
{
    TestModel model;
    Journal journal;
    EndRecorder ends (journal);

    {
        model::Editor editor (model);
        editor.post (std::make_unique<ScriptedCommand> (journal, "A", std::vector<Command::Status> {}), &ends);
        editor.post (std::make_unique<ScriptedCommand> (journal, "B", std::vector<Command::Status> {}, true), &ends);
    }
    // A ends with 4 without having been stepped, and B takes its place as the one queued command.
    EXPECT_EQ (journal.entries, (Entries { "A.end4" }));
    ASSERT_EQ (model.getCommands().size(), 1u);
    EXPECT_EQ (model.getCommands().front()->getStatus(), Command::statusQueued);

    // A running front protects what follows it.
    model.getCommands().front()->setStatus (Command::statusRunning);
    // B is now running at the front. C is queued behind it, and D, though replacing, removes
    // neither B nor the unstarted C, which leaves three.
    model::Editor (model).post (std::make_unique<ScriptedCommand> (journal, "C", std::vector<Command::Status> {}), &ends);
    model::Editor (model).post (std::make_unique<ScriptedCommand> (journal, "D", std::vector<Command::Status> {}, true), &ends);
    EXPECT_EQ (model.getCommands().size(), 3u);

    // Suspended: nothing is replaced.
    TestModel suspended;
    model::Editor (suspended).post (std::make_unique<ScriptedCommand> (journal, "E", std::vector<Command::Status> {}), &ends);
    suspended.setSuspended (true);
    model::Editor (suspended).post (std::make_unique<ScriptedCommand> (journal, "F", std::vector<Command::Status> {}, true), &ends);
    // F may replace and E has not started, so suspension alone is what keeps both.
    EXPECT_EQ (suspended.getCommands().size(), 2u);
    // Still just "A.end4" from the first part: none of the later posts ended a command.
    EXPECT_EQ (journal.entries.size(), 1u);
}

// The wake-up belongs to the life of the Editor: one that closes without a post sends no
// CommandPendingEvent, and one that posted sends a single event.
TEST (Editor, WakesTheModelOnlyWhenItPosted)
{
    TestModel model;
    int wakes = 0;
    common::ObserverFunction<model::CommandPendingEvent> observer (model, [&] (const auto&) { ++wakes; });
    { model::Editor editor (model); }
    EXPECT_EQ (wakes, 0);
    { model::Editor (model).post<model::LambdaCommand> (nullptr, model::LambdaCommand::Function ([] { return 1; })); }
    EXPECT_EQ (wakes, 1);
}

// One execute() of a batch makes one step of its current sub-command, so a long batch gives
// control back between steps.
TEST (CommandBatch, StepsSubCommandsInOrderAndFailsWithTheirReason)
{
    TestModel model;
    Journal journal;
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back (std::make_unique<ScriptedCommand> (journal, "A", std::vector<Command::Status> { 5, 1 }));
    commands.push_back (std::make_unique<ScriptedCommand> (journal, "B", std::vector<Command::Status> { 1 }));
    model::CommandBatch batch (std::move (commands));
    auto& provider = model.getDefaultProgressBarProvider();

    // A's first step returns 5 and the batch takes that over as its own status, so a waiting
    // sub-command makes the whole batch wait.
    EXPECT_EQ (batch.execute (model, provider), 5);
    EXPECT_EQ (batch.getStatus(), 5);
    // A finishes here, but B is still to come, so the batch reports 3 and not A's 1. Only B's
    // finish on the next call gives 1.
    EXPECT_EQ (batch.execute (model, provider), 3);
    EXPECT_EQ (batch.execute (model, provider), 1);
    EXPECT_EQ (journal.entries, (Entries { "A.step", "A.step", "B.step" }));
    ASSERT_EQ (batch.getExecutedCommands().size(), 2u);

    std::vector<std::unique_ptr<Command>> failing;
    failing.push_back (std::make_unique<ScriptedCommand> (journal, "X", std::vector<Command::Status> { 2 }));
    failing.push_back (std::make_unique<ScriptedCommand> (journal, "Y", std::vector<Command::Status> { 1 }));
    model::CommandBatch broken (std::move (failing));

    juce::StringArray logged;
    // The observer must be registered before the failing step, because the line is logged during
    // execute().
    common::ObserverFunction<common::Logger::Event> logObserver (common::Logger::instance().getEventSubject(),
                                                                 [&] (const auto& e) { logged.add (e.message); });
    EXPECT_EQ (broken.execute (model, provider), 2);
    EXPECT_EQ (broken.getMessage(), "X broke");
    // The failed X is not moved to the executed commands, and Y stays behind it, so both still
    // count as pending.
    EXPECT_EQ (broken.getPendingCommands().size(), 2u);
    EXPECT_TRUE (logged.joinIntoString ("\n").contains ("Command model::CommandBatch failed:X broke"));

    // The failure line carries the logger's usual "function@line: " prefix.
    const juce::String failureLine = [&]
    {
        for (const auto& l : logged)
            if (l.endsWith ("Command model::CommandBatch failed:X broke"))
                return l;
        return juce::String();
    }();
    // The text before the "@" is the name of the function that logged, so renaming failed() or
    // logging from another function changes this line.
    EXPECT_TRUE (failureLine.startsWith ("failed@")) << failureLine;
    EXPECT_TRUE (failureLine.fromFirstOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (": Command ", false, false).containsOnly ("0123456789"))
        << failureLine;
    // containsOnly() is also true for an empty string, so this check is what demands that a line
    // number is really there.
    EXPECT_GT (failureLine.fromFirstOccurrenceOf ("@", false, false).getIntValue(), 0) << failureLine;
}

// The value returned by the function becomes the command's status, and the function is called
// again on the next step for as long as it returns running.
TEST (LambdaCommand, FailsWithAFixedReasonAndRepeatsWhileRunning)
{
    TestModel model;
    int calls = 0;
    // The first call makes calls 1 and returns 3, the second makes it 2 and returns 1.
    model::LambdaCommand running ([&] { return ++calls < 2 ? 3 : 1; });
    running.setStatus (3);
    EXPECT_EQ (running.execute (model, model.getDefaultProgressBarProvider()), 3);
    EXPECT_EQ (running.getStatus(), 3);
    EXPECT_EQ (running.execute (model, model.getDefaultProgressBarProvider()), 1);
    EXPECT_EQ (running.getStatus(), 1);

    // A function can return only a number, not a reason, so a failure gets a fixed text as its
    // message.
    model::LambdaCommand failing ([] { return 2; });
    EXPECT_EQ (failing.execute (model, model.getDefaultProgressBarProvider()), 2);
    EXPECT_EQ (failing.getMessage(), "No information about the error");
}

// The timer runs only while the runner is enabled and there is work. The model is declared before
// the runner that refers to it, so it is destroyed after it.
TEST (ModelCommandRunner, RunsTheQueueOnItsTimerAndStopsWhenEmpty)
{
    TestModel model;
    model::ModelCommandRunner runner (model);
    Journal journal;
    EndRecorder ends (journal);

    // Not enabled: nothing runs.
    model::Editor (model).post (std::make_unique<ScriptedCommand> (journal, "A", std::vector<Command::Status> { 3, 1 }), &ends);
    EXPECT_FALSE (runner.isTimerRunning());
    // Running the loop gives a timer started by mistake the chance to fire; without it the empty
    // journal would prove nothing.
    testsupport::runMessageLoopFor (20);
    EXPECT_TRUE (journal.entries.empty());

    runner.setEnabled (true);
    {
        // The Editor is kept open in its own block, so that the journal can be looked at after the
        // post but before the Editor's destructor wakes the runner.
        model::Editor editor (model);
        editor.post (std::make_unique<ScriptedCommand> (journal, "B", std::vector<Command::Status> { 2 }), &ends);
        EXPECT_TRUE (journal.entries.empty()); // nothing runs during the post
    }
    EXPECT_TRUE (runner.isTimerRunning());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty(); }));
    // A needs two steps for { 3, 1 } and its end is told before B begins. B's failure is an end
    // like any other: it leaves the queue and the timer stops.
    EXPECT_EQ (journal.entries, (Entries { "A.step", "A.step", "A.end1", "B.step", "B.end2" }));
    EXPECT_FALSE (runner.isTimerRunning());
}

// Suspension holds back the steps but leaves the queue as it is.
TEST (ModelCommandRunner, SkipsSlicesWhileSuspended)
{
    TestModel model;
    model::ModelCommandRunner runner (model);
    runner.setEnabled (true);
    Journal journal;
    model::Editor (model).post (std::make_unique<ScriptedCommand> (journal, "A", std::vector<Command::Status> {}), nullptr);
    model.setSuspended (true);
    // Called directly, so the result does not depend on whether the timer would have fired.
    runner.executeSlice();
    EXPECT_TRUE (journal.entries.empty());
    model.setSuspended (false);
    // After resuming, the runner is woken by hand, as no Editor posts anything here that would do
    // it.
    model.notifyCommandPending();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty(); }));
    // There is no end entry, because the command was posted without an observer.
    EXPECT_EQ (journal.entries, (Entries { "A.step" }));
}

/** A command's end is told once the runner's timer callback returned: an observer that waits
    in a nested loop there (a box the user must answer) sees the program's other timers fire,
    repaints among them; the queue waits meanwhile, so commands still end in posting order. */
TEST (ModelCommandRunner, TellsACommandsEndFromTheMessageLoopWhereOtherTimersFire)
{
    TestModel model;
    model::ModelCommandRunner runner (model);
    runner.setEnabled (true);
    Journal journal;

    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;
    bool otherTimersFired = false;
    common::ObserverFunction<model::CommandExecutionEvent> waitsForTheUser ([&] (const model::CommandExecutionEvent&)
    {
        journal.add ("A.end");
        // The ticker starts only inside the observer, so a tick proves that another timer fired
        // during the nested loop and not before it.
        ticker.startTimer (5);
        otherTimersFired = testsupport::runMessageLoopUntil ([&] { return ticker.ticks > 0; }, 3000);
        ticker.stopTimer();
        // The end counts as pending until the observer returns. This is what keeps B from being
        // stepped by the nested loop.
        EXPECT_TRUE (runner.isEndPending());
    });
    EndRecorder ends (journal);
    {
        model::Editor editor (model);
        editor.post (std::make_unique<ScriptedCommand> (journal, "A", std::vector<Command::Status> { 1 }), &waitsForTheUser);
        editor.post (std::make_unique<ScriptedCommand> (journal, "B", std::vector<Command::Status> { 1 }), &ends);
    }
    // The empty queue alone is not enough: the last command can have left it while its end has
    // still to be told, and "B.end1" would then be missing.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && ! runner.isEndPending(); }));
    EXPECT_TRUE (otherTimersFired);
    EXPECT_EQ (journal.entries, (Entries { "A.step", "A.end", "B.step", "B.end1" }));
}

namespace
{
// Waits for a timer in its only step. The 250 ms leave a test time to see the waiting state before
// the handler runs.
struct TimerWaitCommand : model::ASyncCommand
{
    int starts = 0;
    Status start() override
    {
        ++starts;
        // The handler sets status_ as well as returning 1, because the status is read later
        // through getStatus() too.
        return waitForTimer (250, [this] { status_ = 1; return 1; });
    }
    bool canReplace (const Command&) const override { return false; }
};
} // namespace

// While a command waits for input the runner stops its timer instead of polling, and the end of
// the input sets it going again.
TEST (ASyncCommand, WaitingOnATimerPausesTheRunner)
{
    TestModel model;
    model::ModelCommandRunner runner (model);
    runner.setEnabled (true);
    InputRecorder inputs;
    model.getInputEventSubject().registerObserver (&inputs);

    auto owned = std::make_unique<TimerWaitCommand>();
    // The model takes the command over with the post, so this pointer may be followed only until
    // the command has ended.
    auto* command = owned.get();
    bool ended = false;
    int endStatus = 0;
    // The status is copied inside the observer, since the command is not to be touched after its
    // end.
    common::ObserverFunction<model::CommandExecutionEvent> endObserver ([&] (const auto& e) { ended = true; endStatus = e.command.getStatus(); });
    model::Editor (model).post (std::move (owned), &endObserver);

    // The loop stops at the first input event, which comes well before the 250 ms are over, so the
    // checks below see the command in mid-wait.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! inputs.types.empty(); }));
    EXPECT_EQ (command->getStatus(), 5);
    EXPECT_TRUE (runner.isInputPending());
    EXPECT_FALSE (runner.isTimerRunning());

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }));
    // Type 1 comes when the wait begins and type 2 when it is over, once each.
    EXPECT_EQ (inputs.types, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (endStatus, 1);
    EXPECT_EQ (command == nullptr, false);
    EXPECT_TRUE (model.getCommands().empty());
}

// With no runner, the test makes the steps itself. Repeated steps during a wait return 5 without
// calling start() again.
TEST (ASyncCommand, StartsOnceAndPollsWithoutChange)
{
    TestModel model;
    TimerWaitCommand command;
    auto& provider = model.getDefaultProgressBarProvider();
    EXPECT_EQ (command.execute (model, provider), 5);
    EXPECT_EQ (command.execute (model, provider), 5);
    EXPECT_EQ (command.execute (model, provider), 5);
    EXPECT_EQ (command.starts, 1);
    // The input's timer fires from the message loop, so the loop has to run. The end of the input
    // does not finish the command yet; the next execute() runs the handler.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! command.getInput()->isRunning(); }));
    EXPECT_EQ (command.execute (model, provider), 1);
    // The input is released once its handler has run, so getInput() tells a waiting command from
    // one that is done.
    EXPECT_EQ (command.getInput(), nullptr);
}

namespace
{
// Runs work on a background thread and finishes in the next step. The work must be set before the
// first execute(), because start() hands it over.
struct BackgroundCommand : model::ASyncCommand
{
    std::function<void()> work;
    Status start() override
    {
        return waitForInput<model::edition::BackgroundProcessingInput> (work, [this] { status_ = 1; return 1; },
                                                                          model::edition::NotificationType::messageThread);
    }
    bool canReplace (const Command&) const override { return false; }
};
} // namespace

// An exception cannot leave the worker thread by itself, so it is kept and thrown again from the
// step that would have run the handler. The caller of execute() therefore has to expect it.
TEST (BackgroundProcessingInput, RethrowsTheWorkersExceptionInTheNextStep)
{
    TestModel model;
    BackgroundCommand command;
    command.work = [] { throw std::runtime_error ("work broke"); };
    auto& provider = model.getDefaultProgressBarProvider();
    EXPECT_EQ (command.execute (model, provider), 5);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! command.getInput()->isRunning(); }));
    EXPECT_THROW (command.execute (model, provider), std::runtime_error);
}

// Deleting an input whose worker is still busy must neither leave the worker running on destroyed
// data nor report a completion later.
TEST (BackgroundProcessingInput, DeletedWhileWorkingWaitsAndDropsItsCompletion)
{
    // Declared outside the block because both the worker and the releasing thread use it by
    // reference.
    std::atomic<bool> release { false };
    int done = 0;
    {
        model::edition::BackgroundProcessingInput input ([&] { while (! release) juce::Thread::sleep (1); },
                                                         [] { return 1; });
        common::ObserverFunction<model::edition::InputDoneEvent> observer (input, [&] (const auto&) { ++done; });
        input.start();
        // The release has to come from another thread: this one is about to enter the input's
        // destructor, which waits for a worker that loops until release is set.
        juce::Thread::launch ([&] { juce::Thread::sleep (5); release = true; });
    }
    // A completion message that was already posted would be delivered here, so the count is
    // checked only after the loop has run.
    testsupport::runMessageLoopFor (20);
    EXPECT_EQ (done, 0);
}

namespace
{
// Runs "first" and, from its handler, "second", whose handler finishes the whole. The handler
// comes before the constructor arguments of the sub-command in each call.
struct SequenceCommand : model::CommandSequenceCommand
{
    Journal& journal;
    std::vector<Status> firstScript;
    explicit SequenceCommand (Journal& j, std::vector<Status> script) : journal (j), firstScript (std::move (script)) {}

    Status start() override
    {
        return executeNextCommand<ScriptedCommand> ([this] (const Command&)
        {
            journal.add ("first.done");
            // The handler returns the result of the next executeNextCommand(), which is how the
            // chain goes on within the same step.
            return executeNextCommand<ScriptedCommand> ([this] (const Command&)
            {
                journal.add ("second.done");
                status_ = 1;
                return 1;
            }, journal, "second", std::vector<Status> { 1 });
        }, journal, "first", firstScript);
    }
    bool canReplace (const Command&) const override { return false; }
};
} // namespace

// Sub-commands that finish at once are chained without returning to the caller, so two commands
// take a single execute(). A failing one ends the sequence with its status and message.
TEST (CommandSequenceCommand, ChainsHandlersWithinOneStepAndFailsWithTheSubCommand)
{
    TestModel model;
    auto& provider = model.getDefaultProgressBarProvider();
    Journal journal;
    SequenceCommand sequence (journal, { 1 });
    EXPECT_EQ (sequence.execute (model, provider), 1);
    EXPECT_EQ (sequence.getStatus(), 1);
    EXPECT_EQ (journal.entries, (Entries { "first.step", "first.done", "second.step", "second.done" }));

    Journal failures;
    // The script { 3, 2 } makes the first step return running and the second fail. Neither calls
    // the handler, so there is no "first.done" and "second" is not created.
    SequenceCommand failing (failures, { 3, 2 });
    EXPECT_EQ (failing.execute (model, provider), 3);
    EXPECT_EQ (failing.execute (model, provider), 2);
    EXPECT_EQ (failing.getStatus(), 2);
    EXPECT_EQ (failing.getMessage(), "first broke");
    EXPECT_EQ (failures.entries, (Entries { "first.step", "first.step" }));
}

namespace
{
/** Counts the ends of progress it is told. */
struct EndCountingProvider : common::DefaultProgressBarProvider
{
    int ends = 0;
    void progressEnded() override { ++ends; }
};

/** Says its progress has ended, then finishes. */
struct EndingCommand : model::ASyncCommand
{
    Status start() override
    {
        endProgressDisplay();
        return status_ = statusFinished;
    }
    bool canReplace (const Command&) const override { return false; }
};

/** Runs an ending step, then says its own progress has ended. */
struct EndingSequence : model::CommandSequenceCommand
{
    // Both the sub-command and this handler call endProgressDisplay() within one execute(), so a
    // count of two would show that the inner call got through.
    Status start() override
    {
        return executeNextCommand<EndingCommand> ([this] (const Command&)
        {
            endProgressDisplay();
            return status_ = statusFinished;
        });
    }
    bool canReplace (const Command&) const override { return false; }
};
} // namespace

// A command inside another may say that its progress has ended while the whole operation still
// goes on. Passing that on would close the display too early.
TEST (ASyncCommand, TheEndOfProgressReachesTheProviderOnlyFromTheOperationsLastWord)
{
    TestModel model;
    {
        // A step of a sequence does not end the sequence's progress; the sequence does.
        EndCountingProvider provider;
        EndingSequence sequence;
        EXPECT_EQ (sequence.execute (model, provider), Command::statusFinished);
        EXPECT_EQ (provider.ends, 1);
    }
    {
        // In a batch only the last command speaks for the whole.
        EndCountingProvider provider;
        std::vector<std::unique_ptr<Command>> commands;
        commands.push_back (std::make_unique<EndingCommand>());
        commands.push_back (std::make_unique<EndingCommand>());
        model::CommandBatch batch (std::move (commands));
        EXPECT_EQ (batch.execute (model, provider), Command::statusRunning);
        // The first command has made its call, but the second is pending, so the provider has
        // heard nothing. The next step makes the one call that counts.
        EXPECT_EQ (provider.ends, 0);
        EXPECT_EQ (batch.execute (model, provider), Command::statusFinished);
        EXPECT_EQ (provider.ends, 1);
    }
}

namespace
{
// Counts itself in alive, so a test can tell when contexts are really destroyed. The counter must
// outlive the context, as the destructor writes to it.
struct RecordingContext : model::ExecutionContext
{
    RecordingContext (model::Model& m, Journal& j, juce::String name, int& alive)
        : ExecutionContext (m, {}), journal (j), name_ (std::move (name)), alive_ (alive) { ++alive_; }
    ~RecordingContext() override { --alive_; }
    void start() override { journal.add (name_ + ".start"); }
    // The entry is written first, and the base stop() then does the real work of ending the
    // context.
    void stop() override { journal.add (name_ + ".stop"); ExecutionContext::stop(); }
    Journal& journal;
    juce::String name_;
    int& alive_;
};
} // namespace

// A context starts only when the one launched before it has stopped. They are created with new and
// not deleted here, because they delete themselves after their stop.
TEST (ExecutionContext, RunOneAtATimeInLaunchOrderAndDeleteThemselves)
{
    TestModel model;
    model::ModelCommandRunner runner (model);
    runner.setEnabled (true);
    Journal journal;
    int alive = 0;

    auto* first = new RecordingContext (model, journal, "c1", alive);
    first->launch<ScriptedCommand> ({}, [&] (const ScriptedCommand& c) { journal.add ("c1.done" + juce::String (c.getStatus())); },
                                    journal, juce::String ("A"), std::vector<Command::Status> { 3, 2 });
    auto* second = new RecordingContext (model, journal, "c2", alive);
    second->launch<ScriptedCommand> ({}, [&] (const ScriptedCommand& c) { journal.add ("c2.done" + juce::String (c.getStatus())); },
                                     journal, juce::String ("B"), std::vector<Command::Status> { 1 });

    // Both are launched, but c2 waits for its turn, and no command has been stepped as the loop
    // has not run.
    EXPECT_EQ (journal.entries, (Entries { "c1.start" }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return alive == 0; }));
    // A fails on its second step, which c1 is told as status 2. It stops normally all the same,
    // and c2 gets its turn.
    EXPECT_EQ (journal.entries, (Entries { "c1.start", "A.step", "A.step", "c1.done2", "c1.stop", "c2.start",
                                           "B.step", "c2.done1", "c2.stop" }));
    EXPECT_TRUE (model.getExecutionContexts().empty());
}

// There is no runner and no message loop up to the first check, so that whole list of entries
// comes from the two launch() calls.
TEST (ExecutionContext, AReplacedCommandEndsItsContextInsideTheNextLaunch)
{
    TestModel model;
    Journal journal;
    int alive = 0;
    auto* first = new RecordingContext (model, journal, "c1", alive);
    first->launch<ScriptedCommand> ({}, [&] (const ScriptedCommand& c) { journal.add ("c1.done" + juce::String (c.getStatus())); },
                                    journal, juce::String ("A"), std::vector<Command::Status> {});
    auto* second = new RecordingContext (model, journal, "c2", alive);
    // B may replace the unstarted A. A ends with 4, which stops c1 and so lets c2 start before
    // launch() returns.
    second->launch<ScriptedCommand> ({}, {}, journal, juce::String ("B"), std::vector<Command::Status> {}, true);
    EXPECT_EQ (journal.entries, (Entries { "c1.start", "c1.done4", "c1.stop", "c2.start" }));
    // c1 has stopped but is not deleted until the message loop runs, so its destruction has to be
    // waited for.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return alive == 1; }));
    // Without a runner B would stay queued for good, so c2 is stopped by hand to let it delete
    // itself.
    model.getExecutionContexts().front()->stop();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return alive == 0; }));
}

// The model deletes the contexts it still holds. The journal and the counter are declared outside
// the block because they are used until the model is gone.
TEST (ExecutionContext, ContextsWhoseCommandsNeverEndedGoWithTheirModel)
{
    Journal journal;
    int alive = 0;
    {
        TestModel model;
        // No runner: the commands stay queued, as when the program quits during an operation.
        for (const auto* name : { "c1", "c2" })
            (new RecordingContext (model, journal, name, alive))
                ->launch<ScriptedCommand> ({}, {}, journal, juce::String (name), std::vector<Command::Status> { 1 });
        auto* dropped = new RecordingContext (model, journal, "c3", alive);
        dropped->launch<ScriptedCommand> ({}, {}, journal, juce::String ("c3"), std::vector<Command::Status> { 1 });
        // A waiting context can also be deleted directly. It takes itself off the model's list,
        // leaving the running c1 and the waiting c2.
        delete dropped; // leaves the queue sound
        EXPECT_EQ (model.getExecutionContexts().size(), 2u);
        EXPECT_EQ (alive, 2);
    }
    EXPECT_EQ (alive, 0);
    // No stop entries: the model's end deletes contexts without calling stop(), and c2 was never
    // started.
    EXPECT_EQ (journal.entries, (Entries { "c1.start" }));
}

// One step does all the work. The third constructor argument asks for the folder to be deleted
// afterwards.
TEST (ZipFolderCommand, ArchivesEveryFileAndDeletesTheFolder)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getFolder().getChildFile ("backup");
    // Creates "backup" too, as the missing parent of "a".
    ASSERT_TRUE (folder.getChildFile ("a").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("c.txt").replaceWithText ("c"));
    ASSERT_TRUE (folder.getChildFile ("a/b.txt").replaceWithText ("b"));
    // The archive lies beside the folder, so it is neither packed into itself nor deleted with the
    // folder.
    const auto archive = temp.getFolder().getChildFile ("out.zip");

    TestModel model;
    model::zip::ZipFolderCommand command (folder, archive, true);
    EXPECT_EQ (command.execute (model, model.getDefaultProgressBarProvider()), 1);
    EXPECT_FALSE (folder.exists());

    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // Sorted because the order of files in a directory listing is not fixed.
    names.sort (false);
    // Names are relative to the folder and use forward slashes, and the directory "a" gets no
    // entry of its own.
    EXPECT_EQ (names, juce::StringArray ({ "a/b.txt", "c.txt" }));
}

// The folder is checked before the archive is written, so a failure keeps an older archive as it
// was.
TEST (ZipFolderCommand, FailsForAMissingFolderAndLeavesTheArchiveAlone)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getFolder().getChildFile ("missing");
    const auto archive = temp.getFolder().getChildFile ("out.zip");
    ASSERT_TRUE (archive.replaceWithText ("old"));

    TestModel model;
    model::zip::ZipFolderCommand command (folder, archive, false);
    EXPECT_EQ (command.execute (model, model.getDefaultProgressBarProvider()), 2);
    EXPECT_EQ (command.getMessage(), folder.getFullPathName() + " is not a directory");
    EXPECT_EQ (archive.loadFileAsString(), "old");

    const auto empty = temp.getFolder().getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    model::zip::ZipFolderCommand emptyCommand (empty, archive, false);
    // An empty folder is not a failure: it gives an archive without entries, and the folder stays
    // because the last argument is false.
    EXPECT_EQ (emptyCommand.execute (model, model.getDefaultProgressBarProvider()), 1);
    EXPECT_EQ (juce::ZipFile (archive).getNumEntries(), 0);
    EXPECT_TRUE (empty.isDirectory());
}

// A second registration for the same model is ignored, not kept in reserve: after the removal the
// answer is null and not the second component.
TEST (DefaultComponentModelService, KeepsTheFirstRegistrationUntilRemoved)
{
    TestModel model;
    juce::Component first, second;
    model::DefaultComponentModelService service;
    service.registerComponentModel (&model, &first);
    service.registerComponentModel (&model, &second);
    EXPECT_EQ (service.getComponent (&model), &first);
    service.unregisterComponentModel (&model);
    EXPECT_EQ (service.getComponent (&model), nullptr);
}

TEST (ZipFolderCommand, LeavesSymbolicLinksOut)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getFolder().getChildFile ("backup");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kept.txt").replaceWithText ("k"));
    const auto outside = temp.getFolder().getChildFile ("secret.txt");
    ASSERT_TRUE (outside.replaceWithText ("s"));
    // Called on the target, with the link to create as the argument: "link.txt" inside the folder
    // points to the file outside it.
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("link.txt"), false));
    const auto archive = temp.getFolder().getChildFile ("out.zip");

    TestModel model;
    model::zip::ZipFolderCommand command (folder, archive, true);
    EXPECT_EQ (command.execute (model, model.getDefaultProgressBarProvider()), 1);

    juce::ZipFile zip (archive);
    // Must hold before the next line, which follows the pointer to the first entry.
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "kept.txt");
    EXPECT_TRUE (outside.existsAsFile()); // deleting the folder does not follow the link either
}
