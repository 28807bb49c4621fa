// SPDX-License-Identifier: MIT
// host.cpp - the browser page as the machine's host (seam.h). Every frame
// the VGA scans out that differs from the one before goes to the page to be
// drawn, its colours worked out here (a frame the same is only counted),
// keys come from the page,
// and every wait of the machine hands the processor back to the browser
// (Asyncify unwinds the program's stack and rewinds it when the page wakes
// it), so the programs' own loops run unchanged and the page stays alive.
// The page's side is page.js: the object it hands the module as `page`.
#include "displays/display_settings.h"

#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/settings.h>

#include <emscripten.h>

#include <cerrno>   // program_invocation_short_name
#include <cstring>

namespace {
// The picture as the page shows it: each pixel's colour as the canvas takes
// it (red, green, blue, opaque), from the DAC widened to 8 bits by the
// machine's one colour rule; and the colour indices and widened palette it
// came from, which the page keeps for screenshots.
EM_JS(void, page_graphics_begin, (), { Module.page.graphicsBegin(); });
EM_JS(void, page_frame, (const uint8_t* pixels, const uint8_t* palette, const uint8_t* rgba), {
    Module.page.frame(HEAPU8.slice(pixels, pixels + 64000), HEAPU8.slice(palette, palette + 768),
                      new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000));
});
// The VGA scanned out the frame the page shows already.
EM_JS(void, page_frame_again, (), { Module.page.frameAgain(); });
EM_JS(void, page_graphics_end,
      (const uint8_t* pixels, const uint8_t* palette, const uint8_t* rgba, const char* screenshot), {
    Module.page.graphicsEnd(HEAPU8.slice(pixels, pixels + 64000), HEAPU8.slice(palette, palette + 768),
                            new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000),
                            screenshot ? UTF8ToString(screenshot) : null);
});
// The next key code the page holds, or -1.
EM_JS(int, page_key, (), { return Module.page.key(); });
// Gives the browser the processor for `ms` milliseconds (0: for its waiting
// work only); a run the page has left never wakes.
EM_ASYNC_JS(void, page_sleep, (double ms), { await Module.page.sleep(ms); });
// The program's name for messages, before the C library has set it: the
// settings are read first. Written into `out`, cut short to `size` bytes.
EM_JS(void, page_program_name, (char* out, int size), { stringToUTF8(thisProgram, out, size); });

// A program that never waits (GLOBE_FPS=0) still gives the browser the
// processor this often, at a keyboard poll. Each look at the clock is a
// call out to the browser, so the polls look at it only every
// clock_gap_polls-th time: an unpaced program polls every few microseconds.
constexpr uint64_t yield_gap_ns = 10000000;
constexpr int clock_gap_polls = 16;
uint64_t last_yield_ns;
int polls_unchecked;
// The page takes key presses only while the program sleeps, so there are
// new ones to fetch only after a sleep (and before the first poll).
bool keys_may_wait = true;

void sleep_ms(double ms)
{
    page_sleep(ms);
    last_yield_ns = pc_clock_ns();
    polls_unchecked = 0;
    keys_may_wait = true;
}

struct Shown {
    bool any = false;
    uint8_t pixels[64000];
    uint8_t palette[768];
    uint32_t rgba[64000];
} shown;

// Whether the frame differs from the one shown; if so it becomes the one
// shown, its colours worked out.
bool show(const uint8_t* pixels, const uint8_t* dac)
{
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = dac_widen(dac[i] & 0x3F);
    if (shown.any && std::memcmp(shown.pixels, pixels, 64000) == 0 && std::memcmp(shown.palette, palette, 768) == 0)
        return false;
    shown.any = true;
    std::memcpy(shown.pixels, pixels, 64000);
    std::memcpy(shown.palette, palette, 768);
    uint32_t colours[256];   // WebAssembly is little-endian: red is the lowest byte
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t(palette[3 * i + 2]) << 16 | uint32_t(palette[3 * i + 1]) << 8 |
                     palette[3 * i];
    for (int i = 0; i < 64000; ++i) shown.rgba[i] = colours[pixels[i]];
    return true;
}

void graphics_begin(uint64_t) { page_graphics_begin(); }

void frame(const uint8_t* pixels, const uint8_t* dac, uint64_t)
{
    if (show(pixels, dac))
        page_frame(shown.pixels, shown.palette, reinterpret_cast<const uint8_t*>(shown.rgba));
    else
        page_frame_again();
}

void graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t)
{
    show(pixels, dac);
    shown.any = false;   // the next graphics mode starts from a cleared screen
    const std::string& screenshot = display_settings().screenshot;
    page_graphics_end(shown.pixels, shown.palette, reinterpret_cast<const uint8_t*>(shown.rgba),
                      screenshot.empty() ? nullptr : screenshot.c_str());
}

void gather_keys(int timeout_ms)
{
    if (timeout_ms > 0 || (++polls_unchecked >= clock_gap_polls && pc_clock_ns() - last_yield_ns >= yield_gap_ns))
        sleep_ms(timeout_ms);
    else if (polls_unchecked >= clock_gap_polls)
        polls_unchecked = 0;
    if (!keys_may_wait) return;
    keys_may_wait = false;
    for (int code = page_key(); code >= 0; code = page_key()) seam_key(code);
}

// Timers may wake early by a fraction of a millisecond; the clock decides.
void sleep_until(uint64_t ns)
{
    do {
        uint64_t now = pc_clock_ns();
        sleep_ms(ns > now ? double((ns - now + 999999) / 1000000) : 0);
    } while (pc_clock_ns() < ns);
}

const SeamHost page_host = {graphics_begin, frame, graphics_end, gather_keys, sleep_until};
}

// Reads the displays' settings, which the page takes as the native displays
// do, and attaches the page before main runs, before the machine reads its
// own settings.
[[gnu::constructor(101)]] void web_host_attach()
{
    static char name[256];
    if (!program_invocation_short_name) {
        page_program_name(name, sizeof name);
        program_invocation_short_name = name;
    }
    display_settings();
    seam_attach(&page_host);
}
