// SPDX-License-Identifier: MIT
// signals.cpp - Ctrl+C, SIGTERM and SIGHUP ask the run to end at its next
// frame or key poll: host.cpp then exits with 128 + the signal's number, and
// the exit completes a recording under way and puts the terminal back. A
// second such signal, or SIGQUIT, ends the run at once, the terminal put
// back and the temporary files (a recording under way) removed first.
// Ctrl+Z puts the terminal back while the run is stopped, and sets it up
// again once it goes on.
#include "signals.h"

#include "temp_file.h"
#include "terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {
volatile sig_atomic_t quit_asked;
// Set by the handler on the program's thread, taken by the drawing thread:
// one exchange, so that no continue is lost between reading and clearing.
std::atomic<bool> continued;
static_assert(std::atomic<bool>::is_always_lock_free, "a flag a signal handler sets");
bool caught;

void install(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);   // cannot fail for these signals and handlers
}

// As the signal would have ended the run, with the terminal put back and
// no temporary file left.
void end_now(int sig)
{
    terminal_put_back_at_end(false);
    temp_remove_live();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_quit(int sig)
{
    if (quit_asked) return end_now(sig);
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
    install(sig, on_stop);
    errno = saved_errno;
}
}

void signals_catch()
{
    if (caught) return;
    caught = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, on_quit);
    install(SIGQUIT, end_now);
    install(SIGTSTP, on_stop);
}

int signals_quit_asked() { return quit_asked; }

bool signals_continued() { return continued.exchange(false); }
