// SPDX-License-Identifier: MIT
// terminal_query.h - asking the terminal what it can do (terminal_query.cpp),
// for when its TERM does not tell: sixel graphics (a 4 in its Primary Device
// Attributes), kitty graphics (its answer to the kitty graphics query), and
// the size of its cells in pixels.
//
// Order: terminal_ask once before the first frame; then terminal_answers_poll
// in place of stdin_keys_poll while it returns true (answers that come after
// the wait are taken off the input there, never read as keys).
#pragma once

#include <cstddef>
#include <string>

struct TerminalAnswers {
    bool answered = false;       // it answered the device attributes
    bool sixel = false;          // with a 4 among them
    bool kitty = false;          // it took the kitty graphics query
    int cell_w = 0, cell_h = 0;  // its cell in pixels (CSI 16 t); 0 when not told
};

// Asks the terminal on standard input and output (never one that is not on
// both), waiting at most 100 ms for its answers; keys typed meanwhile are
// handed on as typed. `cell_size` adds the question of the cell's size.
TerminalAnswers terminal_ask(bool cell_size);

// While answers may still come: reads standard input as stdin_keys_poll
// would, takes the answers off it and hands the rest on as keys; false once
// none are awaited (then stdin_keys_poll reads the keys).
bool terminal_answers_poll(int timeout_ms);

// Takes the answers out of the front of `bytes` into `answers`, appending
// the bytes that are no answer to `keys`; an answer cut off at the end
// stays in `bytes` for more to come, unless `finished`.
void terminal_answers_take(std::string& bytes, bool finished, TerminalAnswers* answers, std::string* keys);
