// SPDX-License-Identifier: MIT
// terminal_display.cpp - the screen drawn in the terminal: with kitty or
// sixel graphics where the terminal has them, else coloured Unicode block
// symbols (terminal_cells.cpp); scaled to fit with the 4:3 shape kept,
// centred, redrawn at the new size when the terminal is resized. Graphics
// show each VGA pixel as a block of whole terminal pixels
// (terminal_graphics.h). GLOBE_TERMINAL chooses the kind; by default it is
// what the terminal's TERM names, else what the terminal answers when asked
// (terminal_query.h), else symbols; in tmux what tmux draws itself, else
// what the terminal outside has, sent through tmux's passthrough; in
// screen symbols (terminal_multiplexer.h). The whole screen is painted
// black at every layout. A terminal that cannot place the cursor
// (TERM unset or dumb, or a terminfo entry without cursor addressing) gets
// no picture.
// Frames are drawn at a pace the terminal and the machine can take: at most
// 30 a second, and after a frame no sooner than five times the processor
// time it took to make and write, so that drawing takes at most a fifth of
// a core (a terminal slow to take it is waited for by skipping); frames
// in between are skipped, never queued. The drawing is done by a thread of
// its own, which takes the latest frame each time its pace allows, so that
// however long a frame takes to draw, the program runs on at its pace and the animation
// keeps its speed. Only what changed is drawn: the cells that changed, the
// sixel image of the cells over what changed (the whole where tmux draws
// it), or a new kitty image when the picture changed. Each frame is one synchronised update (DEC mode 2026,
// which terminals without it ignore), so none shows half drawn. A terminal
// that takes no more output (it was closed) is drawn to no more.
#include "display.h"
#include "display_settings.h"
#include "sharp_scale.h"
#include "signals.h"
#include "stdin_keys.h"
#include "terminal.h"
#include "terminal_cells.h"
#include "terminal_colours.h"
#include "terminal_graphics.h"
#include "terminal_kitty.h"
#include "terminal_multiplexer.h"
#include "terminal_query.h"
#include "terminal_sixel.h"

#include <globe/facts.h>

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {
constexpr int64_t fastest_ns = 1000000000 / 30;   // the most frames a second a terminal is sent
constexpr int64_t cost_share = 5;                 // a frame's cost, times this, passes before the next
// A cell's pixels where the terminal tells them neither way: a common size.
constexpr int guessed_cell_w = 10, guessed_cell_h = 20;

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time the calling thread has taken.
int64_t thread_cpu_ns()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Handed from the program to the drawing thread: the latest frame, which
// the thread takes when its pace allows the next.
std::thread drawer;
std::mutex handing;
std::condition_variable handed;
bool frame_waiting, quitting;                 // under `handing`, as the frame is
uint8_t handed_frame[pc_frame_bytes], handed_dac[pc_dac_bytes];

// The drawing thread's own from here on (and the opener's before it starts).
uint8_t drawn_frame[pc_frame_bytes], drawn_dac[pc_dac_bytes];   // the frame taken
ChafaTermInfo* term_info;
ChafaPixelMode pixel_mode;     // what the terminal has
ChafaPixelMode drawn_mode;     // what the layout draws with: symbols where graphics cannot be believed
ChafaCanvasMode canvas_mode;
int told_cell_w, told_cell_h;  // the cell's pixels as the terminal answered; 0: not told
bool last_row_drawn;           // a sixel image may end on the last row: the cursor stays beside it
// Graphics sent through tmux's passthrough to the terminal it runs in,
// placed there from the pane's top left cell, `outside_left`, `outside_top`
// (0-based). After the pane changed its size (and so perhaps its place) the
// program's thread asks where it is, which the keys' reads must not come
// between; until then nothing is drawn.
bool through_tmux;
std::atomic<int> outside_left, outside_top;
std::atomic<bool> place_wanted;
// tmux draws the sixel images itself: it keeps the last few, drawing them
// all again in turn whenever it redraws the pane, so that parts of older
// pictures would show where the last covers less: each image is the whole.
bool tmux_draws_sixel;
GraphicsLayout graphics;       // the picture's place and pixels, with sixel or kitty graphics
ScaleRect kitty_over;          // the cells kitty's second image covers; w == 0: none
uint8_t shown_frame[pc_frame_bytes], shown_dac[pc_dac_bytes];
uint32_t colour[256];          // shown_dac's colours as RGBA bytes
TerminalColours cell_colours;  // and as the cells show them
bool shown_valid;
winsize size;                  // the size the layout was made for
bool gone;                     // the terminal takes no more output

const char begin_update[] = "\x1b[?2026h";
const char end_update[] = "\x1b[?2026l";

// The terminal's size in cells (and pixels, where it tells them).
winsize terminal_size()
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        ws.ws_col = 80;
        ws.ws_row = 24;
    }
    return ws;
}

bool same_size(const winsize& a, const winsize& b)
{
    return a.ws_col == b.ws_col && a.ws_row == b.ws_row && a.ws_xpixel == b.ws_xpixel && a.ws_ypixel == b.ws_ypixel;
}

// What was not written while the drawing was held (a stop) is drawn anew
// once it goes on: the layout first, and then the whole picture.
void send(const std::string& s)
{
    bool dropped = false;
    if (!gone && !terminal_write_drawing(s.data(), s.size(), &dropped)) gone = true;
    if (dropped) {
        size = {};
        shown_valid = false;
    }
}

// Appends graphics to `out` as they reach the terminal that shows them:
// through tmux's passthrough, the cursor put at the cell `row`, `col` of
// the pane (0-based) inside it.
void graphics_to(std::string& out, int row, int col, const std::string& graphics)
{
    char at[32];
    if (!through_tmux) {
        if (row >= 0) std::snprintf(at, sizeof at, "\x1b[%d;%dH", row + 1, col + 1);
        out += (row >= 0 ? at : "") + graphics;
        return;
    }
    if (row >= 0) std::snprintf(at, sizeof at, "\x1b[%d;%dH", outside_top + row + 1, outside_left + col + 1);
    terminal_through_tmux((row >= 0 ? at : "") + graphics, out);
}

// The colour that paints a cell black, whatever the terminal's own colours.
const char* black_pen()
{
    switch (canvas_mode) {
    case CHAFA_CANVAS_MODE_TRUECOLOR: return "\x1b[0;48;2;0;0;0m";
    case CHAFA_CANVAS_MODE_INDEXED_16: return "\x1b[0;40m";
    default: return "\x1b[0;48;5;16m";
    }
}

// The picture's place for the terminal's size `ws`, centred; the whole
// screen painted black, so that the next frame draws everything.
// A size no screen has (terminal_graphics.h) gets symbols, at most
// terminal_symbols_at_most cells.
void lay_out(const winsize& ws)
{
    size = ws;
    int cell_w = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : told_cell_w;
    int cell_h = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : told_cell_h;
    int rows = terminal_graphics_rows(ws.ws_row, pixel_mode == CHAFA_PIXEL_MODE_SIXELS && !last_row_drawn);
    drawn_mode = pixel_mode;
    if (pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS &&
        !terminal_graphics_believable(ws.ws_col, rows, cell_w ? cell_w : guessed_cell_w, cell_h ? cell_h : guessed_cell_h))
        drawn_mode = CHAFA_PIXEL_MODE_SYMBOLS;
    std::string clear, deletes;
    if (pixel_mode == CHAFA_PIXEL_MODE_KITTY)
        for (int id : {1, 2}) terminal_kitty_delete(id, deletes);
    if (!deletes.empty()) graphics_to(clear, -1, 0, deletes);
    clear += black_pen();
    clear += "\x1b[2J\x1b[0m";
    kitty_over = {};
    graphics = {};
    if (drawn_mode == CHAFA_PIXEL_MODE_SYMBOLS) {
        float font_ratio = terminal_cell_believable(cell_w, cell_h) ? float(cell_w) / float(cell_h) : 0.5f;
        gint w = std::min<int>(ws.ws_col, terminal_symbols_at_most.w), h = std::min<int>(ws.ws_row, terminal_symbols_at_most.h);
        chafa_calc_canvas_geometry(320, 240, &w, &h, font_ratio, TRUE, FALSE);
        terminal_cells_layout(term_info, canvas_mode, w, h, (ws.ws_col - w) / 2, (ws.ws_row - h) / 2);
    } else {
        graphics = terminal_graphics_lay_out(ws.ws_col, rows, cell_w ? cell_w : guessed_cell_w,
                                             cell_h ? cell_h : guessed_cell_h);
    }
    send(clear);
    shown_valid = false;
}

// Why the terminal cannot have the picture, or null when it can.
const char* unfit_terminal()
{
    if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (!term || !*term) return "TERM is not set";
    if (std::strcmp(term, "dumb") == 0) return "the terminal is dumb (TERM=dumb)";
    // A type this machine has no entry for (a terminal of its own, over
    // SSH) is left to libchafa's knowledge of terminals.
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return nullptr;   // not OK
    const char* move = tigetstr(const_cast<char*>("cup"));
    bool can_move = move && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return can_move ? nullptr : "the terminal cannot move its cursor (its TERM has no cursor addressing)";
}

// With kitty graphics: what changed laid over the whole picture as an image
// of its own, grown to take in all that changed since the whole was sent,
// or the whole again (terminal_kitty_cells).
void kitty_frame(const uint8_t* frame, ScaleRect changed, std::string& out)
{
    const ScaleRect was = kitty_over;
    bool whole = false;
    const ScaleRect cells =
        terminal_kitty_cells(was, terminal_graphics_cells(graphics, changed), graphics.cols, graphics.rows, &whole);
    std::string image;
    terminal_kitty_image(graphics, cells, whole ? 1 : 2, frame, colour, image);
    if (whole && was.w) terminal_kitty_delete(2, image);
    graphics_to(out, graphics.top + cells.y, graphics.left + cells.x, image);
    kitty_over = whole ? ScaleRect{} : cells;
}

// Draws what changed of `frame` since the last frame drawn.
void draw(const uint8_t* frame, const uint8_t* dac)
{
    if (gone) return;
    winsize ws = terminal_size();
    if (!same_size(ws, size) || signals_continued()) {   // after a stop the screen is anew
        lay_out(ws);
        place_wanted = through_tmux;
    }
    if (place_wanted) return;
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&writable, 1, 0) != 1) return;   // backed up: skip this frame

    bool new_colours = !shown_valid || std::memcmp(dac, shown_dac, pc_dac_bytes) != 0;
    bool recoloured[256] = {};
    if (new_colours) {   // the colours worked out once for each palette
        display_colours(dac, colour);
        if (drawn_mode == CHAFA_PIXEL_MODE_SYMBOLS) terminal_colours_make(dac, canvas_mode, &cell_colours);
        for (int i = 0; i < 256; ++i) recoloured[i] = !shown_valid || std::memcmp(dac + 3 * i, shown_dac + 3 * i, 3) != 0;
    }
    ScaleRect changed = shown_valid ? frame_changed_rect(frame, shown_frame, new_colours ? recoloured : nullptr)
                                    : ScaleRect{0, 0, pc_screen_width, pc_screen_height};
    std::memcpy(shown_frame, frame, sizeof shown_frame);
    std::memcpy(shown_dac, dac, sizeof shown_dac);
    shown_valid = true;
    if (!changed.w) return;

    std::string out = begin_update;
    if (drawn_mode == CHAFA_PIXEL_MODE_SYMBOLS) {
        terminal_cells_draw(frame, cell_colours, changed, out);
    } else if (drawn_mode == CHAFA_PIXEL_MODE_KITTY) {
        kitty_frame(frame, changed, out);
    } else {
        ScaleRect cells = tmux_draws_sixel ? ScaleRect{0, 0, graphics.cols, graphics.rows}
                                           : terminal_graphics_cells(graphics, changed);
        std::string image;
        terminal_sixel_image(graphics, cells, frame, dac, image);
        graphics_to(out, graphics.top + cells.y, graphics.left + cells.x, image);
    }
    out += end_update;
    send(out);
}

// The drawing thread: the latest frame handed over, drawn when its time
// comes, until told to stop. The 30 a second are counted from when each
// frame was due, so that waiting for the program's next frame after that
// does not make them fewer.
void draw_frames()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);   // the program's thread answers the signals
    int64_t next_ns = 0;                         // steady clock; no frame is drawn before this
    std::unique_lock<std::mutex> lock(handing);
    for (;;) {
        handed.wait(lock, [] { return frame_waiting || quitting; });
        auto next = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next_ns));
        if (quitting || handed.wait_until(lock, next, [] { return quitting; })) return;
        std::memcpy(drawn_frame, handed_frame, sizeof drawn_frame);
        std::memcpy(drawn_dac, handed_dac, sizeof drawn_dac);
        frame_waiting = false;
        lock.unlock();
        int64_t start = steady_ns(), due = std::max(next_ns, start - fastest_ns), cpu = thread_cpu_ns();
        draw(drawn_frame, drawn_dac);
        next_ns = std::max(due + fastest_ns, start + cost_share * (thread_cpu_ns() - cpu));
        lock.lock();
    }
}

// Stops the drawing thread once its frame is drawn; at exit too, before
// the terminal is put back, so that nothing is drawn over the shell, and
// before anything the thread uses is destroyed: all of it is made before
// the program starts (its buffers at file scope, in the encoders too) or
// before this is hooked, and exit undoes in the reverse order.
void stop_drawing()
{
    if (!drawer.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(handing);
        quitting = true;
    }
    handed.notify_one();
    drawer.join();
}

// Hands `frame` to the drawing thread, in place of one it has not taken.
void present_terminal(const uint8_t* frame, const uint8_t* dac, uint64_t)
{
    {
        std::lock_guard<std::mutex> lock(handing);
        std::memcpy(handed_frame, frame, sizeof handed_frame);
        std::memcpy(handed_dac, dac, sizeof handed_dac);
        frame_waiting = true;
    }
    handed.notify_one();
}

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

// DEC mode 8452 where the terminal that shows sixel images has it: the
// last row is drawn on, the cursor left beside the image, and the mode,
// where it was not set, set until the terminal is put back.
void keep_sixel_cursor_beside(int mode)
{
    last_row_drawn = mode == 1 || mode == 2 || mode == 3;
    if (mode != 2) return;
    if (through_tmux) terminal_screen_mode("\x1bPtmux;\x1b\x1b[?8452h\x1b\\", "\x1bPtmux;\x1b\x1b[?8452l\x1b\\");
    else terminal_screen_mode("\x1b[?8452h", "\x1b[?8452l");
}

// The kind of picture the terminal gets, asking it where its TERM does not
// tell (always in tmux, never in screen) and GLOBE_TERMINAL leaves it open;
// its cell size is asked too where graphics need it and the terminal's
// size does not give it. Graphics go through tmux's passthrough where tmux
// does not draw them itself and the terminal outside answered.
ChafaPixelMode choose_pixel_mode(ChafaPixelMode named)
{
    winsize ws = terminal_size();
    bool pixels_told = ws.ws_xpixel && ws.ws_ypixel;
    Multiplexer multiplexer = terminal_multiplexer();
    TerminalTold told;
    ChafaPixelMode mode = named;
    through_tmux = last_row_drawn = false;
    switch (display_settings().terminal) {
    case TerminalKind::sixel: mode = CHAFA_PIXEL_MODE_SIXELS; break;
    case TerminalKind::kitty: mode = CHAFA_PIXEL_MODE_KITTY; break;
    case TerminalKind::symbols: return CHAFA_PIXEL_MODE_SYMBOLS;
    case TerminalKind::automatic:
        if (multiplexer == Multiplexer::screen) return CHAFA_PIXEL_MODE_SYMBOLS;
        if (multiplexer == Multiplexer::none && named != CHAFA_PIXEL_MODE_SYMBOLS) break;
        told = terminal_ask(!pixels_told, multiplexer);
        mode = told_pixel_mode(told, multiplexer);
        break;
    }
    bool asked = told.own.answered;   // else asked now where sixel needs DEC mode 8452's answer, or the cell's size is missing
    if (mode != CHAFA_PIXEL_MODE_SYMBOLS && !asked && (mode == CHAFA_PIXEL_MODE_SIXELS || !pixels_told))
        told = terminal_ask(!pixels_told, multiplexer);
    const TerminalAnswers& outside = told.outside;
    through_tmux = mode != CHAFA_PIXEL_MODE_SYMBOLS && outside.answered && outside.cursor_row > 0 &&
                   !(mode == CHAFA_PIXEL_MODE_SIXELS && told.own.sixel && outside.sixel);
    tmux_draws_sixel = multiplexer == Multiplexer::tmux && mode == CHAFA_PIXEL_MODE_SIXELS && !through_tmux;
    outside_left = outside.cursor_col - 1;
    outside_top = outside.cursor_row - 1;
    place_wanted = false;
    const TerminalAnswers& shows = through_tmux ? outside : told.own;   // the terminal that draws the images
    told_cell_w = told.own.cell_w ? told.own.cell_w : outside.cell_w;
    told_cell_h = told.own.cell_h ? told.own.cell_h : outside.cell_h;
    if (mode == CHAFA_PIXEL_MODE_SIXELS) keep_sixel_cursor_beside(shows.sixel_cursor_beside);
    return mode;
}

bool open_terminal(const char** why)
{
    if ((*why = unfit_terminal())) return false;
    gchar** envp = g_get_environ();
    term_info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    ChafaPixelMode named = CHAFA_PIXEL_MODE_SYMBOLS;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        named = CHAFA_PIXEL_MODE_KITTY;
    else if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        named = CHAFA_PIXEL_MODE_SIXELS;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
    else
        canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
    terminal_screen_enter();   // anything a terminal makes of the questions lands here, and is cleared
    pixel_mode = choose_pixel_mode(named);
    gone = false;
    lay_out(terminal_size());
    static bool stop_at_exit = std::atexit(stop_drawing) == 0;   // after the terminal's put-back was hooked: runs first
    (void)stop_at_exit;
    frame_waiting = quitting = false;
    drawer = std::thread(draw_frames);
    return true;
}

void close_terminal()
{
    stop_drawing();
    terminal_cells_end();
    graphics = {};
    if (term_info) chafa_term_info_unref(term_info);
    term_info = nullptr;
    terminal_screen_leave();
}

unsigned poll_terminal(int timeout_ms, uint64_t)
{
    if (place_wanted) {
        int left = 0, top = 0;
        if (terminal_ask_pane_place(&left, &top)) {
            outside_left = left;
            outside_top = top;
        }
        place_wanted = false;
    }
    stdin_keys_poll(timeout_ms);
    return 0;
}
}

const Display terminal_display = {open_terminal, present_terminal, poll_terminal, close_terminal};
