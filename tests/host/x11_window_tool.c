/* Drives a top-level X11 window by its title, as a person with a window manager would:
 *   x11_window_tool find  <title-prefix> <timeout-ms>   prints "<title>\t<x> <y> <w> <h>" of the window
 *   x11_window_tool move  <title-prefix> <x> <y> <w> <h>
 *   x11_window_tool close <title-prefix>                 sends WM_DELETE_WINDOW
 *   x11_window_tool key   <title-prefix> <keysym> [ctrl]  focuses the window and types the key
 *   x11_window_tool pixel <title-prefix> <x> <y>          prints the window's pixel there as rrggbb
 *   x11_window_tool click <title-prefix> <x> <y> [right]  clicks the left (or right) button there (window
 *                                                          coordinates)
 *   x11_window_tool type  <title-prefix> <ascii-text>     focuses the window and types the characters
 *                                                          (printable ASCII: letters, digits, "/", ".", ...)
 *   x11_window_tool state <title-prefix>                  prints "maximized" or "normal" (_NET_WM_STATE)
 *   x11_window_tool maximize <title-prefix>               asks the window manager to maximise the window
 *   x11_window_tool frame <title-prefix>                  prints "<x> <y> <w> <h>" of the window with the
 *                                                          window manager's frame around it
 *   x11_window_tool minsize <title-prefix>                prints "<w> <h>", the window's minimum size hint
 *   x11_window_tool watch <title-prefix> <timeout-ms> <ms> waits for the window to be mapped, then for <ms>
 *                                                          prints each place it takes, "<x> <y> <w> <h>" a
 *                                                          line, the first as it is first seen mapped
 * A window manager's frame is looked through: the window is the client inside it.
 * Exits 0 on success, 2 when no such window appears in time. */
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int title_of(Display *d, Window w, char *out, size_t size)
{
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
        snprintf(out, size, "%s", (char *)data);
        XFree(data);
        return 1;
    }
    char *name = NULL;
    if (XFetchName(d, w, &name) && name) {
        snprintf(out, size, "%s", name);
        XFree(name);
        return 1;
    }
    return 0;
}

// The titled, viewable window among w's children, or among their children (a window manager's frames).
static Window find_titled(Display *d, Window w, const char *prefix, char *title, size_t size, int depth)
{
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (title_of(d, children[i], title, size) && strncmp(title, prefix, strlen(prefix)) == 0)
            found = children[i];
        else if (depth > 0)
            found = find_titled(d, children[i], prefix, title, size, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

static Window find_window(Display *d, const char *prefix, char *title, size_t size)
{
    return find_titled(d, DefaultRootWindow(d), prefix, title, size, 1);
}

// The root's child that holds w: the window manager's frame, or w itself without one.
static Window top_level_of(Display *d, Window w)
{
    Window root = 0, parent = 0, *children = NULL;
    unsigned int count = 0;
    while (XQueryTree(d, w, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        children = NULL;
        if (parent == root || parent == 0)
            break;
        w = parent;
    }
    return w;
}

static void print_geometry(Display *d, Window w)
{
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    XGetWindowAttributes(d, w, &a);
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    printf("%d %d %d %d\n", x, y, a.width, a.height);
}

// A window can go between the listing of the root's children and the look at one of them (a client that
// starts or ends): that request then fails, which is no reason to end the tool, as Xlib's default does.
static int ignore_x_error(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0;
}

static long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 64;
    Display *d = XOpenDisplay(NULL);
    if (!d)
        return 3;
    XSetErrorHandler(ignore_x_error);
    const char *cmd = argv[1], *prefix = argv[2];
    const int waits = strcmp(cmd, "find") == 0 || strcmp(cmd, "watch") == 0;
    long timeout = (waits && argc > 3) ? atol(argv[3]) : 5000;
    char title[1024] = "";
    Window w = 0;
    // Looked for often when watching: the first place the window takes is the one to see.
    const long pause_us = strcmp(cmd, "watch") == 0 ? 1000 : 50 * 1000;
    for (long start = now_ms(); !w && now_ms() - start <= timeout;) {
        w = find_window(d, prefix, title, sizeof title);
        if (!w)
            usleep(pause_us);
    }
    if (!w)
        return 2;
    if (strcmp(cmd, "find") == 0) {
        XWindowAttributes a;
        Window child;
        int x = 0, y = 0;
        XGetWindowAttributes(d, w, &a);
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        printf("%s\t%d %d %d %d\n", title, x, y, a.width, a.height);
    } else if (strcmp(cmd, "watch") == 0 && argc >= 5) {
        int last[4] = {0, 0, -1, -1};
        for (long start = now_ms(); now_ms() - start <= atol(argv[4]);) {
            XWindowAttributes a;
            Window child;
            int x = 0, y = 0;
            if (!XGetWindowAttributes(d, w, &a))
                break;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            if (a.map_state == IsViewable &&
                (x != last[0] || y != last[1] || a.width != last[2] || a.height != last[3])) {
                printf("%d %d %d %d\n", x, y, a.width, a.height);
                fflush(stdout);
                last[0] = x, last[1] = y, last[2] = a.width, last[3] = a.height;
            }
            usleep(2000);
        }
    } else if (strcmp(cmd, "frame") == 0) {
        print_geometry(d, top_level_of(d, w));
    } else if (strcmp(cmd, "minsize") == 0) {
        XSizeHints hints;
        long supplied = 0;
        memset(&hints, 0, sizeof hints);
        if (!XGetWMNormalHints(d, w, &hints, &supplied) || !(hints.flags & PMinSize))
            printf("0 0\n");
        else
            printf("%d %d\n", hints.min_width, hints.min_height);
    } else if (strcmp(cmd, "state") == 0) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = NULL;
        int horizontal = 0, vertical = 0;
        const Atom max_h = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        const Atom max_v = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                               &n, &after, &data) == Success && data) {
            for (unsigned long i = 0; i < n; ++i) {
                horizontal |= ((Atom *)data)[i] == max_h;
                vertical |= ((Atom *)data)[i] == max_v;
            }
            XFree(data);
        }
        printf("%s\n", horizontal && vertical ? "maximized" : "normal");
    } else if (strcmp(cmd, "maximize") == 0) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; /* add */
        e.xclient.data.l[1] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        e.xclient.data.l[2] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        e.xclient.data.l[3] = 1; /* a normal application */
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else if (strcmp(cmd, "move") == 0 && argc >= 7) {
        XMoveResizeWindow(d, w, atoi(argv[3]), atoi(argv[4]), (unsigned)atoi(argv[5]), (unsigned)atoi(argv[6]));
    } else if (strcmp(cmd, "close") == 0) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    } else if (strcmp(cmd, "pixel") == 0 && argc >= 5) {
        XImage *image = XGetImage(d, w, atoi(argv[3]), atoi(argv[4]), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 2;
        printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFFUL);
        XDestroyImage(image);
    } else if (strcmp(cmd, "key") == 0 && argc >= 4) {
        const int ctrl = argc >= 5 && strcmp(argv[4], "ctrl") == 0;
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        usleep(100 * 1000);
        KeyCode control = XKeysymToKeycode(d, XK_Control_L);
        KeyCode key = XKeysymToKeycode(d, XStringToKeysym(argv[3]));
        if (!key)
            return 64;
        if (ctrl)
            XTestFakeKeyEvent(d, control, True, CurrentTime);
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        if (ctrl)
            XTestFakeKeyEvent(d, control, False, CurrentTime);
    } else if (strcmp(cmd, "click") == 0 && argc >= 5) {
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), atoi(argv[3]), atoi(argv[4]), &x, &y, &child);
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
        usleep(50 * 1000);
        const unsigned int button = argc >= 6 && strcmp(argv[5], "right") == 0 ? 3 : 1;
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XSync(d, False);
        usleep(30 * 1000);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    } else if (strcmp(cmd, "type") == 0 && argc >= 4) {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        usleep(100 * 1000);
        KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        for (const char *c = argv[3]; *c; ++c) {
            // The keysyms of printable ASCII are the character codes themselves.
            if (*c < 0x20 || *c > 0x7e)
                return 64;
            const KeySym sym = (KeySym)(unsigned char)*c;
            KeyCode key = XKeysymToKeycode(d, sym);
            if (!key)
                return 64;
            // Shifted when the key's first level is another symbol ("A" on "a", "_" on "-").
            const int shifted = XkbKeycodeToKeysym(d, key, 0, 0) != sym;
            if (shifted)
                XTestFakeKeyEvent(d, shift, True, CurrentTime);
            XTestFakeKeyEvent(d, key, True, CurrentTime);
            XTestFakeKeyEvent(d, key, False, CurrentTime);
            if (shifted)
                XTestFakeKeyEvent(d, shift, False, CurrentTime);
            XSync(d, False);
            usleep(20 * 1000);
        }
    } else {
        return 64;
    }
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
