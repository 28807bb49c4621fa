// SPDX-License-Identifier: MIT
// stdin_keys.h - key presses from standard input, for the terminal and
// headless displays (see stdin_keys.cpp).
#pragma once

#include <cstddef>

// Reads what is there without waiting; with `timeout_ms` > 0 waits up to
// that long for something to arrive.
void stdin_keys_poll(int timeout_ms);

// For fuzzing: hands on `n` bytes as if they had been read from a terminal,
// an unfinished sequence at their end waiting for the next bytes.
void stdin_keys_feed(const char* bytes, size_t n);
