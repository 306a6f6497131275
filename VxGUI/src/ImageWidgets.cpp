/*
 * Draws resource pictures stretched to a component's bounds, and adds a three-picture button, a
 * clickable text and a picture with named states. BackgroundImage loads by URI, while Button and
 * MultiStateImage ask ImageLoader for a resource path directly; resource paths end in the same
 * image cache either way. A picture that cannot be loaded arrives as an invalid image of width and
 * height 0, so a widget sized from it becomes empty instead of failing.
 */
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ImageLoader.h>
#include <VxGUI/UITheme.h>

namespace gui
{
namespace
{
/** The cursor of tap targets, unless another part of the program gave the component one
    other than the drag and swipe cursors. */
void setPointingHandCursor (juce::Component& component)
{
    UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
        component, juce::MouseCursor::PointingHandCursor,
        { juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor });
}
} // namespace

// The suffix goes in front of the last dot: "play.png" with "_over" gives "play_over.png". A name
// without a dot, or with its last dot as the first character, gets the suffix at its end.
juce::String getImageVariantName (const juce::String& imageName, const juce::String& suffix)
{
    const auto dot = imageName.lastIndexOfChar ('.');
    if (dot <= 0)
        return imageName + suffix;
    return imageName.substring (0, dot) + suffix + imageName.substring (dot);
}

//==============================================================================
BackgroundImage::BackgroundImage (const common::URIInfo& uri)
{
    // An empty address leaves the picture invalid and the size untouched, so that a later setImage
    // can supply both.
    if (uri.getURI().isNotEmpty())
    {
        image_ = ImageLoader::loadFromURI (uri);
        setSize (image_.getWidth(), image_.getHeight());
        repaint();
    }
}

BackgroundImage::BackgroundImage (const juce::String& resourcePath)
    // An empty path is a picture set later: nothing to look for now.
    : BackgroundImage (resourcePath.isEmpty() ? common::URIInfo (juce::String()) : common::URIInfo ("resource://" + resourcePath))
{
}

void BackgroundImage::setImage (const juce::String& resourcePath, bool resize)
{
    // The prefix is what leads loadFromURI to its resource branch; a bare path has no scheme to
    // choose by.
    setImage (ImageLoader::loadFromURI (common::URIInfo ("resource://" + resourcePath)), resize);
}

void BackgroundImage::setImage (juce::Image image, bool resize)
{
    image_ = std::move (image);
    // Without resize the bounds stay and paint stretches the new picture to them. With it, an
    // invalid picture shrinks the component to 0 by 0. The repaint is separate because setting an
    // unchanged size draws nothing anew.
    if (resize)
        setSize (image_.getWidth(), image_.getHeight());
    repaint();
}

juce::AffineTransform BackgroundImage::getStretchTransform (const juce::Image& image, int width, int height)
{
    // An empty picture would mean a division by zero, so it gets the identity transform. The two
    // axes scale apart and proportions are not kept: 100 by 50 pixels on a 200 by 200 component
    // scale by 2 and 4.
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    return juce::AffineTransform::scale ((float) width / (float) image.getWidth(),
                                         (float) height / (float) image.getHeight());
}

void BackgroundImage::paint (juce::Graphics& g)
{
    if (! image_.isValid())
        return;
    // Images are drawn with the context's current opacity, which may be left over from earlier
    // drawing.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image_, getStretchTransform (image_, getWidth(), getHeight()));
}

// Takes a point in the other component's coordinates and answers whether the picture is opaque
// enough there, so that clicks on transparent parts can pass.
bool BackgroundImage::PixelTester::hitTest (const juce::Component* component, int x, int y, const BackgroundImage& image)
{
    const auto point = image.getLocalPoint (component, juce::Point<int> (x, y));
    if (point.x < 0 || point.y < 0 || point.x >= image.getWidth() || point.y >= image.getHeight())
        return false;

    const auto& picture = image.getImage();
    if (! picture.isValid())
        return false;

    // Maps the point back through the stretch: x 150 on a component 200 wide showing a picture 100
    // wide is pixel 75. The bounds check above makes the divisors at least 1 and keeps the result
    // inside the picture.
    const auto px = point.x * picture.getWidth() / image.getWidth();
    const auto py = point.y * picture.getHeight() / image.getHeight();
    // Alpha runs from 0 to 255, so a pixel counts from 127, about half opaque.
    return picture.getPixelAt (px, py).getAlpha() > 126;
}

//==============================================================================
Button::Button (juce::StringRef imageName, bool singleImage)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageRaw)
{
    const juce::String name (imageName);
    if (singleImage)
        initializeImages (name, name, name);
    else
        initializeImages (name, getImageVariantName (name, "_over"), getImageVariantName (name, "_down"));
    setPointingHandCursor (*this);
}

Button::~Button() = default;

void Button::initializeImages (const juce::String& normal, const juce::String& over, const juce::String& down)
{
    normalImage_.setImage (ImageLoader::loadFromResource (normal));
    overImage_.setImage (ImageLoader::loadFromResource (over));
    downImage_.setImage (ImageLoader::loadFromResource (down));
    // The button takes copies of the drawables, so all three must hold their pictures before this
    // call. The size then comes from the normal picture alone.
    setImages (&normalImage_, &overImage_, &downImage_);
    setSize (normalImage_.getImage().getWidth(), normalImage_.getImage().getHeight());
}

//==============================================================================
ClickableLabel::ClickableLabel (juce::StringRef text, std::function<void()> onClick, bool underlined)
    : juce::Label ({}, juce::String (text)), onClick_ (std::move (onClick))
{
    setPointingHandCursor (*this);
    if (underlined)
    {
        auto font = getFont();
        font.setUnderline (true);
        setFont (font);
        // The link colour is looked up once, at construction; a look and feel set later does not
        // change it.
        setColour (juce::Label::textColourId, getLookAndFeel().findColour (juce::HyperlinkButton::textColourId));
    }
}

void ClickableLabel::mouseUp (const juce::MouseEvent&)
{
    // The base class's mouseUp, which can open an editor on an editable label, is not called.
    if (onClick_)
        onClick_();
}

//==============================================================================
MultiStateImage::MultiStateImage (const std::list<juce::String>& states, juce::StringRef imagePath)
    : imagePath_ (imagePath), states_ (states)
{
    if (imagePath_.isNotEmpty())
    {
        // No state is set yet, so the picture at the plain path decides the size. Later states are
        // stretched to whatever bounds the component has then.
        refreshImage();
        setSize (image_.getWidth(), image_.getHeight());
    }
}

void MultiStateImage::setState (const juce::String& state)
{
    if (state == state_)
        return;
    state_ = state;
    refreshImage();
}

void MultiStateImage::refreshImage()
{
    // For "led.png" the state "on" loads "led_on.png", and the empty state loads "led.png" itself.
    const auto file = state_.isEmpty() ? imagePath_ : getImageVariantName (imagePath_, "_" + state_);
    image_ = ImageLoader::loadFromResource (file);
    repaint();
}

void MultiStateImage::paint (juce::Graphics& g)
{
    if (image_.isValid())
        g.drawImageTransformed (image_, BackgroundImage::getStretchTransform (image_, getWidth(), getHeight()));
}
} // namespace gui
