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
// The alternate screen with the cursor hidden, for a picture drawn there.
void terminal_screen_enter();
void terminal_screen_leave();
// Puts back what was changed, or sets it up again after a stop; both safe
// in a signal handler.
void terminal_put_back();
void terminal_set_up_again();
// Writes all of `s` to standard output, retrying when a signal interrupts;
// false when the terminal takes no more. Safe in a signal handler.
bool terminal_write(const char* s, size_t n);
