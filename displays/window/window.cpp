// SPDX-License-Identifier: MIT
// window.cpp - the screen in a desktop window (SDL2), shaped as a VGA monitor
// showed it: 320 x 200 pixels on a 4:3 picture, each pixel 1.2 times as tall
// as wide. Scaled to fit with black borders; resizable; Alt+Enter toggles
// full screen; Pause holds the program until the next key; closing the
// window is the Escape key. Keys reach the program as the console reports
// them (key_table.h).
// Scaling is "sharp bilinear": nearest-neighbour to the largest whole
// multiple that fits, then a smooth stretch of the rest, so rows keep even
// heights without blur; a GPU draws it (window_gpu.cpp), or without one
// the CPU (window_cpu.cpp). In a window someone else made (GLOBE_WINDOW,
// window_given.cpp) it draws and does nothing else. The other parts are in
// window.h.
#include "window.h"

#include "captures/capture.h"
#include "display.h"
#include "display_settings.h"
#include "key_table.h"
#include "signals.h"

#include <globe/seam.h>
#include <globe/facts.h>
#include <globe/setting_rules.h>

#include <cstring>
#include <string>

namespace {
SDL_Window* window;
SDL_Renderer* renderer;   // the GPU's; null when the CPU draws
// The window is someone else's (GLOBE_WINDOW, a screensaver's): drawn in
// by the CPU, which is sure to draw in any window, and nothing else of it
// touched, neither its title, icon and pointer nor its keys.
bool given;
unsigned commands;        // capture keys pressed since the last poll
bool fullscreen;

// What is on show, to draw again only what changed and to show it again
// when the desktop asks (or a pause holds it).
uint8_t shown_frame[pc_frame_bytes], shown_dac[pc_dac_bytes];
bool shown_valid;         // false: everything is drawn anew
bool whole_pending;       // the desktop lost what was on show: the next draw sends it all

// The key table's keys as SDL's key codes, looked up once.
SDL_Keycode console_keycodes[std::size(console_keys)];

std::string title;         // the window's, as last set

// The title: the program's name, and what holds or records it.
void show_title(bool paused)
{
    std::string now = program_name();
    const char* recording = capture_recording();
    if (paused || recording) {
        now += " (";
        if (paused) now += "paused: any key goes on";
        if (paused && recording) now += "; ";
        if (recording) now += std::string("recording ") + recording;
        now += ")";
    }
    if (now == title) return;
    title = now;
    SDL_SetWindowTitle(window, title.c_str());
}

// Draws `frame` through `dac` on whichever draws, over what is on show.
bool draw(const uint8_t* frame, const uint8_t* dac)
{
    const uint8_t* was = shown_valid ? shown_frame : nullptr;
    bool whole = whole_pending;
    whole_pending = false;
    return renderer ? window_gpu_draw(frame, dac, was, whole) : window_cpu_draw(frame, dac, was, whole);
}

void close_window()
{
    if (renderer) window_gpu_close();
    else window_cpu_close();
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);   // frees the window's surface; a given window stays
    renderer = nullptr;
    window = nullptr;
    if (!given) SDL_ShowCursor(SDL_ENABLE);
    if (given) window_given_close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool open_window(const char** why)
{
    given = display_settings().given_window;
    // A screensaver ends its hack with SIGTERM: caught before SDL would
    // make it a window closed, which only a program that reads its keys
    // sees, it ends the run at its next frame (host.cpp).
    if (given) signals_catch();
    if (!window_open_video(why)) return false;
    if (given) {
        window = window_given_open(display_settings().given_window_id, why);
    } else {
        int scale = window_starting_scale(display_settings().scale);
        window = SDL_CreateWindow(program_name(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                  240 * scale, SDL_WINDOW_RESIZABLE);
        if (window) renderer = window_gpu_renderer(window);
    }
    bool drawing = window && (renderer ? window_gpu_open(renderer) : window_cpu_open(window));
    if (!drawing) {
        if (window || !given) *why = SDL_GetError();
        if (window) close_window();
        else SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    fullscreen = false;
    shown_valid = whole_pending = false;
    if (given) return true;
    for (size_t i = 0; i < std::size(console_keys); ++i) console_keycodes[i] = SDL_GetKeyFromName(console_keys[i].window);
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_StartTextInput();
    window_pointer_start();
    window_icon_start();
    title = program_name();
    return true;
}

void present_window(const uint8_t* frame, const uint8_t* dac, uint64_t ns)
{
    if (!given) window_icon_watch(window, frame, dac);
    bool shown = draw(frame, dac);
    std::memcpy(shown_frame, frame, sizeof shown_frame);
    std::memcpy(shown_dac, dac, sizeof shown_dac);
    shown_valid = shown;   // else the next frame draws everything
    if (given) return;
    window_pointer_settle(window, fullscreen, ns);
    show_title(false);
}

// What is on show, shown again in full (after the desktop lost it).
void show_again()
{
    whole_pending = true;
    if (shown_valid) shown_valid = draw(shown_frame, shown_dac);
}

void window_event(const SDL_WindowEvent& e)
{
    if (e.event == SDL_WINDOWEVENT_EXPOSED) show_again();
    // A size change is seen at the next frame, which lays the picture out
    // anew; one that arrives while paused is shown at once.
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) show_again();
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

// Holds everything until the next key, as a PC's BIOS did on Pause: that
// key is swallowed, and the window answers its desktop meanwhile. Closing
// the window, or a signal to end, ends the pause too.
void pause_until_key()
{
    show_title(true);
    window_pointer_start();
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
            // The key's character, if it has one, comes next; keys typed
            // after it, already waiting, go on to the program.
            SDL_Event next;
            if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT)
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            break;
        }
    }
    show_title(false);
    window_pointer_start();
}

void toggle_fullscreen()
{
    // A desktop that refuses the change leaves the window as it was.
    if (!window_set_fullscreen(window, !fullscreen)) return;
    fullscreen = !fullscreen;
    show_again();
    window_pointer_fullscreen(fullscreen);
}

void key_down(const SDL_KeyboardEvent& e)
{
    SDL_Keycode key = e.keysym.sym;
    Uint16 mod = e.keysym.mod;
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!e.repeat) toggle_fullscreen();
        return;
    }
    if ((mod & KMOD_CTRL) && (key == SDLK_F5 || key == SDLK_F6)) {
        if (!e.repeat) commands |= key == SDLK_F5 ? command_screenshot : command_record;
        return;
    }
    if (key == SDLK_PAUSE) {
        if (!e.repeat) pause_until_key();
        return;
    }
    for (size_t i = 0; i < std::size(console_keys); ++i) {
        const ConsoleKey& k = console_keys[i];
        if (console_keycodes[i] != key || (k.shift && !(mod & KMOD_SHIFT))) continue;
        if (k.scan) seam_key(0);
        return seam_key(k.code);
    }
    if ((mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) return seam_key(key - SDLK_a + 1);
    // Keys with a character arrive as text input; modifiers alone are none.
}

unsigned poll_window(int timeout_ms, uint64_t ns)
{
    SDL_Event e;
    bool got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e);
    while (got) {
        switch (e.type) {
        case SDL_QUIT: seam_key(27); break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (renderer) window_gpu_lost();
            shown_valid = false;
            break;
        case SDL_WINDOWEVENT: window_event(e.window); break;
        case SDL_MOUSEMOTION: window_pointer_moved(); break;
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
    if (!given) window_pointer_settle(window, fullscreen, ns);
    unsigned asked = commands;
    commands = 0;
    return asked;
}
}

const Display window_display = {open_window, present_window, poll_window, close_window};
