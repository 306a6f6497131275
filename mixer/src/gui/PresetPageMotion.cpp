/*
 * Moves and fades the five children of a preset page in and out, and supplies the parts such pages
 * share: headings, buttons, row layout and keyboard focus. The page hands over its children once,
 * sets the shown bounds of each in its resized(), and then calls placeChildren(), which puts them
 * in place and ends a running animation. A change of visibility starts the entrance or exit
 * schedule. Children are addressed by index, so each page must keep to the order the layout
 * functions use: two headings first, the file button last.
 */
#include <mixer/gui/PresetPageMotion.h>

PresetPageMotion::PresetPageMotion()
{
    // Once the schedule has run to its end, placeChildren() has nothing left to stop.
    animator.completionFunction = [this] { animating = false; };
    animator.getAnimator().addChangeListener (this);
}

PresetPageMotion::~PresetPageMotion()
{
    animator.getAnimator().removeChangeListener (this);
}

void PresetPageMotion::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChildrenAnimated)
        onChildrenAnimated();
}

void PresetPageMotion::setChildren (const std::array<juce::Component*, numChildren>& newChildren)
{
    // The two headings enter together, and the other children follow one after another, 250 apart.
    // On the way out all start at once.
    static constexpr std::array<int, numChildren> entranceStarts { 0, 0, 250, 500, 750 };

    children = newChildren;
    entrance.clear();
    exit.clear();
    for (size_t i = 0; i < children.size(); ++i)
    {
        entrance.push_back ({ children[i], false, shownBounds[i], 1.0f, entranceStarts[i], 500, 0.0, 0.0 });
        exit.push_back ({ children[i], false, hiddenBounds[i], 0.0f, 0, 0, 0.0, 0.0 });
    }
}

void PresetPageMotion::setShownBounds (int index, juce::Rectangle<int> shown, bool slides)
{
    shownBounds[(size_t) index] = shown;
    // A child that slides rests slideDistance below its place while hidden; one that doesn't slide
    // only fades.
    hiddenBounds[(size_t) index] = slides ? shown.translated (0, slideDistance) : shown;
}

void PresetPageMotion::pageVisibilityChanged (bool visible)
{
    showing = visible;
    // Set before the start, so that a schedule that finishes at once can still clear it.
    animating = true;
    animator.startSchedule (visible ? entrance : exit);
}

void PresetPageMotion::placeChildren()
{
    // A running animation would carry the children to the bounds they had before the resize. It is
    // cut short here, and each child gets its final alpha at once, or it would stay half faded.
    if (animating)
    {
        animator.stop();
        for (auto& entry : showing ? entrance : exit)
            if (entry.component != nullptr)
                entry.component->setAlpha (entry.finalAlpha);
        // With false the animator leaves the components where they are instead of jumping to the
        // old targets; the loop below places them.
        animator.getAnimator().cancelAllAnimations (false);
        animating = false;
        if (onChildrenAnimated)
            onChildrenAnimated();
    }

    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] != nullptr)
            children[i]->setBounds (showing ? shownBounds[i] : hiddenBounds[i]);
}

//==============================================================================
namespace presetpage
{
void setUpHeading (juce::Label& heading, const juce::String& name, const juce::String& text)
{
    heading.setName (name);
    heading.setText (juce::translate (text), juce::dontSendNotification);
    heading.setJustificationType (juce::Justification::centred);
    heading.setFont (juce::Font ("T-Star Pro Regular", 60.0f, juce::Font::plain).withExtraKerningFactor (0.1f));
    // Starts invisible, as the buttons below do; the entrance schedule fades it in.
    heading.setAlpha (0.0f);
}

// Returns null when the resource can't be parsed as XML, so callers must test the result.
std::unique_ptr<juce::Drawable> createProductImage (const ProductDefinition& definition)
{
    const auto svg = definition.getResource (ProductDefinition::Resource::Logo).asText();
    if (auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

std::unique_ptr<IlluminatedButton> createMainButton (const juce::String& text)
{
    auto button = std::make_unique<IlluminatedButton> (text, juce::Colours::white, juce::Colours::white,
                                                       juce::Colours::transparentBlack,
                                                       juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    button->setClickingTogglesState (false);
    button->setAlpha (0.0f);
    return button;
}

std::unique_ptr<IlluminatedButton> createFileButton (const juce::String& text)
{
    auto button = std::make_unique<IlluminatedButton> (text, juce::Colours::transparentBlack,
                                                       juce::Colours::transparentBlack, juce::Colours::white, 0);
    button->setClickingTogglesState (false);
    button->outlineColour = juce::Colours::transparentBlack;
    button->setAlpha (0.0f);
    return button;
}

// Hands out height from the top until none is left, so rows asked for later are the first to
// shrink. With 200 available, a band of 50 and two headings of 60 leave 30; a row of 160 then gets
// 30, and those after it 0.
int Layout::takeRow (int maximum)
{
    const auto height = juce::jmin (maximum, remainingHeight);
    remainingHeight -= height;
    return height;
}

Layout layOutTop (int width, int height, juce::Drawable* productImage, PresetPageMotion& motion)
{
    Layout layout;
    // The page keeps a margin of 20 pixels on every side; a smaller page gives 0, not a negative
    // size.
    layout.innerWidth = juce::jmax (0, width - 40);
    layout.availableHeight = juce::jmax (0, height - 40);
    layout.remainingHeight = layout.availableHeight;

    // The product's mark stands at the top of its band, the band's last 10 pixels parting it
    // from the first heading, whose capitals reach the top of their row.
    const auto band = layout.takeRow (50);
    if (productImage != nullptr)
        productImage->setTransformToFit (
            juce::Rectangle<int> (20, 20, layout.innerWidth, juce::jlimit (0, 40, band - 10)).toFloat(),
            juce::RectanglePlacement::centred);
    layout.y = 20 + band;

    for (int heading = 0; heading < 2; ++heading)
    {
        const auto rowHeight = layout.takeRow (60);
        motion.setShownBounds (heading, { 20, layout.y, layout.innerWidth, rowHeight });
        layout.y += rowHeight;
    }
    return layout;
}

void layOutFileRow (Layout& layout, int buttonWidth, PresetPageMotion& motion)
{
    const auto rowHeight = layout.takeRow (40);
    // Anchored to the bottom margin instead of layout.y. On a page 540 high, 500 are available and
    // the button sits at 480, ending 20 above the edge. If the row shrinks, the button keeps its
    // height of 40 and stays centred on the row.
    motion.setShownBounds (4,
                           { layout.centredX (buttonWidth),
                             20 + layout.availableHeight - rowHeight + (rowHeight - 40) / 2, buttonWidth, 40 },
                           false);
}

void keepKeyboardWithin (juce::Component& page)
{
    // Tab moves among the page's own controls and doesn't leave it.
    page.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    page.setWantsKeyboardFocus (false);
}

void drawFocusOutline (juce::Graphics& g, juce::Component& page)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || ! page.isParentOf (focused) || ! focused->isShowing())
        return;

    // Multiplies the alpha of the control and of its parents below the page, so the outline fades
    // in and out with its control.
    auto alpha = 1.0f;
    for (auto* c = focused; c != nullptr && c != &page; c = c->getParentComponent())
        alpha *= c->getAlpha();
    if (alpha <= 0.0f)
        return;

    // Just outside the control, clear of the control's own outline.
    const auto area = page.getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (3.0f);
    g.setColour (page.findColour (juce::TextEditor::focusedOutlineColourId).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (area, 5.0f, 2.0f);
}

// Only a plain space counts. False leaves the key to other handlers; true marks it as used. The
// click is posted as a message, so it arrives after this call has returned.
bool pressFocusedButton (const juce::KeyPress& key, juce::Component& page)
{
    if (! key.isKeyCode (juce::KeyPress::spaceKey) || key.getModifiers().isAnyModifierKeyDown())
        return false;
    auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
    if (button == nullptr || ! page.isParentOf (button) || ! button->isEnabled())
        return false;
    button->triggerClick();
    return true;
}

// Create one before a modal dialogue and let it go out of scope afterwards: the constructor notes
// which control on the page has the keyboard, and the destructor gives it back.
KeyboardReturn::KeyboardReturn (juce::Component* pageToKeep, juce::Component* fallbackControl)
    : page (pageToKeep), fallback (fallbackControl)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    hadKeyboard = pageToKeep != nullptr && pageToKeep->isParentOf (focused);
    if (hadKeyboard)
        control = focused;
}

KeyboardReturn::~KeyboardReturn()
{
    // Only a page that had the keyboard takes it back, and only while it shows.
    if (! hadKeyboard || page == nullptr || ! page->isShowing()
        || page->isParentOf (juce::Component::getCurrentlyFocusedComponent()))
        return;
    // The fallback serves when the earlier control has gone or been hidden meanwhile.
    if (control != nullptr && control->isShowing())
        control->grabKeyboardFocus();
    else if (fallback != nullptr && fallback->isShowing())
        fallback->grabKeyboardFocus();
}
} // namespace presetpage
