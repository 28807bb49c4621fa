// SPDX-License-Identifier: MIT
// stdin_keys.h - key presses from standard input, for the terminal and
// headless displays (see stdin_keys.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// How long the start of a sequence cut at the end of a read waits for its
// rest before it counts as the bytes it is (a lone Escape: the Escape key);
// longer after a read as large as a paste's.
constexpr int stdin_keys_cut_wait_ms = 50;
constexpr int stdin_keys_cut_in_paste_wait_ms = 1000;
constexpr size_t stdin_keys_pasted = 512;   // a read as large as this is no typing

// Reads what is there without waiting; with `timeout_ms` > 0 waits up to
// that long for something to arrive.
void stdin_keys_poll(int timeout_ms);

// Hands on `n` bytes as if they had just been read from a terminal (the
// keys among a terminal's answers, fuzzing), an unfinished sequence at
// their end waiting for the next bytes; what waited its time out first
// counts as it is. With `n` 0, only that.
void stdin_keys_feed(const char* bytes, size_t n);
// For fuzzing: the clock the waits are timed by (nanoseconds), in place of
// the steady clock.
void stdin_keys_use_clock(int64_t (*now_ns)());
