// SPDX-License-Identifier: MIT
// terminal_pacing.cpp - see terminal_pacing.h. At most 30 frames a second,
// and after a frame no sooner than five times the processor time it took to
// make and write, so that drawing takes at most a fifth of a core (a
// terminal slow to take it is waited for by skipping). The 30 a second are
// counted from when each frame was due, so that waiting for the program's
// next frame after that does not make them fewer.
#include "terminal_pacing.h"

#include <globe/facts.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
constexpr int64_t fastest_ns = 1000000000 / 30;   // the most frames a second a terminal is sent
constexpr int64_t cost_share = 5;                 // a frame's cost, times this, passes before the next

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time the calling thread has taken.
int64_t thread_cpu_ns()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The thread and the frame handed to it. Of static storage, so made before
// the program starts and destroyed at exit only after the hook that stops
// the thread has run.
struct Pacing {
    std::thread thread;
    TerminalDraw draw = nullptr;
    std::mutex handing;
    std::condition_variable handed;
    bool frame_waiting = false, quitting = false;   // under `handing`, as the frame handed is
    uint8_t handed_frame[pc_frame_bytes], handed_dac[pc_dac_bytes];
    uint8_t drawn_frame[pc_frame_bytes], drawn_dac[pc_dac_bytes];     // the thread's own: the frame taken
} pacing;

// The drawing thread: the latest frame handed over, drawn when its time
// comes, until told to stop.
void draw_frames()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);   // the program's thread answers the signals
    Pacing& p = pacing;
    int64_t next_ns = 0;                         // steady clock; no frame is drawn before this
    std::unique_lock<std::mutex> lock(p.handing);
    for (;;) {
        p.handed.wait(lock, [&] { return p.frame_waiting || p.quitting; });
        auto next = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next_ns));
        if (p.quitting || p.handed.wait_until(lock, next, [&] { return p.quitting; })) return;
        std::memcpy(p.drawn_frame, p.handed_frame, sizeof p.drawn_frame);
        std::memcpy(p.drawn_dac, p.handed_dac, sizeof p.drawn_dac);
        p.frame_waiting = false;
        lock.unlock();
        int64_t start = steady_ns(), due = std::max(next_ns, start - fastest_ns), cpu = thread_cpu_ns();
        p.draw(p.drawn_frame, p.drawn_dac);
        next_ns = std::max(due + fastest_ns, start + cost_share * (thread_cpu_ns() - cpu));
        lock.lock();
    }
}
}

void terminal_pacing_start(TerminalDraw draw)
{
    static bool stop_at_exit = std::atexit(terminal_pacing_stop) == 0;
    (void)stop_at_exit;
    pacing.draw = draw;
    pacing.frame_waiting = pacing.quitting = false;
    pacing.thread = std::thread(draw_frames);
}

void terminal_pacing_hand(const uint8_t* frame, const uint8_t* dac)
{
    {
        std::lock_guard<std::mutex> lock(pacing.handing);
        std::memcpy(pacing.handed_frame, frame, sizeof pacing.handed_frame);
        std::memcpy(pacing.handed_dac, dac, sizeof pacing.handed_dac);
        pacing.frame_waiting = true;
    }
    pacing.handed.notify_one();
}

void terminal_pacing_stop()
{
    if (!pacing.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(pacing.handing);
        pacing.quitting = true;
    }
    pacing.handed.notify_one();
    pacing.thread.join();
}
