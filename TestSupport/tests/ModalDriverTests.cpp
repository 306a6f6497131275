/*
 * Runs a driver that answers modal windows from a script while the test's message loop turns. A
 * test queues answers with answer(), brings up modals asynchronously or in a nested loop, lets the
 * loop run, usually through runUntilAnswered(), and then compares the modals' results with the
 * driver's records. Answers are used in the order they were queued, so a script has to follow the
 * order in which modals come up or return to the top. ProbeWindow and showBox supply the modals,
 * and the later tests expect the driver itself to raise a failure when script and modals do not
 * match.
 */
#include <testsupport/ModalDriver.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
/** A window with a "Go" button and an editor named "entry"; "Go" runs the click action, then
    ends the modal state with 7; a close request ends it with 0. */
struct ProbeWindow : juce::DocumentWindow
{
    juce::TextButton button { "Go" };
    juce::TextEditor editor { "entry" };
    juce::Component content;
    juce::ModifierKeys clickModifiers;
    std::function<void()> onGo;

    ProbeWindow() : juce::DocumentWindow ("Probe", juce::Colours::darkgrey, 0)
    {
        // The content needs its size before setContentNonOwned, whose true argument fits the
        // window to it. The window must not own it, since it is a member and not a heap object.
        content.setSize (300, 200);
        button.setBounds (10, 10, 100, 30);
        editor.setBounds (10, 60, 200, 30);
        content.addAndMakeVisible (button);
        content.addAndMakeVisible (editor);
        setContentNonOwned (&content, true);
        setTopLeftPosition (100, 100);
        button.onClick = [this]
        {
            // Read while the click is being handled; by the time a test looks, the keys may count
            // as released.
            clickModifiers = juce::ModifierKeys::getCurrentModifiers();
            // Runs before the modal state ends, so a modal loop started in onGo is nested inside
            // this window's, and 7 is given only after that loop has returned.
            if (onGo)
                onGo();
            exitModalState (7);
        };
    }

    // 0 differs from the 7 of "Go" and from the -1 the tests start with, so a result tells how the
    // window ended, or that it has not.
    void closeButtonPressed() override { exitModalState (0); }
};

// Returns at once; result is written later, from the message loop, when the box ends. The callback
// keeps a reference, so the caller's variable must outlive the box. With two buttons the first
// gives 1 and the second 0; a single button gives 0.
void showBox (const juce::String& title, const juce::StringArray& buttons, int& result)
{
    auto options = juce::MessageBoxOptions().withTitle (title).withMessage ("Sure?");
    for (const auto& b : buttons)
        options = options.withButton (b);
    juce::AlertWindow::showAsync (options, [&result] (int r) { result = r; });
}
} // namespace

TEST (ModalDriver, ClicksAnAsynchronousAlertsButtonAndNotesWhatItShowed)
{
    ModalDriver driver;
    driver.answer().click ("No");

    int result = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions().withTitle ("Question").withMessage ("Keep going?")
                                      .withButton ("Yes").withButton ("No"),
                                  [&] (int r) { result = r; });

    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (result, 0); // JUCE's own alert gives its second of two buttons 0
    // An assertion, not an expectation, because the lines below index the records.
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, "Question");
    EXPECT_EQ (driver.getRecords()[0].message, "Keep going?");
    EXPECT_TRUE (driver.getRecords()[0].texts.contains ("Yes"));
    EXPECT_FALSE (driver.getRecords()[0].texts.contains ("Question. Keep going?")); // the accessibility copy
}

TEST (ModalDriver, AnswersAModalLoopNestedInAnotherAsItComesUp)
{
    ModalDriver driver;
    driver.answer().click ("Go");
    driver.answer().typeInto ("name", "Ada").click ("OK");

    ProbeWindow outer;
    juce::String typed;
    int innerResult = -1;
    // This runs inside the click on "Go": the handler blocks in inner.runModalLoop() until the
    // driver has typed the name and clicked "OK", so the driver has to act again before its first
    // click has been fully handled.
    outer.onGo = [&]
    {
        juce::AlertWindow inner ("Inner", "Your name?", juce::MessageBoxIconType::NoIcon);
        inner.addTextEditor ("name", "");
        inner.addButton ("OK", 1);
        innerResult = inner.runModalLoop();
        // Read while the alert still exists, as its text editor goes with it.
        typed = inner.getTextEditorContents ("name");
    };

    EXPECT_EQ (outer.runModalLoop(), 7);
    EXPECT_EQ (innerResult, 1);
    EXPECT_EQ (typed, "Ada");
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 2u);
    // The outer window comes first although it ends last: records follow the order of the answers,
    // not of the endings.
    EXPECT_EQ (driver.getRecords()[0].title, "Probe");
    EXPECT_EQ (driver.getRecords()[1].title, "Inner");
}

TEST (ModalDriver, TypesAndClicksWithModifiersHeld)
{
    ModalDriver driver;
    // Unlike typeInto(), type() names no editor; the text is expected in the window's only one,
    // which is why the window below asks for the keyboard focus.
    driver.answer().type ("hello").click ("Go", juce::ModifierKeys::shiftModifier);

    ProbeWindow window;
    int result = -1;
    window.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));

    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (result, 7);
    EXPECT_EQ (window.editor.getText(), "hello");
    EXPECT_TRUE (window.clickModifiers.isShiftDown());
}

TEST (ModalDriver, EscapeAndACloseRequestEndAnAlertWithZero)
{
    ModalDriver driver;
    driver.answer().pressEscape();
    driver.answer().close();

    int first = -1, second = -1;
    showBox ("First", { "Yes", "No", "Maybe" }, first);
    // Going from two pending answers to one shows that Escape has been used on the first box. Only
    // then does the second come up, so it cannot cover the first before the key is pressed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return driver.getNumPendingAnswers() == 1; }));
    showBox ("Second", { "Yes", "No", "Maybe" }, second);

    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 0);
}

TEST (ModalDriver, AModalBackOnTopAfterTheOneAboveItWentGetsTheNextAnswer)
{
    ModalDriver driver;
    int boxResult = -1;
    // This answer is used up without ending the window: it only puts a box on top. "OK" then ends
    // the box with 0, the window is on top again, and "Go" ends it with 7.
    driver.answer().then ([&] (ModalView&) { showBox ("Oops", { "OK" }, boxResult); });
    driver.answer().click ("OK");
    driver.answer().click ("Go");

    ProbeWindow window;
    int result = -1;
    window.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));

    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (boxResult, 0);
    EXPECT_EQ (result, 7);
    // There is a record for each answer, not for each window: two modals and three answers give
    // Probe, Oops, Probe.
    ASSERT_EQ (driver.getRecords().size(), 3u);
    EXPECT_EQ (driver.getRecords()[1].title, "Oops");
    EXPECT_EQ (driver.getRecords()[2].title, "Probe");
}

TEST (ModalDriver, ModalsThatCameBetweenTwoLooksAreAnsweredInTheOrderTheyCame)
{
    // A window of work, then its question over it at once, before the driver looks: each
    // answer must still reach the modal it was scripted for.
    ModalDriver driver;
    // Ignoring the window uses up the first answer, so "Yes" is left for the question above it,
    // which ends with 1.
    driver.answer().then ([&] (ModalView& view) { driver.ignore (view.getComponent()); });
    driver.answer().click ("Yes");

    ProbeWindow work;
    int workResult = -1, question = -1;
    work.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { workResult = r; }));
    showBox ("Question", { "Yes", "No" }, question);

    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (question, 1);
    EXPECT_EQ (workResult, -1) << "the ignored window stays up";
    ASSERT_EQ (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[0].title, "Probe");
    EXPECT_EQ (driver.getRecords()[1].title, "Question");

    // Two boxes at once, the first not ignored: its answer runs while the second covers it,
    // and it gets the next answer once the second has gone, as it would one by one.
    juce::String coveredTitle;
    driver.answer().then ([&] (ModalView& view) { coveredTitle = view.getTitle(); });
    driver.answer().click ("Yes");
    driver.answer().click ("No");
    int first = -1, second = -1;
    showBox ("First", { "Yes", "No" }, first);
    showBox ("Second", { "Yes", "No" }, second);
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (coveredTitle, "First");
    EXPECT_EQ (second, 1);
    EXPECT_EQ (first, 0);
    // The same driver is still in use, so the two records from the first part stay in front: 2 + 3
    // answers make 5.
    ASSERT_EQ (driver.getRecords().size(), 5u);
    EXPECT_EQ (driver.getRecords()[3].title, "Second");
    EXPECT_EQ (driver.getRecords()[4].title, "First");
    work.exitModalState (0);
}

TEST (ModalDriver, PicksAFileInAJuceFileChooserAndCancelsAnother)
{
    TempFolder folder;
    // The file lies a folder below where the chooser opens and has a neighbour that also matches
    // "*.txt", so the pick has to hit the right one.
    const auto wanted = folder.writeFile ("docs/wanted.txt", "x");
    folder.writeFile ("docs/other.txt", "y");

    ModalDriver driver;
    driver.answer().pickFile (wanted);
    driver.answer().cancelFileChooser();

    // The placeholder makes the later check for an empty array mean something: only the second
    // chooser's callback can have cleared it.
    juce::Array<juce::File> picked, cancelled { juce::File ("/placeholder") };
    int finished = 0;
    juce::FileChooser first ("Open a text", folder.getFolder(), "*.txt", false);
    first.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [&] (const juce::FileChooser& chooser) { picked = chooser.getResults(); ++finished; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished == 1; }));

    juce::FileChooser second ("Open another", folder.getFolder(), "*.txt", false);
    second.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [&] (const juce::FileChooser& chooser) { cancelled = chooser.getResults(); ++finished; });

    ASSERT_TRUE (driver.runUntilAnswered());
    // A used answer does not prove that the chooser has called back, so the loop runs on until the
    // second callback has counted.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished == 2; }));
    EXPECT_EQ (picked, juce::Array<juce::File> { wanted });
    EXPECT_TRUE (cancelled.isEmpty());
    EXPECT_EQ (driver.getRecords()[0].title, "Open a text");
}

TEST (ModalDriver, AModalThatNeverComesFailsTheTest)
{
    // The macro passes only if its block raises exactly one nonfatal failure containing the text.
    // The driver lives inside the block, so its destructor is covered too and must not report the
    // same answer again.
    EXPECT_NONFATAL_FAILURE (
        {
            ModalDriver driver;
            driver.answer().click ("OK");
            EXPECT_FALSE (driver.runUntilAnswered (50));
        },
        "no modal came for the scripted answer: click \"OK\"");

    // Scripted but never run: the driver's end reports it too.
    EXPECT_NONFATAL_FAILURE (
        {
            ModalDriver driver;
            driver.answer().pressEscape();
        },
        "no modal came for the scripted answer: press escape");
}

TEST (ModalDriver, AnUnscriptedModalFailsTheTestAndIsDismissed)
{
    int result = -1;
    EXPECT_NONFATAL_FAILURE (
        {
            ModalDriver driver;
            showBox ("Surprise", { "Yes", "No" }, result);
            runMessageLoopUntil ([&] { return result != -1; });
        },
        "a modal came that no answer was scripted for: \"Surprise\"");
    // Still -1 would mean the box had been left up.
    EXPECT_EQ (result, 0);
}

TEST (ModalDriver, AMissingControlFailsTheTestAndEndsTheModal)
{
    int result = -1;
    EXPECT_NONFATAL_FAILURE (
        {
            ModalDriver driver;
            driver.answer().click ("Nowhere");
            showBox ("Question", { "Yes", "No" }, result);
            driver.runUntilAnswered();
        },
        "nothing to click named \"Nowhere\" in the modal \"Question\", which shows \"Yes\", \"No\"");
    EXPECT_EQ (result, 0);
}

TEST (ModalDriver, LeavesModalsItIsToldToIgnoreAndThoseThatCameBeforeIt)
{
    ProbeWindow before;
    int beforeResult = -1;
    before.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { beforeResult = r; }));
    // This window has to be up before the driver is made, so that the driver finds it already
    // there.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return before.isShowing(); }));

    ModalDriver driver;
    ProbeWindow ignored;
    ignored.setTopLeftPosition (500, 100);
    // Told before the window becomes modal, so there is no moment at which the driver could take
    // it for an unscripted one.
    driver.ignore (ignored);
    int ignoredResult = -1;
    ignored.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { ignoredResult = r; }));

    // No answer is scripted, so there is nothing to wait for; a fixed time gives the driver the
    // chance to touch either window, which would change a result or add a record.
    runMessageLoopFor (100);
    EXPECT_EQ (ignoredResult, -1);
    EXPECT_EQ (beforeResult, -1);
    EXPECT_TRUE (driver.getRecords().empty());

    ignored.exitModalState (1);
    before.exitModalState (2);
    // exitModalState does not run the callbacks itself; they come through the message loop, so the
    // queue is emptied before the results are read.
    drainMessageQueue();
    EXPECT_EQ (ignoredResult, 1);
    EXPECT_EQ (beforeResult, 2);
}
