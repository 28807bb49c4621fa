// terminal.cpp - the terminal the program was started from: its keyboard
// switched to no echo and no line buffering, and its alternate screen with
// the cursor hidden while the picture is drawn there. Whatever was changed
// is always put back: when asked, at exit, and on Ctrl+C, SIGTERM, SIGHUP
// and SIGQUIT (the signal then ends the process as it would have).
#include "terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
volatile sig_atomic_t keys_raw;
termios saved;
volatile sig_atomic_t screen_on;
bool hooks_set;

const char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char leave_screen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Async-signal-safe: only write and tcsetattr. A terminal that takes no
// more output cannot be put back either, so a failed write is let be.
void restore_everything()
{
    if (screen_on) terminal_write(leave_screen, sizeof leave_screen - 1);
    screen_on = 0;
    if (keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void on_fatal_signal(int sig)
{
    restore_everything();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The put-back at exit and on the fatal signals. None of these calls can
// fail for these arguments; were one to, the terminal would still be put
// back by whichever of the others does its work.
void set_hooks()
{
    if (hooks_set) return;
    hooks_set = true;
    std::atexit(restore_everything);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}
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
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    set_hooks();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    keys_raw = 1;
    return true;
}

void terminal_screen_enter()
{
    if (screen_on) return;
    set_hooks();
    screen_on = 1;
    terminal_write(enter_screen, sizeof enter_screen - 1);   // a failure shows at the first frame
}

void terminal_screen_leave()
{
    if (!screen_on) return;
    terminal_write(leave_screen, sizeof leave_screen - 1);   // nothing more can be done for a gone terminal
    screen_on = 0;
}
