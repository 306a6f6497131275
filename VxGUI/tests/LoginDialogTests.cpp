/*
 * Runs the login dialog in a modal loop and checks its layout, its input check and the result it
 * leaves behind. The modal tests queue their answers on a ModalDriver first, because the call that
 * runs the dialog blocks until it ends; the queued steps type and click meanwhile. Afterwards the
 * modal return code and dialog.result_ are compared, and runUntilAnswered has to report success.
 */
#include "DialogTestSupport.h"

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/LoginDialogComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;
using gui::LoginDialogComponent;
using testsupport::ModalDriver;

namespace
{
/** Runs the dialog as the login manager does: a framework dialog window that does not own
    it, run modally; returns the modal result. */
int runLogin (LoginDialogComponent& dialog)
{
    juce::DialogWindow::LaunchOptions options;
    // The dialog is the caller's local object and its result_ is read after runModal returns, so
    // the window must not delete it.
    options.content.setNonOwned (&dialog);
    options.dialogTitle = "Log in";
    options.useNativeTitleBar = true;
    options.resizable = false;
    return options.runModal();
}

// Both edges are measured from the top of the content area, so the expected rows do not depend on
// where the frame puts that area.
int top (const juce::Component& c, const juce::Rectangle<int>& content) { return c.getY() - content.getY(); }
int bottom (const juce::Component& c, const juce::Rectangle<int>& content) { return c.getBottom() - content.getY(); }
} // namespace

TEST (LoginDialog, LaysOutItsRowsFromTheContentAreasTop)
{
    DialogTestEnvironment env;
    LoginDialogComponent dialog ("dialogs/common", "ada@example.com", true);
    const auto content = dialog.getFrame().getContentArea();
    EXPECT_EQ (content.getHeight(), 225);
    EXPECT_EQ (dialog.getBounds(), dialog.getFrame().getBounds());

    auto* title = dialog.findChildByName<juce::Label> ("title");
    auto* email = dialog.findChildByName<juce::Label> ("email");
    auto* password = dialog.findChildByName<juce::Label> ("password");
    ASSERT_TRUE (title != nullptr && email != nullptr && password != nullptr);
    EXPECT_EQ (title->getText(), "Log in");
    // A margin of 60 pixels stays free on either side, which makes the 120 taken off the width.
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (60, content.getY(), content.getWidth() - 120, 40));

    // Labels and editors are inset by 8 pixels in their 40-pixel rows.
    struct Row { const juce::Component* component; int top, bottom; };
    // Without the inset the rows run from 60 to 100, 100 to 140 and 140 to 180, so 20 pixels
    // separate the first from the 40-pixel title.
    const Row rows[] = {
        { email, 68, 92 }, { &dialog.getEmailEditor(), 68, 92 },
        { password, 108, 132 }, { &dialog.getPasswordEditor(), 108, 132 },
        { &dialog.getRememberToggle(), 148, 172 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (top (*row.component, content), row.top) << row.component->getName();
        EXPECT_EQ (bottom (*row.component, content), row.bottom) << row.component->getName();
    }
    // The label column is 120 pixels wide from x = 60 and the editor column starts where it ends,
    // at 180; with the inset that gives 68 and 188.
    EXPECT_EQ (email->getX(), 68);
    EXPECT_EQ (email->getWidth(), 120 - 16);
    EXPECT_EQ (dialog.getEmailEditor().getX(), 60 + 120 + 8);

    std::vector<juce::Button*> buttons;
    // Only direct children are collected, in child order, so the indices used below depend on the
    // order in which the dialog holds its buttons.
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<gui::DialogButton*> (child))
            buttons.push_back (button);
    ASSERT_EQ (buttons.size(), 3u);
    // Three columns share what the two margins and two gaps of 20 pixels leave. The integer
    // division can drop a remainder, and the positions are compared with a tolerance of one pixel.
    const int columnWidth = (content.getWidth() - 120 - 40) / 3;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ (top (*buttons[i], content), 193);
        EXPECT_EQ (bottom (*buttons[i], content), 225);
        EXPECT_NEAR (buttons[i]->getX(), 60 + (int) i * (columnWidth + 20), 1);
    }
    EXPECT_EQ (buttons[0]->getButtonText(), "Sign in");
    EXPECT_EQ (buttons[2]->getButtonText(), "Guest");

    EXPECT_EQ (dialog.getEmailEditor().getText(), "ada@example.com");
    EXPECT_TRUE (dialog.getRememberToggle().getToggleState());
    // U+25CF is the black circle drawn in place of each character; 0 means that an editor shows
    // its text as typed.
    EXPECT_EQ (dialog.getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar) 0x25cf);
    EXPECT_EQ (dialog.getEmailEditor().getPasswordCharacter(), 0);
}

TEST (LoginDialog, SignInChecksTheInputBeforeEndingWithTheRecord)
{
    DialogTestEnvironment env;
    LoginDialogComponent dialog ("dialogs/common", {}, false);
    // The answers are used in order, one for each modal component: dialog, box, dialog, box,
    // dialog. That gives the five records checked at the end, with the boxes at indices 1 and 3.
    ModalDriver driver;
    // "a@b" has no dot in its domain: the box comes, the dialog stays.
    driver.answer().typeInto (0, "a@b").typeInto (1, "secret").click ("Sign in");
    driver.answer().click ("OK");
    // An empty password: the box again.
    driver.answer().then ([] (testsupport::ModalView& view)
    {
        auto editors = view.getTextEditors();
        editors[0]->setText ("ada@example.com");
        editors[1]->clear();
    }).click ("Sign in");
    driver.answer().click ("OK");
    // The e-mail set in the round before is still in its editor, so only the password is typed.
    // The toggle starts off, and one click turns it on.
    driver.answer().typeInto (1, "s").click ("Remember me").click ("Sign in");

    EXPECT_EQ (runLogin (dialog), LoginDialogComponent::signIn);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (dialog.result_.action, 1);
    EXPECT_EQ (dialog.result_.email, "ada@example.com");
    EXPECT_EQ (dialog.result_.password, "s");
    EXPECT_TRUE (dialog.result_.remember);

    const auto& records = driver.getRecords();
    ASSERT_EQ (records.size(), 5u);
    EXPECT_EQ (records[1].title, "Invalid login");
    EXPECT_EQ (records[1].message, "Please check your e-mail and password.");
    EXPECT_EQ (records[3].title, "Invalid login");
}

TEST (LoginDialog, SignUpGuestAndCloseEndWithTheirCodes)
{
    DialogTestEnvironment env;
    struct Case { const char* press; int action; const char* email; const char* password; };
    // Only "Sign up" hands over the e-mail and password. The other two leave both empty although
    // the editors hold text, and remember stays false in all three although the toggle starts on.
    const Case cases[] = {
        { "Sign up", 2, "new@example.com", "pw" },
        { "Guest", 3, "", "" },
        { "close", 0, "", "" },
    };
    for (const auto& c : cases)
    {
        LoginDialogComponent dialog ("dialogs/common", "new@example.com", true);
        ModalDriver driver;
        auto& answer = driver.answer().typeInto (1, "pw");
        // "close" is a marker of the table, not a button text, so it takes the driver's close()
        // instead of a click.
        if (juce::String (c.press) == "close")
            answer.close();
        else
            answer.click (c.press);

        EXPECT_EQ (runLogin (dialog), c.action) << c.press;
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (dialog.result_.action, c.action) << c.press;
        EXPECT_EQ (dialog.result_.email, c.email) << c.press;
        EXPECT_EQ (dialog.result_.password, c.password) << c.press;
        EXPECT_FALSE (dialog.result_.remember) << c.press;
    }
}

TEST (LoginDialog, ForgotOpensThePasswordRecoveryPageAndStaysOpen)
{
    DialogTestEnvironment env;
    common::RuntimeEnvironment::instance().setPasswordResetPage ("https://shop.example/password-recovery");
    LoginDialogComponent dialog ("dialogs/common", {}, false);
    ModalDriver driver;
    // The middle step runs after the link was clicked and shows that the dialog is still modal;
    // "Guest" then ends the loop with code 3.
    driver.answer()
        .click ("Forgot your password?")
        .then ([] (testsupport::ModalView& view) { EXPECT_TRUE (view.getComponent().isCurrentlyModal()); })
        .click ("Guest");

    EXPECT_EQ (runLogin (dialog), 3);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (env.getLauncher().opened, std::vector<juce::String> { "https://shop.example/password-recovery" });
}

TEST (LoginDialog, HostedInTheApplicationsDialogWindowItEndsItToo)
{
    DialogTestEnvironment env;
    LoginDialogComponent dialog ("dialogs/common", {}, false);
    ModalDriver driver;
    driver.answer().click ("Guest");
    // Declared after the dialog, the window is destroyed before it, while its content still
    // exists.
    gui::DialogWindow window ("dialogs/common", "Log in", &dialog, nullptr, false);
    EXPECT_EQ (window.runModalLoop(), 3);
    EXPECT_TRUE (driver.runUntilAnswered());
}
