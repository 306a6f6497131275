/*
 * Shows the current cabinet's name, studio, description and microphones in a panel that can be
 * folded down to an info button. A cabinet change refills the texts through updateCabinet().
 * Opening and closing goes through setVisibility(), which for a panel bound to the preference only
 * writes the preference; the change event then leads back through applyPreference() to show(). An
 * unbound panel calls show() directly. The background is painted here and not by the children, so
 * it depends on which of the two is visible.
 */
#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/preference/CabinetViewPreferences.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/UserMessages.h>

namespace ecosystemgui
{
namespace
{
int lineHeight (const juce::Label& label)
{
    // The 4 extra pixels give the text some air: a font of height 48 gets a line of 52.
    return model::editing::roundHalfEven (label.getFont().getHeight() + 4.0);
}
} // namespace

CabinetInfoDisplay::CabinetInfoDisplay (CabinetHandler& handler, bool followsPreference, float fontScale)
    : handler_ (handler), followsPreference_ (followsPreference)
{
    cabinetChanged_.setFunction ([this] (const auto&) { updateCabinet(); });
    handler_.getCabinetChangedSubject().registerObserver (&cabinetChanged_);

    addAndMakeVisible (content_);

    // The editor serves as a scrollable text display: read-only, without caret or menu, and with
    // the selection made invisible by a transparent highlight and an unchanged text colour.
    description_ = &content_.addChild<juce::TextEditor> (juce::String());
    description_->setMultiLine (true, true);
    description_->setColour (juce::TextEditor::textColourId, juce::Colours::lightgrey);
    description_->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::lightgrey);
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                           juce::TextEditor::shadowColourId })
        description_->setColour (id, juce::Colours::transparentWhite);
    // An editor applies font and text colour to text as it is inserted, so both are set before
    // updateCabinet() fills it.
    description_->setFont (juce::Font (32.0f * fontScale));
    description_->setReadOnly (true);
    description_->setCaretVisible (false);
    description_->setPopupMenuEnabled (false);
    description_->setScrollbarsShown (true);

    nameLabel_ = &content_.addChild<juce::Label>();
    nameLabel_->setInterceptsMouseClicks (false, false);
    nameLabel_->setFont (juce::Font (48.0f * fontScale).boldened());
    nameLabel_->setColour (juce::Label::textColourId, juce::Colours::white);

    byLabel_ = &content_.addChild<juce::Label>();
    byLabel_->setInterceptsMouseClicks (false, false);
    byLabel_->setFont (juce::Font (28.0f * fontScale));
    byLabel_->setColour (juce::Label::textColourId, juce::Colours::white);

    closeButton_ = &content_.addChild<gui::Button> ("close.png", true);
    closeButton_->onClick = [this] { setVisibility (collapsed); };

    // A child of the panel and not of content_, because it has to stay visible while content_ is
    // hidden.
    infoButton_ = &addChild<gui::Button> ("infos.png", true);
    infoButton_->onClick = [this] { setVisibility (open); };

    auto* preferences = followsPreference_ ? preference::cabinetview::Preferences::find() : nullptr;
    if (preferences != nullptr)
    {
        propertyChanged_.setFunction ([this] (const common::PropertyChangeEvent& event)
        {
            // The subject reports changes of other preferences too; comparing addresses picks out
            // the one that concerns this panel.
            auto* current = preference::cabinetview::Preferences::find();
            if (current != nullptr && &event.property == &current->showCabinetInformation_)
                applyPreference();
        });
        preferences->getChangeSubject().registerObserver (&propertyChanged_);
        // Registering does not report the present value, so it is applied once by hand.
        applyPreference();
    }
    else
    {
        // Without the preference set a bound panel keeps its own state, as an unbound one.
        followsPreference_ = false;
        setVisibility (collapsed);
    }

    // The panel itself lets clicks through to what lies below, while its children still receive
    // theirs.
    setInterceptsMouseClicks (false, true);
    updateCabinet();
}

CabinetInfoDisplay::~CabinetInfoDisplay() = default;

void CabinetInfoDisplay::applyPreference()
{
    const auto* preferences = preference::cabinetview::Preferences::find();
    // If the preferences are gone by now, the panel opens.
    show (preferences == nullptr || preferences->showCabinetInformation_.get());
}

void CabinetInfoDisplay::show (bool open)
{
    // Remembered even without a cabinet, so that the panel returns in the same state once there is
    // one.
    open_ = open;
    // An empty panel with a close cross tells nothing and covers what lies below.
    const bool hasCabinet = handler_.hasCurrentCabinet() && handler_.getCurrentCabinet() != nullptr;
    content_.setVisible (hasCabinet && open_);
    infoButton_->setVisible (hasCabinet && ! open_);
    // The backdrop follows the visibility of content_ and the info button, so it has to be redrawn
    // with them.
    repaint();
}

void CabinetInfoDisplay::setVisibility (Visibility visibility)
{
    if (followsPreference_)
    {
        // With the preference written there is nothing more to do here: show() follows from the
        // change event.
        if (auto* preferences = preference::cabinetview::Preferences::find())
        {
            // Notified even when unchanged: every bound panel applies it again.
            preferences->showCabinetInformation_.set (visibility == open);
            return;
        }
    }
    show (visibility == open);
}

void CabinetInfoDisplay::updateCabinet()
{
    // Comes before the early return, so that losing the cabinet hides both the panel and its
    // button.
    show (open_);
    if (! handler_.hasCurrentCabinet() || handler_.getCurrentCabinet() == nullptr)
        return;

    const auto& cabinet = *handler_.getCurrentCabinet();
    const common::UserMessageAccessor messages ("Widgets/CabinetInfoDisplay");
    const auto& studio = cabinet.studio.get();
    // Without a studio the line is emptied, or the previous cabinet's studio would remain.
    byLabel_->setText (studio.isNotEmpty() ? messages ("By", studio) : juce::String(), juce::dontSendNotification);
    nameLabel_->setText (cabinet.name.get(), juce::dontSendNotification);

    auto text = cabinet.description.get() + "\n" + messages ("MicrophoneList");
    for (const auto* microphone : cabinet.microphones.get())
        if (microphone != nullptr)
            text << "\n - " << microphone->alias.get();
    description_->setText (text, true);
}

void CabinetInfoDisplay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    content_.setBounds (0, 0, w, h);

    // The text column keeps 32 pixels free at the left, right and top. At a height of 400 and font
    // scale 1, b starts at 368; the name takes 52 and the studio 32, the gap 20 and the lower
    // margin 10, which leaves the description 254 pixels from y = 136 down to 390.
    const auto a = juce::jmax (0, w - 64);
    auto b = juce::jmax (0, juce::jmax (0, h) - 32);
    auto y = 32;

    // Each height is capped by what is left, so in a low panel the lower parts shrink to 0 instead
    // of going negative.
    const auto n = juce::jmin (b, lineHeight (*nameLabel_));
    nameLabel_->setBounds (32, y, a, n);
    b -= n;
    y += n;

    const auto m = juce::jmin (b, lineHeight (*byLabel_));
    byLabel_->setBounds (32, y, a, m);
    b -= m;
    y += m;

    const auto gap = juce::jmin (b, 20);
    y += gap;
    b -= gap;
    b -= juce::jmin (b, 10);
    description_->setBounds (32, y, a, b);

    // Aligns the cross with the right edge of the text column, at w - 32.
    closeButton_->setTopLeftPosition (a + 32 - closeButton_->getWidth(), 32);
    // Puts the info button exactly where the cross is, so opening and closing happen at the same
    // spot.
    infoButton_->setBounds (getLocalArea (&content_, closeButton_->getBounds()));
}

void CabinetInfoDisplay::paint (juce::Graphics& g)
{
    // The cast picks the overload taking 0 to 255, where 0xD9 is about 85 percent opaque; the
    // other overload expects a fraction.
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId).withAlpha ((juce::uint8) 0xD9));
    // Must agree with the margins in resized(), except that the backdrop reaches down to the lower
    // edge.
    if (content_.isVisible())
        g.fillRect (32, 32, juce::jmax (0, getWidth() - 64), juce::jmax (0, juce::jmax (0, getHeight()) - 32));
    else if (infoButton_->isVisible())
        g.fillRect (infoButton_->getBounds());
}
} // namespace ecosystemgui
