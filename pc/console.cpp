// console.cpp - the console keyboard, kbhit and getch, and the frame loop's
// heartbeat. Every kbhit is one poll, once per frame: the finished frame is
// shown, the frame rate is kept (GLOBE_FPS, 70 by default, 0 for none), and
// key presses are gathered. GLOBE_FRAMES=N puts an Escape in the buffer
// just before the (N+1)-th poll; GLOBE_KEYS puts its keys there from the
// polls it names on.
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/settings.h"

namespace {
int64_t polls;
size_t next_scripted;   // the first GLOBE_KEYS entry still to come
uint64_t next_frame_ns;
bool pacing_started;

void keep_frame_rate()
{
    int fps = settings().fps;
    if (fps == 0) return;
    uint64_t period = 1000000000ull / unsigned(fps);
    uint64_t now = pc_clock_ns();
    if (!pacing_started || now > next_frame_ns + period) {
        pacing_started = true;   // start, or fell behind: no catching up
        next_frame_ns = now;
    }
    clock_sleep_until(next_frame_ns);
    next_frame_ns += period;
}
}

int pc_kbhit()
{
    ++polls;
    if (settings().frames >= 0 && polls == settings().frames + 1) keyboard_push(27);
    const auto& script = settings().keys;
    while (next_scripted < script.size() && script[next_scripted].poll <= polls)
        keyboard_push(script[next_scripted++].code);
    if (pc_bios_mode() == 0x13) {
        keep_frame_rate();
        display_present();
    }
    display_poll_keys(0);
    return keyboard_waiting();
}

int pc_getch()
{
    while (!keyboard_waiting()) display_poll_keys(20);
    return keyboard_pop();
}
