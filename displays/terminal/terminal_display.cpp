// SPDX-License-Identifier: MIT
// terminal_display.cpp - the screen drawn in the terminal: with kitty or
// sixel graphics where the terminal has them, else coloured Unicode block
// symbols (terminal_cells.cpp), as terminal_kind.h chooses; in the place
// terminal_layout.h gives it, made again when the terminal is resized.
// Graphics show each VGA pixel as a block of whole terminal pixels
// (terminal_graphics.h). A terminal that cannot place the cursor gets no
// picture. The frames are drawn by a thread of their own, at a pace the
// terminal and the machine can take (terminal_pacing.h), so that however
// long a frame takes to draw, the program runs on at its pace and the
// animation keeps its speed. Only what changed is drawn: the cells that
// changed, the sixel image of the cells over what changed (the whole where
// tmux draws it), or a new kitty image when the picture changed. Each frame
// is one synchronised update (DEC mode 2026, which terminals without it
// ignore), so none shows half drawn. A terminal that takes no more output
// (it was closed) is drawn to no more.
#include "display.h"
#include "sharp_scale.h"
#include "signals.h"
#include "stdin_keys.h"
#include "terminal.h"
#include "terminal_cells.h"
#include "terminal_colours.h"
#include "terminal_graphics.h"
#include "terminal_kind.h"
#include "terminal_kitty.h"
#include "terminal_layout.h"
#include "terminal_multiplexer.h"
#include "terminal_pacing.h"
#include "terminal_query.h"
#include "terminal_sixel.h"

#include <globe/facts.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
// What the drawing thread draws with. open_terminal makes it before the
// thread starts; while the thread runs it is the thread's alone, but for
// the pane's place, which the program's thread asks for; close_terminal
// stops the thread before it lets go of it (and at exit the thread is
// stopped before it is destroyed: see terminal_pacing.h). It holds the
// terminal's libchafa information until then.
// The pane's place outside tmux as one word: `top` in the high half.
uint64_t place_word(int left, int top) { return uint64_t(uint32_t(top)) << 32 | uint32_t(left); }

struct TerminalDrawing {
    TerminalPicture picture;       // what the terminal shows the picture with
    TerminalLayout layout;         // where, for its size
    // Through tmux's passthrough: the pane's top left cell on the terminal
    // outside (0-based). After the pane changed its size (and so perhaps its
    // place) the program's thread asks where it is, which the keys' reads
    // must not come between; until it has told the place after the last
    // change nothing is drawn. The place is one word, left in its low half,
    // so that it is never read half updated.
    std::atomic<uint64_t> outside{0};
    std::atomic<unsigned> places_wanted{0}, places_told{0};
    ScaleRect kitty_over;          // the cells kitty's second image covers; w == 0: none
    uint8_t shown_frame[pc_frame_bytes], shown_dac[pc_dac_bytes];
    uint32_t colour[256];          // shown_dac's colours as RGBA bytes
    TerminalColours cell_colours;  // and as the cells show them
    bool shown_valid = false;
    bool dropped = false;          // output was dropped while the drawing was held (a stop)
    bool gone = false;             // the terminal takes no more output
    ~TerminalDrawing() { terminal_picture_end(picture); }
};
std::unique_ptr<TerminalDrawing> drawing;

const char begin_update[] = "\x1b[?2026h";
const char end_update[] = "\x1b[?2026l";

void send(TerminalDrawing& d, const std::string& s)
{
    bool dropped = false;
    if (!d.gone && !terminal_write_drawing(s.data(), s.size(), &dropped)) d.gone = true;
    if (dropped) d.dropped = true;
}

// After a stop (Ctrl+Z) the terminal shows what was there meanwhile, and
// what was not written while the drawing was held is missing: once it goes
// on, the layout is made again, and the whole picture drawn.
bool anew_after_stop(TerminalDrawing& d) { return d.dropped || signals_continued(); }

// Appends graphics to `out` as they reach the terminal that shows them:
// through tmux's passthrough, the cursor put at the cell `row`, `col` of
// the pane (0-based) inside it.
void graphics_to(const TerminalDrawing& d, std::string& out, int row, int col, const std::string& graphics)
{
    char at[32];
    if (!d.picture.through_tmux) {
        if (row >= 0) {
            std::snprintf(at, sizeof at, "\x1b[%d;%dH", row + 1, col + 1);
            out += at;
        }
        out += graphics;
        return;
    }
    const uint64_t place = d.outside;
    if (row >= 0) std::snprintf(at, sizeof at, "\x1b[%d;%dH", int(place >> 32) + row + 1, int(uint32_t(place)) + col + 1);
    terminal_through_tmux(row >= 0 ? at : "", graphics, out);
}

// The picture laid out for the terminal's size `ws`, kitty's images taken
// away and the screen painted black.
void lay_out(TerminalDrawing& d, const winsize& ws)
{
    d.dropped = false;
    d.layout = terminal_lay_out(d.picture, ws);
    std::string clear, deletes;
    if (d.picture.pixel_mode == CHAFA_PIXEL_MODE_KITTY)
        for (int id : {1, 2}) terminal_kitty_delete(id, deletes);
    if (!deletes.empty()) graphics_to(d, clear, -1, 0, deletes);
    terminal_paint_black(d.picture, clear);
    d.kitty_over = {};
    send(d, clear);
    d.shown_valid = false;
}

// Draws what changed of `frame` since the last frame drawn.
void draw(const uint8_t* frame, const uint8_t* dac)
{
    TerminalDrawing& d = *drawing;
    if (d.gone) return;
    winsize ws = terminal_size();
    if (!terminal_same_size(ws, d.layout.size) || anew_after_stop(d)) {
        lay_out(d, ws);
        if (d.picture.through_tmux) ++d.places_wanted;
    }
    if (d.places_told != d.places_wanted) return;
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&writable, 1, 0) != 1) return;   // backed up: skip this frame

    const ChafaPixelMode mode = d.layout.drawn_mode;
    bool new_colours = !d.shown_valid || std::memcmp(dac, d.shown_dac, pc_dac_bytes) != 0;
    bool recoloured[256] = {};
    if (new_colours) {   // the colours worked out once for each palette
        display_colours(dac, d.colour);
        if (mode == CHAFA_PIXEL_MODE_SYMBOLS) terminal_colours_make(dac, d.picture.canvas_mode, &d.cell_colours);
        for (int i = 0; i < 256; ++i) recoloured[i] = !d.shown_valid || std::memcmp(dac + 3 * i, d.shown_dac + 3 * i, 3) != 0;
    }
    ScaleRect changed = d.shown_valid ? frame_changed_rect(frame, d.shown_frame, new_colours ? recoloured : nullptr)
                                      : ScaleRect{0, 0, pc_screen_width, pc_screen_height};
    std::memcpy(d.shown_frame, frame, sizeof d.shown_frame);
    std::memcpy(d.shown_dac, dac, sizeof d.shown_dac);
    d.shown_valid = true;
    if (!changed.w) return;

    std::string out = begin_update;
    const GraphicsLayout& graphics = d.layout.graphics;
    if (mode == CHAFA_PIXEL_MODE_SYMBOLS) {
        terminal_cells_draw(frame, d.cell_colours, changed, out);
    } else {
        std::string image;
        ScaleRect cells;
        if (mode == CHAFA_PIXEL_MODE_KITTY) {
            cells = terminal_kitty_changes(graphics, changed, &d.kitty_over, frame, d.colour, image);
        } else {
            cells = d.picture.tmux_draws_sixel ? ScaleRect{0, 0, graphics.cols, graphics.rows}
                                               : terminal_graphics_cells(graphics, changed);
            terminal_sixel_image(graphics, cells, frame, dac, image);
        }
        graphics_to(d, out, graphics.top + cells.y, graphics.left + cells.x, image);
    }
    out += end_update;
    send(d, out);
}

bool open_terminal(const char** why)
{
    if ((*why = terminal_unfit())) return false;
    terminal_screen_enter();   // anything a terminal makes of the questions lands here, and is cleared
    drawing = std::make_unique<TerminalDrawing>();
    TerminalDrawing& d = *drawing;
    d.picture = terminal_choose_picture();
    d.outside = place_word(d.picture.outside_left, d.picture.outside_top);
    lay_out(d, terminal_size());
    terminal_pacing_start(draw);   // after the terminal's put-back was hooked: stopped at exit before it runs
    return true;
}

void close_terminal()
{
    terminal_pacing_stop();
    terminal_cells_end();
    drawing.reset();
    terminal_screen_leave();
}

// Hands `frame` to the drawing thread, in place of one it has not taken.
void present_terminal(const uint8_t* frame, const uint8_t* dac, uint64_t) { terminal_pacing_hand(frame, dac); }

unsigned poll_terminal(int timeout_ms, uint64_t)
{
    if (drawing && drawing->places_told != drawing->places_wanted) {
        TerminalDrawing& d = *drawing;
        const unsigned wanted = d.places_wanted;   // a change after this is asked for at the next poll
        int left = 0, top = 0;
        if (terminal_ask_pane_place(&left, &top)) d.outside = place_word(left, top);
        d.places_told = wanted;
    }
    stdin_keys_poll(timeout_ms);
    return 0;
}
}

const Display terminal_display = {open_terminal, present_terminal, poll_terminal, close_terminal};
