// SPDX-License-Identifier: MIT
// clock.cpp - the layer's clock: monotonic nanoseconds since start-up, the
// sleeps behind delay, the retrace wait and frame pacing (the host's own
// sleep where it gives one), and time(0).
// The virtual clock (GLOBE_CLOCK=virtual, or pc_clock_use_test in tests)
// stands still until the layer sleeps, then jumps to the end of the sleep,
// so timed behaviour comes out exactly and without waiting.
#include "clock.h"

#include "host.h"

#include <globe/pc.h>
#include <globe/settings.h>

#include <cerrno>
#include <ctime>

namespace {
uint64_t monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

const uint64_t start_ns = monotonic_ns();
bool virtual_clock = settings().virtual_clock;
uint64_t virtual_now = 0;
}

uint64_t pc_clock_ns() { return virtual_clock ? virtual_now : monotonic_ns() - start_ns; }

bool clock_is_virtual() { return virtual_clock; }

void pc_clock_use_test(uint64_t start)
{
    virtual_clock = true;
    virtual_now = start;
}

void clock_sleep_until(uint64_t ns)
{
    if (virtual_clock && ns > virtual_now) virtual_now = ns;
    // The host takes every wait, also on the virtual clock, where the
    // clock reads `ns` already and the host's wait ends at once.
    if (const SeamHost* h = host(); h && h->sleep_until) return h->sleep_until(ns);
    if (virtual_clock) return;
    uint64_t target = start_ns + ns;
    timespec ts{time_t(target / 1000000000ull), long(target % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

long pc_time() { return settings().fixed_time ? settings().time : long(std::time(nullptr)); }
