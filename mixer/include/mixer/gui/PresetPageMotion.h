#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/utility/ComponentAnimatorExtended.h>

#include <array>
#include <functional>
#include <memory>

/** The entrance and exit of a preset page's five animated children: when the page shows they
    slide up from 25 pixels below their place and fade in one after another (at 0, 0, 250,
    500 and 750 ms, each for 500 ms); when it hides they leave at once. A layout during the
    entrance ends it at once with every child fully opaque. */
class PresetPageMotion : private juce::ChangeListener
{
public:
    static constexpr int numChildren = 5;
    static constexpr int slideDistance = 25;

    PresetPageMotion();
    ~PresetPageMotion() override;

    /** Called when a child's slide or fade starts or ends, and when a layout ends them. */
    std::function<void()> onChildrenAnimated;

    /** The animated children in entrance order; set once, before the page shows. */
    void setChildren (const std::array<juce::Component*, numChildren>& children);

    /** Where a child stands while the page shows; it hides 25 pixels lower unless `slides`
        is false. */
    void setShownBounds (int index, juce::Rectangle<int> shown, bool slides = true);
    juce::Rectangle<int> getShownBounds (int index) const { return shownBounds[(size_t) index]; }
    juce::Rectangle<int> getHiddenBounds (int index) const { return hiddenBounds[(size_t) index]; }

    /** From the page's visibilityChanged(): plays the entrance or the exit. */
    void pageVisibilityChanged (bool visible);

    /** From the page's resized(), once the bounds are set: ends a running sequence at once and
        places the children for the page's visibility. */
    void placeChildren();

    bool isShowing() const noexcept { return showing; }
    bool isAnimating() const noexcept { return animating; }
    utility::ComponentAnimatorExtended& getAnimator() noexcept { return animator; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool showing = false;
    bool animating = false;
    std::array<juce::Component*, numChildren> children {};
    std::array<juce::Rectangle<int>, numChildren> shownBounds, hiddenBounds;
    utility::ComponentAnimatorExtended::Schedule entrance, exit;
    utility::ComponentAnimatorExtended animator;

    JUCE_DECLARE_NON_COPYABLE (PresetPageMotion)
};

/** The parts both preset pages are made of. */
namespace presetpage
{
/** A large centred heading, transparent until the entrance fades it in. */
void setUpHeading (juce::Label& heading, const juce::String& name, const juce::String& text);

/** The product picture from the definition's logo resource; null when it has none. */
std::unique_ptr<juce::Drawable> createProductImage (const ProductDefinition& definition);

/** The page's main key (white, connected on left and right). */
std::unique_ptr<IlluminatedButton> createMainButton (const juce::String& text);
/** The page's file link: its text alone, without body or outline. */
std::unique_ptr<IlluminatedButton> createFileButton (const juce::String& text);

/** The upper part of a page of `width` by `height`: places the product image and the two
    headings (children 0 and 1 of the motion) and gives what is left. */
struct Layout
{
    int innerWidth = 0;
    int availableHeight = 0;
    int y = 0;
    int remainingHeight = 0;

    /** A row of at most `maximum` pixels taken from the remaining height. */
    int takeRow (int maximum);
    /** x of something `width` wide centred in the inner width. */
    int centredX (int width) const { return 20 + (innerWidth - width) / 2; }
};
Layout layOutTop (int width, int height, juce::Drawable* productImage, PresetPageMotion& motion);

/** The file link at the page's foot (child 4 of the motion), `buttonWidth` wide. */
void layOutFileRow (Layout& layout, int buttonWidth, PresetPageMotion& motion);

/** Keeps the keyboard among the page's own controls: Tab and Shift+Tab go round them, and
    never on to the mixer the page covers. The page itself never has the keyboard (Tab from
    it would leave it); its owner gives it to one of the controls. */
void keepKeyboardWithin (juce::Component& page);

/** The look's focus outline round the page's control that has the keyboard, as opaque as the
    control is while it fades in; from the page's paintOverChildren(). */
void drawFocusOutline (juce::Graphics& g, juce::Component& page);

/** Space presses the page's button that has the keyboard, as Return does; true when it did. */
bool pressFocusedButton (const juce::KeyPress& key, juce::Component& page);

/** Held around a box or a file chooser the page opens: the box takes the keyboard with it, and
    when it has gone the page's control that had the keyboard has it again (or `fallback`,
    when that control went meanwhile), so that the keys stay on the page, Escape among them.
    Does nothing without a page. */
class KeyboardReturn
{
public:
    KeyboardReturn (juce::Component* page, juce::Component* fallback);
    ~KeyboardReturn();

private:
    juce::Component::SafePointer<juce::Component> page, control, fallback;
    bool hadKeyboard = false;
    JUCE_DECLARE_NON_COPYABLE (KeyboardReturn)
};
} // namespace presetpage
