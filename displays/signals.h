// SPDX-License-Identifier: MIT
// signals.h - the signals that end or stop a run, caught so that it ends
// whole (see signals.cpp). Caught once the terminal is changed or a
// recording begins.
#pragma once

// Installs the handlers; later calls do nothing.
void signals_catch();
// The signal that asked the run to end (Ctrl+C, SIGTERM, SIGHUP), or 0.
int signals_quit_asked();
// True once after the run was stopped (Ctrl+Z) and continued, when what
// the terminal showed is gone.
bool signals_continued();
