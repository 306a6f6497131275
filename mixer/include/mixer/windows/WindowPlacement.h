#pragma once

#include <mixer/WindowContent.h>

class ConsoleWindow;

/** Where the mixer window contents put their window on the displays. */
namespace windowplacement
{
/** Restored positions closer than this to a display's right or bottom edge are not used. */
constexpr int positionMargin = 24;

/** The display whose whole area holds the point, else the one whose centre is nearest (a
    later display wins a tie); null without displays. */
const juce::Displays::Display* displayFor (juce::Point<int> point);

/** Where the window's frame (title bar and borders included) stands on the screen: the
    position the settings keep. A window placed at a position has its frame put there by the
    window manager until the frame is known, so keeping the client area's position instead
    would move the window down by its title bar at every start. Without a frame (no window
    manager, or not on the desktop) it is the component's own screen position. */
juce::Point<int> framePosition (const juce::Component& window);

/** Moves the window so that its frame stands at `position` (see framePosition). */
void placeFrameAt (juce::Component& window, juce::Point<int> position);

/** The width of the union of every display's user area. */
int unionOfUserAreasWidth();

/** The position to ask for a window's client area (its bounds `client`, `frame` the borders the
    window manager put around it, none while unknown) so that the whole frame lies inside
    `area`, moved no further than needed. Window managers read such a request in one of two
    ways once they have framed a window: as the client area's place (the frame's borders then
    lie above and left of it) or as the frame's place; the position keeps the frame inside
    either way. Where the frame cannot fit, its top and left edges stay on the area. Before the
    frame is known a manager puts the frame at the position asked, and the client's size is
    kept inside. */
juce::Point<int> positionInside (juce::Rectangle<int> client, juce::BorderSize<int> frame, juce::Rectangle<int> area);

/** Moves a window on the desktop (or one about to go there) so that its frame, as far as it is
    known, lies inside the room its display leaves to windows (its user area less the panels
    the window manager announces; see positionInside). A window saved on a larger screen, or
    centred with its menu bar or title bar not counted, would otherwise hang off the display's
    lower or right edge. Nothing for a child component. */
void keepOnDisplay (juce::Component& window);

/** Moves `window`'s frame to a saved position when that lies strictly inside the user area of
    its display, at least positionMargin from the right and bottom edges; else centres it on the
    screen. Its size stays; the window is then kept on its display (keepOnDisplay). */
void placeAtSavedPosition (juce::Component& window, juce::Point<int> position);

/** What a window content sizes: its window, or the content itself when it has none. */
juce::Component& sizedComponent (ConsoleWindow* window, juce::Component& content);

/** The height of the content's window: the content's fixed height and the window's menu bar. */
int windowHeight (const ConsoleWindow* window, int fixedHeight);

/** Sets the bounds of what the content sizes, cancelling the window's running bounds
    animations first; with `animate`, moves there over the window's animation time. */
void setSizedBounds (ConsoleWindow* window, juce::Component& content, juce::Rectangle<int> bounds, bool animate);
/** Gives the window a restored width (kept between the content's limits: a damaged state
    file must not ask for a window wider than the strips or the screens) and its saved
    position. */
void restoreWindow (ConsoleWindow* window, juce::Component& content, const WindowContent::Settings&,
                    int minimumWidth, int maximumWidth, int fixedHeight);
} // namespace windowplacement
