#pragma once

// No JUCE here: the X11 side of the tests includes it without JUCE's names.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
/** What the X server of the test says about windows and selections (own connection each call;
    a window that is gone simply counts as absent). */
namespace xwindows
{
/** Whether some client owns the selection (e.g. "WM_S0", "_NET_SYSTEM_TRAY_S0"). */
bool isSelectionOwned (const std::string& selection);
/** Whether a running window manager has announced itself (EWMH: the root window names the manager's
    check window, which names itself), which it does once it manages the display. */
bool isWindowManagerAnnounced();
/** Whether a window mapped now is taken in by the window manager (it gets a WM_STATE) within
    the bound. A manager still starting can drop a window mapped at the wrong moment, so a
    probe window of our own is mapped, and mapped again, until the manager takes it. */
bool managesNewWindows (int maxSeconds);
/** Whether the window manager has dealt with every request the display had before the call,
    within the bound: it is asked for the frame of a probe window of its own (EWMH's
    _NET_REQUEST_FRAME_EXTENTS), which it answers in turn, after what came before. A restack
    or raise asked for just before has then been carried out. */
bool windowManagerCaughtUp (int maxSeconds);
/** Every window of the display whose _NET_WM_PID is the process's, mapped or not. */
std::vector<unsigned long> windowsOfProcess (pid_t pid);
/** Whether the window and all its ancestors are mapped. */
bool isViewable (unsigned long window);
/** Whether `window` lies inside `ancestor` (at any depth). */
bool isInside (unsigned long window, unsigned long ancestor);
/** The window's name (WM_NAME); empty when it has none. */
std::string nameOf (unsigned long window);
/** Whether the window's WM_CLASS (instance or class) is the text. */
bool hasClass (unsigned long window, const std::string& text);

/** Whether the first window shows above the second: their top-level windows (the window
    manager's frames, children of the root) compared in the server's stacking order. False when
    either is gone or both share one top-level window. */
bool isAbove (unsigned long upper, unsigned long lower);
/** Whether the keyboard focus of the display is the window or lies inside it. */
bool hasInputFocus (unsigned long window);

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};
/** Where the window lies on the screen (its own area, without a window manager's frame). */
Geometry geometryOf (unsigned long window);
/** The numbers of a CARDINAL property of the window (0: the root window), such as the work
    area or a frame's extents a window manager announces; empty when it has none. */
std::vector<int> cardinalsOf (unsigned long window, const std::string& property);

/** What the screen shows now in the area (root window coordinates), as a user sees it: one
    0xffRRGGBB value a pixel, row by row; empty when there is no display or the area is not
    wholly on the screen. */
std::vector<unsigned int> screenPixels (int x, int y, int width, int height);

/** The deepest window under the pointer now (0 when the pointer is on the root alone or
    there is no display), and the pointer's place on the screen. */
unsigned long windowUnderPointer (int* rootX = nullptr, int* rootY = nullptr);
/** For a failure message: the window's id, place, size, whether it is viewable, its name and
    process, and the same for each of its parents up to the root. */
std::string describe (unsigned long window);
/** For a failure message: where the pointer is and what lies under it (as `describe`). */
std::string describePointer();

/** Sends the window a left-button press or release at the point (in its own coordinates),
    as the X server delivers one there. It goes to the window's own clients whoever holds the
    pointer, after every event the server sent them before. */
bool sendLeftButton (unsigned long window, int x, int y, bool pressed);

/** Sends the window the configure notice a window manager sends when it restacks or focuses
    it without moving it (ICCCM's synthetic notice): its place and size as they are. */
bool sendConfigureNotice (unsigned long window);
/** Moves the window from another client, as a window manager does for a drag of its title bar. */
bool moveBy (unsigned long window, int dx, int dy);

/** Owns a selection, with a window of its own, for as long as it lives: a client that holds
    the place of a tray or window manager and answers nothing. */
class SelectionOwner
{
public:
    explicit SelectionOwner (const std::string& selection);
    ~SelectionOwner();
    SelectionOwner (const SelectionOwner&) = delete;
    SelectionOwner& operator= (const SelectionOwner&) = delete;

    bool owns() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
    std::string name;
};

/** A window manager that lags as a busy one does, driven by the test: it takes the display's
    requests to map and configure its top-level windows (no frame), maps a window at once and
    holds each configure request until the test grants it, oldest first. */
class LaggingWindowManager
{
public:
    LaggingWindowManager();
    ~LaggingWindowManager();
    LaggingWindowManager (const LaggingWindowManager&) = delete;
    LaggingWindowManager& operator= (const LaggingWindowManager&) = delete;

    /** Whether it took the requests (no other manager has them). */
    bool owns() const noexcept { return owning; }
    /** Takes what came in (mapping what asked to be mapped); the configure requests held. */
    int heldRequests();
    /** Carries out the requests held, in the order they came. */
    void grantAll();

private:
    struct Request
    {
        unsigned long window = 0, mask = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    void* display = nullptr;
    bool owning = false;
    std::vector<Request> held;
};

/** A tray that takes each window the moment it can: as soon as a new window shows it speaks
    XEmbed (its _XEMBED_INFO), and on a dock request as any tray does. Its answer often reaches
    the icon while the icon is still asking. It holds the icons in a window of its own and maps
    them. */
class QuickTray
{
public:
    QuickTray();
    ~QuickTray();
    QuickTray (const QuickTray&) = delete;
    QuickTray& operator= (const QuickTray&) = delete;

    bool owns() const;
    /** The window that holds the icons. */
    unsigned long holder() const { return holderWindow; }

private:
    struct Worker;
    std::unique_ptr<Worker> worker;
    unsigned long holderWindow = 0;
};
} // namespace xwindows
} // namespace testsupport
