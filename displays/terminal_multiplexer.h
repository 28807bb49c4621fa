// SPDX-License-Identifier: MIT
// terminal_multiplexer.h - the terminal multiplexer the program may run in
// (terminal_multiplexer.cpp), told from the environment before anything is
// asked: tmux (TMUX set, or TERM tmux...) or screen (STY set, or TERM
// screen...). Either takes some questions a terminal answers for things
// to show (an APC for a title, a DCS passed on), so inside one only what
// it answers itself or passes on is asked. And tmux's passthrough: a
// sequence wrapped so that tmux hands it to the terminal it runs in, where
// its allow-passthrough option is on (and drops it where it is off).
#pragma once

#include <string>

enum class Multiplexer { none, tmux, screen };

// The multiplexer this run's terminal is, by TMUX, STY and TERM.
Multiplexer terminal_multiplexer();

// Appends `sequence` to `out` wrapped in tmux's passthrough (DCS tmux; ...
// ST, its Escapes doubled).
void terminal_through_tmux(const std::string& sequence, std::string& out);
