// SPDX-License-Identifier: MIT
// terminal_kind.cpp - see terminal_kind.h. A type this machine has no
// terminfo entry for (a terminal of its own, over SSH) is left to
// libchafa's knowledge of terminals. Graphics go through tmux's passthrough
// where tmux does not draw them itself and the terminal outside answered.
#include "terminal_kind.h"

#include "display_settings.h"
#include "terminal.h"
#include "terminal_layout.h"
#include "terminal_multiplexer.h"
#include "terminal_query.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
// The kind of picture the terminal gets where it is asked: its own kind;
// in tmux, sixel where tmux draws it itself and the terminal outside shows
// it (as that terminal answered, else as tmux says; elsewhere tmux would
// show a stand-in), else what the terminal outside has, through the
// passthrough.
ChafaPixelMode told_pixel_mode(const TerminalTold& told, Multiplexer multiplexer)
{
    const TerminalAnswers& own = told.own;
    const TerminalAnswers& outside = told.outside;
    if (multiplexer == Multiplexer::none)
        return own.kitty ? CHAFA_PIXEL_MODE_KITTY : own.sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_SYMBOLS;
    if (own.sixel && (outside.answered ? outside.sixel : told.client.sixel)) return CHAFA_PIXEL_MODE_SIXELS;
    if (outside.cursor_row <= 0) return CHAFA_PIXEL_MODE_SYMBOLS;   // the pane's place not known: nothing placed outside
    return outside.kitty ? CHAFA_PIXEL_MODE_KITTY : outside.sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_SYMBOLS;
}

// What the terminal's TERM says it has, by libchafa's knowledge of it.
ChafaPixelMode named_pixel_mode(ChafaTermInfo* info)
{
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return CHAFA_PIXEL_MODE_KITTY;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode named_canvas_mode(ChafaTermInfo* info)
{
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return CHAFA_CANVAS_MODE_INDEXED_240;
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// Whether a sixel image may end on the last row, by DEC mode 8452 as the
// terminal that shows the images told it (`mode`, as TerminalAnswers has
// it); where it was reset, it is set until the terminal is put back (sent
// through tmux's passthrough where the images are).
bool sixel_cursor_beside(int mode, bool through_tmux)
{
    if (mode == 2) {
        if (through_tmux) terminal_screen_mode("\x1bPtmux;\x1b\x1b[?8452h\x1b\\", "\x1bPtmux;\x1b\x1b[?8452l\x1b\\");
        else terminal_screen_mode("\x1b[?8452h", "\x1b[?8452l");
    }
    return mode == 1 || mode == 2 || mode == 3;
}
}

const char* terminal_unfit()
{
    if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (!term || !*term) return "TERM is not set";
    if (std::strcmp(term, "dumb") == 0) return "the terminal is dumb (TERM=dumb)";
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return nullptr;   // no entry: not OK
    const char* move = tigetstr(const_cast<char*>("cup"));
    bool can_move = move && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return can_move ? nullptr : "the terminal cannot move its cursor (its TERM has no cursor addressing)";
}

TerminalPicture terminal_choose_picture()
{
    TerminalPicture p;
    gchar** envp = g_get_environ();
    p.info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    p.canvas_mode = named_canvas_mode(p.info);
    ChafaPixelMode named = named_pixel_mode(p.info);

    winsize ws = terminal_size();
    bool pixels_told = ws.ws_xpixel && ws.ws_ypixel;
    Multiplexer multiplexer = terminal_multiplexer();
    TerminalTold told;
    ChafaPixelMode mode = named;
    switch (display_settings().terminal) {
    case TerminalKind::sixel: mode = CHAFA_PIXEL_MODE_SIXELS; break;
    case TerminalKind::kitty: mode = CHAFA_PIXEL_MODE_KITTY; break;
    case TerminalKind::symbols: return p;
    case TerminalKind::automatic:
        if (multiplexer == Multiplexer::screen) return p;
        if (multiplexer == Multiplexer::none && named != CHAFA_PIXEL_MODE_SYMBOLS) break;
        told = terminal_ask(!pixels_told, multiplexer);
        mode = told_pixel_mode(told, multiplexer);
        break;
    }
    bool asked = told.own.answered;   // else asked now where sixel needs DEC mode 8452's answer, or the cell's size is missing
    if (mode != CHAFA_PIXEL_MODE_SYMBOLS && !asked && (mode == CHAFA_PIXEL_MODE_SIXELS || !pixels_told))
        told = terminal_ask(!pixels_told, multiplexer);
    const TerminalAnswers& outside = told.outside;
    p.pixel_mode = mode;
    p.through_tmux = mode != CHAFA_PIXEL_MODE_SYMBOLS && outside.answered && outside.cursor_row > 0 &&
                     !(mode == CHAFA_PIXEL_MODE_SIXELS && told.own.sixel && outside.sixel);
    p.tmux_draws_sixel = multiplexer == Multiplexer::tmux && mode == CHAFA_PIXEL_MODE_SIXELS && !p.through_tmux;
    p.outside_left = outside.cursor_col - 1;
    p.outside_top = outside.cursor_row - 1;
    const TerminalAnswers& shows = p.through_tmux ? outside : told.own;   // the terminal that draws the images
    p.told_cell_w = told.own.cell_w ? told.own.cell_w : outside.cell_w;
    p.told_cell_h = told.own.cell_h ? told.own.cell_h : outside.cell_h;
    if (mode == CHAFA_PIXEL_MODE_SIXELS)
        p.last_row_drawn = sixel_cursor_beside(shows.sixel_cursor_beside, p.through_tmux);
    return p;
}

void terminal_picture_end(TerminalPicture& picture)
{
    if (picture.info) chafa_term_info_unref(picture.info);
    picture.info = nullptr;
}
