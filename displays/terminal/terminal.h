// SPDX-License-Identifier: MIT
// terminal.h - the terminal the program was started from (terminal.cpp):
// its keyboard mode, its alternate screen, and writes to it. Whatever is
// changed is put back at exit and on fatal signals.
#pragma once

#include <cstddef>

// Raw keys: no echo, no line buffering; false when standard input is no
// terminal.
bool terminal_keys_raw();
// Where to read the keys from: once they are raw, a read of it that finds
// nothing fails with EAGAIN rather than waiting; else standard input.
int terminal_keys_fd();
// The alternate screen with the cursor hidden, all black (the terminal's
// default background made black too), for a picture drawn there.
void terminal_screen_enter();
void terminal_screen_leave();
// A mode of the terminal's that the drawing needs, on the screen entered:
// `set` now and whenever the screen is set up again, `put_back` whenever
// it is put back, until it is left. Both of static storage.
void terminal_screen_mode(const char* set, const char* put_back);
// Puts back what was changed, or sets it up again after a stop; both safe
// in a signal handler. From the put-back the drawing is held (below) until
// terminal_drawing_resume, which a stop calls once it goes on.
void terminal_put_back();
void terminal_set_up_again();
// At the end of the run (exit, a signal that ends it at once): as
// terminal_put_back, and what was typed or pasted at the program and never
// read is discarded, so that none of it reaches the shell; with `drain`,
// also what still streams in (the rest of a paste the terminal held back),
// until the input is quiet. Safe in a signal handler without `drain`.
// A bracketed paste's drain runs until its end mark, or until nothing at
// all comes for 10 s.
void terminal_put_back_at_end(bool drain);
// The marks a terminal sets around a paste once asked to (DEC mode 2004),
// which the screen entered asks for.
inline constexpr char terminal_paste_start[] = "\x1b[200~", terminal_paste_end[] = "\x1b[201~";
// The key reader saw a paste's start mark (`start`) or its end mark.
void terminal_paste_mark(bool start);
void terminal_drawing_resume();
// For the thread that draws on the alternate screen: as terminal_write,
// but while the drawing is held nothing is written, and `dropped` says so;
// a put-back waits for a write under way to end first.
bool terminal_write_drawing(const char* s, size_t n, bool* dropped);
// Writes all of `s` to standard output, retrying when a signal interrupts;
// false when the terminal takes no more. Safe in a signal handler.
bool terminal_write(const char* s, size_t n);
