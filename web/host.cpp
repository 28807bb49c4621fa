// host.cpp - the browser page as the machine's host (seam.h). Every frame
// the VGA scans out goes to the page to be drawn, keys come from the page,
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

namespace {
// The picture as the page shows it: the colour indices and the DAC widened
// to 8 bits, so that the one colour rule is the machine's.
EM_JS(void, page_graphics_begin, (), { Module.page.graphicsBegin(); });
EM_JS(void, page_frame, (const uint8_t* pixels, const uint8_t* palette), {
    Module.page.frame(HEAPU8.slice(pixels, pixels + 64000), HEAPU8.slice(palette, palette + 768));
});
EM_JS(void, page_graphics_end, (const uint8_t* pixels, const uint8_t* palette, const char* screenshot), {
    Module.page.graphicsEnd(HEAPU8.slice(pixels, pixels + 64000), HEAPU8.slice(palette, palette + 768),
                            screenshot ? UTF8ToString(screenshot) : null);
});
// The next key code the page holds, or -1.
EM_JS(int, page_key, (), { return Module.page.key(); });
// Gives the browser the processor for `ms` milliseconds (0: for its waiting
// work only); a run the page has left never wakes.
EM_ASYNC_JS(void, page_sleep, (double ms), { await Module.page.sleep(ms); });
// The program's name for messages, before the C library has set it: the
// settings are read first.
EM_JS(const char*, page_program_name, (), { return allocateUTF8(thisProgram); });

// A program that never waits (GLOBE_FPS=0) still gives the browser the
// processor this often, at a keyboard poll.
constexpr uint64_t yield_gap_ns = 10000000;
uint64_t last_yield_ns;

void sleep_ms(double ms)
{
    page_sleep(ms);
    last_yield_ns = pc_clock_ns();
}

uint8_t palette[768];

const uint8_t* widened(const uint8_t* dac)
{
    for (int i = 0; i < 768; ++i) palette[i] = dac_widen(dac[i] & 0x3F);
    return palette;
}

void graphics_begin(uint64_t) { page_graphics_begin(); }
void frame(const uint8_t* pixels, const uint8_t* dac, uint64_t) { page_frame(pixels, widened(dac)); }

void graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t)
{
    const std::string& screenshot = display_settings().screenshot;
    page_graphics_end(pixels, widened(dac), screenshot.empty() ? nullptr : screenshot.c_str());
}

void gather_keys(int timeout_ms)
{
    if (timeout_ms > 0 || pc_clock_ns() - last_yield_ns >= yield_gap_ns) sleep_ms(timeout_ms);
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
    if (!program_invocation_short_name) program_invocation_short_name = const_cast<char*>(page_program_name());
    display_settings();
    seam_attach(&page_host);
}
