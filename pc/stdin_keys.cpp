// stdin_keys.cpp - key presses from standard input, for runs without a
// window: every byte that arrives is one key. A terminal on standard input
// is switched to no echo and no line buffering while the program runs and
// put back as it was at exit, on Ctrl+C, SIGTERM and SIGHUP.
#include "pc/devices.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {
bool started, at_end;
bool raw_terminal;
termios saved;

void restore_terminal()
{
    if (raw_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void on_fatal_signal(int sig)
{
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
}

void stdin_keys_start()
{
    if (started) return;
    started = true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    raw_terminal = true;
    std::atexit(restore_terminal);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(sig, on_fatal_signal);
}

void stdin_keys_poll(int timeout_ms)
{
    stdin_keys_start();
    if (at_end) {   // nothing more will come: a wait is just a wait
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return;
    }
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int wait = timeout_ms;
    while (poll(&fd, 1, wait) > 0) {
        if (!(fd.revents & POLLIN)) {   // closed or not readable
            at_end = true;
            return;
        }
        unsigned char bytes[64];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            at_end = true;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) keyboard_push(bytes[i]);
        wait = 0;
    }
}
