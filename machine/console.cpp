// SPDX-License-Identifier: MIT
// console.cpp - the console library: kbhit, getch and delay. Every kbhit is
// one poll, once per frame, and keeps the frame rate (GLOBE_FPS, 70 by
// default, 0 for none): at 70, the VGA's own rate, it waits until the frame
// just drawn has been scanned out, so each is shown exactly once; at other
// rates it keeps its own pace. Unpaced on the virtual clock, each frame
// drawn is scanned out, as at 70; unpaced on the real clock, a poll in
// graphics mode looks at the clock and the host only every so many polls
// (time_to_look).
// GLOBE_FRAMES=N makes an Escape the one key in the buffer just before the
// (N+1)-th poll; GLOBE_KEYS puts its keys there from the polls it names
// on. Keys pressed at the host arrive through the seam.
#include "clock.h"
#include "host.h"
#include "keyboard.h"
#include "retrace_timing.h"
#include "scanout.h"

#include <globe/pc.h>
#include <globe/settings.h>

#include <algorithm>

namespace {
int64_t polls;
size_t next_scripted;   // the first GLOBE_KEYS entry still to come
uint64_t next_frame_ns;
bool pacing_started;

// Unpaced on the real clock, a program in graphics mode polls as fast as
// it draws, and the time of a poll matters only for the frames scanned out
// 70 times a second and for the keys and signals the host brings: reading
// the clock and asking the host at every poll would take a good part of
// the time of a frame drawn in a fraction of a microsecond. So a poll
// looks at both at first and then about every look_every_ns: once in as
// many polls as took that time between the last two looks, at most
// most_polls_a_look; the polls between only count.
constexpr uint64_t look_every_ns = 250000;   // a 57th of the VGA's frame
constexpr int64_t most_polls_a_look = 4096;
int64_t polls_a_look = 1, polls_to_look = 0;
uint64_t last_look_ns;
// The polls before this one only count, as one that does not look does,
// without reading the settings: no look falls due in them, and no key of
// GLOBE_FRAMES or GLOBE_KEYS. 0 unless the last poll did not look or
// looked in such a run.
int64_t quiet_until;

bool time_to_look()
{
    if (--polls_to_look > 0) return false;
    const uint64_t now = pc_clock_ns(), since = now - last_look_ns;
    if (since < look_every_ns / 2) polls_a_look = std::min(2 * polls_a_look, most_polls_a_look);
    else if (since > look_every_ns) polls_a_look = std::max<int64_t>(1, int64_t(polls_a_look * look_every_ns / since));
    last_look_ns = now;
    polls_to_look = polls_a_look;
    return true;
}

// `shown`: the frame was scanned out as this poll began.
void keep_frame_rate(const Settings& machine, bool shown)
{
    unsigned fps = unsigned(machine.fps);
    // Unpaced on the virtual clock, which stands still while the program
    // draws, no frame would ever be scanned out: each poll takes one.
    bool frame_a_poll = fps == 0 && clock_is_virtual();
    if (fps == 0 && !frame_a_poll) return;
    if (fps == retrace_hz || frame_a_poll) {
        if (!shown) scanout_sleep_until(scanout_next_ns());
        return;
    }
    uint64_t period = 1000000000ull / fps;
    uint64_t now = pc_clock_ns();
    if (!pacing_started || now > next_frame_ns + period) {
        pacing_started = true;   // start, or fell behind: no catching up
        next_frame_ns = now;
    }
    scanout_sleep_until(next_frame_ns);
    next_frame_ns += period;
}

// Keys from the host; without one, a wait is only a wait.
void gather_keys(int timeout_ms)
{
    if (const SeamHost* h = host()) h->gather_keys(timeout_ms, pc_clock_ns());
    else if (timeout_ms > 0) scanout_sleep_until(pc_clock_ns() + uint64_t(timeout_ms) * 1000000ull);
}

// After a poll of such a run, where the polls that only count end.
void count_quietly_until_needed(const Settings& machine)
{
    quiet_until = polls + polls_to_look;
    if (machine.frames >= 0) quiet_until = std::min(quiet_until, machine.frames + 1);
    if (next_scripted < machine.keys.size()) quiet_until = std::min(quiet_until, machine.keys[next_scripted].poll);
}
}

int pc_kbhit()
{
    ++polls;
    if (polls < quiet_until && pc_bios_mode() == 0x13 && !clock_is_virtual()) {
        --polls_to_look;
        return keyboard_waiting();
    }
    quiet_until = 0;
    const Settings& machine = settings();
    if (machine.frames >= 0 && polls == machine.frames + 1) {
        keyboard_clear();   // the run ends now, whatever else was typed
        keyboard_push(27);
    }
    const auto& script = machine.keys;
    while (next_scripted < script.size() && script[next_scripted].poll <= polls)
        keyboard_push(script[next_scripted++].code);
    const bool graphics = pc_bios_mode() == 0x13;
    if (graphics && machine.fps == 0 && !clock_is_virtual()) {
        const bool look = time_to_look();
        count_quietly_until_needed(machine);
        if (!look) return keyboard_waiting();
    }
    bool shown = scanout_catch_up();
    if (graphics) keep_frame_rate(machine, shown);
    gather_keys(0);
    return keyboard_waiting();
}

int pc_getch()
{
    scanout_catch_up();
    while (!keyboard_waiting()) {
        gather_keys(20);
        scanout_catch_up();
    }
    return keyboard_pop();
}

void pc_delay(unsigned ms)
{
    scanout_catch_up();
    scanout_sleep_until(pc_clock_ns() + uint64_t(ms) * 1000000ull);
}
