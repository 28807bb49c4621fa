// terminal_display.cpp - the screen drawn in the terminal: with kitty or
// sixel graphics where the terminal has them, else coloured Unicode block
// symbols (terminal_cells.cpp); scaled to fit with the 4:3 shape kept,
// centred, redrawn at the new size when the terminal is resized. A terminal
// that cannot place the cursor (TERM unset or dumb, or a terminfo entry
// without cursor addressing) gets no picture.
// Frames are drawn at a pace the terminal and the machine can take: at most
// 30 a second, and after a frame no sooner than five times what it cost to
// make and write, so that drawing takes at most a fifth of a core; frames
// in between are skipped, never queued. The drawing is done by a thread of
// its own, handed the latest frame when it is free, so that however long a
// frame takes to draw, the program runs on at its pace and the animation
// keeps its speed. Only what changed is drawn: the cells that changed, or a
// new image when the picture changed. Each frame is one synchronised update
// (DEC mode 2026, which terminals without it ignore), so none shows half
// drawn. A terminal that takes no more output (it was closed) is drawn to
// no more.
#include "display.h"
#include "sharp_scale.h"
#include "signals.h"
#include "stdin_keys.h"
#include "terminal.h"
#include "terminal_cells.h"
#include "terminal_kitty.h"

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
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

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Handed from the program to the drawing thread: a frame while it is free.
std::thread drawer;
std::mutex handing;
std::condition_variable handed;
bool frame_waiting, quitting;                 // under `handing`
std::atomic<bool> drawing;                    // a frame is handed and not yet drawn
std::atomic<int64_t> next_draw_ns;            // steady clock; no frame is handed before this
uint8_t handed_frame[64000], handed_dac[768];

// The drawing thread's own from here on (and the opener's before it starts).
ChafaTermInfo* term_info;
ChafaPixelMode pixel_mode;
ChafaCanvasMode canvas_mode;
ChafaCanvas* canvas;           // the whole picture, for sixels
int left, top, cols, rows;     // where the picture is, in cells (0-based)
uint8_t shown_frame[64000], shown_dac[768];
uint32_t colour[256];          // shown_dac's colours as RGBA bytes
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

void send(const std::string& s)
{
    if (!gone && !terminal_write(s.data(), s.size())) gone = true;
}

// The picture's place for the terminal's size `ws`, centred; the screen
// cleared, so that the next frame draws everything.
void lay_out(const winsize& ws)
{
    size = ws;
    int cell_w = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : 0, cell_h = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : 0;
    float font_ratio = cell_w && cell_h ? float(cell_w) / float(cell_h) : 0.5f;
    gint w = ws.ws_col, h = ws.ws_row;
    chafa_calc_canvas_geometry(320, 240, &w, &h, font_ratio, TRUE, FALSE);
    cols = w;
    rows = h;
    left = (ws.ws_col - cols) / 2;
    top = (ws.ws_row - rows) / 2;
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
    if (pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS) terminal_cells_layout(term_info, canvas_mode, cols, rows, left, top);
    if (pixel_mode == CHAFA_PIXEL_MODE_SIXELS) {
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, cols, rows);
        chafa_canvas_config_set_pixel_mode(config, pixel_mode);
        if (cell_w && cell_h) chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
        canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
    }
    send("\x1b[0m\x1b[2J");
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

// The sixel image of the whole picture, at its place.
void sixels(const uint8_t* frame, std::string& out)
{
    if (!canvas) return;
    static uint32_t pixels[64000];
    for (int i = 0; i < 64000; ++i) pixels[i] = colour[frame[i]];
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels), 320,
                                 200, 320 * 4);
    GString* printed = chafa_canvas_print(canvas, term_info);
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
}

// Draws what changed of `frame` since the last frame drawn.
void draw(const uint8_t* frame, const uint8_t* dac)
{
    if (gone) return;
    winsize ws = terminal_size();
    if (!same_size(ws, size) || signals_continued()) lay_out(ws);   // after a stop the screen is anew
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&writable, 1, 0) != 1) return;   // backed up: skip this frame

    bool new_colours = !shown_valid || std::memcmp(dac, shown_dac, 768) != 0;
    bool recoloured[256] = {};
    if (new_colours) {
        uint32_t was[256];
        std::memcpy(was, colour, sizeof was);
        display_colours(dac, colour);
        for (int i = 0; i < 256; ++i) recoloured[i] = colour[i] != was[i] || !shown_valid;
    }
    ScaleRect changed = shown_valid ? frame_changed_rect(frame, shown_frame, new_colours ? recoloured : nullptr)
                                    : ScaleRect{0, 0, 320, 200};
    std::memcpy(shown_frame, frame, sizeof shown_frame);
    std::memcpy(shown_dac, dac, sizeof shown_dac);
    shown_valid = true;
    if (!changed.w) return;

    std::string out = begin_update;
    char at[32];
    if (pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
        std::snprintf(at, sizeof at, "\x1b[%d;%dH", top + 1, left + 1);
        out += at;
    }
    if (pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS) terminal_cells_draw(frame, colour, changed, out);
    else if (pixel_mode == CHAFA_PIXEL_MODE_KITTY) terminal_kitty_image(frame, colour, cols, rows, out);
    else sixels(frame, out);
    out += end_update;
    send(out);
}

// The drawing thread: each frame handed over, drawn, until told to stop.
void draw_frames()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);   // the program's thread answers the signals
    std::unique_lock<std::mutex> lock(handing);
    for (;;) {
        handed.wait(lock, [] { return frame_waiting || quitting; });
        if (quitting) return;
        frame_waiting = false;
        lock.unlock();
        int64_t start = steady_ns();
        draw(handed_frame, handed_dac);
        next_draw_ns = start + std::max(fastest_ns, cost_share * (steady_ns() - start));
        drawing = false;
        lock.lock();
    }
}

// Stops the drawing thread once its frame is drawn; at exit too, before
// the terminal is put back, so that nothing is drawn over the shell.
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

// Hands `frame` to the drawing thread when it is free and its pace allows;
// else the frame is skipped.
void present_terminal(const uint8_t* frame, const uint8_t* dac)
{
    if (drawing || steady_ns() < next_draw_ns) return;
    {
        std::lock_guard<std::mutex> lock(handing);
        std::memcpy(handed_frame, frame, sizeof handed_frame);
        std::memcpy(handed_dac, dac, sizeof handed_dac);
        frame_waiting = true;
        drawing = true;
    }
    handed.notify_one();
}

bool open_terminal(const char** why)
{
    if ((*why = unfit_terminal())) return false;
    gchar** envp = g_get_environ();
    term_info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        pixel_mode = CHAFA_PIXEL_MODE_KITTY;
    else if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        pixel_mode = CHAFA_PIXEL_MODE_SIXELS;
    else
        pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
    else
        canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
    terminal_screen_enter();
    gone = false;
    lay_out(terminal_size());
    static bool stop_at_exit = std::atexit(stop_drawing) == 0;   // after the terminal's put-back was hooked: runs first
    (void)stop_at_exit;
    next_draw_ns = 0;
    drawing = false;
    frame_waiting = quitting = false;
    drawer = std::thread(draw_frames);
    return true;
}

void close_terminal()
{
    stop_drawing();
    terminal_cells_end();
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
    if (term_info) chafa_term_info_unref(term_info);
    term_info = nullptr;
    terminal_screen_leave();
}

unsigned poll_terminal(int timeout_ms)
{
    stdin_keys_poll(timeout_ms);
    return 0;
}
}

const Display terminal_display = {open_terminal, present_terminal, poll_terminal, close_terminal};
