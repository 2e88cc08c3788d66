/*
 * Starts a private Xvfb server, connects to it and acts as the user of the windows shown on it.
 * Start must succeed first, because every other method works through the connection it opens.
 * FindViewableWindow and Title find a top-level window by the start of its title, and Grab copies
 * its pixels into packed RGB. Focus, Tap, MovePointer, Button, Wheel, MoveResize and Maximise send
 * requests or XTest input and then call XSync, so the server has handled them before the call
 * returns. SendDeleteWindow and DropFile send the client messages a window manager or a drag
 * source would send.
 */
#include "x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include <stb_image_write.h>

namespace {

// Requests on a window that has just gone away fail with BadWindow or BadMatch; the caller
// sees a null result. Xlib's default handler would end the test process instead.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The bytes of a text property of any type, or "".
std::string TextProperty(Display* display, Window window, const char* name)
{
    // With False the atom is created if it does not exist yet, so a missing property simply reads
    // as empty.
    Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in 32-bit units, so at most 4096 bytes of the title are read;
    // AnyPropertyType accepts both STRING and UTF8_STRING.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        // Only 8-bit data counts as text; a property of another format is freed and yields "".
        if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

// Counts the zero bits below the lowest set bit, e.g. 0xFF0000 gives 16; a zero mask gives 0.
int ShiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// Rows are packed without padding, so the stride is width times 3 bytes; false when the file
// cannot be written.
bool Screenshot::WritePng(const std::string& path) const
{
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

XSession::~XSession()
{
    // The connection is closed while the server still runs, and only then is the server stopped.
    if (display != nullptr) XCloseDisplay(display);
    server.Kill();
}

bool XSession::Start(int width, int height, const std::string& logPath, std::string* error)
{
    // Xvfb picks a free display number and writes it, once it accepts connections, to the
    // descriptor given with -displayfd.
    int ready[2];
    // Xvfb reports its display number through this pipe; the write end is also given to
    // server.Start as its last argument.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    // For example 800 by 600 gives "800x600x24", one screen of depth 24.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const bool started = server.Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                       "-nolisten", "tcp", "-noreset"},
                                      "/", {}, logPath, ready[1]);
    // Once the parent's copy is closed, read returns 0 when Xvfb exits without writing, instead of
    // blocking.
    close(ready[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait ends at the first newline, at the deadline, or at once if the process did not
    // start; the 200 ms poll lets the deadline be checked regularly.
    while (started && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait = {ready[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;  // Xvfb ended without a display
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    // A failed start, an early exit and a timeout all end here without a newline.
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not start within 30 s (log: " + logPath + ")";
        return false;
    }
    // For example "1\n" becomes ":1".
    displayName = ":" + number.substr(0, number.find('\n'));
    // The handler applies to the whole process, and it is set before any request can fail.
    XSetErrorHandler(IgnoreXError);
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        *error = "cannot connect to Xvfb at " + displayName;
        return false;
    }
    // Tap, MovePointer, Button and Wheel all inject input through XTest, so a server without it is
    // useless here.
    int event = 0, base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &base, &major, &minor)) {
        *error = "Xvfb has no XTest extension";
        return false;
    }
    return true;
}

Window XSession::FindViewableWindow(const std::string& titleStart)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only direct children of the root are searched; they arrive bottom-most first, and the lowest
    // match wins. An empty titleStart matches any viewable window.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        // Windows that are unmapped, or that vanished since the query, are skipped.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (Title(children[i]).rfind(titleStart, 0) == 0) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::string XSession::Title(Window window)
{
    // The EWMH name is preferred; WM_NAME is used only when it is missing or empty.
    const std::string name = TextProperty(display, window, "_NET_WM_NAME");
    return name.empty() ? TextProperty(display, window, "WM_NAME") : name;
}

bool XSession::Grab(Window window, Screenshot* shot)
{
    XWindowAttributes attributes;
    // XGetImage fails on a window that is not viewable, so that case is rejected early.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // The masks give each channel's position. With masks 0xFF0000, 0xFF00 and 0xFF, the pixel
    // 0x3366CC yields red 0x33, green 0x66 and blue 0xCC.
    const int redShift = ShiftOf(image->red_mask);
    const int greenShift = ShiftOf(image->green_mask);
    const int blueShift = ShiftOf(image->blue_mask);
    shot->width = attributes.width;
    shot->height = attributes.height;
    // The layout is row by row, three bytes per pixel, which is what At and WritePng expect.
    shot->rgb.resize(static_cast<size_t>(shot->width) * shot->height * 3);
    unsigned char* out = shot->rgb.data();
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            // XGetPixel hides the image's byte order and bits per pixel, at the cost of one call
            // per pixel.
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = static_cast<unsigned char>((pixel & image->red_mask) >> redShift);
            *out++ = static_cast<unsigned char>((pixel & image->green_mask) >> greenShift);
            *out++ = static_cast<unsigned char>((pixel & image->blue_mask) >> blueShift);
        }
    }
    // This frees the pixel data along with the structure.
    XDestroyImage(image);
    return true;
}

void XSession::Focus(Window window)
{
    // If the window goes away, focus falls back to the window under the pointer. XSync makes sure
    // a following Tap goes to this window.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void XSession::Tap(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // Press and release are sent with no modifiers added.
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Waits until the server has processed both key events.
    XSync(display, False);
}

bool XSession::NumLockOn()
{
    XkbStateRec state;
    // If the state cannot be read, Num Lock is reported as off.
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    // This maps Num_Lock to the modifier bits it is bound to and tests them among the locked ones;
    // if it is bound to none, the mask is 0 and the result is false.
    return (state.locked_mods & XkbKeysymToModifiers(display, XK_Num_Lock)) != 0;
}

void XSession::MovePointer(Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest motion takes root coordinates, so the point is translated from the window's own
    // coordinates; child is not used.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
}

void XSession::Button(unsigned int button, bool press)
{
    // The button acts wherever the pointer currently is, so MovePointer usually comes first.
    XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
    XSync(display, False);
}

void XSession::MoveResize(Window window, int x, int y, int width, int height)
{
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    // Makes sure the new geometry is in place before the caller grabs or clicks.
    XSync(display, False);
}

void XSession::Maximise(Window window)
{
    // PropModeReplace overwrites any other states the window had with just these two.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom maximised[2] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                               XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    // For format 32, Xlib takes the data as an array of long-sized items, which is the size of
    // Atom, so the two atoms pass unchanged.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(maximised), 2);
    const int screen = DefaultScreen(display);
    // The window covers the whole screen from its top-left corner.
    MoveResize(window, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

// X reports the wheel as buttons 4 (forward) and 5 (backward), one click per notch.
void XSession::Wheel(int notches)
{
    // For example -3 clicks button 5 three times; 0 sends no clicks, only the XSync.
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XSync(display, False);
}

void XSession::SendDeleteWindow(Window window)
{
    // Zeroing leaves the unused data fields at 0.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

namespace {

// A client message of the drag-and-drop protocol from source to target.
void SendXdnd(Display* display, Window target, const char* type, Window source, long l1, long l2, long l3, long l4)
{
    // Every XDND message carries the source window in data.l[0]; l1 to l4 differ from message to
    // message.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    // A flush is enough here, since the answers come back as events that DropFile's loop reads.
    XFlush(display);
}

}  // namespace

bool XSession::DropFile(Window window, const std::string& path, std::chrono::milliseconds timeout, std::string* error)
{
    const Atom aware = XInternAtom(display, "XdndAware", False);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    long version = 0;
    // XdndAware holds, as an atom-typed value, the highest protocol version the target supports; a
    // missing property leaves version at 0.
    if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &remaining, &data) ==
            Success &&
        data != nullptr) {
        if (count == 1) version = static_cast<long>(*reinterpret_cast<Atom*>(data));
        XFree(data);
    }
    if (version < 3) {
        *error = "the window takes no drops (no XdndAware of version 3 or later)";
        return false;
    }
    // The version used is the lower of the target's and 5.
    version = version < 5 ? version : 5;

    // The drag source: a window of this connection that owns the drag's selection.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Owning XdndSelection makes the target's requests for the data arrive here as
    // SelectionRequest events.
    XSetSelectionOwner(display, selection, source, CurrentTime);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The drop point is (100, 100) inside the window, in root coordinates as XdndPosition
    // requires.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 100, 100, &rootX, &rootY, &child);
    // The version sits in bits 24 to 31, e.g. 5 gives 0x05000000. Bit 0 is clear, so the type list
    // is just l2 to l4, which here holds only text/uri-list.
    SendXdnd(display, window, "XdndEnter", source, version << 24, static_cast<long>(uriList), None, None);
    // The root x goes in the high 16 bits and the root y in the low 16, e.g. (150, 220) gives
    // 0x009600DC; the requested action is copy.
    SendXdnd(display, window, "XdndPosition", source, 0, (rootX << 16) | rootY, CurrentTime, static_cast<long>(copy));

    const std::string uri = "file://" + path + "\r\n";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool dropped = false;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // With no event queued, the loop waits up to 50 ms on the socket and then checks the
        // deadline again.
        if (XPending(display) == 0) {
            pollfd descriptor = {ConnectionNumber(display), POLLIN, 0};
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Only the first XdndStatus counts; later ones, after the drop has been sent, are ignored.
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            // Bit 0 of l1 is the target's accept flag.
            if ((event.xclient.data.l[1] & 1) == 0) {
                *error = "the window refused the drop";
                break;
            }
            SendXdnd(display, window, "XdndDrop", source, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            // The target asks for the dragged data: the file's URI.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply = {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // A None property tells the requestor that its target cannot be converted; only
            // text/uri-list is served.
            reply.xselection.property = None;
            if (request.target == uriList) {
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            // Any XdndFinished ends the drag.
            done = true;
        }
    }
    // This runs on every path, including refusal and timeout; XSync ensures the server has
    // destroyed the window.
    XDestroyWindow(display, source);
    XSync(display, False);
    // An error set earlier, such as a refusal, is kept, which assumes error came in empty. A
    // timeout after the drop reports "not finished".
    if (!done && error->empty()) *error = dropped ? "the drop was not finished" : "the window gave no drop status";
    return done;
}
