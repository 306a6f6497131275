/*
 * Builds the three pages of a sign-up dialog and steps a shared workflow through its states. A
 * page's next() collects the input, refuses what is wrong with a message box, sends a request
 * through workflow_.load and, on success, raises the state and calls StepBase::next(), which runs
 * the dialog's onNext_ callback. Data passes between the pages through the dialog: page one leaves
 * stepOneData_, from which page two copies the identity and page three takes the email address.
 * The states must run 1, 2, 3, 4 in that order, since a request made out of turn is refused with
 * InvalidState.
 */
#include <VxEcosystemGUI/AccountCreationConfirmationComponent.h>
#include <VxEcosystemGUI/AccountCreationDialogComponent.h>
#include <VxEcosystemGUI/account_creation/Steps.h>

#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/GuardedXml.h>

#include <algorithm>

namespace ecosystemgui::account_creation
{
using Workflow = ecosystem::AccountCreationWorkflow;

namespace
{
constexpr juce::juce_wchar passwordCharacter = 0x25cf;

juce::Font themeFont()
{
    return gui::UITheme::getInstance().getMediumFont();
}

// The editor comes back as a bare pointer; the pages pass it straight to addFieldComponent(),
// which makes it a child. The name doubles as the component ID.
juce::TextEditor* makeEditor (const juce::String& name)
{
    auto* editor = new juce::TextEditor (name);
    editor->setComponentID (name);
    // Escape still reaches the window, which it closes, while a field has the keyboard.
    editor->setEscapeAndReturnKeysConsumed (false);
    return editor;
}
} // namespace

//==============================================================================
StepBase::StepBase (AccountCreationDialogComponent& dialog)
    : dialog_ (dialog), workflow_ (dialog.workflow_)
{
    title_ = new juce::Label ("title", {});
    addNamedChild ("title", title_);
    title_->setFont (themeFont());
    title_->setJustificationType (juce::Justification::centred);

    // The widths follow the translated captions at the fixed button height, so resized() has to
    // set positions and no sizes.
    previousButton_ = &addChild<gui::DialogButton> (" < " + words_ ("Previous"));
    nextButton_ = &addChild<gui::DialogButton> (words_ ("Next") + " > ");
    previousButton_->setSize (previousButton_->getBestWidthForHeight (gui::DialogButton::height), gui::DialogButton::height);
    nextButton_->setSize (nextButton_->getBestWidthForHeight (gui::DialogButton::height), gui::DialogButton::height);

    // Going back asks the server nothing. The state has to drop along with the page: page one's
    // next() insists on state 1, so returning there with state 2 would end in InvalidState.
    previousButton_->onClick = [this]
    {
        workflow_.lowerState();
        if (onPrevious_)
            onPrevious_();
    };
    // The call is made at click time, when the page is fully built, so it reaches the derived
    // page's checks and not just the callback below.
    nextButton_->onClick = [this] { next(); };
}

StepBase::~StepBase() = default;

void StepBase::resized()
{
    const int w = getWidth(), h = getHeight();
    // Clamped to the page's height, and to 0 for a negative one, so the title never gets a
    // negative or overlong row.
    const int titleRow = juce::jmax (0, juce::jmin (titleHeight_, h));
    title_->setBounds (0, 0, juce::jmax (0, w), titleRow);

    // This is the buttons' top edge, titleRow plus bottomMargin_ above the lower edge. The next
    // button's x is worked back from its width to leave 50 pixels on its right: on a page 600
    // wide, a button 80 wide starts at 470.
    const int buttonY = h - titleRow - bottomMargin_;
    previousButton_->setTopLeftPosition (50, buttonY);
    nextButton_->setTopLeftPosition (w - 50 - nextButton_->getWidth(), buttonY);
}

// The derived pages call this after their request has succeeded and the state has been raised. A
// page without a callback simply stays where it is.
void StepBase::next()
{
    if (onNext_)
        onNext_();
}

// Rows count from 0 and share one pitch, so row n starts n * (rowHeight_ + rowGap_) below the
// first. The caption spans x 50 to 200 and the field 200 to 550, so a page narrower than 550 cuts
// the fields off. These bounds are set once; resized() does not touch them.
void StepBase::addFieldComponent (const juce::String& caption, juce::Component* field, int row)
{
    const int y = titleHeight_ + titleGap_ + row * (rowHeight_ + rowGap_);
    auto* label = new juce::Label (caption, caption);
    addNamedChild (caption, label);
    label->setFont (themeFont());
    label->setBounds (50, y, 150, rowHeight_);

    addUnnamedChild (field);
    field->setBounds (200, y, 350, rowHeight_);
}

// Colours the outlines and gives no verdict: the caller's own check decides whether the page may
// go on. Text made of spaces counts as blank here.
void StepBase::checkFields (const std::list<juce::TextEditor*>& editors)
{
    // The normal colour is read from the look and feel and not from an editor, whose own colour
    // may still be the red of an earlier click.
    const auto* lookAndFeel = gui::UITheme::getInstance().getLookAndFeel();
    const auto normal = lookAndFeel != nullptr ? lookAndFeel->findColour (juce::TextEditor::outlineColourId)
                                               : getLookAndFeel().findColour (juce::TextEditor::outlineColourId);
    for (auto* editor : editors)
    {
        if (editor == nullptr)
            continue;
        // The normal colour is set as well as the red one, so a field filled since the last click
        // loses its mark.
        editor->setColour (juce::TextEditor::outlineColourId,
                           editor->getText().trim().isEmpty() ? juce::Colours::red : normal);
        editor->repaint();
    }
}

// Returns at most replyDisplayLimit characters of the reply, without control characters. An empty
// reply gives an empty string.
juce::String StepBase::sanitiseReply (const juce::String& reply)
{
    juce::String shown;
    shown.preallocateBytes ((size_t) juce::jmin (reply.length(), replyDisplayLimit) + 1);
    int count = 0;
    for (auto p = reply.getCharPointer(); ! p.isEmpty() && count < replyDisplayLimit;)
    {
        const auto c = p.getAndAdvance();
        // Line feeds and tabs fall in this range too, so "a", a line feed and "b" come out as
        // "ab", and a reply cannot add lines to the box. Skipped characters do not count towards
        // the limit.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            continue;
        shown += c;
        ++count;
    }
    return shown;
}

// The message for the error code always leads; the server's words, if there are some, follow after
// a colon.
juce::String StepBase::getErrorText (const Workflow::StepResult& result) const
{
    auto text = common::UserMessageAccessor (errorGroup) (result.errorCode);
    if (result.serverText.isEmpty())
        return text;

    // The reply is the server's: its markup is dropped when it reads as XML, and it is shown
    // only as plain, bounded text.
    auto reply = result.serverText;
    // The wrapper gives the reply a single root, so bare text or several elements side by side can
    // parse too. It adds 13 characters, which the 64 extra bytes allowed below cover, so a reply
    // of the full permitted length is not refused on its account. If parsing yields nothing, the
    // reply goes on unchanged.
    const auto wrapped = "<text>" + reply + "</text>";
    if (auto element = common::GuardedXml::parse (wrapped, common::GuardedXml::Options ("sign-up reply")
                                                               .withMaxBytes ((juce::int64) Workflow::maxReplyBytes + 64)
                                                               .withoutLog()))
        reply = element->getAllSubText();

    // Cleaning comes after parsing because character references in XML can turn into control
    // characters once they are parsed.
    return text + ": " + sanitiseReply (reply);
}

// Shows the error in a modal box and then puts the keyboard in the first field of the missing
// list. With an empty list the box shows the message alone and the focus is not moved.
void StepBase::showError (const juce::String& title, const Workflow::StepResult& result, const std::vector<MissingField>& missing)
{
    auto text = getErrorText (result);
    juce::StringArray names;
    for (const auto& field : missing)
        names.add (field.caption);
    // The captions share one line under the message, separated by commas, in the order in which
    // the check found them.
    if (! names.isEmpty())
        text << "\n" << names.joinIntoString (", ");

    // The box runs its own loop, in which the page may go.
    juce::Component::SafePointer<juce::Component> first (missing.empty() ? nullptr : missing.front().control);
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text, words_ ("Ok"), this);
    // What the user types next fills the gap the box named.
    if (first != nullptr)
        first->grabKeyboardFocus();
}

//==============================================================================
StepOne::StepOne (AccountCreationDialogComponent& dialog) : StepBase (dialog)
{
    title_->setText (messages_ ("Title"), juce::dontSendNotification);

    // The table holds the addresses of the members, so the loop fills the members themselves. Each
    // id serves as editor name and as message key, and the two tables must keep the same order.
    juce::TextEditor** editors[] = { &email_, &firstName_, &lastName_, &password_, &passwordConfirmation_ };
    const char* const ids[] = { "Email", "FirstName", "LastName", "Password", "ConfirmPassword" };
    for (int row = 0; row < 5; ++row)
    {
        *editors[row] = makeEditor (ids[row]);
        addFieldComponent (messages_ (ids[row]), *editors[row], row);
    }

    auto* birthDate = new juce::Label ("BirthDate", messages_ ("BirthDate"));
    addNamedChild ("BirthDate", birthDate);
    birthDate->setFont (themeFont());
    // Placed by hand because three boxes share this row; they join edge to edge at x 200, 270 and
    // 380 and end at 490.
    birthDate->setBounds (50, 155, 150, 20);

    birthDay_ = &addChild<juce::ComboBox> (juce::Rectangle<int> (200, 155, 70, 20), "BirthDay");
    // The item id is the day itself, so next() can read the day from getSelectedId(), where 0
    // means that nothing is chosen. The months below work the same way, which leaves their names
    // free to be translated or changed.
    for (int day = 1; day <= 31; ++day)
        birthDay_->addItem (juce::String (day), day);

    birthMonth_ = &addChild<juce::ComboBox> (juce::Rectangle<int> (270, 155, 110, 20), "BirthMonth");
    const char* const months[] = { "January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December" };
    for (int month = 1; month <= 12; ++month)
        birthMonth_->addItem (months[month - 1], month);

    birthYear_ = &addChild<juce::ComboBox> (juce::Rectangle<int> (380, 155, 110, 20), "BirthYear");
    // The message pack sets the span. In 2024, with YearFromNow 10 and NumberOfYears 2, the list
    // runs 2014, 2013, 2012: one entry more than the count. A negative count leaves the list
    // empty. The 64-bit type keeps extreme values in the pack from overflowing the subtraction.
    const juce::int64 thisYear = juce::Time::getCurrentTime().getYear();
    const juce::int64 fromNow = messages_ ("YearFromNow").getIntValue();
    const juce::int64 count = messages_ ("NumberOfYears").getIntValue();
    if (count >= 0)
        for (juce::int64 year = thisYear - fromNow; year >= thisYear - fromNow - count; --year)
            if (year != 0) // a combo box item cannot have the id 0
                birthYear_->addItem (juce::String (year), (int) year);

    // The address comes from the dialog and is locked, yet next() still reads it from this field,
    // so it must be filled in here.
    email_->setText (dialog.email_, false);
    email_->setEnabled (false);
    password_->setPasswordCharacter (passwordCharacter);
    passwordConfirmation_->setPasswordCharacter (passwordCharacter);
}

void StepOne::next()
{
    // Runs before the checks, so the blanks are marked whichever error is reported first.
    checkFields ({ email_, firstName_, lastName_, password_, passwordConfirmation_ });

    Workflow::Step2 data;
    data.email = email_->getText();
    data.password = ecosystem::Password (password_->getText());
    data.firstName = firstName_->getText();
    data.lastName = lastName_->getText();
    // An unchosen day or month gives 0, which the date check below refuses. The year is read from
    // the box's text, and empty text gives 0 there as well.
    data.birthDay = juce::jmax (0, birthDay_->getSelectedId());
    data.birthMonth = juce::jmax (0, birthMonth_->getSelectedId());
    data.birthYear = birthYear_->getText().getIntValue();
    data.passwordConfirmation = ecosystem::Password (passwordConfirmation_->getText());

    std::vector<MissingField> missing;
    // The first failure decides the message, and the server is asked last, when nothing local is
    // left to refuse. The lambda fills missing by reference, so showError() can name the fields.
    const auto check = [&]() -> Workflow::StepResult
    {
        if (workflow_.getState() != 1)
            return Workflow::StepResult::failure (Workflow::InvalidState);
        if (! data.password.isValid())
            return Workflow::StepResult::failure (Workflow::InvalidPassword);

        if (data.firstName.isEmpty())
            missing.push_back ({ messages_ ("FirstName"), firstName_ });
        if (data.lastName.isEmpty())
            missing.push_back ({ messages_ ("LastName"), lastName_ });
        if (data.password.getMD5Form().isEmpty())
            missing.push_back ({ messages_ ("Password"), password_ });
        if (! missing.empty())
            return Workflow::StepResult::failure (Workflow::EmptyField);

        // A date is whole or it is refused here: a part left out would reach the server, and
        // the summary, as 0.
        if (data.birthDay <= 0 || data.birthMonth <= 0 || data.birthYear < 1900)
        {
            // Picks the first part that fails, in the order day, month, year, to receive the
            // focus: with day 5 and no month chosen it is the month box.
            auto* part = data.birthDay <= 0 ? birthDay_ : data.birthMonth <= 0 ? birthMonth_ : birthYear_;
            missing.push_back ({ messages_ ("BirthDate"), part });
            return Workflow::StepResult::failure (Workflow::InvalidBirthDate);
        }
        if (data.passwordConfirmation != data.password)
            return Workflow::StepResult::failure (Workflow::InvalidPasswordConfirmation);
        return workflow_.load (workflow_.getWebService().getIsNewCustomerURI (data), "Customer OK", Workflow::InvalidBirthDate);
    };

    const auto result = check();
    if (! result.ok)
    {
        showError (messages_ ("Title"), result, missing);
        return;
    }

    // A refusal returns before this point and leaves the workflow as it was, so the user can
    // correct the page and press Next again. stepOneData_ is stored before the page changes
    // because the later pages read it.
    workflow_.setEmail (data.email);
    workflow_.setPassword (data.password);
    workflow_.setState (2);
    dialog_.stepOneData_ = data;
    StepBase::next();
}

//==============================================================================
StepTwo::StepTwo (AccountCreationDialogComponent& dialog) : StepBase (dialog)
{
    title_->setText (messages_ ("Title"), juce::dontSendNotification);

    juce::TextEditor** editors[] = { &address1_, &address2_, &zip_, &city_ };
    const char* const ids[] = { "Address1", "Address2", "Zip", "City" };
    for (int row = 0; row < 4; ++row)
    {
        *editors[row] = makeEditor (ids[row]);
        addFieldComponent (messages_ (ids[row]), *editors[row], row);
    }

    country_ = new juce::ComboBox ("Country");
    addFieldComponent (messages_ ("Country"), country_, 4);
    // The ids are running numbers from 1, since a combo box cannot hold the id 0, and nothing
    // reads them back. A country is found again by its text, so the item text must stay equal to
    // the map's key.
    int id = 1;
    for (const auto& [name, country] : workflow_.getCountries())
        country_->addItem (name, id++);

    state_ = new juce::ComboBox ("State");
    addFieldComponent (messages_ ("State"), state_, 5);

    phone_ = makeEditor ("Phone");
    addFieldComponent (messages_ ("Phone"), phone_, 6);

    country_->onChange = [this] { fillStates(); };
    // Called once by hand for the starting state: with no country chosen, the state box begins
    // empty and disabled.
    fillStates();
}

void StepTwo::fillStates()
{
    // Cleared before the lookup, so a state of the previous country cannot stay selected, even
    // when the new text matches no country.
    state_->clear (juce::dontSendNotification);
    const auto& countries = workflow_.getCountries();
    const auto found = countries.find (country_->getText());
    if (found == countries.end())
    {
        state_->setEnabled (false);
        return;
    }

    state_->setEnabled (true);
    int id = 1;
    for (const auto& state : found->second.states)
        state_->addItem (state.name, id++);
}

void StepTwo::next()
{
    // The second address line is left out here and in the required list below, because it may stay
    // empty.
    checkFields ({ address1_, zip_, city_, phone_ });

    Workflow::Step3 data;
    // Copies the identity part alone, which both steps share as a base; the rest of Step3 is
    // filled from this page.
    static_cast<Workflow::Identity&> (data) = static_cast<const Workflow::Identity&> (dialog_.stepOneData_);
    data.address1 = address1_->getText();
    data.address2 = address2_->getText();
    data.city = city_->getText();
    data.postcode = zip_->getText();
    data.state = state_->getText();
    data.country = country_->getText();
    data.phone = phone_->getText();
    data.newsletter = false;

    // The page's own fields are checked at its own Next: the confirmation page only shows
    // what goes to the server.
    std::vector<MissingField> missing;
    const auto checkPage = [&]() -> Workflow::StepResult
    {
        // The ids written out, so that the check of the message pack sees each one.
        const std::pair<juce::TextEditor*, juce::String> required[] = {
            { address1_, messages_ ("Address1") }, { zip_, messages_ ("Zip") }, { city_, messages_ ("City") }, { phone_, messages_ ("Phone") }
        };
        // The loop goes through all four before refusing, so one box names every gap.
        for (const auto& [editor, name] : required)
            if (editor->getText().isEmpty())
                missing.push_back ({ name, editor });
        if (! missing.empty())
            return Workflow::StepResult::failure (Workflow::EmptyField);

        if (workflow_.getCountries().count (data.country) == 0)
        {
            missing.push_back ({ messages_ ("Country"), country_ });
            return Workflow::StepResult::failure (Workflow::InvalidCountry);
        }
        return Workflow::StepResult::success();
    };

    if (const auto refused = checkPage(); ! refused.ok)
    {
        showError (messages_ ("Title"), refused, missing);
        return;
    }

    {
        // The plain pointer is taken before the move, after which the window owns the page. The
        // block ends the window's life before the request below is sent.
        auto page = std::make_unique<AccountCreationConfirmationComponent> (data);
        auto* content = page.get();
        gui::DialogWindow window (AccountCreationDialogComponent::resourceFolder,
                                  common::UserMessageAccessor (validationGroup) ("Title"), content, this, false);
        window.setOwnedContent (std::move (page));
        if (window.runModalLoop() != 1)
            return; // cancelled: nothing is sent
    }

    const auto check = [&]() -> Workflow::StepResult
    {
        if (workflow_.getState() != 2)
            return Workflow::StepResult::failure (Workflow::InvalidState);

        // Found before the confirmation page too; looked up again for its states.
        const auto& countries = workflow_.getCountries();
        const auto country = countries.find (data.country);
        if (country == countries.end())
            return Workflow::StepResult::failure (Workflow::InvalidCountry);

        const auto& states = country->second.states;
        // The state is optional: an empty one passes, and so does any text for a country without
        // states. Otherwise it must equal one of that country's state names exactly.
        if (data.state.isNotEmpty() && country->second.hasStates()
            && std::none_of (states.begin(), states.end(), [&data] (const ecosystem::Country::State& s) { return s.name == data.state; }))
            return Workflow::StepResult::failure (Workflow::InvalidState);

        return workflow_.load (workflow_.getWebService().getCreateNewCustomerURI (data, data, data.newsletter),
                               "Pending registration", Workflow::ServerError);
    };

    const auto result = check();
    if (! result.ok)
    {
        showError (messages_ ("Title"), result);
        return;
    }

    // Page three's next() refuses any state but 3, so the state is raised before the page changes.
    workflow_.setState (3);
    StepBase::next();
    dialog_.stepTwoData_ = data;
}

//==============================================================================
StepThree::StepThree (AccountCreationDialogComponent& dialog) : StepBase (dialog)
{
    title_->setText (messages_ ("Title"), juce::dontSendNotification);

    // A copy of the theme font at 80 percent of its height, so 20 becomes 16; the theme's own font
    // keeps its size.
    auto font = themeFont();
    font.setHeight (font.getHeight() * 0.8f);
    firstMessage_ = new juce::Label ("Message0", messages_ ("Message0"));
    secondMessage_ = new juce::Label ("Message1", messages_ ("Message1"));
    for (auto* label : { firstMessage_, secondMessage_ })
    {
        addNamedChild (label->getName(), label);
        label->setFont (font);
        label->setJustificationType (juce::Justification::topLeft);
    }

    resend_ = &addChild<gui::DialogButton> (messages_ ("Resend"));
    resend_->setSize (resend_->getWidth(), gui::DialogButton::height);
    // The address is read at the click, not when the page is built. Opening the link changes
    // neither the page nor the state, so it can be repeated.
    resend_->onClick = [this]
    {
        const auto uri = workflow_.getWebService().getEmailConfirmationURI (dialog_.stepOneData_.email);
        gui::UrlLauncher::open (uri.getURI());
    };

    // From here there is no way back, as the registration has already been sent. The button is
    // hidden and not removed, because resized() still measures from its bounds.
    previousButton_->setEnabled (false);
    previousButton_->setVisible (false);
}

void StepThree::resized()
{
    // Must come first: the area for the resend button is worked out from the button positions set
    // there.
    StepBase::resized();

    const auto size = [] (int value) { return juce::jmax (0, value); };
    const int w = getWidth(), h = getHeight();
    const int top = size (juce::jmin (titleHeight_ + titleGap_, h));
    // Each message gets up to 80 pixels of what is left under the title: with 100 left, the first
    // takes 80 and the second 20.
    const int first = size (juce::jmin (h - top, 80));
    firstMessage_->setBounds (30, top, size (w - 60), first);
    secondMessage_->setBounds (30, top + first, size (w - 60), size (juce::jmin (h - top - first, 80)));

    const auto previous = previousButton_->getBounds();
    const auto nextArea = nextButton_->getBounds();
    // The resend button fills the middle of the button row. If the two buttons together span x 50
    // to 550, cutting 120 from either side leaves 170 to 430. An empty rectangle is kept out of
    // the union so that it cannot stretch the area.
    auto area = previous.isEmpty() ? nextArea : nextArea.isEmpty() ? previous : previous.getUnion (nextArea);
    area.removeFromLeft (juce::jmin (area.getWidth(), 120));
    area.removeFromRight (juce::jmin (area.getWidth(), 120));
    resend_->setBounds (area);
}

void StepThree::next()
{
    // A failed answer leaves the state at 3, so the user can confirm the address and press Next
    // again.
    const auto result = workflow_.getState() != 3
                            ? Workflow::StepResult::failure (Workflow::InvalidState)
                            : workflow_.load (workflow_.getWebService().getIsValidEmailURI (dialog_.stepOneData_.email),
                                              "Email validated", Workflow::EmailNotValidated);
    if (! result.ok)
    {
        showError (messages_ ("Title"), result);
        return;
    }

    workflow_.setState (4);
    StepBase::next();
}
} // namespace ecosystemgui::account_creation
