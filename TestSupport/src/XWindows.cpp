// No JUCE here: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <testsupport/XWindows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport::xwindows
{
namespace
{
/** A connection for one question. */
class Connection
{
public:
    // The display stays null when no connection can be made, so each user checks it before its
    // first request.
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* const display;
};

/** The window's parent; 0 when the window is gone or is the root. */
Window parentOf (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    // A child of the root gives 0 as well, so a climb by this function ends at the top-level
    // window and never reaches the root.
    return parent == root ? 0 : parent;
}

/** The first 32-bit item of the window's property when it has that type (AnyPropertyType:
    any); none when the property is absent, of another type or the window is gone. */
std::optional<unsigned long> firstItemOf (Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> item;
    // One item is asked for from offset 0. A property of another type comes back with its real
    // type but a count of 0, which the count check turns into none. Xlib hands items of format 32
    // over as longs, hence the cast.
    if (XGetWindowProperty (display, window, property, 0, 1, False, type, &actualType, &format, &count, &after, &data) == Success
        && actualType != 0 && format == 32 && count >= 1 && data != nullptr)
        item = *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return item;
}

// Visits a window before its children, depth first. A window that vanishes during the walk ends
// only its own branch, as its query fails; its siblings are still visited.
void walk (Display* display, Window window, const std::function<void (Window)>& visit)
{
    visit (window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    // The children are copied and Xlib's list freed before the recursion, so no list stays
    // allocated while deeper levels run.
    std::vector<Window> list (children, children + count);
    if (children != nullptr)
        XFree (children);
    for (auto child : list)
        walk (display, child, visit);
}
} // namespace

// Reads a whole list of CARDINAL values, up to 1024 of them. The result is empty when the property
// is absent or of another type, just as when no display opens; window 0 stands for the root.
std::vector<int> cardinalsOf (unsigned long window, const std::string& property)
{
    Connection c;
    std::vector<int> values;
    if (c.display == nullptr)
        return values;
    if (window == 0)
        window = DefaultRootWindow (c.display);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (c.display, window, XInternAtom (c.display, property.c_str(), False), 0, 1024, False, XA_CARDINAL,
                            &actualType, &format, &count, &after, &data)
            == Success
        && actualType == XA_CARDINAL && format == 32 && data != nullptr)
    {
        // Items of format 32 come as longs on the client's side.
        const auto* items = reinterpret_cast<const long*> (data);
        // Each long is narrowed to an int, so an item with all 32 bits set comes out as -1.
        values.assign (items, items + count);
    }
    if (data != nullptr)
        XFree (data);
    return values;
}

bool isSelectionOwned (const std::string& selection)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    // The server answers 0 when nobody owns the selection.
    return XGetSelectionOwner (c.display, XInternAtom (c.display, selection.c_str(), False)) != 0;
}

bool isWindowManagerAnnounced()
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto check = XInternAtom (c.display, "_NET_SUPPORTING_WM_CHECK", False);
    // An absent property becomes 0, which is no window's id, so both uses below can compare plain
    // ids.
    const auto checkWindowOf = [&] (Window window) { return (Window) firstItemOf (c.display, window, check, XA_WINDOW).value_or (0); };
    // A manager that ended leaves the root's property naming its check window, now gone: only
    // a check window that names itself (as EWMH has it) belongs to a running manager, which
    // sets it once it has taken the display.
    const auto named = checkWindowOf (XDefaultRootWindow (c.display));
    return named != 0 && checkWindowOf (named) == named;
}

// Tests for a manager by its effect: it maps a window of its own and waits for the WM_STATE
// property, which a manager puts on the windows it manages. Without one the property never appears
// and the call takes the full maxSeconds; with a limit of 0 it returns false without mapping
// anything.
bool managesNewWindows (int maxSeconds)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto wmState = XInternAtom (c.display, "WM_STATE", False);
    const auto probe = XCreateSimpleWindow (c.display, XDefaultRootWindow (c.display), 0, 0, 1, 1, 0, 0, 0);
    const auto managed = [&] { return firstItemOf (c.display, probe, wmState, AnyPropertyType).has_value(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (maxSeconds);
    bool taken = false;
    for (int attempt = 0; ! taken && std::chrono::steady_clock::now() < deadline; ++attempt)
    {
        // Mapped again now and then: a map the manager dropped while it started is not retried by it.
        if (attempt % 25 == 0)
        {
            // Attempts are at least 20 ms apart, so attempts 0, 25, 50 and so on map the probe
            // about every half second. The sync sends the request before the property is read.
            XMapWindow (c.display, probe);
            XSync (c.display, False);
        }
        taken = managed();
        if (! taken)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    XDestroyWindow (c.display, probe);
    XSync (c.display, False);
    return taken;
}

// Asks the manager a question and waits for the answer: it requests the frame extents of a window
// that is never mapped, which EWMH has the manager answer with a property. Events reach a client
// in order, so a manager that handles them in turn has dealt with the earlier ones by the time it
// answers.
bool windowManagerCaughtUp (int maxSeconds)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto extents = XInternAtom (c.display, "_NET_FRAME_EXTENTS", False);
    const auto probe = XCreateSimpleWindow (c.display, XDefaultRootWindow (c.display), 0, 0, 1, 1, 0, 0, 0);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom (c.display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // The message names the probe but is sent to the root, with the masks by which a window
    // manager listens there.
    XSendEvent (c.display, XDefaultRootWindow (c.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync (c.display, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (maxSeconds);
    bool answered = false;
    // The property is read before the clock is checked, so even a limit of 0 seconds gets one
    // look.
    while (! (answered = firstItemOf (c.display, probe, extents, XA_CARDINAL).has_value()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    XDestroyWindow (c.display, probe);
    XSync (c.display, False);
    return answered;
}

// Finds windows at every depth, parents before their children, by the process id that clients
// themselves put in _NET_WM_PID. A window without that property is not found, even if the process
// made it.
std::vector<unsigned long> windowsOfProcess (pid_t pid)
{
    std::vector<unsigned long> found;
    Connection c;
    if (c.display == nullptr)
        return found;
    const Atom pidAtom = XInternAtom (c.display, "_NET_WM_PID", False);
    walk (c.display, DefaultRootWindow (c.display), [&] (Window w) {
        // An empty optional equals no number, so windows without the property drop out here.
        if (firstItemOf (c.display, w, pidAtom, XA_CARDINAL) == (unsigned long) pid)
            found.push_back (w);
    });
    return found;
}

// Viewable means that the window and all its ancestors are mapped. It may still be covered by
// others or lie off the screen.
bool isViewable (unsigned long window)
{
    Connection c;
    XWindowAttributes attributes;
    return c.display != nullptr && XGetWindowAttributes (c.display, (Window) window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

bool isInside (unsigned long window, unsigned long ancestor)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    // The climb starts at the parent, so a window is not inside itself. It stops below the root,
    // so asking with the root as ancestor gives false.
    for (Window w = parentOf (c.display, (Window) window); w != 0; w = parentOf (c.display, w))
        if (w == (Window) ancestor)
            return true;
    return false;
}

namespace
{
/** The child of the root that holds the window (the window itself when it is one); 0 when gone. */
Window topLevelOf (Display* display, Window window)
{
    for (Window w = window; w != 0;)
    {
        // With a client window inside a manager's frame, the first step climbs to the frame; the
        // frame's parent is the root, reported as 0, so the frame is the answer.
        const auto parent = parentOf (display, w);
        if (parent == 0)
            return w;
        w = parent;
    }
    return 0;
}
} // namespace

// Compares the stacking of the top-level windows that hold the two, since a manager's frames are
// stacked and not the clients inside them. Two windows within the same top-level one are neither
// above nor below each other, so the answer is false both ways. Whether they overlap plays no
// part.
bool isAbove (unsigned long upper, unsigned long lower)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto a = topLevelOf (c.display, (Window) upper), b = topLevelOf (c.display, (Window) lower);
    if (a == 0 || b == 0 || a == b)
        return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (c.display, DefaultRootWindow (c.display), &root, &parent, &children, &count) == 0)
        return false;
    // Children come bottom first.
    int indexA = -1, indexB = -1;
    // With the root's children B, panel, A the indices are 0 for B and 2 for A, so A is above B. A
    // window not in the list keeps -1, which makes the answer false.
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == a)
            indexA = (int) i;
        if (children[i] == b)
            indexB = (int) i;
    }
    if (children != nullptr)
        XFree (children);
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
}

// True when the focus is on the window or on anything inside it, as toolkits may give the focus to
// a child window.
bool hasInputFocus (unsigned long window)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (c.display, &focused, &revert);
    // Neither value is a window to climb from: 0 means no focus at all, PointerRoot that the focus
    // follows the pointer.
    if (focused == 0 || focused == PointerRoot)
        return false;
    if (focused == (Window) window)
        return true;
    for (Window w = parentOf (c.display, focused); w != 0; w = parentOf (c.display, w))
        if (w == (Window) window)
            return true;
    return false;
}

// Reads WM_NAME, the older of the two title properties. A window without it gives an empty string,
// the same as one that is gone.
std::string nameOf (unsigned long window)
{
    Connection c;
    char* name = nullptr;
    if (c.display == nullptr || XFetchName (c.display, (Window) window, &name) == 0 || name == nullptr)
        return {};
    std::string text (name);
    XFree (name);
    return text;
}

bool hasClass (unsigned long window, const std::string& text)
{
    Connection c;
    XClassHint hint {};
    if (c.display == nullptr || XGetClassHint (c.display, (Window) window, &hint) == 0)
        return false;
    // Either half of WM_CLASS may match, whole and with the same case. The comparison comes before
    // the frees because both strings belong to Xlib's allocation.
    const bool matches = (hint.res_name != nullptr && text == hint.res_name) || (hint.res_class != nullptr && text == hint.res_class);
    if (hint.res_name != nullptr)
        XFree (hint.res_name);
    if (hint.res_class != nullptr)
        XFree (hint.res_class);
    return matches;
}

// Position in root coordinates, size without the border. On failure the Geometry is returned as it
// was constructed.
Geometry geometryOf (unsigned long window)
{
    Connection c;
    Geometry g;
    XWindowAttributes attributes;
    if (c.display == nullptr || XGetWindowAttributes (c.display, (Window) window, &attributes) == 0)
        return g;
    Window child = 0;
    // The attributes give a position relative to the parent, which under a manager may be a frame.
    // Translating the window's own 0,0 gives the place on screen: a client at 1,20 in a borderless
    // frame at 100,50 gives 101,70.
    XTranslateCoordinates (c.display, (Window) window, DefaultRootWindow (c.display), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

// Reads a rectangle of the screen as 0xAARRGGBB values with full alpha, row by row: the pixel at
// column c of row r is item r * width + c. An empty result means that nothing was read.
std::vector<unsigned int> screenPixels (int x, int y, int width, int height)
{
    Connection c;
    std::vector<unsigned int> pixels;
    if (c.display == nullptr || width <= 0 || height <= 0)
        return pixels;
    const auto root = DefaultRootWindow (c.display);
    XWindowAttributes attributes;
    // The server refuses an image that reaches outside the root window, so such a rectangle is
    // turned down before asking.
    if (XGetWindowAttributes (c.display, root, &attributes) == 0 || x < 0 || y < 0 || x + width > attributes.width
        || y + height > attributes.height)
        return pixels;
    XImage* image = XGetImage (c.display, root, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) width * (size_t) height);
    // Brings one colour channel to 8 bits, whatever the visual's depth. The mask is moved down to
    // bit 0 and the value with it. For mask 0xff0000 and value 0x123456 the level is 0x12 and
    // stays so; for the 5-bit mask 0xf800 a level of 16 becomes 16 * 255 / 31 = 131; of 10 bits
    // the lowest 2 are dropped.
    const auto part = [] (unsigned long value, unsigned long mask)
    {
        // Without this return the loop below would never find a set bit and never end.
        if (mask == 0)
            return 0u;
        int shift = 0;
        while ((mask & 1) == 0)
        {
            mask >>= 1;
            value >>= 1;
            ++shift;
        }
        const auto bits = (unsigned long) __builtin_popcountl (mask);
        const auto level = value & mask;
        return (unsigned int) (bits >= 8 ? level >> (bits - 8) : level * 255 / mask);
    };
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto value = XGetPixel (image, column, row);
            pixels.push_back (0xff000000u | (part (value, image->red_mask) << 16) | (part (value, image->green_mask) << 8)
                              | part (value, image->blue_mask));
        }
    // This frees the pixel data together with the image.
    XDestroyImage (image);
    return pixels;
}

// Descends from the root, one query per level, and returns the innermost window that holds the
// pointer, or 0 over the bare root. Either output may be null; both are left untouched when no
// display opens.
unsigned long windowUnderPointer (int* rootX, int* rootY)
{
    Connection c;
    if (c.display == nullptr)
        return 0;
    Window root = 0, child = 0, deepest = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // Each answer names the child of the window asked about that holds the pointer.
    for (Window w = DefaultRootWindow (c.display);
         XQueryPointer (c.display, w, &root, &child, &x, &y, &winX, &winY, &mask) != 0 && child != 0; w = child)
        deepest = child;
    if (rootX != nullptr)
        *rootX = x;
    if (rootY != nullptr)
        *rootY = y;
    return deepest;
}

// Builds one line for a failure message: the window, then each window around it up to the
// top-level one, joined by " in ". An entry looks like 12 [100x50 at 5,25, viewable, pid 7], with
// ids in decimal and the position on screen.
std::string describe (unsigned long window)
{
    Connection c;
    if (c.display == nullptr)
        return "no display";
    const Atom pidAtom = XInternAtom (c.display, "_NET_WM_PID", False);
    std::string text;
    for (Window w = (Window) window; w != 0; w = parentOf (c.display, w))
    {
        XWindowAttributes attributes;
        // A window that has gone has no parent to ask for, so the chain ends with it.
        if (XGetWindowAttributes (c.display, w, &attributes) == 0)
        {
            text += (text.empty() ? "" : " in ") + std::to_string (w) + " (gone)";
            break;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (c.display, w, DefaultRootWindow (c.display), 0, 0, &x, &y, &child);
        // "unviewable" is a window that is mapped itself while one of its ancestors is not.
        text += (text.empty() ? "" : " in ") + std::to_string (w) + " [" + std::to_string (attributes.width) + "x"
                + std::to_string (attributes.height) + " at " + std::to_string (x) + "," + std::to_string (y)
                + (attributes.map_state == IsViewable ? ", viewable" : attributes.map_state == IsUnmapped ? ", unmapped" : ", unviewable");
        char* name = nullptr;
        if (XFetchName (c.display, w, &name) != 0 && name != nullptr)
        {
            text += ", \"" + std::string (name) + "\"";
            XFree (name);
        }
        if (const auto pid = firstItemOf (c.display, w, pidAtom, XA_CARDINAL))
            text += ", pid " + std::to_string (*pid);
        text += "]";
    }
    return text;
}

std::string describePointer()
{
    // These start at 0 because windowUnderPointer leaves them alone when it has no display.
    int x = 0, y = 0;
    const auto under = windowUnderPointer (&x, &y);
    return "pointer at " + std::to_string (x) + "," + std::to_string (y) + " over "
           + (under != 0 ? describe (under) : std::string ("the root window alone"));
}

// Sends a made-up press or release straight to the window; the real pointer and buttons do not
// change. The position is relative to the window. True means only that the event was sent, not
// that the window's client acted on it.
bool sendLeftButton (unsigned long window, int x, int y, bool pressed)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto root = DefaultRootWindow (c.display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Real button events carry root coordinates too, so these are worked out to agree with x and
    // y.
    if (XTranslateCoordinates (c.display, (Window) window, root, x, y, &rootX, &rootY, &child) == 0)
        return false;
    XEvent event {};
    auto& b = event.xbutton;
    b.type = pressed ? ButtonPress : ButtonRelease;
    b.display = c.display;
    b.window = (Window) window;
    b.root = root;
    b.subwindow = 0;
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    b.x_root = rootX;
    b.y_root = rootY;
    // X reports the buttons as they were just before the event: none for the press, the left one
    // held for the release.
    b.state = pressed ? 0 : Button1Mask;
    b.button = Button1;
    b.same_screen = True;
    // Without propagation the event goes only to clients that selected this kind on this very
    // window.
    const bool sent = XSendEvent (c.display, (Window) window, False, pressed ? ButtonPressMask : ButtonReleaseMask, &event) != 0;
    XSync (c.display, False);
    return sent;
}

// Tells the window its present place and size again, in root coordinates, as a manager does after
// moving a frame. Nothing moves; the client merely gets the notice.
bool sendConfigureNotice (unsigned long window)
{
    Connection c;
    XWindowAttributes attributes;
    if (c.display == nullptr || XGetWindowAttributes (c.display, (Window) window, &attributes) == 0)
        return false;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates (c.display, (Window) window, DefaultRootWindow (c.display), 0, 0, &x, &y, &child);

    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = c.display;
    event.xconfigure.event = (Window) window;
    event.xconfigure.window = (Window) window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    event.xconfigure.border_width = attributes.border_width;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    const bool sent = XSendEvent (c.display, (Window) window, False, StructureNotifyMask, &event) != 0;
    XSync (c.display, False);
    return sent;
}

// Both the attributes and XMoveWindow use coordinates relative to the parent, so the sum needs no
// translation. If a manager redirects requests for this window, the move becomes a request to it:
// true then means asked, and the window may not have moved yet.
bool moveBy (unsigned long window, int dx, int dy)
{
    Connection c;
    XWindowAttributes attributes;
    if (c.display == nullptr || XGetWindowAttributes (c.display, (Window) window, &attributes) == 0)
        return false;
    XMoveWindow (c.display, (Window) window, attributes.x + dx, attributes.y + dy);
    XSync (c.display, False);
    return true;
}

// Takes the selection for an invisible window of its own. The connection stays open as long as the
// object lives, since the server ends the ownership when the window or its client goes.
SelectionOwner::SelectionOwner (const std::string& selection) : name (selection)
{
    auto* d = XOpenDisplay (nullptr);
    display = d;
    if (d == nullptr)
        return;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (d, XInternAtom (d, selection.c_str(), False), (Window) window, CurrentTime);
    // The round trip makes the server handle the claim before the constructor returns.
    XSync (d, False);
}

SelectionOwner::~SelectionOwner()
{
    if (auto* d = static_cast<Display*> (display))
    {
        // The ownership belongs to this window, so a claim made since by another client survives
        // its destruction.
        XDestroyWindow (d, (Window) window);
        XCloseDisplay (d);
    }
}

bool SelectionOwner::owns() const
{
    auto* d = static_cast<Display*> (display);
    // Compares with this object's window, so the answer turns false once somebody else has taken
    // the selection.
    return d != nullptr && XGetSelectionOwner (d, XInternAtom (d, name.c_str(), False)) == (Window) window;
}

namespace
{
// Xlib's error handler gets no user data, so the refusal is passed through this variable.
bool requestRefused = false;
int noteRefusal (Display*, XErrorEvent* error)
{
    // Only BadAccess means that the root is taken. Other errors that arrive while this handler is
    // set are swallowed without counting.
    requestRefused = requestRefused || error->error_code == BadAccess;
    return 0;
}
} // namespace

LaggingWindowManager::LaggingWindowManager()
{
    auto* d = XOpenDisplay (nullptr);
    display = d;
    if (d == nullptr)
        return;
    // Only one client may take a root window's requests: a running manager makes this refused,
    // and so does one killed a moment ago until the server notices its connection closed.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // Errors of earlier requests on this connection arrive here, while the previous handler is
    // still in place.
    XSync (d, False);
    auto* previous = XSetErrorHandler (noteRefusal);
    do
    {
        requestRefused = false;
        XSelectInput (d, DefaultRootWindow (d), SubstructureRedirectMask);
        // Errors come asynchronously; without this round trip the flag would be read before a
        // refusal could set it.
        XSync (d, False);
        owning = ! requestRefused;
        if (! owning)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    } while (! owning && std::chrono::steady_clock::now() < giveUpAt);
    // The handler applies to every connection of the process, so it is put back whether or not the
    // root was won.
    XSetErrorHandler (previous);
}

LaggingWindowManager::~LaggingWindowManager()
{
    if (auto* d = static_cast<Display*> (display))
    {
        // Requests still held exist only in this object, so they are carried out before the
        // connection closes.
        grantAll();
        XCloseDisplay (d);
    }
}

// Collects what clients have asked for so far. Maps are granted at once, while moves and resizes
// are kept back until grantAll(). The result counts requests, not windows: two moves of one window
// give 2.
int LaggingWindowManager::heldRequests()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr || ! owning)
        return 0;
    // A round trip: every request the server handled before now has reached this client.
    XSync (d, False);
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        // The client that holds the redirect is exempt from it, so this map takes effect and does
        // not come back as another request.
        if (event.type == MapRequest)
            XMapWindow (d, event.xmaprequest.window);
        else if (event.type == ConfigureRequest)
        {
            const auto& r = event.xconfigurerequest;
            // The mask is kept with the values because it says which of them the client really
            // asked to change.
            held.push_back ({ r.window, r.value_mask, r.x, r.y, r.width, r.height });
        }
    }
    // Lets the server carry out the maps just granted before the caller goes on.
    XSync (d, False);
    return (int) held.size();
}

void LaggingWindowManager::grantAll()
{
    // Fetches requests that have arrived since the last count, so that they are granted as well.
    heldRequests();
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    for (const auto& r : held)
    {
        XWindowChanges changes {};
        changes.x = r.x;
        changes.y = r.y;
        changes.width = r.width;
        changes.height = r.height;
        // Only position and size are passed on; a request to restack or to change the border is
        // dropped. Requests run in order of arrival, so the last one for a window decides.
        XConfigureWindow (d, (Window) r.window, (unsigned int) (r.mask & (CWX | CWY | CWWidth | CWHeight)), &changes);
    }
    held.clear();
    XSync (d, False);
}

// The tray's connection and the thread that serves it. The connection is used by one side at a
// time: by the constructor until the thread starts, by the thread until it is joined, then by the
// destructor.
struct QuickTray::Worker
{
    Display* display = nullptr;
    // The owner window holds the tray selection; the holder is the visible window into which the
    // icons go.
    Window owner = 0, holder = 0;
    Atom selection = 0, opcode = 0, xembedInfo = 0;
    std::atomic<bool> stop { false };
    std::thread thread;

    // Moves an icon into the holder and shows it there. It can run twice for one icon, once for
    // its property and once for its dock request.
    void take (Window icon)
    {
        XReparentWindow (display, icon, holder, 0, 0);
        XMapWindow (display, icon);
        XFlush (display);
    }

    // Takes an icon at the first sign of it. A new child of the root is watched for properties,
    // and setting _XEMBED_INFO is enough to be taken, even before any dock request. The ordinary
    // way works too: a tray message with opcode 0, a request to dock, names the icon in its third
    // item.
    void handle (const XEvent& event)
    {
        if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow (display))
            XSelectInput (display, event.xcreatewindow.window, PropertyChangeMask);
        else if (event.type == PropertyNotify && event.xproperty.atom == xembedInfo && event.xproperty.state == PropertyNewValue)
            take (event.xproperty.window);
        else if (event.type == ClientMessage && event.xclient.message_type == opcode && event.xclient.data.l[1] == 0)
            take ((Window) event.xclient.data.l[2]);
    }

    void run()
    {
        while (! stop)
        {
            // The queue is emptied before the wait: events that Xlib has already read from the
            // socket would not wake poll.
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                handle (event);
            }
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            // The wait ends after 20 ms even without traffic, so that a change of stop is soon
            // noticed.
            poll (&fd, 1, 20);
        }
    }
};

QuickTray::QuickTray()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    // Without a display no worker is made; the destructor and owns() check for that.
    worker = std::make_unique<Worker>();
    worker->display = d;
    const auto root = DefaultRootWindow (d);
    worker->selection = XInternAtom (d, "_NET_SYSTEM_TRAY_S0", False);
    worker->opcode = XInternAtom (d, "_NET_SYSTEM_TRAY_OPCODE", False);
    worker->xembedInfo = XInternAtom (d, "_XEMBED_INFO", False);
    XSetWindowAttributes attributes {};
    // Keeps a window manager from framing or moving the holder.
    attributes.override_redirect = True;
    worker->holder = XCreateWindow (d, root, 0, 0, 200, 40, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                    &attributes);
    worker->owner = XCreateSimpleWindow (d, root, 0, 0, 1, 1, 0, 0, 0);
    XMapWindow (d, worker->holder);
    // Creation of top-level windows is watched before the selection is claimed, so an icon made in
    // answer to the new tray is not missed.
    XSelectInput (d, root, SubstructureNotifyMask);
    XSetSelectionOwner (d, worker->selection, worker->owner, CurrentTime);
    XSync (d, False);
    holderWindow = worker->holder;
    // Started last, when the thread can find every field set. The plain pointer stays valid
    // because the destructor joins the thread before the worker goes.
    worker->thread = std::thread ([w = worker.get()] { w->run(); });
}

QuickTray::~QuickTray()
{
    if (worker == nullptr)
        return;
    worker->stop = true;
    // From here on the connection is free for this thread to use.
    worker->thread.join();
    // The icons go back to the root, as a tray that ends gives them back.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (worker->display, worker->holder, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            // Unmapped first, since reparenting a mapped window maps it again, and the icon would
            // show up on the bare desktop.
            XUnmapWindow (worker->display, children[i]);
            XReparentWindow (worker->display, children[i], root, 0, 0);
        }
        XFree (children);
    }
    XDestroyWindow (worker->display, worker->owner);
    // Destroying a window destroys its children too, so the holder goes only after the icons have
    // left it.
    XDestroyWindow (worker->display, worker->holder);
    XCloseDisplay (worker->display);
}

bool QuickTray::owns() const
{
    // The worker's connection belongs to its thread.
    Connection c;
    return worker != nullptr && c.display != nullptr
           && XGetSelectionOwner (c.display, XInternAtom (c.display, "_NET_SYSTEM_TRAY_S0", False)) == worker->owner;
}
} // namespace testsupport::xwindows
