#include <VxGUI/dialogs/AlertWindow.h>
#include "../desktop/TransientHint.h"
#include <VxGUI/UITheme.h>
#include <VxGUI/VelaruneLookAndFeel.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

namespace gui
{
juce::String AlertWindow::getIconPath (const juce::String& resourceFolder, juce::MessageBoxIconType type)
{
    switch (type)
    {
        case juce::MessageBoxIconType::QuestionIcon: return resourceFolder + "/question-icon.png";
        case juce::MessageBoxIconType::WarningIcon: return resourceFolder + "/warning-icon.png";
        case juce::MessageBoxIconType::InfoIcon: return resourceFolder + "/info-icon.png";
        case juce::MessageBoxIconType::NoIcon: break;
    }
    return {};
}

AlertWindow::AlertWindow (Options options)
    : juce::AlertWindow (options.title, options.message, options.iconType, options.associatedComponent),
      icon_ (common::URIInfo()),
      frame_ (options.resourceFolder, contentHeight),
      options_ (std::move (options)),
      associated_ (options_.associatedComponent)
{
    setLookAndFeel (UITheme::getInstance().getLookAndFeel());
    auto& lookAndFeel = getLookAndFeel();

    addAndMakeVisible (frame_);
    const auto content = frame_.getContentArea();
    auto area = content.withTrimmedLeft (10).withTrimmedRight (10);
    if (area.getWidth() < 0)
        area.setWidth (0);
    const auto fullArea = area;

    const auto buttonRow = area.removeFromBottom (32);

    titleLabel_.setText (options_.title, juce::dontSendNotification);
    titleLabel_.setBounds (area.removeFromTop (40));
    titleLabel_.setJustificationType (juce::Justification::centred);
    titleLabel_.setFont (lookAndFeel.getAlertWindowTitleFont());
    addAndMakeVisible (titleLabel_);

    const auto iconPath = getIconPath (options_.resourceFolder, options_.iconType);
    if (iconPath.isEmpty())
        icon_.setImage (juce::Image(), true);
    else
        icon_.setImage (iconPath, true);
    if (area.getWidth() < 500)
        icon_.setSize (icon_.getWidth() / 2, icon_.getHeight() / 2);
    const auto iconColumn = area.removeFromLeft (juce::jmin (icon_.getWidth(), area.getWidth()));
    icon_.setCentrePosition (iconColumn.getCentre());
    addAndMakeVisible (icon_);

    messageEditor_.setMultiLine (true, true);
    messageEditor_.setReadOnly (true);
    messageEditor_.setInterceptsMouseClicks (false, true);
    messageEditor_.setFont (lookAndFeel.getAlertWindowMessageFont());
    messageEditor_.setColour (juce::TextEditor::backgroundColourId, findColour (juce::Label::backgroundColourId));
    for (auto id : { juce::TextEditor::shadowColourId, juce::TextEditor::focusedOutlineColourId, juce::TextEditor::outlineColourId })
        messageEditor_.setColour (id, juce::Colours::transparentWhite);
    for (auto id : { juce::TextEditor::textColourId, juce::TextEditor::highlightedTextColourId })
        messageEditor_.setColour (id, findColour (juce::Label::textColourId));

    if (options_.toggleButtonText.isNotEmpty())
    {
        toggleButton_.setBounds (area.removeFromBottom (32));
        toggleButton_.setButtonText (options_.toggleButtonText);
        toggleButton_.changeWidthToFitText();
        toggleButton_.setTopLeftPosition (fullArea.getRight() - toggleButton_.getWidth(), toggleButton_.getY());
        toggleButton_.onClick = [this]
        {
            if (options_.toggleButtonCallback)
                options_.toggleButtonCallback (toggleButton_.getToggleState());
        };
        toggleButton_.setWantsKeyboardFocus (true);
        addAndMakeVisible (toggleButton_);
    }

    // Colours and font apply to the text set from now on.
    messageEditor_.setText (options_.message, false);
    messageEditor_.setBounds (area);
    addAndMakeVisible (messageEditor_);

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignContent = juce::FlexBox::AlignContent::center;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.justifyContent = juce::FlexBox::JustifyContent::center;
    const int count = (int) options_.buttonTexts.size();
    for (int i = 1; i <= count; ++i)
    {
        auto button = std::make_unique<DialogButton> (juce::String());
        button->setButtonText (options_.buttonTexts[(size_t) i - 1]);
        button->setWantsKeyboardFocus (true);
        // The first button takes the keyboard focus when the box opens, so Return answers it.
        button->setExplicitFocusOrder (i);
        const int result = i == count ? 0 : i; // the last button always cancels
        button->onClick = [this, result] { exitModalState (result); };
        row.items.add (juce::FlexItem (*button)
                           .withMinWidth ((float) button->getBestWidthForHeight (DialogButton::height))
                           .withHeight ((float) DialogButton::height)
                           .withMargin (juce::FlexItem::Margin (0.0f, 10.0f, 0.0f, 10.0f)));
        addAndMakeVisible (*button);
        buttons_.push_back (std::move (button));
    }
    row.performLayout (buttonRow);

    setBounds (frame_.getBounds());

    if (common::RuntimeEnvironment::instance().getHostType() != common::RuntimeEnvironment::desktopHost)
        setInterceptsMouseClicks (false, true);
    keepAboveOwner (*this, associated_.getComponent());
}

AlertWindow::~AlertWindow()
{
    setLookAndFeel (nullptr);
}

namespace
{
/** Set while a question puts itself in front again, so that doing so starts no new pass. */
bool restackingModalWindows = false;
} // namespace

void AlertWindow::broughtToFront()
{
    keepModalWindowsBeneath (*this);
}

void keepModalWindowsBeneath (juce::Component& window)
{
    // When the modal windows are brought forward on X11 (a focus change, a click on a window
    // they block), each lower one is restacked against the one that should cover it, and a
    // window manager may take such a request as "to the bottom". A question asked over a
    // task's progress window would then lie beneath it, or beneath every window, never
    // answered; a page under its dialog would lie beneath the main window. Once that pass is
    // over, the lower windows go back beneath this one, each beneath the one above it, and this
    // one is asked to the front, which brings up the window it is the dialog of.
    if (restackingModalWindows)
        return;
    juce::Component::SafePointer<juce::Component> self (&window);
    juce::MessageManager::callAsync ([self]
    {
        auto* top = self.getComponent();
        auto& modals = *juce::ModalComponentManager::getInstance();
        if (top == nullptr || top->getPeer() == nullptr || modals.getModalComponent (0) != top)
            return;
        auto* upper = top->getPeer();
        for (int i = 1; i < modals.getNumModalComponents(); ++i)
            if (auto* lower = modals.getModalComponent (i); lower != nullptr && lower->isShowing())
                if (auto* peer = lower->getPeer(); peer != nullptr && peer != upper)
                {
                    peer->toBehind (upper);
                    upper = peer;
                }
        const juce::ScopedValueSetter<bool> restacking (restackingModalWindows, true);
        top->toFront (true);
    });
}

void AlertWindow::parentHierarchyChanged()
{
    juce::AlertWindow::parentHierarchyChanged();
    // A new desktop window (the title bar's style changed) is a new window to the manager.
    keepAboveOwner (*this, associated_.getComponent());
}

void keepAboveOwner (juce::Component& box, juce::Component* associated)
{
    // Told nothing, a window manager stacks the box as a window of its own: raising it, or the
    // restacking of the modal windows beneath it (broughtToFront, the framework's own), could
    // leave another of the program's windows between the box and the window it speaks over,
    // hiding that window while the box asks about it. Named as that window's own, the box
    // keeps it just beneath.
    auto* owner = associated != nullptr ? associated->getTopLevelComponent() : nullptr;
    if (owner == nullptr || owner == &box || ! owner->isOnDesktop() || ! box.isOnDesktop())
        return;
    setModalFor ((unsigned long) reinterpret_cast<juce::pointer_sized_uint> (box.getWindowHandle()),
                 (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (owner->getWindowHandle()));
}

void AlertWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A message the editor cannot use the wheel for hands it back here: it then goes on as
    // for any other place of the window.
    if (! forwardingWheel_ && messageEditor_.isVisible() && messageEditor_.getBounds().contains (event.getEventRelativeTo (this).getPosition()))
    {
        const juce::ScopedValueSetter<bool> forwarding (forwardingWheel_, true);
        messageEditor_.mouseWheelMove (event.getEventRelativeTo (&messageEditor_), wheel);
        return;
    }
    juce::AlertWindow::mouseWheelMove (event, wheel);
}

void AlertWindow::paint (juce::Graphics& g)
{
    g.fillAll (getWindowBackground (*this));
}

void AlertWindow::lookAndFeelChanged()
{
    applyAlertWindowFlags (*this);
}

//==============================================================================
juce::AlertWindow* VelaruneLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                           const juce::String& button1, const juce::String& button2,
                                                           const juce::String& button3, juce::MessageBoxIconType iconType,
                                                           int numberOfButtons, juce::Component* associatedComponent)
{
    AlertWindow::Options options;
    options.title = title;
    options.message = message;
    options.iconType = iconType;
    options.buttonTexts.push_back (button1);
    if (numberOfButtons >= 2)
        options.buttonTexts.push_back (button2);
    if (numberOfButtons >= 3)
        options.buttonTexts.push_back (button3);
    options.associatedComponent = associatedComponent;
    options.resourceFolder = "dialogs/common";

    auto* window = new AlertWindow (std::move (options));
    // The user reads an address whole, to open it by hand; the log keeps it without its query.
    if (iconType == juce::MessageBoxIconType::WarningIcon)
        common::Logger::instance().log (common::Logger::Warning, "createAlertWindow@80: Alert window '" + title + "' pops up: "
                                                                     + common::LogRedaction::withoutQueries (message));
    DialogWindowPositioner::setWindowPosition (associatedComponent, window);
    return window;
}
} // namespace gui
