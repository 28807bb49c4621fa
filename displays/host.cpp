// SPDX-License-Identifier: MIT
// host.cpp - the displays as the machine's host (seam.h). The display is
// chosen as graphics mode begins: GLOBE_VIDEO, or by default the window when
// one can be opened, else the terminal when standard output is one, else
// none, with one line saying so (and why no window, when the environment
// names a desktop). Every frame the machine scans out is shown
// on it and handed to the captures; keys come from it, or from standard
// input, and its own keys go to the captures.
#include "captures/capture.h"
#include "display.h"
#include "display_settings.h"
#include "signals.h"

#include <globe/seam.h>
#include <globe/facts.h>
#include <globe/setting_rules.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const Display* active;   // null outside graphics mode
bool told_headless;

// The frame last shown, for a capture key's screenshot: kept while a
// display with capture keys is up.
bool keep_shown;
uint8_t shown_pixels[pc_frame_bytes], shown_dac[pc_dac_bytes];

[[noreturn]] void cannot_open(const char* what, const char* setting, const char* why)
{
    std::fprintf(stderr, "%s: cannot open %s (GLOBE_VIDEO=%s): %s\n", program_name(), what, setting, why);
    std::exit(1);
}

// The display GLOBE_VIDEO names, else the first that opens of the window,
// the terminal and none.
const Display* choose()
{
    const char* why = "";
    if (const DisplayRow* chosen = display_settings().video) {
        if (!chosen->display->open(&why)) cannot_open(chosen->what, chosen->name, why);
        return chosen->display;
    }
    if (window_display.open(&why)) return &window_display;
    // Why, when there was a desktop to open it on.
    std::string no_window = window_desktop_named() ? std::string(" (") + why + ")" : "";
    if (terminal_display.open(&why)) {
        if (!no_window.empty())
            std::fprintf(stderr, "%s: no window can be opened%s; drawing in the terminal\n", program_name(),
                         no_window.c_str());
        return &terminal_display;
    }
    if (!told_headless)
        std::fprintf(stderr,
                     "%s: no window can be opened%s and standard output is no terminal that can show it; running "
                     "without a display: GLOBE_FRAMES=N ends the run after N frames, and so does a key on standard "
                     "input\n",
                     program_name(), no_window.c_str());
    told_headless = true;
    return &headless_display;
}

// A run asked to end by a signal ends at the first frame or key poll
// after it; the exit completes the recording and puts the terminal back.
void end_if_asked()
{
    if (int sig = signals_quit_asked()) std::exit(128 + sig);
}

void gather_keys(int timeout_ms, uint64_t ns)
{
    end_if_asked();
    unsigned commands = (active ? active : &headless_display)->poll(timeout_ms, ns);
    if (commands) capture_commands(commands, shown_pixels, shown_dac, ns);
}

void graphics_begin(uint64_t ns)
{
    active = choose();
    keep_shown = active == &window_display;
    capture_graphics_begin(ns);
}

void frame(const uint8_t* pixels, const uint8_t* dac, uint64_t ns)
{
    end_if_asked();
    active->present(pixels, dac, ns);
    if (keep_shown) {
        std::memcpy(shown_pixels, pixels, sizeof shown_pixels);
        std::memcpy(shown_dac, dac, sizeof shown_dac);
    }
    capture_frame(pixels, dac, ns);
    gather_keys(0, ns);   // a window answers its desktop at every frame, also while the program waits
}

void graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t ns)
{
    capture_graphics_end(pixels, dac, ns);
    active->close();
    active = nullptr;
    keep_shown = false;
}

const SeamHost displays_host = {graphics_begin, frame, graphics_end, gather_keys};
}

// Reads the displays' settings and attaches the displays before main runs,
// before the machine reads its own. The globe::displays target names this
// function to the linker, so linking the library is all a program does to
// have its displays.
extern "C" [[gnu::constructor(101)]] void globe_displays_attach()
{
    display_settings();
    seam_attach(&displays_host);
}
