// SPDX-License-Identifier: MIT
// terminal.cpp - the terminal the program was started from: its keyboard
// switched to no echo and no line buffering, and its alternate screen with
// the cursor hidden while the picture is drawn there. Whatever was changed
// is always put back: when asked, at exit, and on the signals signals.cpp
// catches, which also set it up again after Ctrl+Z and fg.
#include "terminal.h"

#include "signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {
// What the program asked for; put back and set up again from signal
// handlers, so only sig_atomic_t flags and writes to termios set up before.
volatile sig_atomic_t keys_raw, screen_on;
termios saved, raw;
bool hooked;
// The terminal opened anew for the keys, not waiting when nothing is there:
// a read after poll said keys were waiting blocks otherwise when Ctrl+C or
// Ctrl+Z empties the terminal's queue in between. Standard input's own
// description, shared with the shell, is left as it is.
int keys_fd = -1;
// The drawing thread's writes and the put-back: from the put-back until
// the terminal is set up again (a stop; the end) nothing is drawn, and the
// put-back waits for a frame being written to be whole first, so that no
// part of a picture lands on the normal screen over the shell.
std::atomic<bool> drawing_held, drawing_writes;
static_assert(std::atomic<bool>::is_always_lock_free, "flags a signal handler reads and sets");
constexpr int frame_wait_ms = 250;   // a terminal that takes no more is not waited for longer

const char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char leave_screen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The put-back at exit. A failure to hook it leaves the signals' put-back.
void hook()
{
    if (hooked) return;
    hooked = true;
    std::atexit(terminal_put_back);
    signals_catch();
}
}

// Async-signal-safe: only write, tcsetattr, nanosleep and lock-free
// atomics. A terminal that takes no more output cannot be put back either,
// so a failed write is let be.
void terminal_put_back()
{
    drawing_held = true;
    const timespec ms{0, 1000000};
    for (int i = 0; i < frame_wait_ms && drawing_writes; ++i) nanosleep(&ms, nullptr);
    if (screen_on) terminal_write(leave_screen, sizeof leave_screen - 1);
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Async-signal-safe, as terminal_put_back.
void terminal_set_up_again()
{
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (screen_on) terminal_write(enter_screen, sizeof enter_screen - 1);
}

void terminal_drawing_resume() { drawing_held = false; }

bool terminal_write_drawing(const char* s, size_t n, bool* dropped)
{
    drawing_writes = true;   // before looking, so that a put-back now waits for it
    *dropped = drawing_held;
    bool written = *dropped || terminal_write(s, n);
    drawing_writes = false;
    return written;
}

bool terminal_write(const char* s, size_t n)
{
    while (n > 0) {
        ssize_t k = write(STDOUT_FILENO, s, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        s += k;
        n -= size_t(k);
    }
    return true;
}

bool terminal_keys_raw()
{
    if (keys_raw) return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    hook();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    keys_raw = 1;
    char name[256];
    if (ttyname_r(STDIN_FILENO, name, sizeof name) == 0)
        keys_fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);   // else standard input, as it is
    return true;
}

int terminal_keys_fd() { return keys_fd >= 0 ? keys_fd : STDIN_FILENO; }

void terminal_screen_enter()
{
    if (screen_on) return;
    hook();
    screen_on = 1;
    terminal_write(enter_screen, sizeof enter_screen - 1);   // a failure shows at the first frame
}

void terminal_screen_leave()
{
    if (!screen_on) return;
    terminal_write(leave_screen, sizeof leave_screen - 1);   // nothing more can be done for a gone terminal
    screen_on = 0;
}
