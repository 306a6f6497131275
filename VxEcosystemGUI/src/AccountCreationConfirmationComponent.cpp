/*
 * Shows the data gathered during sign-up for a last check and asks whether to create the account.
 * The constructor builds the whole page top down from fixed block heights, while the two buttons
 * hang from the bottom edge. The page works on the workflow's own Step3 object through a
 * reference: the newsletter switch starts from it and is written back when a button is pressed.
 * Both buttons leave through exitModalState(), with 1 for Create and 0 for Cancel.
 */
#include <VxEcosystemGUI/AccountCreationConfirmationComponent.h>

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/UserMessages.h>

namespace ecosystemgui
{
AccountCreationConfirmationComponent::AccountCreationConfirmationComponent (ecosystem::AccountCreationWorkflow::Step3& data)
    : data_ (data)
{
    // The field names come from the message groups of the two sign-up steps, so a key renamed
    // there has to be renamed here as well.
    const common::UserMessageAccessor validation (messageGroup);
    const common::UserMessageAccessor stepOne ("Dialogs/UserAccount/SignUp/StepOne");
    const common::UserMessageAccessor stepTwo ("Dialogs/UserAccount/SignUp/StepTwo");
    const auto themeFont = gui::UITheme::getInstance().getMediumFont();
    // Keeps widths and heights from going negative: a block cut down to 4 pixels less its 10 of
    // padding gives 0, not -6.
    const auto size = [] (int value) { return juce::jmax (0, value); };

    constexpr int W = width, H = height;
    setSize (W, H);

    const auto addLabel = [this] (const juce::String& name, const juce::String& text, juce::Rectangle<int> bounds,
                                  const juce::Font* font)
    {
        // The names are not unique: "Info" and "Address" each stand for a heading and for the data
        // below it, so a lookup by name cannot tell the two apart. Passing no font leaves the
        // label its default one.
        auto* label = new juce::Label (name, text);
        addNamedChild (name, label);
        if (font != nullptr)
            label->setFont (*font);
        label->setJustificationType (juce::Justification::topLeft);
        label->setBounds (bounds);
        return label;
    };

    // One label holds four lines and the next one seven, each ended by formatData(); a further
    // field needs a taller block below.
    juce::String account;
    account << formatData (stepOne ("Email"), data.email) << formatData (stepOne ("FirstName"), data.firstName)
            << formatData (stepOne ("LastName"), data.lastName)
            << formatData (stepOne ("BirthDate"), juce::String (data.birthDay) + "/" + juce::String (data.birthMonth) + "/"
                                                      + juce::String (data.birthYear) + " (dd/mm/yyyy)");

    juce::String address;
    address << formatData (stepTwo ("Address1"), data.address1) << formatData (stepTwo ("Address2"), data.address2)
            << formatData (stepTwo ("Zip"), data.postcode) << formatData (stepTwo ("City"), data.city)
            << formatData (stepTwo ("State"), data.state) << formatData (stepTwo ("Country"), data.country)
            << formatData (stepTwo ("Phone"), data.phone);

    // Each block starts where the one above ended; the remaining height R shrinks with it.
    int remaining = H;
    int y = 0;
    const auto block = [&] (int blockHeight)
    {
        // With 50 pixels left, a block of 70 is given 50 and the blocks after it get 0.
        const int taken = size (juce::jmin (remaining, blockHeight));
        const int top = y;
        y += blockHeight;
        remaining = size (remaining - blockHeight);
        return std::pair<int, int> { top, taken };
    };

    auto [messageY, messageH] = block (75);
    addLabel ("Message", validation ("Message"), { 5, messageY + 5, size (W - 10), size (messageH - 10) }, &themeFont);
    auto [infoY, infoH] = block (30);
    addLabel ("Info", validation ("AccountInfo"), { 10, infoY + 5, size (W - 20), size (infoH - 10) }, &themeFont);
    auto [accountY, accountH] = block (70);
    addLabel ("Info", account, { 20, accountY + 3, size (W - 40), size (accountH - 6) }, nullptr);
    auto [addressTitleY, addressTitleH] = block (30);
    addLabel ("Address", validation ("Address"), { 10, addressTitleY + 5, size (W - 20), size (addressTitleH - 10) }, &themeFont);
    auto [addressY, addressH] = block (110);
    addLabel ("Address", address, { 20, addressY + 3, size (W - 40), size (addressH - 6) }, nullptr);
    block (20); // the gap before the option

    // The blocks above use 335 pixels, so the switch sits at 335 and the note at 355. With up to
    // 32 for the buttons, a height of 407 shows everything in full.
    const int toggleHeight = size (juce::jmin (remaining, 20));
    subscribe_ = &addChild<juce::ToggleButton> (juce::Rectangle<int> (10, y, size (W - 20), toggleHeight), validation ("Subscribe"));
    subscribe_->setToggleState (data.newsletter, juce::dontSendNotification);
    y += toggleHeight;
    remaining = size (remaining - toggleHeight);

    const int noteHeight = size (juce::jmin (remaining, 20));
    auto* note = addLabel ("Email", validation ("Subscribe2"), { 3, y, size (W - 6), noteHeight }, nullptr);
    note->setFont (note->getFont().italicised());
    note->setJustificationType (juce::Justification::centredTop);
    remaining = size (remaining - noteHeight);

    const int h = size (juce::jmin (remaining, 32));
    const int half = W / 2;
    auto& create = addChild<gui::DialogButton> (juce::Rectangle<int> (50, H - h, size (half - 100), h), validation ("Create"));
    // Create runs from 50 to half - 50 and Cancel from half + 50 to W - 50. Taking W - half
    // instead of half gives Cancel the odd pixel of an uneven width.
    auto& cancel = addChild<gui::DialogButton> (juce::Rectangle<int> (50 + half, H - h, size (W - half - 100), h), validation ("Cancel"));
    create.onClick = [this] { exitModalState (1); };
    cancel.onClick = [this] { exitModalState (0); };
}

AccountCreationConfirmationComponent::~AccountCreationConfirmationComponent() = default;

juce::String AccountCreationConfirmationComponent::formatData (const juce::String& label, const juce::String& value) const
{
    // An empty value still yields its line, so the number of lines does not depend on what the
    // user filled in.
    return label + ": " + value + "\n";
}

void AccountCreationConfirmationComponent::exitModalState (int result)
{
    // Stored for Cancel as well as Create, and before the window is told to end, so whoever reads
    // the result finds the choice already in the data.
    data_.newsletter = subscribe_->getToggleState();
    if (auto* window = findParentComponentOfClass<gui::DialogWindow>())
        window->exitModalState (result);
}
} // namespace ecosystemgui
