// xgrab.cpp - watches a window on an X display for the window tests:
//   xgrab NAME SECONDS [OUT.png]
// waits for a window called NAME, then for SECONDS reads its picture again
// and again, printing for each read the milliseconds since the first and
// the picture's mean brightness (0 to 765, red + green + blue); OUT.png
// gets the last picture read. The window's id goes to standard error at the
// end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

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
        bool match = std::strcmp(title, name) == 0;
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
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xgrab NAME SECONDS [OUT.png]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xgrab: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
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
            w = find(d, DefaultRootWindow(d), argv[1]);
            continue;
        }
        if (start == clock::time_point()) {
            start = clock::now();
            end = start + seconds;
        }
        width = a.width, height = a.height;
        rgb.assign(size_t(width) * size_t(height) * 3, 0);
        uint64_t sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint8_t c[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::memcpy(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3], c, 3);
                sum += c[0] + c[1] + c[2];
            }
        XDestroyImage(image);
        long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        std::printf("%ld %.3f\n", ms, double(sum) / (double(width) * height));
        std::fflush(stdout);
    }
    std::fprintf(stderr, "%lu\n", static_cast<unsigned long>(w));
    if (argc > 3 && !rgb.empty()) write_png(argv[3], rgb, width, height);
    XCloseDisplay(d);
    return 0;
}
