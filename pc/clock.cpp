// clock.cpp - the layer's clock: monotonic nanoseconds since start-up, the
// sleeps behind delay, the retrace wait and frame pacing, and time(0).
// A test clock stands still until the layer sleeps, then jumps to the end
// of the sleep, so timed behaviour is tested exactly and without waiting.
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/settings.h"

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
bool test_clock = false;
uint64_t test_now = 0;
}

uint64_t pc_clock_ns() { return test_clock ? test_now : monotonic_ns() - start_ns; }

void pc_clock_use_test(uint64_t start)
{
    test_clock = true;
    test_now = start;
}

void clock_sleep_until(uint64_t ns)
{
    if (test_clock) {
        if (ns > test_now) test_now = ns;
        return;
    }
    uint64_t target = start_ns + ns;
    timespec ts{time_t(target / 1000000000ull), long(target % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void pc_delay(unsigned ms) { clock_sleep_until(pc_clock_ns() + uint64_t(ms) * 1000000ull); }

long pc_time() { return settings().fixed_time ? settings().time : long(std::time(nullptr)); }
