// display.cpp - which display shows the graphics screen, and when. The
// choice is made as graphics mode is entered: GLOBE_VIDEO, or by default the
// window when one can be opened, else none (with one line saying so).
// Frames are shown whole, at the keyboard poll, never half drawn.
#include "pc/display.h"
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/settings.h"

#include <cstdio>
#include <cstdlib>

namespace {
const Display* active;   // null: no display (text mode, or none)
bool told_headless;

const Display* choose()
{
    const char* why = "";
    switch (settings().video) {
    case Video::none: return nullptr;
    case Video::window:
        if (window_display.open(&why)) return &window_display;
        std::fprintf(stderr, "%s: cannot open a window (GLOBE_VIDEO=window): %s\n", program_name(), why);
        std::exit(1);
    case Video::automatic:
        if (window_display.open(&why)) return &window_display;
        if (!told_headless)
            std::fprintf(stderr,
                         "%s: no window can be opened (%s); running without a display: "
                         "GLOBE_FRAMES=N ends the run after N frames, and so does a key on standard input\n",
                         program_name(), why);
        told_headless = true;
        return nullptr;
    }
    return nullptr;
}
}

void display_enter_graphics()
{
    if (!active) active = choose();
}

void display_leave_graphics()
{
    if (active) active->close();
    active = nullptr;
}

bool display_open() { return active != nullptr; }

void display_present()
{
    if (active) active->present(pc_vram(), dac_palette());
}

void display_poll_keys(int timeout_ms)
{
    if (!active || !active->poll_keys(timeout_ms)) stdin_keys_poll(timeout_ms);
}
