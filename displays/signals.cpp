// SPDX-License-Identifier: MIT
// signals.cpp - Ctrl+C, SIGTERM and SIGHUP ask the run to end at its next
// frame or key poll: host.cpp then exits with 128 + the signal's number, and
// the exit completes a recording under way and puts the terminal back. A
// second such signal, or SIGQUIT, ends the run at once, the terminal put
// back and the temporary files (a recording under way) removed first.
// Ctrl+Z puts the terminal back while the run is stopped, and sets it up
// again once it goes on.
#include "signals.h"

#include "ending_signals.h"
#include "terminal/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {
volatile sig_atomic_t quit_asked;
// Set by the handler on the program's thread, taken by the drawing thread:
// one exchange, so that no continue is lost between reading and clearing.
std::atomic<bool> continued;
static_assert(std::atomic<bool>::is_always_lock_free, "a flag a signal handler sets");
bool caught;

// The terminal put back, before the temporary files are removed.
void put_terminal_back() { terminal_put_back_at_end(false); }

void on_quit(int sig)
{
    if (quit_asked) return ending_signal_end(sig);
    quit_asked = sig;
}

void on_stop(int sig)
{
    int saved_errno = errno;
    terminal_put_back();
    std::signal(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(sig);   // stopped here until continued
    terminal_set_up_again();
    continued = true;
    terminal_drawing_resume();
    signal_handle(sig, on_stop);
    errno = saved_errno;
}
}

void signals_catch()
{
    if (caught) return;
    caught = true;
    ending_signals_undo_first(put_terminal_back);
    for (int sig : ending_signals) signal_handle(sig, sig == SIGQUIT ? ending_signal_end : on_quit);
    signal_handle(SIGTSTP, on_stop);
}

int signals_quit_asked() { return quit_asked; }

bool signals_continued() { return continued.exchange(false); }
