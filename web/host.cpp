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
#include <globe/facts.h>

#include <emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cerrno>   // program_invocation_short_name
#include <cstring>

namespace {
// The picture as the page shows it: each pixel's colour as the canvas takes
// it (red, green, blue, opaque), from the DAC widened to 8 bits by the
// machine's one colour rule, which the canvas is given as an ImageData over
// this module's memory (made again only when the memory has grown), with
// the rectangle of it that changed; and the colour indices and widened
// palette it came from, which the page copies out only for a screenshot.
EM_JS(void, page_graphics_begin, (), { Module.page.graphicsBegin(); });
EM_JS(void, page_frame,
      (const uint8_t* pixels, const uint8_t* palette, const uint8_t* rgba, int x, int y, int width, int height), {
    if (!Module.pageShown || Module.pageShown.image.data.buffer !== HEAPU8.buffer)
        Module.pageShown = {
            image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000), 320, 200),
            pixels: function() { return HEAPU8.slice(pixels, pixels + 64000); },
            palette: function() { return HEAPU8.slice(palette, palette + 768); },
        };
    Module.page.frame(Module.pageShown, x, y, width, height);
});
// The VGA scanned out the frame the page shows already.
EM_JS(void, page_frame_again, (), { Module.page.frameAgain(); });
// The last frame, whose indices and palette the page keeps as copies: the
// run is over.
EM_JS(void, page_graphics_end,
      (const uint8_t* pixels, const uint8_t* palette, const uint8_t* rgba, const char* screenshot), {
    var kept = HEAPU8.slice(pixels, pixels + 64000), keptPalette = HEAPU8.slice(palette, palette + 768);
    Module.page.graphicsEnd({
        image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000), 320, 200),
        pixels: function() { return kept; },
        palette: function() { return keptPalette; },
    }, screenshot ? UTF8ToString(screenshot) : null);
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
// processor this often, at a keyboard poll: the time since the last is
// weighed only every clock_gap_polls-th time the machine hands its keys
// over.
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
    uint8_t dac[pc_dac_bytes];
    uint8_t pixels[pc_frame_bytes];
    uint8_t palette[pc_dac_bytes];
    uint32_t colours[pc_dac_colours];   // WebAssembly is little-endian: red is the lowest byte
    uint32_t rgba[pc_frame_bytes];
} shown;

// The rectangle of the screen that changed: columns x ... x + width - 1 of
// rows y ... y + height - 1.
struct Changed {
    int x, y, width, height;
};

constexpr int block = 16;   // pixels compared at once
constexpr int row_blocks = pc_screen_width / block;

// Whether the frame differs from the one shown; if so it becomes the one
// shown, the colours of what changed worked out, and `changed` is where it
// lies. In the same palette only the pixels that changed are coloured, 16
// at a time, found by comparing them as vectors: a frame of the sphere
// changes a few thousand of the 64 000.
bool show(const uint8_t* pixels, const uint8_t* dac, Changed* changed)
{
    if (!shown.any || std::memcmp(shown.dac, dac, pc_dac_bytes) != 0) {
        shown.any = true;
        std::memcpy(shown.dac, dac, pc_dac_bytes);
        for (int i = 0; i < pc_dac_bytes; ++i) shown.palette[i] = dac_widen(dac[i] & 0x3F);
        for (int i = 0; i < pc_dac_colours; ++i)
            shown.colours[i] = 0xFF000000u | uint32_t(shown.palette[3 * i + 2]) << 16 |
                               uint32_t(shown.palette[3 * i + 1]) << 8 | shown.palette[3 * i];
        std::memcpy(shown.pixels, pixels, pc_frame_bytes);
        for (int i = 0; i < pc_frame_bytes; ++i) shown.rgba[i] = shown.colours[pixels[i]];
        *changed = {0, 0, pc_screen_width, pc_screen_height};
        return true;
    }
    int left = row_blocks, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < pc_screen_height; ++y)
        for (int b = 0; b < row_blocks; ++b) {
            const int at = pc_screen_width * y + block * b;
            const v128_t now = wasm_v128_load(pixels + at);
            if (wasm_i8x16_all_true(wasm_i8x16_eq(now, wasm_v128_load(shown.pixels + at)))) continue;
            wasm_v128_store(shown.pixels + at, now);
            for (int i = at; i < at + block; ++i) shown.rgba[i] = shown.colours[pixels[i]];
            left = std::min(left, b), right = std::max(right, b), bottom = y;
            if (top < 0) top = y;
        }
    if (bottom < 0) return false;
    *changed = {block * left, top, block * (right - left + 1), bottom - top + 1};
    return true;
}

void graphics_begin(uint64_t) { page_graphics_begin(); }

void frame(const uint8_t* pixels, const uint8_t* dac, uint64_t)
{
    Changed changed;
    if (show(pixels, dac, &changed))
        page_frame(shown.pixels, shown.palette, reinterpret_cast<const uint8_t*>(shown.rgba), changed.x, changed.y,
                   changed.width, changed.height);
    else
        page_frame_again();
}

void graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t)
{
    Changed changed;
    show(pixels, dac, &changed);
    shown.any = false;   // the next graphics mode starts from a cleared screen
    const std::string& screenshot = display_settings().screenshot;
    page_graphics_end(shown.pixels, shown.palette, reinterpret_cast<const uint8_t*>(shown.rgba),
                      screenshot.empty() ? nullptr : screenshot.c_str());
}

void gather_keys(int timeout_ms, uint64_t ns)
{
    if (timeout_ms > 0 || (++polls_unchecked >= clock_gap_polls && ns - last_yield_ns >= yield_gap_ns))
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

// The page is the one display, and shows the frames itself.
const DisplayRow page_display[] = {{"page", "the page", nullptr}};
}

// The displays GLOBE_VIDEO chooses from, in the page's build.
constinit const std::span<const DisplayRow> display_table(page_display);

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
