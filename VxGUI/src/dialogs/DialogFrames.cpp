/*
 * Builds the parts that dialogs are made of. A frame stacks a logo, two separators, help links and
 * social network buttons, and works out the free area between the separators for its owner to
 * fill. A modal window sizes itself around a content component, a title and two pictures, then
 * lays them out in resized(). It leaves its stacking to keepModalWindowsBeneath and
 * keepAboveOwner, as the message box does. Buttons are painted from three pictures, and small free
 * helpers give the windows a common background, path rule and title bar flags.
 */
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include "../desktop/TransientHint.h"
#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/ImageLoader.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/SocialNetworks.h>
#include <VxCommon/UserMessages.h>

namespace gui
{
namespace
{
bool isDesktopHost()
{
    return common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost;
}

} // namespace

// Reads the look and feel directly, so a colour set on the window itself has no effect. The check
// comes first because findColour trips a debug assertion for an id that was not set.
juce::Colour getWindowBackground (const juce::Component& window)
{
    auto& lookAndFeel = window.getLookAndFeel();
    return lookAndFeel.isColourSpecified (juce::ResizableWindow::backgroundColourId)
               ? lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId)
               : juce::Colours::black;
}

juce::String getResourcePath (const juce::String& folder, const juce::String& name)
{
    return folder.isEmpty() ? name : folder + "/" + name;
}

void applyAlertWindowFlags (juce::AlertWindow& window)
{
    const int flags = window.getLookAndFeel().getAlertBoxWindowFlags();
    window.setUsingNativeTitleBar ((flags & juce::ComponentPeer::windowHasTitleBar) != 0);
    // The shadow needs an opaque window as well as the flag, so setOpaque() has to come before
    // this call to count.
    window.setDropShadowEnabled (window.isOpaque() && (flags & juce::ComponentPeer::windowHasDropShadow) != 0);
}

//==============================================================================
juce::Rectangle<int> DialogHelper::getDialogArea (const juce::Component* component)
{
    const auto area = DesktopService::get().getDisplayArea (component);
    // Nine tenths of the display area, centred in it: 1920 by 1080 at the origin gives 1728 by 972
    // at (96, 54).
    const int width = area.getWidth() * 9 / 10;
    const int height = area.getHeight() * 9 / 10;
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

void DialogWindowPositioner::setWindowPosition (const juce::Component* reference, juce::Component* window)
{
    if (window == nullptr)
        return;
    const auto area = DesktopService::get().getDisplayArea (reference);
    const int w = window->getWidth();
    const int h = window->getHeight();
    window->setBounds (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h);
    // One taller or wider than the area keeps its top and left edges on the screen.
    WindowPlacement::keepInsideWorkArea (*window);
}

//==============================================================================
VelaruneDialogWindowComponent::VelaruneDialogWindowComponent (juce::StringRef resourceFolder, int contentHeight)
    : CompositeComponent (resourceFolder)
{
    setInterceptsMouseClicks (false, true);
    const common::UserMessageAccessor messages ("Dialogs/Common");

    logo_ = &addChild<BackgroundImage> (0, 0, getResource (logoImage));
    logo_->setInterceptsMouseClicks (false, false);

    topSeparator_ = &addChild<BackgroundImage> (getResource (separatorImage));
    // Without its pictures (a program started without its resources) the frame keeps a width
    // of its own: a frame of no width hides what it holds, buttons included, and its box would
    // take the input of the program while nobody can see or click it.
    const int separatorWidth = topSeparator_->getWidth() > 0 ? topSeparator_->getWidth() : widthWithoutPictures;
    const int width = juce::jmin (DialogHelper::getDialogArea (nullptr).getWidth(), separatorWidth);
    topSeparator_->setInterceptsMouseClicks (false, false);
    // The parts are placed from the top down. With a logo 60 high, separators 4 high and a
    // contentHeight of 200, the upper separator covers y 60 to 64 and the lower one starts at 60 +
    // 200 + 4 = 264, leaving 200 between them.
    topSeparator_->setBounds (0, logo_->getBottom(), width, topSeparator_->getHeight());

    bottomSeparator_ = &addChild<BackgroundImage> (0, topSeparator_->getY() + contentHeight + topSeparator_->getHeight(),
                                                  getResource (separatorImage));
    bottomSeparator_->setSize (width, bottomSeparator_->getHeight());

    auto linkFont = UITheme::getInstance().getMediumFont();
    linkFont.setUnderline (true);
    const float pointHeight = linkFont.getHeightInPoints();

    narrow_ = width < separatorWidth;
    juce::Grid help;
    help.templateRows = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    // templateRows names a single row; in the narrow layout the second and third items fall into
    // implicit rows, which autoRows makes equally high.
    help.autoRows = help.autoColumns = juce::Grid::TrackInfo (juce::Grid::Fr (1));
    juce::Rectangle<int> helpArea, socialArea;
    const auto& bottom = *bottomSeparator_;
    if (narrow_)
    {
        logo_->setCentrePosition (topSeparator_->getX() + topSeparator_->getWidth() / 2, logo_->getBounds().getCentreY());
        help.autoFlow = juce::Grid::AutoFlow::row;
        help.rowGap = juce::Grid::Px (3);
        // Room for three lines: a point height of 12 gives 36 + 45 = 81, less two gaps of 3, so 25
        // for each row.
        helpArea = { bottom.getX() + 10, bottom.getBottom(), juce::jmax (0, bottom.getWidth() - 20),
                     juce::jmax (0, juce::roundToInt (pointHeight * 3.0f) + 45) };
        socialArea = { logo_->getX(), logo_->getBottom() - 30, logo_->getWidth(), 40 };
    }
    else
    {
        // The columns share the width 1 : 3 : 2 after two gaps of 10: a separator 640 wide gives a
        // help area of 620 and columns of 100, 300 and 200.
        help.templateColumns = { juce::Grid::TrackInfo (juce::Grid::Fr (1)), juce::Grid::TrackInfo (juce::Grid::Fr (3)),
                                 juce::Grid::TrackInfo (juce::Grid::Fr (2)) };
        help.autoFlow = juce::Grid::AutoFlow::column;
        help.columnGap = juce::Grid::Px (10);
        helpArea = { bottom.getX() + 10, bottom.getBottom() + 10, juce::jmax (0, bottom.getWidth() - 20),
                     juce::jmax (0, juce::roundToInt (pointHeight) + 6) };
        socialArea = { logo_->getRight(), 0, topSeparator_->getWidth() - logo_->getWidth(), logo_->getBottom() };
    }

    auto& helpText = addChild<juce::Label> (juce::String(), messages ("Help"));
    helpText.setFont (UITheme::getInstance().getMediumFont());
    helpText.setColour (juce::Label::textColourId, getLookAndFeel().findColour (juce::Label::textColourId));
    helpText.setJustificationType (juce::Justification::centred);

    knowledgeBaseLink_ = &addChild<ClickableLabel> (messages ("VelaruneKB"), []
    {
        UrlLauncher::open (common::RuntimeEnvironment::instance().getKnowledgeBasePage());
    }, true);
    supportLink_ = &addChild<ClickableLabel> (messages ("VelaruneSupport"), [this]
    {
        auto* service = common::ServiceLocator::instance().getServiceInstance<helpdesk::TicketCreationService> (
            helpdesk::TicketCreationService::serviceKey);
        if (service != nullptr)
            service->createTicket (this);
    }, true);
    for (auto* link : { knowledgeBaseLink_, supportLink_ })
    {
        link->setFont (linkFont);
        link->setJustificationType (juce::Justification::centred);
    }

    help.items = { juce::GridItem (helpText), juce::GridItem (*knowledgeBaseLink_), juce::GridItem (*supportLink_) };
    help.performLayout (helpArea);

    addSocialButtons (socialArea);

    setBoundsToChildrenBounds();
    setSize (getWidth(), juce::jmax (0, getHeight() + 10));

    // Comes last, as it uses the frame's final width. If the lower separator lies above the upper
    // one's bottom, as with a negative contentHeight, the area is empty instead of having a
    // negative height.
    const int topBottom = topSeparator_->getBottom();
    contentArea_ = { 0, juce::jmin (bottom.getY(), topBottom), getWidth(), juce::jmax (0, bottom.getY() - topBottom) };
}

void VelaruneDialogWindowComponent::addSocialButtons (juce::Rectangle<int> area)
{
    auto* service = common::ServiceLocator::instance().getServiceInstance<common::SocialNetworkService> (
        common::SocialNetworkService::serviceKey);
    if (service == nullptr)
        return;

    juce::Grid social;
    social.templateRows = { juce::Grid::TrackInfo (juce::Grid::Px (40)) };
    social.justifyItems = juce::Grid::JustifyItems::center;
    social.alignItems = juce::Grid::AlignItems::center;
    social.justifyContent = juce::Grid::JustifyContent::center;
    social.alignContent = juce::Grid::AlignContent::center;

    // Each button adds its width and 5, so starting at -5 leaves gaps between buttons but none
    // after the last: three buttons 32 wide give -5 + 3 * 37 = 106.
    int total = -5;
    for (const auto& name : service->getSocialNetworkNames())
    {
        auto& button = addChild<Button> (getResource (name + ".png"), false);
        // The pages are for the mouse: with the keyboard focus a logo would take the Return
        // meant for the dialog's own button.
        button.setWantsKeyboardFocus (false);
        button.onClick = [name]
        {
            // Looked up again at the click: the service may have changed its pages since.
            auto* networks = common::ServiceLocator::instance().getServiceInstance<common::SocialNetworkService> (
                common::SocialNetworkService::serviceKey);
            if (networks != nullptr && networks->hasSocialNetwork (name))
                UrlLauncher::open (networks->getSocialNetwork (name).second);
        };
        social.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
        social.items.add (juce::GridItem (button));
        socialButtons_.push_back (&button);
        total += button.getWidth() + 5;
    }
    if (socialButtons_.empty())
        return;
    social.performLayout ({ area.getX() + (area.getWidth() - total) / 2, area.getY(), total, area.getHeight() });
}

//==============================================================================
DialogWindow::DialogWindow (juce::StringRef resourceFolder, const juce::String& title, juce::Component* content,
                            juce::Component* associatedComponent, bool closeOnOutsideClick)
    : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, associatedComponent),
      resourceFolder_ (resourceFolder),
      topImage_ (getResource (topImage)),
      bottomImage_ (getResource (bottomImage)),
      content_ (content),
      associated_ (associatedComponent),
      closeOnOutsideClick_ (closeOnOutsideClick)
{
    // The layout works through content_; ownedContent_ holds a component just when this window has
    // to delete it. Content passed to the constructor stays the caller's until setOwnedContent().
    if (content_ == nullptr)
    {
        // Every dialog has a content; an empty one keeps the layout working.
        ownedContent_ = std::make_unique<juce::Component>();
        content_ = ownedContent_.get();
    }

    titleLabel_.setText (title, juce::dontSendNotification);
    titleLabel_.setJustificationType (juce::Justification::centred);
    titleLabel_.setFont (getLookAndFeel().getAlertWindowTitleFont());

    topImage_.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (topImage_);
    addAndMakeVisible (bottomImage_);
    addAndMakeVisible (content_);
    addAndMakeVisible (titleLabel_);

    const auto area = DialogHelper::getDialogArea (associatedComponent);
    // As wide as the wider of top picture and content, as high as the four stacked parts, both
    // limited to the dialog area. The content needs its size before it comes here, since the
    // window is measured from it.
    const int width = juce::jmin (area.getWidth(), juce::jmax (topImage_.getWidth(), content_->getWidth()));
    const int height = juce::jmin (area.getHeight(),
                                   topImage_.getHeight() + content_->getHeight() + bottomImage_.getHeight() + titleHeight);
    // A change of size runs resized(), so the children and content_ have to be set up before this.
    setBounds (area.getX() + area.getWidth() / 2 - width / 2, area.getY() + area.getHeight() / 2 - height / 2, width, height);

    if (! isDesktopHost())
        setInterceptsMouseClicks (false, true);
    setOpaque (true);
    // Named before it shows: a window manager reads a window's state as it takes it in.
    keepAboveOwner (*this, associated_.getComponent());
}

// The content is deleted while the window's other members still exist; a deleted component takes
// itself out of its parent.
DialogWindow::~DialogWindow()
{
    ownedContent_.reset();
}

// Takes over deletion and nothing else: content_ and the child list stay as they are, so this must
// be the component the constructor already got. One owned before is deleted here.
void DialogWindow::setOwnedContent (std::unique_ptr<juce::Component> content)
{
    ownedContent_ = std::move (content);
}

// The pictures call this from the constructor's initialiser list, so resourceFolder_ has to be
// declared before them.
juce::String DialogWindow::getResource (const juce::String& name) const
{
    return getResourcePath (resourceFolder_, name);
}

// The base class is not called, so the title shown is titleLabel_, not the look and feel's own
// drawing.
void DialogWindow::paint (juce::Graphics& g)
{
    g.fillAll (getWindowBackground (*this));
}

void DialogWindow::paintOverChildren (juce::Graphics& g)
{
    g.setColour (getWindowBackground (*this).brighter (0.4f));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void DialogWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    auto placeImage = [w] (BackgroundImage& image, int y)
    {
        const auto& picture = image.getImage();
        if (! picture.isValid() || picture.getWidth() == 0 || picture.getHeight() == 0)
            return;
        // Pictures keep their natural size. One 300 wide in a window of 400 starts at 50; one 500
        // wide starts at -50 and is cut equally on both sides.
        image.setBounds ((int) ((w - picture.getWidth()) * 0.5), y, picture.getWidth(), picture.getHeight());
    };
    placeImage (topImage_, 0);
    placeImage (bottomImage_, h - bottomImage_.getImage().getHeight());

    titleLabel_.setBounds (0, topImage_.getHeight(), w, titleHeight);

    if (content_ != nullptr)
    {
        const int contentHeight = juce::jmax (0, h - topImage_.getHeight() - bottomImage_.getHeight() - titleHeight);
        // The width can shrink here but not grow back: content cut to a narrow window stays narrow
        // when the window widens.
        content_->setSize (juce::jmin (content_->getWidth(), w), contentHeight);
        content_->setCentrePosition (w / 2, (titleLabel_.getBottom() + bottomImage_.getY()) / 2);
    }
}

// Called when the user clicks something this modal window blocks. The result 0 is also what the
// last button of a message box gives, so it reads as a cancel.
void DialogWindow::inputAttemptWhenModal()
{
    juce::AlertWindow::inputAttemptWhenModal();
    if (closeOnOutsideClick_)
        exitModalState (0);
}

// A changed title bar style can create a new desktop window, which then shows up in
// parentHierarchyChanged().
void DialogWindow::lookAndFeelChanged()
{
    applyAlertWindowFlags (*this);
}

// The owner relation belongs to the desktop window, so a new one needs it set again. With the
// associated component gone, keepAboveOwner() gets null and returns.
void DialogWindow::parentHierarchyChanged()
{
    juce::AlertWindow::parentHierarchyChanged();
    keepAboveOwner (*this, associated_.getComponent());
}

void DialogWindow::broughtToFront()
{
    keepModalWindowsBeneath (*this);
}

//==============================================================================
DialogButton::DialogButton (const juce::String& text)
    : juce::Button (text)
{
    setButtonText (text);
    setSize (getBestWidthForHeight (height), height);
}

DialogButton::~DialogButton() = default;

// The height is ignored. The width is that of the text, rounded up, plus 31: 48.3 gives 49 + 31 =
// 80. A new text does not resize the button, so its owner has to ask again.
int DialogButton::getBestWidthForHeight (int) const
{
    const auto font = UITheme::getInstance().getMediumFont();
    return (int) std::ceil (font.getStringWidthFloat (getButtonText())) + 31;
}

juce::Image DialogButton::getImage (const juce::String& name, bool down) const
{
    return ImageLoader::loadFromResource ("dialogs/common/" + name + (down ? "_down.png" : "_up.png"));
}

// Draws two end caps and stretches the middle picture between them: a button 200 wide with caps of
// 10 and 12 gets its middle at x 10, 178 wide.
void DialogButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const bool pressed = down || getToggleState();
    const auto left = getImage ("button_left", pressed);
    const auto right = getImage ("button_right", pressed);
    const auto middle = getImage ("button_middle", pressed);

    int remaining = getWidth();
    int leftWidth = 0;
    // A side connected to a neighbour gets no cap, so the middle runs to that edge and the buttons
    // join. A missing cap picture has the same effect.
    if (! isConnectedOnLeft())
    {
        if (left.isValid())
        {
            g.drawImageAt (left, 0, 0);
            leftWidth = left.getWidth();
        }
    }
    remaining -= leftWidth;

    if (! isConnectedOnRight() && right.isValid())
    {
        g.drawImageAt (right, getWidth() - right.getWidth(), 0);
        remaining -= right.getWidth();
    }

    if (middle.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImage (middle, juce::Rectangle<float> ((float) leftWidth, 0.0f, (float) remaining, (float) middle.getHeight()),
                     juce::RectanglePlacement::stretchToFit);

    juce::Colour colour;
    // In a radio group the buttons not chosen get darker text; outside one, toggling does not
    // change the text colour.
    if (getRadioGroupId() != 0)
        colour = getToggleState() ? findColour (juce::TextButton::textColourOnId)
                                  : findColour (juce::TextButton::textColourOffId).darker (0.4f);
    else
        colour = findColour (juce::TextButton::textColourOffId);

    g.setFont (UITheme::getInstance().getMediumFont());
    g.setColour (colour);
    // Two pixels less height lift the centred text by one. Text too long for its one line is
    // squeezed, then shortened.
    g.drawFittedText (getButtonText(), 0, 0, getWidth(), getHeight() - 2, juce::Justification::centred, 1, 0.0f);
}
} // namespace gui
