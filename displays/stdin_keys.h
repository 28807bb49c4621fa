// stdin_keys.h - key presses from standard input, for the terminal and
// headless displays (see stdin_keys.cpp).
#pragma once

// Reads what is there without waiting; with `timeout_ms` > 0 waits up to
// that long for something to arrive.
void stdin_keys_poll(int timeout_ms);
