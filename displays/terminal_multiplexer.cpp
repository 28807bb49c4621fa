// SPDX-License-Identifier: MIT
// terminal_multiplexer.cpp - see terminal_multiplexer.h. TMUX and STY are
// what each sets for the programs in it; TERM is what is left of them over
// a link that does not carry those (ssh), where tmux names itself tmux or
// screen, as screen does: TERM screen without TMUX is taken for screen,
// the more careful of the two.
#include "terminal_multiplexer.h"

#include <cstdlib>
#include <cstring>

namespace {
bool set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool term_starts(const char* prefix)
{
    const char* term = std::getenv("TERM");
    return term && std::strncmp(term, prefix, std::strlen(prefix)) == 0;
}
}

Multiplexer terminal_multiplexer()
{
    if (set("TMUX") || term_starts("tmux")) return Multiplexer::tmux;
    if (set("STY") || term_starts("screen")) return Multiplexer::screen;
    return Multiplexer::none;
}

void terminal_through_tmux(const std::string& sequence, std::string& out)
{
    out.reserve(out.size() + sequence.size() + 16);
    out += "\x1bPtmux;";
    for (char c : sequence) {
        if (c == '\x1b') out += '\x1b';
        out += c;
    }
    out += "\x1b\\";
}
