// SPDX-License-Identifier: MIT
// terminal.cpp - the terminal the program was started from: its keyboard
// switched to no echo and no line buffering, and its alternate screen with
// the cursor hidden while the picture is drawn there, all of it black: its
// default background made black (OSC 11) and put back to its own (OSC 111),
// except on the Linux console, which would print the OSC it does not know
// (its own background is black). Whatever was changed
// is always put back: when asked, at exit, and on the signals signals.cpp
// catches, which also set it up again after Ctrl+Z and fg. At the end,
// input the program never read is discarded, so that nothing typed or
// pasted at it reaches the shell. Pastes are asked to come bracketed (DEC
// mode 2004), so that the rest of one is drained to its end however slowly
// it streams; one without brackets is drained until the input is quiet.
#include "terminal.h"

#include "signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
// The input is quiet once nothing more came for this long (a paste's
// writer sends more as soon as there is room); what streams in is
// discarded for this long at most. A bracketed paste is drained until its
// end mark, unless nothing at all comes for the longer wait.
constexpr int quiet_ms = 1000, discard_at_most_ms = 30000;
constexpr int paste_quiet_ms = 10000, paste_at_most_ms = 300000;
// A bracketed paste begun (its start mark read) and not yet ended.
std::atomic<bool> paste_open;

const char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[?2004h";
const char leave_screen[] = "\x1b[?2004l\x1b[0m\x1b[?25h\x1b[?1049l";
const char black_background[] = "\x1b]11;rgb:00/00/00\x1b\\", own_background[] = "\x1b]111\x1b\\";
const char clear_screen[] = "\x1b[2J";
volatile sig_atomic_t background_set;
// A mode the drawing needs (terminal_screen_mode): set with the screen, put
// back before it.
std::atomic<const char*> mode_set{""}, mode_put_back{""};
static_assert(std::atomic<const char*>::is_always_lock_free, "strings a signal handler writes");

// What sets the screen up, and what puts it back; safe in a signal handler.
void write_screen_on()
{
    terminal_write(enter_screen, sizeof enter_screen - 1);
    if (background_set) terminal_write(black_background, sizeof black_background - 1);
    terminal_write(clear_screen, sizeof clear_screen - 1);
    const char* set = mode_set;
    terminal_write(set, strlen(set));
}

void write_screen_off()
{
    const char* put_back = mode_put_back;
    terminal_write(put_back, strlen(put_back));
    if (background_set) terminal_write(own_background, sizeof own_background - 1);
    terminal_write(leave_screen, sizeof leave_screen - 1);
}

// The put-back at exit. A failure to hook it leaves the signals' put-back.
void hook()
{
    if (hooked) return;
    hooked = true;
    std::atexit([] { terminal_put_back_at_end(true); });
    signals_catch();
}

int64_t monotonic_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Follows the paste marks in what is read, across reads.
struct PasteMarks {
    size_t start_seen = 0, end_seen = 0;   // how much of each mark the last bytes were
    void take(const char* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            start_seen = p[i] == terminal_paste_start[start_seen] ? start_seen + 1 : p[i] == terminal_paste_start[0];
            end_seen = p[i] == terminal_paste_end[end_seen] ? end_seen + 1 : p[i] == terminal_paste_end[0];
            if (start_seen == sizeof terminal_paste_start - 1) paste_open = true, start_seen = 0;
            if (end_seen == sizeof terminal_paste_end - 1) paste_open = false, end_seen = 0;
        }
    }
};

// What was typed or pasted and never read, discarded; with `drain` also
// what streams in until the input is quiet, or, within a bracketed paste,
// until its end, read while the keys are still raw so that none of it is
// echoed.
void discard_input(bool drain)
{
    if (!keys_raw) return;
    pollfd fd{keys_fd, POLLIN, 0};
    const int64_t start = monotonic_ms();
    PasteMarks marks;
    for (int wait = paste_open ? paste_quiet_ms : 0; keys_fd >= 0 && drain;) {
        const bool in_paste = paste_open;
        if (monotonic_ms() - start >= (in_paste ? paste_at_most_ms : discard_at_most_ms)) break;
        if (poll(&fd, 1, wait) <= 0) break;
        char bytes[65536];
        ssize_t n = read(keys_fd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;   // hung up
        if (n > 0) marks.take(bytes, size_t(n));
        if (in_paste && !paste_open) break;   // its end: what follows is typed after it
        wait = paste_open ? paste_quiet_ms : quiet_ms;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
}
}

void terminal_paste_mark(bool start) { paste_open = start; }

void terminal_put_back_at_end(bool drain)
{
    discard_input(drain);
    terminal_put_back();
}

// Async-signal-safe: only write, tcsetattr, nanosleep and lock-free
// atomics. A terminal that takes no more output cannot be put back either,
// so a failed write is let be.
void terminal_put_back()
{
    drawing_held = true;
    const timespec ms{0, 1000000};
    for (int i = 0; i < frame_wait_ms && drawing_writes; ++i) nanosleep(&ms, nullptr);
    if (screen_on) write_screen_off();
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Async-signal-safe, as terminal_put_back.
void terminal_set_up_again()
{
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (screen_on) write_screen_on();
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
    const char* term = std::getenv("TERM");
    background_set = !(term && std::strncmp(term, "linux", 5) == 0);
    screen_on = 1;
    write_screen_on();   // a failure shows at the first frame
}

void terminal_screen_mode(const char* set, const char* put_back)
{
    mode_put_back = put_back;
    mode_set = set;
    if (screen_on) terminal_write(set, strlen(set));
}

void terminal_screen_leave()
{
    if (!screen_on) return;
    write_screen_off();   // nothing more can be done for a gone terminal
    screen_on = 0;
    mode_set = mode_put_back = "";
}
