// window.cpp - the screen in a desktop window (SDL2), shaped as a VGA monitor
// showed it: 320 x 200 pixels on a 4:3 picture, each pixel 1.2 times as tall
// as wide. Scaled to fit with black borders; resizable; Alt+Enter toggles
// full screen; Pause holds the program until the next key; closing the
// window is the Escape key. The pointer hides in full screen and after a
// moment without movement over the picture; the icon is the globe, taken
// from the program's own frame once it has turned for a second.
// Scaling is "sharp bilinear": nearest-neighbour to the largest whole
// multiple that fits, then a smooth stretch of the rest, so rows keep even
// heights without blur. A GPU does it with two textures; without one (a
// software OpenGL, no GPU at all), the CPU draws only what changed straight
// into the window's own pixels (sharp_scale.cpp), which costs a fraction.
// A call of SDL's that fails costs the frame it was for: the next frame
// draws everything again, with textures made anew when the renderer lost
// them.
#include "display.h"
#include "display_settings.h"
#include "sharp_scale.h"
#include "signals.h"
#include "window_manager.h"

#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/settings.h>

#include <SDL.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr uint64_t pointer_rest_ns = 2000000000;   // still this long over the picture, the pointer hides
constexpr int icon_after_frames = 70;              // the globe has turned for a second

SDL_Window* window;
unsigned commands;   // capture keys pressed since the last poll
bool fullscreen;
SDL_Rect windowed;   // where the window was before full screen without a window manager

// The GPU's path; renderer is null on the CPU's.
SDL_Renderer* renderer;
SDL_Texture* frame_texture;    // 320 x 200, the frame through the DAC
SDL_Texture* scaled_texture;   // whole multiple of it, as a render target
int scaled_x, scaled_y;        // its multiples

// The CPU's path: the window's surface, or the canvas drawn on when the
// surface's pixels are not 32 bits of whole bytes.
SDL_Surface* surface;
SDL_Surface* canvas;
bool push_all;                 // the desktop lost the window's content: send it whole

// What is on show, to draw again only what changed and to show it again
// when the desktop asks (or a pause holds it).
int out_w, out_h;              // the output's size it was laid out for
uint8_t shown_frame[64000], shown_dac[768];
bool shown_valid;              // false: everything is drawn anew
uint32_t colour[256];          // the DAC's colours as the output's pixels

uint64_t pointer_moved_ns;
bool pointer_hidden;

ScaleRect globe;               // where the frame changed in its first second
int frames_shown;

int default_scale()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 3;
    int fit = std::min(mode.w * 3 / 4 / 320, mode.h * 3 / 4 / 240);
    return std::clamp(fit, 1, 4);
}

// The largest scale whose window fits on the desktop, at least 1.
int largest_scale()
{
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 10;
    return std::max(1, std::min(r.w / 320, r.h / 240));
}

// A desktop to open the window on: X11 or Wayland, or whatever driver the
// user names in SDL_VIDEODRIVER. SDL's invisible drivers do not count, and
// SDL tries only the desktops named, so an unreachable X display does not
// send it on to Wayland's library and its complaints on standard error.
bool open_video(const char** why)
{
    bool named = std::getenv("SDL_VIDEODRIVER");
    bool x11 = std::getenv("DISPLAY"), wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !x11 && !wayland) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (!named) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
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

// The 320 x 200 streaming texture, nearest-neighbour scaled (SDL's default
// too, so a refusal of the mode changes nothing); null on failure.
SDL_Texture* make_frame_texture()
{
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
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

// The GPU's renderer, or null for the CPU's path. SDL_RENDER_DRIVER, when
// set, is taken as it is.
SDL_Renderer* gpu_renderer()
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

void forget_shown()
{
    shown_valid = false;
    out_w = out_h = 0;
    frames_shown = 0;
    globe = {};
}

bool open_window(const char** why)
{
    if (!open_video(why)) return false;
    int scale = std::min(display_settings().scale ? display_settings().scale : default_scale(), largest_scale());
    window = SDL_CreateWindow(program_name(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE);
    if (window) renderer = gpu_renderer();
    if (renderer) frame_texture = make_frame_texture();
    // X11's own shared-memory pixels; SDL would otherwise take them through
    // a renderer, the very cost the CPU's path is there to save.
    if (window && !renderer && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!window || (renderer && !frame_texture) || (!renderer && !SDL_GetWindowSurface(window))) {
        *why = SDL_GetError();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_StartTextInput();
    fullscreen = false;
    pointer_hidden = false;
    pointer_moved_ns = pc_clock_ns();
    forget_shown();
    return true;
}

void close_window()
{
    if (scaled_texture) SDL_DestroyTexture(scaled_texture);
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (canvas) SDL_FreeSurface(canvas);
    SDL_DestroyWindow(window);   // frees the window's surface
    scaled_texture = frame_texture = nullptr;
    renderer = nullptr;
    surface = canvas = nullptr;
    window = nullptr;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The DAC's colours as pixels of `format`, made again only when the DAC
// changed; `recoloured` marks the colours that did. False when none did.
bool update_colours(const uint8_t* dac, const SDL_PixelFormat* format, bool* recoloured)
{
    if (shown_valid && std::memcmp(dac, shown_dac, 768) == 0) return false;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = dac + 3 * i;
        uint32_t p = SDL_MapRGB(format, dac_widen(c[0]), dac_widen(c[1]), dac_widen(c[2]));
        recoloured[i] = p != colour[i] || !shown_valid;
        colour[i] = p;
    }
    return true;
}

// Whether pixels of `f` are 32 bits with each colour a whole byte, as the
// CPU's scaler blends them.
bool whole_bytes(const SDL_PixelFormat* f)
{
    auto byte = [](uint32_t m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
    return f->BytesPerPixel == 4 && byte(f->Rmask) && byte(f->Gmask) && byte(f->Bmask);
}

// The window's surface as it is now, the layout made anew when it changed.
bool surface_ready()
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return false;
    if (s == surface && s->w == out_w && s->h == out_h) return true;
    surface = s;
    if (canvas) SDL_FreeSurface(canvas);
    canvas = whole_bytes(s->format) ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888);
    if (!whole_bytes(s->format) && !canvas) return false;
    const SDL_PixelFormat* f = canvas ? canvas->format : s->format;
    sharp_scale_resize(s->w, s->h, SDL_MapRGB(f, 0, 0, 0));
    out_w = s->w;
    out_h = s->h;
    shown_valid = false;
    return true;
}

// The CPU's path: what changed since the last frame, drawn and sent; false
// when it could not be.
bool present_cpu(const uint8_t* frame, const uint8_t* dac)
{
    if (!surface_ready()) return false;
    SDL_Surface* target = canvas ? canvas : surface;
    bool recoloured[256];
    bool new_colours = update_colours(dac, target->format, recoloured);
    ScaleRect changed = shown_valid ? frame_changed_rect(frame, shown_frame, new_colours ? recoloured : nullptr)
                                    : ScaleRect{0, 0, 320, 200};
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    ScaleRect out = sharp_scale_draw(frame, colour, changed, static_cast<uint32_t*>(target->pixels),
                                     target->pitch / 4);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect r{out.x, out.y, out.w, out.h};
    if (canvas && out.w) SDL_BlitSurface(canvas, &r, surface, &r);
    bool sent = push_all ? SDL_UpdateWindowSurface(window) == 0
                         : !out.w || SDL_UpdateWindowSurfaceRects(window, &r, 1) == 0;
    if (!sent) {   // the next frame sends everything again
        sharp_scale_redraw_all();
        push_all = true;
        return false;
    }
    push_all = false;
    return true;
}

// The GPU's path: the frame uploaded when it changed, scaled by the GPU;
// false when it could not be.
bool present_gpu(const uint8_t* frame, const uint8_t* dac)
{
    static uint32_t pixels[64000];
    if (!frame_texture && !(frame_texture = make_frame_texture())) return false;
    static SDL_PixelFormat* rgba = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
    bool recoloured[256];
    bool new_colours = update_colours(dac, rgba, recoloured);
    int w, h;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
    bool same = shown_valid && !new_colours && w == out_w && h == out_h && !push_all &&
                std::memcmp(frame, shown_frame, 64000) == 0;
    if (same) return true;
    for (int i = 0; i < 64000; ++i) pixels[i] = colour[frame[i]];
    if (SDL_UpdateTexture(frame_texture, nullptr, pixels, 320 * 4) != 0) return false;

    ScaleRect p = sharp_picture_rect(w, h);
    SDL_Rect dest{p.x, p.y, p.w, p.h};
    int mx = std::max(1, dest.w / 320), my = std::max(1, dest.h / 200);
    if (!scaled_texture || mx != scaled_x || my != scaled_y) {
        if (scaled_texture) SDL_DestroyTexture(scaled_texture);
        scaled_texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * mx, 200 * my);
        // Were linear filtering refused, the stretch would be sharp instead.
        if (scaled_texture) SDL_SetTextureScaleMode(scaled_texture, SDL_ScaleModeLinear);
        scaled_x = mx;
        scaled_y = my;
    }
    // Without the scaled texture (none could be made) the frame is stretched
    // in one step, sharp but with uneven rows.
    bool drawn = SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0;
    if (scaled_texture) {
        drawn = drawn && SDL_SetRenderTarget(renderer, scaled_texture) == 0 &&
                SDL_RenderCopy(renderer, frame_texture, nullptr, nullptr) == 0;
        drawn = SDL_SetRenderTarget(renderer, nullptr) == 0 && drawn && SDL_RenderClear(renderer) == 0 &&
                SDL_RenderCopy(renderer, scaled_texture, nullptr, &dest) == 0;
    } else {
        drawn = drawn && SDL_RenderClear(renderer) == 0 && SDL_RenderCopy(renderer, frame_texture, nullptr, &dest) == 0;
    }
    if (!drawn) return false;
    SDL_RenderPresent(renderer);
    out_w = w;
    out_h = h;
    push_all = false;
    return true;
}

// The window's icon: the globe as the frame shows it in `box`, upright (a
// pixel is 1.2 times as tall as wide) and round, clear around it.
void set_icon(const uint8_t* frame, const uint8_t* dac, ScaleRect box)
{
    int side = std::max(box.w, box.h * 6 / 5);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            uint8_t rgba[4] = {0, 0, 0, 0};
            if (dx * dx + dy * dy <= 1) {
                const uint8_t* c = dac + 3 * frame[320 * (box.y + y * box.h / side) + box.x + x * box.w / side];
                rgba[0] = dac_widen(c[0]);
                rgba[1] = dac_widen(c[1]);
                rgba[2] = dac_widen(c[2]);
                rgba[3] = 0xFF;
            }
            std::memcpy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch + 4 * x, rgba, 4);
        }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The union of where the frame changes in its first second, then the icon
// drawn from it.
void watch_for_globe(const uint8_t* frame, const uint8_t* dac)
{
    if (frames_shown > icon_after_frames) return;
    if (++frames_shown == icon_after_frames) {
        if (globe.w >= 8 && globe.h >= 8) set_icon(frame, dac, globe);
        return;
    }
    if (!shown_valid) return;
    ScaleRect c = frame_changed_rect(frame, shown_frame, nullptr);
    if (!c.w) return;
    if (!globe.w) {
        globe = c;
        return;
    }
    int x1 = std::max(globe.x + globe.w, c.x + c.w), y1 = std::max(globe.y + globe.h, c.y + c.h);
    globe.x = std::min(globe.x, c.x);
    globe.y = std::min(globe.y, c.y);
    globe.w = x1 - globe.x;
    globe.h = y1 - globe.y;
}

// The pointer hides in full screen, and over the picture, once it has been
// still for a moment; any movement shows it.
void settle_pointer()
{
    if (pointer_hidden || pc_clock_ns() - pointer_moved_ns < pointer_rest_ns) return;
    int x, y;
    SDL_GetMouseState(&x, &y);
    ScaleRect p = sharp_picture_rect(out_w, out_h);
    bool over = SDL_GetMouseFocus() == window && x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
    if (!fullscreen && !over) return;
    SDL_ShowCursor(SDL_DISABLE);
    pointer_hidden = true;
}

void pointer_moved()
{
    pointer_moved_ns = pc_clock_ns();
    if (!pointer_hidden) return;
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden = false;
}

void present_window(const uint8_t* frame, const uint8_t* dac)
{
    watch_for_globe(frame, dac);
    bool shown = renderer ? present_gpu(frame, dac) : present_cpu(frame, dac);
    std::memcpy(shown_frame, frame, sizeof shown_frame);
    std::memcpy(shown_dac, dac, sizeof shown_dac);
    shown_valid = shown;   // else the next frame draws everything
    settle_pointer();
}

// What is on show, shown again in full (after the desktop lost it).
void show_again()
{
    push_all = true;
    if (!shown_valid) return;
    if (!renderer) sharp_scale_redraw_all();
    shown_valid = renderer ? present_gpu(shown_frame, shown_dac) : present_cpu(shown_frame, shown_dac);
}

// Scan codes of keys without a character, as the console reports them
// after a 0.
int scan_code(SDL_Keycode key)
{
    switch (key) {
    case SDLK_F1: return 59;
    case SDLK_F2: return 60;
    case SDLK_F3: return 61;
    case SDLK_F4: return 62;
    case SDLK_F5: return 63;
    case SDLK_F6: return 64;
    case SDLK_F7: return 65;
    case SDLK_F8: return 66;
    case SDLK_F9: return 67;
    case SDLK_F10: return 68;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    case SDLK_HOME: return 71;
    case SDLK_UP: return 72;
    case SDLK_PAGEUP: return 73;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_END: return 79;
    case SDLK_DOWN: return 80;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: return 0;
    }
}

bool modifier(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
    }
}

void window_event(const SDL_WindowEvent& e)
{
    if (e.event == SDL_WINDOWEVENT_EXPOSED) show_again();
    // A size change is seen at the next frame, which lays the picture out
    // anew; one that arrives while paused is shown at once.
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) show_again();
}

// Holds everything until the next key, as a PC's BIOS did on Pause: that
// key is swallowed, and the window answers its desktop meanwhile. Closing
// the window, or a signal to end, ends the pause too.
void hold()
{
    std::string title = std::string(program_name()) + " (paused: any key goes on)";
    SDL_SetWindowTitle(window, title.c_str());
    SDL_ShowCursor(SDL_ENABLE);
    for (;;) {
        SDL_Event e;
        if (signals_quit_asked()) break;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT) {
            seam_key(27);
            break;
        }
        if (e.type == SDL_WINDOWEVENT) window_event(e.window);
        if (e.type == SDL_KEYDOWN && !e.key.repeat && !modifier(e.key.keysym.sym)) {
            SDL_FlushEvent(SDL_TEXTINPUT);   // the key's character, if it has one
            break;
        }
    }
    SDL_SetWindowTitle(window, program_name());
    pointer_hidden = false;
    pointer_moved_ns = pc_clock_ns();
}

// Full screen as the window manager makes it, or without one the window
// made the desktop's size and put back after; false when refused.
bool set_fullscreen(bool on)
{
    if (window_manager_present(window)) return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    SDL_Rect to = windowed;
    if (on) {
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &to) != 0) return false;
    }
    SDL_SetWindowPosition(window, to.x, to.y);
    SDL_SetWindowSize(window, to.w, to.h);
    if (on) SDL_RaiseWindow(window);
    return true;
}

void toggle_fullscreen()
{
    // A desktop that refuses the change leaves the window as it was.
    if (!set_fullscreen(!fullscreen)) return;
    fullscreen = !fullscreen;
    show_again();
    pointer_moved_ns = fullscreen ? pc_clock_ns() - pointer_rest_ns : pc_clock_ns();
    if (!fullscreen && pointer_hidden) pointer_moved();
}

void key_down(const SDL_KeyboardEvent& e)
{
    SDL_Keycode key = e.keysym.sym;
    Uint16 mod = e.keysym.mod;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (enter && (mod & KMOD_ALT)) {
        if (!e.repeat) toggle_fullscreen();
        return;
    }
    if ((mod & KMOD_CTRL) && (key == SDLK_F5 || key == SDLK_F6)) {
        if (!e.repeat) commands |= key == SDLK_F5 ? command_screenshot : command_record;
        return;
    }
    if (key == SDLK_PAUSE) {
        if (!e.repeat) hold();
        return;
    }
    if (enter) return seam_key(13);
    if (key == SDLK_ESCAPE) return seam_key(27);
    if (key == SDLK_BACKSPACE) return seam_key(8);
    if (key == SDLK_TAB) {
        if (mod & KMOD_SHIFT) {
            seam_key(0);
            return seam_key(15);
        }
        return seam_key(9);
    }
    if ((mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) return seam_key(key - SDLK_a + 1);
    if (int scan = scan_code(key)) {
        seam_key(0);
        seam_key(scan);
    }
    // Keys with a character arrive as text input; modifiers alone are none.
}

// The renderer's textures are gone (a lost device): made anew as needed.
void drop_textures()
{
    if (scaled_texture) SDL_DestroyTexture(scaled_texture);
    scaled_texture = nullptr;
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    frame_texture = make_frame_texture();
    shown_valid = false;
}

unsigned poll_window(int timeout_ms)
{
    SDL_Event e;
    bool got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e);
    while (got) {
        switch (e.type) {
        case SDL_QUIT: seam_key(27); break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: drop_textures(); break;
        case SDL_WINDOWEVENT: window_event(e.window); break;
        case SDL_MOUSEMOTION: pointer_moved(); break;
        case SDL_KEYDOWN: key_down(e.key); break;
        case SDL_TEXTINPUT:
            if (!(SDL_GetModState() & KMOD_CTRL))
                for (const char* c = e.text.text; *c; ++c)
                    if (static_cast<unsigned char>(*c) < 128) seam_key(*c);
            break;
        default: break;
        }
        got = SDL_PollEvent(&e);
    }
    settle_pointer();
    unsigned asked = commands;
    commands = 0;
    return asked;
}
}

const Display window_display = {open_window, present_window, poll_window, close_window};
