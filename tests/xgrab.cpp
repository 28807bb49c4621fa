// SPDX-License-Identifier: MIT
// xgrab.cpp - watches a window on an X display for the window tests:
//   xgrab NAME SECONDS [OUT.png]
// waits for a window called NAME, or NAME and what it says of its state in
// brackets after it (or takes the whole screen for "root", or the window
// of that id for a hexadecimal 0xID, such as a preview's that has no name),
// then for SECONDS reads its picture again and again, printing for each
// read the milliseconds since the first, the picture's mean brightness (0
// to 765, red + green + blue), the box of its lit pixels (brightness above
// 48) as left top right bottom, or -1 -1 -1 -1, and a hash of its pixels,
// the same for the same picture; OUT.png gets the last picture read. The
// window's id goes to standard error at the end.
//   xgrab --icon NAME      prints the window's icon as "W H CLEAR OPAQUE
//                          COLOURS BLUE EDGE": its size, how many of its four
//                          corners are transparent, whether its centre is
//                          opaque, how many colours it has, whether they are
//                          all blue, and how bright (0 to 255) the first
//                          pixel more opaque than not down its middle is on
//                          a white background
//   xgrab --pointer NAME   prints "hidden" when the pointer shows no pixel,
//                          else "shown"
//   xgrab --id NAME [PID]  prints the window's id once it is mapped (xdotool
//                          search stops at windows that go while it looks),
//                          waiting for it as long as process PID runs
//   xgrab --window NAME WxH
//                          makes a window of its own called NAME, W x H and
//                          black, prints its id once it is mapped, and keeps
//                          it until killed: for a program to draw in
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <png.h>

#include <set>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// Windows come and go while the tree is walked; a request about one that
// has just gone is no reason to stop.
int ignore_error(Display*, XErrorEvent*) { return 0; }

Window find(Display* d, Window w, const char* name)
{
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        // The name alone, or with what the window says of its state after it.
        size_t n = std::strlen(name);
        bool match = std::strncmp(title, name, n) == 0 && (title[n] == '\0' || std::strncmp(title + n, " (", 2) == 0);
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count && !found; ++i) found = find(d, children[i], name);
    if (children) XFree(children);
    return found;
}

void write_png(const char* path, const std::vector<uint8_t>& rgb, int w, int h)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(w) * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The window `name` stands for: the root, the one of a 0xID, or the one
// called so (0 while there is none).
Window named(Display* d, const char* name)
{
    if (std::strcmp(name, "root") == 0) return DefaultRootWindow(d);
    if (std::strncmp(name, "0x", 2) == 0) return Window(std::strtoul(name, nullptr, 16));
    return find(d, DefaultRootWindow(d), name);
}

// Whether process `pid` runs: it is there and has not ended (a child that
// ended stays, a zombie, until its parent takes its status).
bool runs(long pid)
{
    char path[32], state = 'Z';
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    // pid (command) state ...: the command may hold spaces and brackets.
    char line[512] = "";
    if (std::fgets(line, sizeof line, f))
        if (const char* end = std::strrchr(line, ')')) std::sscanf(end + 1, " %c", &state);
    std::fclose(f);
    return state != 'Z';
}

// The window called `name` (the root for "root"), waited for until it is
// mapped: as long as process `owner` runs, with one look after it ended,
// or without an owner up to 20 s; 0 if none came.
Window wait_for(Display* d, const char* name, long owner = 0)
{
    for (int i = 0;; ++i) {
        bool last = owner ? !runs(owner) : i == 2000;
        XWindowAttributes a{};
        Window w = named(d, name);
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        if (last) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, owner ? "xgrab: no window %s, and its program ended\n" : "xgrab: no window %s\n", name);
    return 0;
}

int print_icon(Display* d, Window w)
{
    Atom icon = XInternAtom(d, "_NET_WM_ICON", False), type;
    int format;
    unsigned long count = 0, left;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &left, &data) !=
            Success ||
        count < 2) {
        std::printf("no icon\n");
        if (data) XFree(data);
        return 1;
    }
    // Format 32 properties come as longs: width, height, then ARGB pixels.
    const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
    unsigned long w_px = v[0], h_px = v[1];
    if (w_px == 0 || h_px == 0 || count < 2 + w_px * h_px) {
        std::printf("a broken icon\n");
        XFree(data);
        return 1;
    }
    auto at = [&](unsigned long x, unsigned long y) { return uint32_t(v[2 + y * w_px + x]); };
    int clear = 0;
    for (unsigned long y : {0ul, h_px - 1})
        for (unsigned long x : {0ul, w_px - 1}) clear += (at(x, y) >> 24) == 0;
    bool opaque = (at(w_px / 2, h_px / 2) >> 24) == 0xFF;
    std::set<uint32_t> colours;
    bool blue = true;
    for (unsigned long i = 0; i < w_px * h_px; ++i)
        if (v[2 + i] >> 24) {
            colours.insert(uint32_t(v[2 + i]) & 0xFFFFFF);
            blue = blue && (v[2 + i] & 0xFFFF00) == 0;
        }
    double edge = -1;
    for (unsigned long y = 0; y < h_px && edge < 0; ++y) {
        uint32_t p = at(w_px / 2, y), a = p >> 24;
        if (a < 128) continue;
        edge = 0;
        for (int shift : {16, 8, 0}) edge += (((p >> shift) & 0xFF) * a + 255.0 * (255 - a)) / 255 / 3;
    }
    std::printf("%lu %lu %d %d %zu %d %.0f\n", w_px, h_px, clear, opaque ? 1 : 0, colours.size(), blue ? 1 : 0, edge);
    XFree(data);
    return 0;
}

int print_pointer(Display* d)
{
    int event, error;
    if (!XFixesQueryExtension(d, &event, &error)) {
        std::fprintf(stderr, "xgrab: the X display cannot show its pointer\n");
        return 1;
    }
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    if (!c) return 1;
    bool any = false;
    for (int i = 0; i < int(c->width) * int(c->height); ++i) any |= (c->pixels[i] >> 24) != 0;
    std::printf("%s\n", any ? "shown" : "hidden");
    XFree(c);
    return 0;
}
}

// A window of our own, called `name`, kept until the process is killed.
int keep_window(Display* d, const char* name, const char* size)
{
    unsigned w = 0, h = 0;
    if (std::sscanf(size, "%ux%u", &w, &h) != 2 || !w || !h) {
        std::fprintf(stderr, "xgrab: a size is WxH, not %s\n", size);
        return 2;
    }
    Window root = DefaultRootWindow(d);
    unsigned long black = BlackPixel(d, DefaultScreen(d));
    Window win = XCreateSimpleWindow(d, root, 0, 0, w, h, 0, black, black);
    XStoreName(d, win, name);
    XSelectInput(d, win, StructureNotifyMask);
    XMapWindow(d, win);
    for (XEvent e; XNextEvent(d, &e) == 0;)
        if (e.type == MapNotify) break;
    std::printf("%lu\n", static_cast<unsigned long>(win));
    std::fflush(stdout);
    for (XEvent e; XNextEvent(d, &e) == 0;) {}   // until killed, or the display goes
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: xgrab NAME SECONDS [OUT.png] | --icon NAME | --pointer NAME | --id NAME [PID] | --window NAME WxH\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xgrab: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    std::string mode = argv[1];
    if (mode == "--window" && argc == 4) return keep_window(d, argv[2], argv[3]);
    if (mode == "--icon" || mode == "--pointer" || mode == "--id") {
        Window w = wait_for(d, argv[2], mode == "--id" && argc > 3 ? std::atol(argv[3]) : 0);
        if (w && mode == "--id") std::printf("%lu\n", static_cast<unsigned long>(w));
        int status = !w ? 1 : mode == "--icon" ? print_icon(d, w) : mode == "--pointer" ? print_pointer(d) : 0;
        XCloseDisplay(d);
        return status;
    }
    // A window can be made anew as it opens (to suit its renderer), so the
    // one named NAME is looked for again whenever reading it fails.
    using clock = std::chrono::steady_clock;
    auto give_up = clock::now() + std::chrono::seconds(20);
    auto start = clock::time_point(), end = clock::time_point();
    const auto seconds = std::chrono::milliseconds(long(std::atof(argv[2]) * 1000));
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    Window w = 0;
    while (start == clock::time_point() || clock::now() < end) {
        XWindowAttributes a{};
        XImage* image = nullptr;
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) {
            if (clock::now() > give_up) {
                std::fprintf(stderr, "xgrab: no window %s\n", argv[1]);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            w = named(d, argv[1]);
            continue;
        }
        if (start == clock::time_point()) {
            start = clock::now();
            end = start + seconds;
        }
        width = a.width, height = a.height;
        rgb.assign(size_t(width) * size_t(height) * 3, 0);
        uint64_t sum = 0, hash = 14695981039346656037ull;   // FNV-1a over the pixels
        int left = -1, top = -1, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint8_t c[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::memcpy(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3], c, 3);
                sum += c[0] + c[1] + c[2];
                for (uint8_t b : c) hash = (hash ^ b) * 1099511628211ull;
                if (c[0] + c[1] + c[2] <= 48) continue;
                if (top < 0) top = y;
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
                bottom = y;
            }
        XDestroyImage(image);
        long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        std::printf("%ld %.3f %d %d %d %d %016llx\n", ms, double(sum) / (double(width) * height), left, top, right,
                    bottom, static_cast<unsigned long long>(hash));
        std::fflush(stdout);
    }
    std::fprintf(stderr, "%lu\n", static_cast<unsigned long>(w));
    if (argc > 3 && !rgb.empty()) write_png(argv[3], rgb, width, height);
    XCloseDisplay(d);
    return 0;
}
