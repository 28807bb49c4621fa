// display.cpp - which display shows the graphics screen, and when. The
// choice is made as graphics mode is entered: GLOBE_VIDEO, or by default the
// window when one can be opened, else the terminal when standard output is
// one, else none (with one line saying so). Frames are shown whole, at the
// keyboard poll, never half drawn; the recording sees the same frames.
#include "pc/display.h"
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/recorder.h"
#include "pc/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const Display* active;   // null: no display (text mode, or none)
bool told_headless;

[[noreturn]] void cannot_open(const char* what, const char* setting, const char* why)
{
    std::fprintf(stderr, "%s: cannot open %s (GLOBE_VIDEO=%s): %s\n", program_name(), what, setting, why);
    std::exit(1);
}

const Display* choose()
{
    const char* why = "";
    switch (settings().video) {
    case Video::none: return nullptr;
    case Video::window:
        if (!window_display.open(&why)) cannot_open("a window", "window", why);
        return &window_display;
    case Video::terminal:
        if (!terminal_display.open(&why)) cannot_open("the terminal display", "terminal", why);
        return &terminal_display;
    case Video::automatic:
        if (window_display.open(&why)) return &window_display;
        if (terminal_display.open(&why)) return &terminal_display;
        if (!told_headless)
            std::fprintf(stderr,
                         "%s: no window can be opened and standard output is no terminal; running without a "
                         "display: GLOBE_FRAMES=N ends the run after N frames, and so does a key on standard input\n",
                         program_name());
        told_headless = true;
        return nullptr;
    }
    return nullptr;
}
}

void display_rgba(const uint8_t* frame, const uint8_t* palette, uint32_t* out)
{
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + i * 3;
        uint8_t rgba[4] = {dac_widen(c[0]), dac_widen(c[1]), dac_widen(c[2]), 0xFF};
        std::memcpy(&colour[i], rgba, 4);
    }
    for (int i = 0; i < 64000; ++i) out[i] = colour[frame[i]];
}

void display_enter_graphics()
{
    if (!active) active = choose();
    if (!settings().record.empty()) recorder_start(settings().record);
}

void display_leave_graphics()
{
    if (recorder_active()) recorder_stop(pc_clock_ns());
    if (active) active->close();
    active = nullptr;
}

void display_present()
{
    if (active) active->present(pc_vram(), dac_palette());
    if (recorder_active()) recorder_frame(pc_vram(), dac_palette(), pc_clock_ns());
}

void display_poll_keys(int timeout_ms)
{
    if (!active || !active->poll_keys(timeout_ms)) stdin_keys_poll(timeout_ms);
}
