// SPDX-License-Identifier: MIT
// terminal_query.h - asking the terminal what it can do (terminal_query.cpp),
// for when its TERM does not tell: sixel graphics (a 4 in its Primary Device
// Attributes), kitty graphics (its answer to the kitty graphics query), the
// size of its cells in pixels, and whether a sixel image may leave the
// cursor beside it (DEC mode 8452), so that one may end on the last row
// without scrolling the screen. In tmux, tmux's own answers, and through
// its passthrough those of the terminal it runs in, with where the pane is
// on that terminal. And the shape of what a terminal sends as an answer,
// which the keys leave out however late it comes (stdin_keys.h).
//
// Order: terminal_ask once before the first frame; then stdin_keys_poll
// reads the keys, answers that come later taken out there, and
// terminal_ask_pane_place from the same thread whenever the pane changed.
#pragma once

#include "terminal_multiplexer.h"

#include <cstddef>
#include <string>

struct TerminalAnswers {
    bool answered = false;       // it answered the device attributes
    bool sixel = false;          // with a 4 among them
    bool kitty = false;          // it took the kitty graphics query
    int cell_w = 0, cell_h = 0;  // its cell in pixels (CSI 16 t); 0 when not told
    // DEC mode 8452 (the cursor beside a sixel image, not below it) as
    // DECRQM tells it: 0 not known, 1 set, 2 reset, 3 and 4 set and reset
    // for good.
    int sixel_cursor_beside = 0;
    int cursor_row = 0, cursor_col = 0;   // where the cursor is (DECXCPR), from 1; 0 when not told
};

// What the terminal told: its own answers (tmux's own, in tmux), and in
// tmux those of the terminal tmux runs in, asked through its passthrough
// with the pane's cursor at its top left cell (none where passthrough is
// off).
struct TerminalTold {
    TerminalAnswers own, outside;
    TmuxClient client;   // in tmux, what its command tells
};

// How long the answers are awaited, and the longest answer held whole:
// a longer one is passed over (never read as keys) but not read.
constexpr int terminal_answers_wait_ms = 100;
// The terminal outside tmux, where tmux says its passthrough is on, is
// waited for longer: its answer is sure to come.
constexpr int terminal_outside_wait_ms = 1000;
constexpr size_t terminal_answer_at_most = 256;

// Asks the terminal on standard input and output (never one that is not on
// both), waiting at most terminal_answers_wait_ms for its answers (in tmux,
// as long again for the terminal's outside, or terminal_outside_wait_ms
// where tmux says its passthrough is on; none where it says it is off);
// keys typed meanwhile are
// handed on as typed. `cell_size` adds the question of the cell's size.
// Inside `multiplexer` only what it answers or passes on is asked: in tmux
// its device attributes and the cell's size, and the terminal outside
// through the passthrough; in screen nothing.
TerminalTold terminal_ask(bool cell_size, Multiplexer multiplexer);
// In tmux, once the keys are raw: where the pane's top left cell is on the
// terminal outside (0-based), asked as terminal_ask does, again after the
// pane's size changed; false where that is not told.
bool terminal_ask_pane_place(int* left, int* top);

// What terminal_ask does with the bytes it reads, apart from the terminal
// (for fuzzing): terminal_answers_read for what comes while the answers are
// awaited (their answers into `answers`, the keys among them handed on to
// stdin_keys_feed), terminal_answers_end once the wait is over (all that is
// left handed on).
void terminal_answers_read(const char* bytes, size_t n, TerminalAnswers* answers);
void terminal_answers_end(TerminalAnswers* answers);

// The shape of a terminal's answer: a CSI ending in c or t (device
// attributes, window reports), in $ y (a mode's report) or ? ... R (the
// cursor's place), an APC or a DCS, ended by ST (or by an Escape that does
// not begin ST, which then begins what comes next).
enum class AnswerShape {
    none,          // no answer: a key, or bytes
    whole,         // an answer, `*len` bytes
    cut,           // the start of one, the rest still to come
    long_csi,      // the start of one longer than terminal_answer_at_most,
    long_string,   // its end not yet in sight: `*len` bytes of it so far
};
// What the `n` bytes at `p` begin with, `p[0]` being an Escape.
AnswerShape terminal_answer_shape(const char* p, size_t n, size_t* len);
// How many of the `n` bytes at `p` are the rest of a long answer being
// passed over (`shape` long_csi or long_string); `*ended` whether it ends
// there. A string's Escape at the very end is not counted: whether ST
// follows is still to be seen.
size_t terminal_answer_rest(AnswerShape shape, const char* p, size_t n, bool* ended);

// Takes the answers out of the front of `bytes` into `answers`, appending
// the bytes that are no answer to `keys`; an answer cut off at the end
// stays in `bytes` for more to come, unless `finished`.
void terminal_answers_take(std::string& bytes, bool finished, TerminalAnswers* answers, std::string* keys);
