// SPDX-License-Identifier: MIT
// retrace.cpp - input status register 1 (3DAh) of a 70 Hz display: bit 3 is
// 1 for the first 1.4 ms of every 14.3 ms frame (the vertical retrace).
// A program spinning on the port sees the same values it would see on the
// card, but without burning a core: when a read comes right after one that
// gave the same value, the read sleeps until the bit next changes, and
// gives the new value.
#include "retrace.h"

#include "retrace_timing.h"
#include "scanout.h"

#include <globe/pc.h>

namespace {
uint64_t next_change(uint64_t ns)
{
    uint64_t frame = ns - ns % retrace_period_ns;
    return retrace_at(ns) ? frame + retrace_length_ns : frame + retrace_period_ns;
}

constexpr uint64_t spin_gap_ns = 100000;   // reads closer than this spin
bool have_last;
uint8_t last_value;
uint64_t last_read_ns;
}

uint8_t retrace_status()
{
    scanout_catch_up();
    uint64_t now = pc_clock_ns();
    bool spinning = have_last && now - last_read_ns < spin_gap_ns && last_value == (retrace_at(now) ? 0x08 : 0x00);
    uint64_t seen_at = now;
    if (spinning) {
        // The spin sees the bit change at the moment it changes, however
        // long the frames shown meanwhile kept the host busy: else a host
        // slower than the 1.4 ms retrace would keep it from ever being seen.
        seen_at = next_change(now);
        scanout_sleep_until(seen_at);
        now = pc_clock_ns();
    }
    last_value = retrace_at(seen_at) ? 0x08 : 0x00;
    last_read_ns = now;
    have_last = true;
    return last_value;
}
