// SPDX-License-Identifier: MIT
// ending_signals.h - the signals that end a run (Ctrl+C, SIGTERM, SIGHUP,
// SIGQUIT), the one way their handlers are installed, and the one way a run
// ends on one at once: what must not outlive it undone first (what the
// program asked for, such as the terminal put back, then the temporary
// files removed, temp_file.h), then the signal raised again with its
// default action, so that the run ends as the signal would have ended it.
//
//   ending_signals_undo_first(put_terminal_back);   // once, before any handler
//   for (int sig : ending_signals) signal_handle(sig, ending_signal_end);
#pragma once

#include <csignal>

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Has `handler` take `sig`, the ending signals held while it runs.
void signal_handle(int sig, void (*handler)(int));
// What ending_signal_end does first; async-signal-safe. Null: nothing.
void ending_signals_undo_first(void (*undo)());
// Undoes what must not outlive the run and raises `sig` again with its
// default action, which ends the run once the handler returns.
// Async-signal-safe: a handler calls it.
void ending_signal_end(int sig);
