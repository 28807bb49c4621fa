// SPDX-License-Identifier: MIT
// headless.cpp - no picture at all: frames go nowhere (the captures still
// see them), and key presses come from standard input.
#include "display.h"
#include "stdin_keys.h"

namespace {
bool open_headless(const char**) { return true; }
void present_headless(const uint8_t*, const uint8_t*, uint64_t) {}

unsigned poll_headless(int timeout_ms, uint64_t)
{
    stdin_keys_poll(timeout_ms);
    return 0;
}

void close_headless() {}
}

const Display headless_display = {open_headless, present_headless, poll_headless, close_headless};
