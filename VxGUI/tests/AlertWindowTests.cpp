/*
 * Drives alert boxes, progress windows and user inputs through a running message loop, and checks
 * their results, layout and stacking. Each test sets up a DialogTestEnvironment before it builds a
 * window. Where a box has to be answered, the answer is queued in a ModalDriver, the box is
 * opened, and messages are pumped until the answer has been played and the result has come in.
 * Results start at -1, so a change shows that the box has closed. The UserInput tests go one layer
 * up: there the result picks a stored function, whose return value becomes the status of a waiting
 * command.
 */
#include "DialogTestSupport.h"

#include <VxGUI/dialogs/AlertWindow.h>
#include <VxGUI/dialogs/ProgressComponents.h>
#include <VxGUI/dialogs/UserInput.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/ServiceLocator.h>
#include <VxModel/ASyncCommand.h>
#include <VxModel/ComponentModelService.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;
using guitest::LogRecorder;
using testsupport::ModalDriver;

namespace
{
// The default has no icon, which leaves the message the full width; tests that check the icon
// column pass one.
gui::AlertWindow::Options optionsWith (std::vector<juce::String> buttons, juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon)
{
    gui::AlertWindow::Options options;
    options.title = "Title";
    options.message = "Message";
    options.iconType = icon;
    options.buttonTexts = std::move (buttons);
    return options;
}

/** Shows the alert modally; its result lands in the given place. */
void showModally (gui::AlertWindow::Options options, int& result)
{
    auto* window = new gui::AlertWindow (std::move (options));
    // The last argument makes the modal manager delete the window after it is dismissed, hence the
    // plain new. The callback writes through a reference, so the caller's variable must live until
    // the result has arrived.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), true);
}
} // namespace

TEST (AlertWindow, TheLastButtonAndEscapeCancelWithZero)
{
    DialogTestEnvironment env;
    struct Case { std::vector<juce::String> buttons; juce::String press; int result; };
    // Buttons count 1, 2 and so on from the left, but the last one is 0. Of three, "No" gives 2
    // and "Cancel" 0; a sole button is also the last and gives 0. A box without buttons can still
    // be left with escape.
    const Case cases[] = {
        { { "OK", "Cancel" }, "OK", 1 },
        { { "OK", "Cancel" }, "Cancel", 0 },
        { { "Yes", "No", "Cancel" }, "Yes", 1 },
        { { "Yes", "No", "Cancel" }, "No", 2 },
        { { "Yes", "No", "Cancel" }, "Cancel", 0 },
        { { "Yes", "No", "Cancel" }, "escape", 0 },
        { { "Only" }, "Only", 0 },
        { {}, "escape", 0 },
        { { "Yes", "No" }, "close", 0 },
    };
    for (const auto& c : cases)
    {
        ModalDriver driver;
        auto& answer = driver.answer();
        if (c.press == "escape")
            answer.pressEscape();
        else if (c.press == "close")
            answer.close();
        else
            answer.click (c.press);
        int result = -1;
        showModally (optionsWith (c.buttons), result);
        ASSERT_TRUE (driver.runUntilAnswered());
        // The driver is done once the press is delivered, but the modal callback comes through the
        // message loop afterwards, so the result needs a wait of its own.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return result != -1; }));
        EXPECT_EQ (result, c.result) << c.press << " of " << (int) c.buttons.size();
    }
}

/** Return answers a box with its first button, as the keyboard user expects; the frame's page
    links are for the mouse and never take the key. */
TEST (AlertWindow, ReturnPressesTheFirstButtonNotALinkOfTheFrame)
{
    DialogTestEnvironment env;
    struct Case { std::vector<juce::String> buttons; int result; };
    const Case cases[] = {
        { { "OK", "Cancel" }, 1 },
        { { "Yes", "No", "Cancel" }, 1 },
        { { "OK" }, 0 },
    };
    for (const auto& c : cases)
    {
        ModalDriver driver;
        driver.answer().pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        int result = -1;
        showModally (optionsWith (c.buttons), result);
        ASSERT_TRUE (driver.runUntilAnswered());
        // The outcome is kept rather than asserted, because a box that stays open has to be closed
        // before the next case starts.
        const bool closed = testsupport::runMessageLoopUntil ([&] { return result != -1; }, 3000);
        const auto opened = env.getLauncher().opened;
        // Copied before the clean-up, which would overwrite result with -2 through the same
        // callback.
        const int answered = result;
        // A box left open is closed here, and deleted by the modal manager before the next one.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (-2);
        // Lets the callback of a box closed by the loop above run while result still exists. If
        // the box had already closed, this returns at once.
        testsupport::runMessageLoopUntil ([&] { return result != -1; }, 3000);
        EXPECT_TRUE (closed) << "Return left the box of " << c.buttons.size() << " buttons open";
        // For a box that stayed open the expected value is -1, so the failure is reported by the
        // check above and not a second time here.
        EXPECT_EQ (answered, closed ? c.result : -1) << c.buttons.size() << " buttons";
        EXPECT_TRUE (opened.empty()) << "Return opened " << (opened.empty() ? juce::String() : opened.front());
    }
}

TEST (AlertWindow, LaysOutTitleIconMessageAndButtonsInTheFrame)
{
    DialogTestEnvironment env;
    // The window is never shown: its constructor has already laid out everything measured below.
    gui::AlertWindow window (optionsWith ({ "Yes", "No", "Cancel" }, juce::MessageBoxIconType::QuestionIcon));
    const auto content = window.getFrame().getContentArea(); // (0, 64, 600, 255)
    ASSERT_EQ (content, juce::Rectangle<int> (0, 64, 600, 255));

    EXPECT_EQ (window.getBounds().getWidth(), window.getFrame().getWidth());
    EXPECT_EQ (window.getBounds().getHeight(), window.getFrame().getHeight());
    // The content is inset by 10 on both sides, 600 - 20 = 580. The title takes 64 to 104, and the
    // content ends at 64 + 255 = 319, so the button row starts at 319 - 32 = 287 and 183 pixels
    // remain for the message.
    EXPECT_EQ (window.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 64, 580, 40));
    EXPECT_EQ (window.getTitleLabel().getText(), "Title");
    // A message column 580 wide keeps the icon whole, centred in its column on the left.
    // Under the title and over the 32-pixel button row: (10, 104, 580, 183).
    EXPECT_EQ (window.getIcon().getBounds(), juce::Rectangle<int> (10, 163, 64, 64));
    // The icon column takes 64 of the 580 pixels: the text starts at 10 + 64 = 74 and is 580 - 64
    // = 516 wide.
    EXPECT_EQ (window.getMessageEditor().getBounds(), juce::Rectangle<int> (74, 104, 516, 183));
    EXPECT_EQ (window.getMessageEditor().getText(), "Message");
    EXPECT_TRUE (window.getMessageEditor().isReadOnly());
    EXPECT_FALSE (window.getToggleButton().isVisible());
    // Without a text for it the check box is not even a child of the window, so it can take
    // neither space nor clicks.
    EXPECT_EQ (window.getToggleButton().getParentComponent(), nullptr);

    const auto& buttons = window.getButtons();
    ASSERT_EQ (buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ (buttons[i]->getHeight(), 31);
        // The row starts at 287 and is 32 high, so its middle is 303. A button of 31 cannot sit
        // exactly in the middle, hence the tolerance of one pixel.
        EXPECT_NEAR (buttons[i]->getBounds().getCentreY(), 287 + 16, 1);
        EXPECT_GE (buttons[i]->getWidth(), buttons[i]->getBestWidthForHeight (31));
        if (i > 0)
        {
            EXPECT_EQ (buttons[i]->getX(), buttons[i - 1]->getRight() + 20); // two 10-pixel margins
        }
    }
    // The row is centred.
    EXPECT_NEAR (buttons.front()->getX() - 10, 590 - buttons.back()->getRight(), 1);
    // Back to front: frame, title, icon, message, buttons.
    EXPECT_LT (window.getIndexOfChildComponent (&window.getFrame()), window.getIndexOfChildComponent (&window.getTitleLabel()));
    // A higher child index lies nearer the front. The frame is as large as the window, so anything
    // placed behind it would be covered.
    EXPECT_LT (window.getIndexOfChildComponent (&window.getIcon()), window.getIndexOfChildComponent (&window.getMessageEditor()));
    EXPECT_LT (window.getIndexOfChildComponent (&window.getMessageEditor()), window.getIndexOfChildComponent (buttons[0].get()));
}

TEST (AlertWindow, ANarrowContentAreaHalvesTheIcon)
{
    // The frame is as wide as the dialog area when that is narrower than its separator.
    struct Case { int separator; int iconSize; };
    // The two cases sit on either side of the limit: less the margins of 10, a width of 520 leaves
    // 500 and keeps the icon whole, while 519 leaves 499 and halves it.
    for (const auto c : { Case { 520, 64 }, Case { 519, 32 } })
    {
        // Rounds separator * 10 / 9 up, so that nine tenths of the display width, rounded down,
        // give the separator back. 520 needs a display 578 wide (520.2) and 519 one of 577
        // (519.3).
        DialogTestEnvironment env ({ 0, 0, (c.separator * 10 + 8) / 9, 700 });
        gui::AlertWindow window (optionsWith ({ "OK" }, juce::MessageBoxIconType::WarningIcon));
        EXPECT_EQ (window.getFrame().getContentArea().getWidth(), c.separator);
        EXPECT_EQ (window.getIcon().getWidth(), c.iconSize) << c.separator;
        EXPECT_EQ (window.getIcon().getHeight(), c.iconSize) << c.separator;
        EXPECT_EQ (window.getMessageEditor().getX(), 10 + c.iconSize);
    }
}

TEST (AlertWindow, WithoutAnIconTheMessageTakesTheFullWidth)
{
    DialogTestEnvironment env;
    gui::AlertWindow window (optionsWith ({ "OK" }));
    // The icon component still exists, but with no width, so the message starts at the plain
    // margin of 10.
    EXPECT_EQ (window.getIcon().getBounds().getWidth(), 0);
    EXPECT_EQ (window.getMessageEditor().getX(), 10);
    EXPECT_EQ (window.getMessageEditor().getWidth(), 580);
}

/** A program started without its resources has none of the frame's pictures: its boxes still
    show their title, message and buttons, and answer a click. */
TEST (AlertWindow, WithoutTheFramesPicturesItShowsItsTextsAndButtonsAndAnswersAClick)
{
    DialogTestEnvironment env;
    // Must come before the box is built, so that it finds no pictures. If the folder could not be
    // removed, the test would pass without testing anything.
    ASSERT_TRUE (env.getResourceFolder().getChildFile ("ui/default/dialogs").deleteRecursively());

    int result = -1;
    ModalDriver driver;
    // The checks run as a step of the answer because the window exists only while it is modal; it
    // is deleted once the box is answered.
    driver.answer().then ([] (testsupport::ModalView& view)
    {
        auto& window = dynamic_cast<gui::AlertWindow&> (view.getComponent());
        // The part's area is converted into the window's coordinates, so this also holds for
        // nested parts. A part that is empty, or that sticks out of the window even partly, does
        // not count as shown.
        const auto shown = [&window] (juce::Component& part)
        {
            const auto area = window.getLocalArea (&part, part.getLocalBounds());
            return part.isVisible() && ! area.isEmpty() && window.getLocalBounds().contains (area);
        };
        EXPECT_TRUE (shown (window.getTitleLabel())) << window.getTitleLabel().getBounds().toString() << " in " << window.getBounds().toString();
        EXPECT_TRUE (shown (window.getMessageEditor())) << window.getMessageEditor().getBounds().toString();
        // Title and message each get a line at least.
        EXPECT_GE (window.getTitleLabel().getHeight(), 20);
        EXPECT_GE (window.getMessageEditor().getHeight(), 20);
        auto* ok = view.findButton ("OK");
        ASSERT_NE (ok, nullptr);
        const bool reachable = shown (*ok) && shown (*view.findButton ("Cancel"));
        EXPECT_TRUE (reachable) << ok->getBounds().toString() << " in " << window.getBounds().toString();
        // A box whose button lies outside it cannot be clicked: it is closed instead.
        if (reachable)
            view.click ("OK");
        else
            view.close();
    });
    showModally (optionsWith ({ "OK", "Cancel" }, juce::MessageBoxIconType::InfoIcon), result);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return result != -1; }));
    // The fallback of closing the box would give 0, so 1 can come only from the click on the first
    // button.
    EXPECT_EQ (result, 1) << "the click on OK answered the box";
}

TEST (AlertWindow, TheCheckBoxReportsEachClickAndLeavesTheWindowOpen)
{
    DialogTestEnvironment env;
    auto options = optionsWith ({ "OK" });
    options.toggleButtonText = "Do not show again";
    std::vector<bool> states;
    options.toggleButtonCallback = [&] (bool on) { states.push_back (on); };

    int result = -1;
    ModalDriver driver;
    // Copied out while the box is open, since the window is gone by the time they are compared.
    juce::Rectangle<int> messageBounds, toggleBounds;
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            auto& window = dynamic_cast<gui::AlertWindow&> (view.getComponent());
            messageBounds = window.getMessageEditor().getBounds();
            toggleBounds = window.getToggleButton().getBounds();
        })
        .click ("Do not show again")
        .click ("Do not show again")
        .then ([&] (testsupport::ModalView& view) { EXPECT_TRUE (view.getComponent().isCurrentlyModal()); })
        .click ("OK");
    showModally (std::move (options), result);
    ASSERT_TRUE (driver.runUntilAnswered());

    // Two clicks switch the box on and off again, with one report for each. The click on OK adds
    // none.
    EXPECT_EQ (states, (std::vector<bool> { true, false }));
    EXPECT_EQ (result, 0);
    // The message gives up a 32-pixel strip; the check box sits at its right end.
    EXPECT_EQ (messageBounds, juce::Rectangle<int> (10, 104, 580, 183 - 32));
    // The strip runs from 255 to 287, between the shortened message and the button row.
    EXPECT_EQ (toggleBounds.getY(), 104 + 183 - 32);
    EXPECT_EQ (toggleBounds.getRight(), 590);
    EXPECT_EQ (toggleBounds.getHeight(), 32);
}

TEST (AlertWindow, TheLookAndFeelMakesTheFrameworksBoxesAndLogsWarnings)
{
    DialogTestEnvironment env;
    // Has to exist before the first box is made, or that box's warning would be missed.
    LogRecorder warnings (common::Logger::Warning);
    auto& lookAndFeel = *gui::UITheme::getInstance().getLookAndFeel();

    // Never made modal, so the modal manager does not delete it and the unique_ptr keeps
    // ownership.
    std::unique_ptr<juce::AlertWindow> warning (lookAndFeel.createAlertWindow ("Careful", "It is hot.", "A", "B", "C",
                                                                                juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    auto* made = dynamic_cast<gui::AlertWindow*> (warning.get());
    ASSERT_NE (made, nullptr);
    // Three texts are passed but the count is 1, so "B" and "C" are dropped. The second box passes
    // 3 and keeps them all.
    EXPECT_EQ (made->getOptions().buttonTexts, std::vector<juce::String> { "A" });
    EXPECT_EQ (made->getOptions().resourceFolder, "dialogs/common");
    EXPECT_EQ (warnings.getLines(), std::vector<juce::String> { "createAlertWindow@80: Alert window 'Careful' pops up: It is hot." });
    // Centred on the display area.
    EXPECT_NEAR (made->getBounds().getCentreX(), 500, 1);
    EXPECT_NEAR (made->getBounds().getCentreY(), 350, 1);

    std::unique_ptr<juce::AlertWindow> info (lookAndFeel.createAlertWindow ("Note", "Fine.", "A", "B", "C",
                                                                             juce::MessageBoxIconType::InfoIcon, 3, nullptr));
    EXPECT_EQ (dynamic_cast<gui::AlertWindow&> (*info).getOptions().buttonTexts, (std::vector<juce::String> { "A", "B", "C" }));
    // Still the one line from the first box: the information box was not logged.
    EXPECT_EQ (warnings.getLines().size(), 1u);
}

/** A box or progress window attached to a component inside a shrunk parent (the rack in a
    small main window) is drawn at the desktop's scale, not at the parent's. */
TEST (AlertWindow, BoxesOverAShrunkComponentKeepTheDesktopsScale)
{
    DialogTestEnvironment env;
    juce::Component shrunk, inside;
    shrunk.setBounds (0, 0, 1200, 760);
    shrunk.setTransform (juce::AffineTransform::scale (0.25f));
    inside.setBounds (10, 10, 300, 40);
    shrunk.addAndMakeVisible (inside);
    // Checks the set-up itself. If the parent's shrinking did not reach the inner component, the
    // scales compared below would agree for the wrong reason.
    ASSERT_NEAR (juce::Component::getApproximateScaleFactorForComponent (&inside), 0.25f, 0.01f);

    const auto desktop = juce::Desktop::getInstance().getGlobalScaleFactor();
    auto options = optionsWith ({ "OK" });
    options.associatedComponent = &inside;
    gui::AlertWindow box (std::move (options));
    EXPECT_FLOAT_EQ (box.getDesktopScaleFactor(), desktop);

    // The same rule on the second route, where the look and feel builds the box and receives the
    // component as an argument.
    std::unique_ptr<juce::AlertWindow> framework (gui::UITheme::getInstance().getLookAndFeel()->createAlertWindow (
        "Note", "Fine.", "OK", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, &inside));
    // The framework's window narrows the call's access; any component answers it.
    EXPECT_FLOAT_EQ (static_cast<juce::Component&> (*framework).getDesktopScaleFactor(), desktop);

    // Declared before the window that is given its address, so it is destroyed after it.
    gui::ProgressComponent progress ({ "overall" });
    inside.addAndMakeVisible (progress);
    gui::ProgressWindow window ("dialogs/common", "Working", &progress, &inside);
    EXPECT_FLOAT_EQ (window.getDesktopScaleFactor(), desktop);
}

/** A message longer than its box scrolls under the mouse wheel, over its text as over its
    scroll bar, down to its last line and back; the text still takes no click of its own. */
TEST (AlertWindow, TheWheelOverALongMessageScrollsItToItsLastLine)
{
    DialogTestEnvironment env;
    auto options = optionsWith ({ "OK" }, juce::MessageBoxIconType::WarningIcon);
    juce::StringArray lines { "Orrinet cannot use these files of yours:" };
    for (int i = 1; i <= 12; ++i)
        lines.add ("/home/user/.config/Orrinet/file-" + juce::String (i) + ".xml");
    lines.add ("Start Orrinet once through sudo to give them back to you.");
    options.message = lines.joinIntoString ("\n");
    gui::AlertWindow window (std::move (options));
    testsupport::InputInjector input (window);

    auto& editor = window.getMessageEditor();
    // JUCE's TextEditor keeps its viewport as a child and has no accessor for it, so it is found
    // by position and type.
    auto* viewport = dynamic_cast<juce::Viewport*> (editor.getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    // With a text that fits, the last line would be visible from the start and the wheel loop
    // below would never turn.
    ASSERT_GT (editor.getTextHeight(), viewport->getViewHeight()) << "the message must be longer than its box";
    // True once the lower edge of the view reaches the end of the text. A text 280 high in a view
    // of 183 would need a position of 97 or more.
    const auto lastLineShown = [&] { return viewport->getViewPositionY() + viewport->getViewHeight() >= editor.getTextHeight(); };
    const int top = viewport->getViewPositionY();

    // Close to the left edge, well away from the scroll bar, which would handle the wheel by
    // itself.
    const auto overText = editor.getLocalBounds().getCentre().toFloat().withX (20.0f);
    // Limited to 50 turns, so that a wheel without effect ends in a failed check and not in an
    // endless loop. A negative delta scrolls down.
    for (int i = 0; i < 50 && ! lastLineShown(); ++i)
        input.wheel (editor, overText, 0.0f, -0.25f);
    EXPECT_GT (viewport->getViewPositionY(), top) << "the wheel moved the text";
    EXPECT_TRUE (lastLineShown()) << viewport->getViewPositionY() << " of " << editor.getTextHeight();

    for (int i = 0; i < 50 && viewport->getViewPositionY() > 0; ++i)
        input.wheel (editor, overText, 0.0f, 0.25f);
    EXPECT_LE (viewport->getViewPositionY(), top) << "and back to the first line";

    // Both start with the opposite of what is expected, so the checks pass only if the call fills
    // them in. The editor refuses clicks for itself but lets its children have the mouse, which is
    // how the viewport gets the wheel.
    bool self = true, children = false;
    editor.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (AlertWindow, OnAPhoneItCannotBeDraggedByItsBackground)
{
    DialogTestEnvironment env;
    // Set before the window is built, since its click behaviour is read straight after
    // construction.
    env.getFeatureFlags().set ("FakeHostType", "phone");
    gui::AlertWindow window (optionsWith ({ "OK" }));
    bool self = true, children = false;
    window.getInterceptsMouseClicks (self, children);
    // The background takes no mouse press, so no drag can begin there, while the buttons, being
    // children, still work.
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

//==============================================================================
namespace
{
/** A command that waits for one user input, then ends with what its completion returns. */
struct AskingCommand : model::ASyncCommand
{
    explicit AskingCommand (std::unique_ptr<gui::UserInput> input) : input_ (std::move (input)) {}
    // Gives the input away, so input_ is empty afterwards and the command can be started only
    // once.
    Status start() override { return waitForInput (std::move (input_)); }
    bool canReplace (const Command&) const override { return false; }

    std::unique_ptr<gui::UserInput> input_;
};

/** Steps the command until it is no longer waiting. */
model::Command::Status runToEnd (AskingCommand& command, model::Model& model)
{
    // Starts the command if that has not happened yet; on a command already waiting it is one more
    // step.
    auto status = command.execute (model, model.getDefaultProgressBarProvider());
    testsupport::runMessageLoopUntil ([&]
    {
        // While the window is open the command is left alone. Once the input has ended, the next
        // execute can pick up the answer and return the final status.
        if (command.getInput() != nullptr && command.getInput()->isRunning())
            return false;
        status = command.execute (model, model.getDefaultProgressBarProvider());
        return status != model::Command::statusWaiting;
    });
    return status;
}
} // namespace

TEST (UserInput, ButtonsAreNumberedWithTheLastOneZeroAndTheirFunctionsStoredByResult)
{
    DialogTestEnvironment env;
    gui::UserInput::Options options;
    options.title = "Choose";
    // Each function returns the character code of its button's letter, so a returned value tells
    // which function ran.
    for (const auto* name : { "A", "B", "C", "D" })
        options.buttons.push_back ({ name, [status = (int) name[0]] { return status; } });
    auto input = gui::UserInput::userInputWindow (options);

    std::vector<int> stored;
    for (const auto& callback : input->getCallbacks())
        stored.push_back (callback->call());
    // The position in the list is the result number: the last button's function comes first, at 0,
    // followed by the others at 1, 2 and 3.
    EXPECT_EQ (stored, (std::vector<int> { 'D', 'A', 'B', 'C' }));
    // Calling the functions directly chooses nothing, so the input still counts as unanswered.
    EXPECT_EQ (input->getResult(), -1);

    for (const auto& [button, result] : std::vector<std::pair<juce::String, int>> { { "A", 1 }, { "B", 2 }, { "C", 3 }, { "D", 0 } })
    {
        auto asking = gui::UserInput::userInputWindow (options);
        ModalDriver driver;
        driver.answer().click (button);
        asking->start();
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! asking->isRunning(); }));
        EXPECT_EQ (asking->getResult(), result) << button;
        // The completion is looked up by result: "B" gives 2, and position 2 holds the function
        // that returns 'B'.
        EXPECT_EQ (asking->runCompletion(), (int) button[0]);
    }
}

TEST (UserInput, TheChosenFunctionDecidesTheWaitingCommandsStatusOnce)
{
    DialogTestEnvironment env;
    model::ParameterSetModel model;
    juce::Component view;
    view.setBounds (0, 0, 100, 100);
    model::DefaultComponentModelService components;
    components.registerComponentModel (&model, &view);
    // The command knows only its model; through this service the component that the model belongs
    // to can be found.
    common::ServiceLocator::instance().registerServiceInstance<model::ComponentModelService> (
        model::ComponentModelService::serviceKey, &components, false);

    int yes = 0, no = 0, cancel = 0;
    // The three functions return different statuses and count their own calls, so both the choice
    // and the number of runs can be checked.
    AskingCommand command (gui::UserInput::yesNoCancelAlertWindow (
        juce::MessageBoxIconType::QuestionIcon, "Save", "Save the preset?", "Yes", "No", "Cancel",
        [&] { ++yes; return model::Command::statusFinished; }, [&] { ++no; return model::Command::statusCancelled; },
        [&] { ++cancel; return model::Command::statusFailed; }));

    ModalDriver driver;
    driver.answer().click ("No");
    // The first step opens the window and returns. No messages have been pumped yet, so the queued
    // click cannot have been played.
    EXPECT_EQ (command.execute (model, model.getDefaultProgressBarProvider()), model::Command::statusWaiting);
    // The window belongs to the model's component.
    EXPECT_EQ (env.getDesktop().getAskedFor().back(), &view);
    // Until the user answers, the command waits.
    EXPECT_EQ (command.execute (model, model.getDefaultProgressBarProvider()), model::Command::statusWaiting);

    EXPECT_EQ (runToEnd (command, model), model::Command::statusCancelled);
    EXPECT_TRUE (driver.runUntilAnswered());
    // The command was executed several times, yet the chosen function ran once.
    EXPECT_EQ (no, 1);
    EXPECT_EQ (yes + cancel, 0);
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_TRUE (driver.getRecords()[0].texts.contains ("Save the preset?"));
    // components is a local object, so the global locator has to forget it before the test
    // returns.
    common::ServiceLocator::instance().unregisterService (model::ComponentModelService::serviceKey);
}

TEST (UserInput, EscapeAndCloseChooseTheLastButton)
{
    DialogTestEnvironment env;
    model::ParameterSetModel model;
    struct Case { int buttons; bool escape; };
    for (const auto c : { Case { 1, true }, Case { 1, false }, Case { 2, true }, Case { 2, false } })
    {
        juce::String ran;
        auto input = c.buttons == 1
                         ? gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, "Done", "All done.", "Close",
                                                          [&] { ran = "close"; return model::Command::statusFinished; })
                         : gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::WarningIcon, "Go", "Go on?", "OK", "Cancel",
                                                                [&] { ran = "ok"; return model::Command::statusFinished; },
                                                                [&] { ran = "cancel"; return model::Command::statusCancelled; });
        AskingCommand command (std::move (input));
        ModalDriver driver;
        if (c.escape)
            driver.answer().pressEscape();
        else
            driver.answer().close();
        // The returned status is not looked at here; what counts is which function left its name
        // in ran.
        runToEnd (command, model);
        EXPECT_TRUE (driver.runUntilAnswered());
        // With a single button that button is also the last, so both escape and the frame's close
        // run "close".
        EXPECT_EQ (ran, c.buttons == 1 ? "close" : "cancel") << c.buttons << (c.escape ? " escape" : " close");
    }
}

TEST (UserInput, TheCheckBoxReportsItsClicksWithoutChoosing)
{
    DialogTestEnvironment env;
    std::vector<bool> states;
    gui::UserInput::Options options;
    options.title = "Tip";
    options.message = "Drag cabinets onto the rack.";
    options.buttons = { { "OK", [] { return model::Command::statusFinished; } } };
    options.toggleButtonText = "Do not show again";
    options.toggleButtonCallback = [&] (bool on) { states.push_back (on); };
    auto input = gui::UserInput::userInputWindow (options);

    ModalDriver driver;
    // The middle step runs between the two clicks, and shows that the check box has not ended the
    // input.
    driver.answer().click ("Do not show again").then ([&] (testsupport::ModalView&) { EXPECT_TRUE (input->isRunning()); }).click ("OK");
    input->start();
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! input->isRunning(); }));
    EXPECT_EQ (states, std::vector<bool> { true });
    EXPECT_EQ (input->getResult(), 0);
}

TEST (UserInput, AnInputDeletedWhileItsWindowShowsClosesItAndReportsNothing)
{
    DialogTestEnvironment env;
    int ran = 0, done = 0;
    auto input = gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::NoIcon, "Cancel me", "Soon gone", "OK", "Cancel",
                                                      [&] { ++ran; return 1; }, [&] { ++ran; return 4; });
    common::ObserverFunction<model::edition::InputDoneEvent> observer (*input, [&] (const auto&) { ++done; });
    input->start();
    // Becomes null when the window is deleted, so it can be tested after the input, and perhaps
    // the window, is gone.
    juce::Component::SafePointer<juce::Component> window (input->getWindow());
    ASSERT_NE (window, nullptr);
    // Without this wait the input could be deleted before its window ever appeared, and closing an
    // open window would go untested.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isShowing(); }));

    input.reset();
    // The window may be deleted at once or only hidden at first; both are accepted here, and the
    // wait below covers the deletion.
    EXPECT_FALSE (window != nullptr && window->isShowing());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_EQ (ModalDriver::getTopModal(), nullptr);
    // Deleting the input is not an answer: neither button's function runs and no done event is
    // sent.
    EXPECT_EQ (ran, 0);
    EXPECT_EQ (done, 0);
}

namespace
{
/** The top-level windows as the X server stacks them, top-most first (not as JUCE believes:
    the framework's own restacking is what is looked at). Only mapped windows are listed. */
std::vector<juce::String> mappedWindowsTopFirst()
{
    juce::ChildProcess tree;
    // If the tool cannot be started the list is empty, which the caller treats as the question not
    // being on top.
    if (! tree.start ("xwininfo -root -children"))
        return {};
    const auto lines = juce::StringArray::fromLines (tree.readAllProcessOutput());
    std::vector<juce::String> windows;
    for (const auto& line : lines)
    {
        // The id is the first word of a window's line; headings and blank lines do not start with
        // 0x and are skipped.
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        if (! id.startsWith ("0x") || line.contains ("(the root window)"))
            continue;
        // The listing names unmapped windows too, so each one is asked for its state. The order of
        // the listing, top-most first, is kept.
        juce::ChildProcess info;
        if (info.start ("xwininfo -id " + id) && info.readAllProcessOutput().contains ("IsViewable"))
            windows.push_back (id);
    }
    return windows;
}

juce::String xId (juce::Component& window)
{
    // Written like the ids that xwininfo prints, lower-case hex after 0x, so the two can be
    // compared as text. The window must be on the desktop, as it has no peer otherwise.
    return "0x" + juce::String::toHexString ((juce::pointer_sized_int) window.getPeer()->getNativeHandle());
}
} // namespace

TEST (UserInput, AQuestionAskedOverATasksProgressWindowIsNotStackedBeneathIt)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto* progressWindow = new gui::ProgressWindow ("dialogs/common", "Restoring", &progress, nullptr);
    juce::Component::SafePointer<juce::Component> safeProgress (progressWindow);
    // From here on the modal manager deletes the window, so the safe pointer is what tells whether
    // it still exists.
    progressWindow->enterModalState (true, nullptr, true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return progressWindow->isShowing(); }));

    int yes = 0;
    auto input = gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::QuestionIcon, "Restoring", "Restore only the cabinets?",
                                                      "Yes", "No", [&] { ++yes; return model::Command::statusFinished; },
                                                      [] { return model::Command::statusCancelled; });
    juce::Component blocked;
    blocked.setBounds (0, 0, 120, 80);
    testsupport::InputInjector injector (blocked);

    ModalDriver driver;
    driver.answer().then ([&] (testsupport::ModalView&)
    {
        auto* question = input->getWindow();
        ASSERT_NE (question, nullptr);
        // A click on a window the two block brings them forward, as any focus change does.
        injector.click (blocked);
        testsupport::drainMessageQueue();

        // The server learns of the restacking when the program next talks to it.
        const auto questionOnTop = [&]
        {
            const auto stack = mappedWindowsTopFirst();
            // Gives the position in the stack, 0 being the top; a window that is not listed gets
            // the size of the stack.
            const auto at = [&stack] (juce::Component& window) { return std::find (stack.begin(), stack.end(), xId (window)) - stack.begin(); };
            // The first half requires the question to be listed at all. With the question at 0 and
            // the progress window at 1 in a stack of 2, both halves hold.
            return at (*question) < (long) stack.size() && at (*question) < at (*progressWindow);
        };
        // Reads the stack again on each turn for up to five seconds. The question is still open
        // meanwhile, as "Yes" is clicked only after this step.
        EXPECT_TRUE (testsupport::runMessageLoopUntil (questionOnTop, 5000)) << "the question lies beneath the progress window";
    }).click ("Yes");
    input->start();
    ASSERT_TRUE (driver.runUntilAnswered());

    // Answered, the task goes on under its progress window.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! input->isRunning(); }));
    // No command wraps this input, so the test runs the chosen function itself.
    EXPECT_EQ (input->runCompletion(), model::Command::statusFinished);
    EXPECT_EQ (yes, 1);
    // Answering the question must not have taken the progress window with it; this also guards the
    // plain pointer used next.
    ASSERT_NE (safeProgress, nullptr);
    EXPECT_TRUE (progressWindow->isShowing() && progressWindow->isCurrentlyModal());

    progressWindow->exitModalState (0);
    // The deletion follows later through the message loop. Waiting for it keeps the local progress
    // component alive until the window that uses it is gone.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return safeProgress == nullptr; }));
}
