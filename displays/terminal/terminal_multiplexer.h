// SPDX-License-Identifier: MIT
// terminal_multiplexer.h - the terminal multiplexer the program may run in
// (terminal_multiplexer.cpp), told from the environment before anything is
// asked: tmux (TMUX set, or TERM tmux...) or screen (STY set, or TERM
// screen...). Either takes some questions a terminal answers for things
// to show (an APC for a title, a DCS passed on), so inside one only what
// it answers itself or passes on is asked. And tmux's passthrough: a
// sequence wrapped so that tmux hands it to the terminal it runs in, where
// its allow-passthrough option is on (and drops it where it is off).
// tmux says it has sixel graphics (3.4 and later built with them) whatever
// terminal shows its pane, and shows a stand-in where that terminal has
// none: what that terminal can do, and whether the passthrough is on, tmux
// tells its own command.
#pragma once

#include <string>
#include <string_view>

enum class Multiplexer { none, tmux, screen };

// The multiplexer this run's terminal is, by TMUX, STY and TERM.
Multiplexer terminal_multiplexer();

// What tmux says of the terminal its pane is shown on (the client seen
// last) and of the pane's passthrough, asked with `tmux display-message`
// of the server TMUX names: not known outside tmux, without the command,
// or when it has not answered within a second.
struct TmuxClient {
    bool known = false;
    bool sixel = false;         // the terminal shows sixel images
    bool passthrough = false;   // allow-passthrough on
};
TmuxClient terminal_tmux_client();

// Appends `head` and then `sequence` to `out` wrapped in one of tmux's
// passthroughs (DCS tmux; ... ST, their Escapes doubled).
void terminal_through_tmux(std::string_view head, std::string_view sequence, std::string& out);
