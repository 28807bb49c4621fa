// SPDX-License-Identifier: MIT
// ending_signals.cpp - see ending_signals.h. The undo is one pointer, set
// before the handlers that read it are installed.
#include "ending_signals.h"

#include "temp_file.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<void (*)()> undo_first;
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read by a signal handler");
}

void signal_handle(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : ending_signals) sigaddset(&sa.sa_mask, s);
    sigaction(sig, &sa, nullptr);   // cannot fail for these signals and handlers
}

void ending_signals_undo_first(void (*undo)()) { undo_first = undo; }

void ending_signal_end(int sig)
{
    if (void (*undo)() = undo_first.load()) undo();
    temp_remove_live();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
