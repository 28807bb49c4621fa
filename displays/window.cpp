// window.cpp - the screen in a desktop window (SDL2), shaped as a VGA monitor
// showed it: 320 x 200 pixels on a 4:3 picture, each pixel 1.2 times as tall
// as wide. Scaled to fit with black borders; resizable; Alt+Enter toggles
// full screen; closing the window is the Escape key.
// Scaling is "sharp bilinear": nearest-neighbour to the largest whole
// multiple that fits, then a smooth stretch of the rest, so rows keep even
// heights without blur.
// A call of SDL's that fails costs the frame it was for: the next frame
// draws everything again, with textures made anew when the renderer lost
// them.
#include "display.h"

#include <globe/seam.h>
#include <globe/settings.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* frame_texture;    // 320 x 200, the frame through the DAC
SDL_Texture* scaled_texture;   // whole multiple of it, as a render target
int scaled_x, scaled_y;        // its multiples
bool fullscreen;
unsigned commands;             // capture keys pressed since the last poll

int default_scale()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 3;
    int fit = std::min(mode.w * 3 / 4 / 320, mode.h * 3 / 4 / 240);
    return std::clamp(fit, 1, 4);
}

// A desktop to open the window on: X11 or Wayland, or whatever driver the
// user names in SDL_VIDEODRIVER. SDL's invisible drivers do not count.
bool open_video(const char** why)
{
    bool named = std::getenv("SDL_VIDEODRIVER");
    if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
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

// The 320 x 200 streaming texture, nearest-neighbour scaled (SDL's default
// too, so a refusal of the mode changes nothing); null on failure.
SDL_Texture* make_frame_texture()
{
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

bool open_window(const char** why)
{
    if (!open_video(why)) return false;
    int scale = settings().scale ? settings().scale : default_scale();
    window = SDL_CreateWindow(program_name(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer) frame_texture = make_frame_texture();
    if (!frame_texture) {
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
    return true;
}

void close_window()
{
    if (scaled_texture) SDL_DestroyTexture(scaled_texture);
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    scaled_texture = frame_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect picture_rect()
{
    int w, h;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect r;
    if (w * 3 > h * 4) {
        r.h = h;
        r.w = h * 4 / 3;
    } else {
        r.w = w;
        r.h = w * 3 / 4;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

void present_window(const uint8_t* frame, const uint8_t* palette)
{
    static uint32_t pixels[64000];
    if (!frame_texture && !(frame_texture = make_frame_texture())) return;
    display_rgba(frame, palette, pixels);
    if (SDL_UpdateTexture(frame_texture, nullptr, pixels, 320 * 4) != 0) return;

    SDL_Rect dest = picture_rect();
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
    if (drawn) SDL_RenderPresent(renderer);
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

void key_down(const SDL_KeyboardEvent& e)
{
    SDL_Keycode key = e.keysym.sym;
    Uint16 mod = e.keysym.mod;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (enter && (mod & KMOD_ALT)) {
        // A desktop that refuses the change leaves the window as it was.
        if (!e.repeat && SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
            fullscreen = !fullscreen;
        return;
    }
    if ((mod & KMOD_CTRL) && (key == SDLK_F5 || key == SDLK_F6)) {
        if (!e.repeat) commands |= key == SDLK_F5 ? command_screenshot : command_record;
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
    unsigned asked = commands;
    commands = 0;
    return asked;
}
}

const Display window_display = {open_window, present_window, poll_window, close_window};
