// SPDX-License-Identifier: MIT
// scanout.cpp - the frames the VGA scans out. In graphics mode frame k is
// scanned out at k periods plus the retrace's length, as the retrace ends;
// the screen frame and the DAC as they stand then are what the monitor
// shows for that period. The host receives each frame at the first call
// into the layer after its moment, stamped with the moment; a sleep that
// crosses a moment wakes for it. Moments that pass while the program runs
// without calling the layer are not seen; the next call shows the latest.
// Those that pass while the host shows a frame are dropped. A note
// (note.h) goes out over each frame.
#include "scanout.h"

#include "clock.h"
#include "dac.h"
#include "host.h"
#include "note.h"
#include "retrace_timing.h"

#include <globe/pc.h>
#include <globe/settings.h>

#include <algorithm>

namespace {
bool graphics;
uint64_t next_ns;   // the next moment, while in graphics mode

// The first moment after `ns`.
uint64_t moment_after(uint64_t ns)
{
    if (ns < retrace_length_ns) return retrace_length_ns;
    return (ns - retrace_length_ns) / retrace_period_ns * retrace_period_ns + retrace_period_ns + retrace_length_ns;
}

// Hands the frame of moment `at` to the host. Moments that pass while the
// host is busy with it are dropped: a host slower than the VGA shows fewer
// frames, and the program's time is not spent on the ones it cannot show.
void scan_out(uint64_t at)
{
    if (const SeamHost* h = host()) h->frame(note_over(settings().note, pc_vram(), dac_palette()), dac_palette(), at);
    next_ns = moment_after(std::max(at, pc_clock_ns()));
}
}

bool scanout_catch_up()
{
    if (!graphics) return false;
    uint64_t now = pc_clock_ns();
    if (now < next_ns) return false;
    // The latest moment that has passed: the one before the first after now.
    scan_out(moment_after(now) - retrace_period_ns);
    return true;
}

void scanout_sleep_until(uint64_t ns)
{
    while (graphics && next_ns <= ns) {
        clock_sleep_until(next_ns);
        scanout_catch_up();
    }
    clock_sleep_until(ns);
}

uint64_t scanout_next_ns() { return next_ns; }

void scanout_graphics_begin()
{
    if (graphics) return;
    graphics = true;
    uint64_t now = pc_clock_ns();
    next_ns = moment_after(now);
    if (const SeamHost* h = host()) h->graphics_begin(now);
}

void scanout_graphics_end()
{
    if (!graphics) return;
    graphics = false;
    if (const SeamHost* h = host()) h->graphics_end(note_over(settings().note, pc_vram(), dac_palette()), dac_palette(), pc_clock_ns());
}
