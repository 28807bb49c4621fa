// SPDX-License-Identifier: MIT
// window_renderer.cpp - what the window opens on: the desktop's video
// driver, its starting size, and whether it draws on a GPU. Without a GPU
// (no render node, or an OpenGL that is a software rasteriser) the CPU
// draws instead (window_cpu.cpp), at a fraction of what a renderer costs.
#include "window.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The largest scale, up to 4, whose window leaves an eighth of the desktop
// free for its panels and the window's frame: 640 x 480 on 800 x 600,
// 960 x 720 on 1280 x 1024 and on 1920 x 1080.
int fitting_scale()
{
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 3;
    int fit = std::min(r.w * 7 / 8 / 320, r.h * 7 / 8 / 240);
    return std::clamp(fit, 1, 4);
}

// The largest scale whose window fits on the desktop, at least 1.
int largest_scale()
{
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 10;
    return std::max(1, std::min(r.w / 320, r.h / 240));
}

// Whether this machine has a GPU's render node at all; without one, any
// OpenGL is software, and making its context costs threads and time.
bool have_render_node()
{
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* e = readdir(dri))
        if (std::strncmp(e->d_name, "renderD", 7) == 0) found = true;
    closedir(dri);
    return found;
}

// Whether `r` draws on the CPU: SDL's software renderer, or an OpenGL that
// names itself a software rasteriser.
bool renders_in_software(SDL_Renderer* r)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned gl_renderer = 0x1F01;
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// SDL wakes its own wait for events with an event sent to the window on a
// second connection to the X display, which the server may take after the
// window is closed on the first: the error that comes back is no fault,
// while Xlib's own answer to it ends the program with status 1 as the
// window closes. The same holds for an event sent to a window that went
// away meanwhile (a drag's source, a clipboard's asker); every other error
// goes on to the handler before.
XErrorHandler before;
int on_x_error(Display* d, XErrorEvent* e)
{
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return before ? before(d, e) : 0;
}
}

bool window_desktop_named()
{
    return std::getenv("SDL_VIDEODRIVER") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// A desktop to open the window on: X11 or Wayland, or whatever drivers the
// user names in SDL_VIDEODRIVER. SDL's invisible drivers do not count, and
// SDL tries only the desktops named, so an unreachable X display does not
// send it on to Wayland's library and its complaints on standard error.
// Wayland is asked first (window_wayland.cpp) and left out when SDL cannot
// start on it.
bool window_open_video(const char** why)
{
    const char* named = std::getenv("SDL_VIDEODRIVER");
    bool x11 = std::getenv("DISPLAY"), wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !x11 && !wayland) {   // as window_desktop_named, from what is read here
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    std::string drivers = named ? named : x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland";
    // SDL's own way of reading the list: names between commas, in any case.
    std::string kept;
    bool dropped = false;
    for (size_t at = 0; at <= drivers.size();) {
        size_t end = std::min(drivers.find(',', at), drivers.size());
        std::string driver = drivers.substr(at, end - at);
        at = end + 1;
        if (SDL_strcasecmp(driver.c_str(), "wayland") == 0 && !window_wayland_usable(why)) dropped = true;
        else if (!driver.empty()) kept += (kept.empty() ? "" : ",") + driver;
    }
    if (dropped && kept.empty()) return false;
    // Over SDL_VIDEODRIVER too, when Wayland was left out of it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kept.c_str(), named ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
    // Before SDL's video starts, which puts back the handler it found as it
    // ends, just before the error can come; once, for the run.
    static bool handled;
    if (!handled) {
        handled = true;
        before = XSetErrorHandler(on_x_error);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    std::string driver = SDL_GetCurrentVideoDriver();
    if (!named && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *why = "no desktop to open it on";
        return false;
    }
    return true;
}

int window_starting_scale(int asked) { return std::min(asked ? asked : fitting_scale(), largest_scale()); }

// SDL_RENDER_DRIVER, when set, is taken as it is.
SDL_Renderer* window_gpu_renderer(SDL_Window* window)
{
    bool named = std::getenv("SDL_RENDER_DRIVER");
    if (!named && !have_render_node()) return nullptr;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (r && !named && renders_in_software(r)) {
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    return r;
}
