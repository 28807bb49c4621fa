// terminal.cpp - the terminal the program was started from: its keyboard
// switched to no echo and no line buffering, and its alternate screen with
// the cursor hidden while the picture is drawn there. Whatever was changed
// is always put back: when asked, at exit, and on Ctrl+C, SIGTERM, SIGHUP
// and SIGQUIT (the signal then ends the process as it would have).
#include "pc/devices.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {
bool keys_raw;
termios saved;
volatile sig_atomic_t screen_on;
volatile sig_atomic_t resized = 1;
bool hooks_set;

const char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char leave_screen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void write_all(const char* s, size_t n)
{
    while (n > 0) {
        ssize_t k = write(STDOUT_FILENO, s, n);
        if (k <= 0) return;
        s += k;
        n -= size_t(k);
    }
}

// Async-signal-safe: only write and tcsetattr.
void restore_everything()
{
    if (screen_on) write_all(leave_screen, sizeof leave_screen - 1);
    screen_on = 0;
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void on_fatal_signal(int sig)
{
    restore_everything();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_resize(int) { resized = 1; }

void set_hooks()
{
    if (hooks_set) return;
    hooks_set = true;
    std::atexit(restore_everything);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on_fatal_signal);
}
}

bool terminal_keys_raw()
{
    if (keys_raw) return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    set_hooks();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    keys_raw = true;
    return true;
}

void terminal_screen_enter()
{
    if (screen_on) return;
    set_hooks();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_resize;
    sigaction(SIGWINCH, &sa, nullptr);
    screen_on = 1;
    resized = 1;
    write_all(enter_screen, sizeof enter_screen - 1);
}

void terminal_screen_leave()
{
    if (!screen_on) return;
    write_all(leave_screen, sizeof leave_screen - 1);
    screen_on = 0;
}

bool terminal_resized()
{
    bool was = resized;
    resized = 0;
    return was;
}
