// SPDX-License-Identifier: MIT
// terminal_pacing.h - the thread that draws the frames in the terminal
// (terminal_pacing.cpp), at a pace the terminal and the machine can take:
// the program hands it each frame and runs on at its own pace, and the
// thread draws the latest one each time its pace allows; frames in between
// are skipped, never queued.
//
// Order: terminal_pacing_start once all that `draw` uses is made; then
// terminal_pacing_hand for each frame; terminal_pacing_stop before any of
// that is destroyed (it is hooked at exit too, so that exit stops the
// thread before its destructors run).
#pragma once

#include <cstdint>

// Draws `frame` through `dac`, on the drawing thread.
using TerminalDraw = void (*)(const uint8_t* frame, const uint8_t* dac);

void terminal_pacing_start(TerminalDraw draw);
// Hands `frame` and `dac` (copied) to the thread, in place of a frame it
// has not taken.
void terminal_pacing_hand(const uint8_t* frame, const uint8_t* dac);
// Stops the thread once the frame it draws is drawn; does nothing where it
// does not run.
void terminal_pacing_stop();
