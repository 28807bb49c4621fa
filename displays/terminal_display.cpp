// terminal_display.cpp - the screen drawn in the terminal (libchafa): with
// sixel or kitty graphics where the terminal has them, else coloured Unicode
// block symbols; scaled to fit with the 4:3 shape kept, centred, redrawn at
// the new size when the terminal is resized. Frames never outrun the
// terminal: while its output is backed up, frames are skipped, not queued.
// A terminal that takes no more output (it was closed) is drawn to no more.
#include "display.h"
#include "signals.h"
#include "stdin_keys.h"
#include "terminal.h"

#include <globe/pc.h>

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
ChafaTermInfo* term_info;
ChafaCanvas* canvas;
ChafaPixelMode pixel_mode;
ChafaCanvasMode canvas_mode;
int left, top;                 // where the picture starts, in cells (0-based)
uint64_t busy_until_ns;        // the terminal is still taking the last frame
uint8_t shown_frame[64000], shown_palette[768];
bool shown_valid;
winsize size;                  // the size the canvas was made for
bool gone;                     // the terminal takes no more output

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

void send(const char* s, size_t n)
{
    if (!gone && !terminal_write(s, n)) gone = true;
}

// A canvas for the terminal's size `ws`, the picture centred in it; none
// when libchafa cannot make one, and then nothing is drawn until the size
// changes.
void make_canvas(const winsize& ws)
{
    if (canvas) chafa_canvas_unref(canvas);
    size = ws;
    int cell_w = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : 0, cell_h = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : 0;
    float font_ratio = cell_w && cell_h ? float(cell_w) / float(cell_h) : 0.5f;
    gint cols = ws.ws_col, rows = ws.ws_row;
    chafa_calc_canvas_geometry(320, 240, &cols, &rows, font_ratio, TRUE, FALSE);
    left = (ws.ws_col - cols) / 2;
    top = (ws.ws_row - rows) / 2;

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cols, rows);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode);
    if (cell_w && cell_h) chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    send("\x1b[0m\x1b[2J", 8);
    shown_valid = false;
}

bool open_terminal(const char** why)
{
    if (!isatty(STDOUT_FILENO)) {
        *why = "standard output is not a terminal";
        return false;
    }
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
    busy_until_ns = 0;
    gone = false;
    make_canvas(terminal_size());
    return true;
}

void close_terminal()
{
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
    if (term_info) chafa_term_info_unref(term_info);
    term_info = nullptr;
    terminal_screen_leave();
}

// The printed canvas, each row placed at its cell so nothing scrolls.
std::string placed(const GString* printed)
{
    std::string out = "\x1b[?25l";
    char at[32];
    if (pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
        std::snprintf(at, sizeof at, "\x1b[%d;%dH", top + 1, left + 1);
        return out + at + std::string(printed->str, printed->len);
    }
    int row = 0;
    const char* p = printed->str;
    const char* end = p + printed->len;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* line_end = nl ? nl : end;
        std::snprintf(at, sizeof at, "\x1b[%d;%dH", top + row + 1, left + 1);
        out += at;
        out.append(p, size_t(line_end - p));
        ++row;
        p = nl ? nl + 1 : end;
    }
    return out + "\x1b[0m";
}

void present_terminal(const uint8_t* frame, const uint8_t* palette)
{
    if (gone) return;
    winsize ws = terminal_size();
    if (!same_size(ws, size) || signals_continued()) make_canvas(ws);   // after a stop the screen is anew
    if (!canvas) return;
    uint64_t now = pc_clock_ns();
    if (now < busy_until_ns) return;   // still busy with the last frame
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&writable, 1, 0) != 1) return;   // backed up: skip this frame
    if (shown_valid && std::memcmp(shown_frame, frame, 64000) == 0 && std::memcmp(shown_palette, palette, 768) == 0)
        return;
    std::memcpy(shown_frame, frame, 64000);
    std::memcpy(shown_palette, palette, 768);
    shown_valid = true;

    static uint32_t pixels[64000];
    display_rgba(frame, palette, pixels);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels),
                                 320, 200, 320 * 4);
    GString* printed = chafa_canvas_print(canvas, term_info);
    std::string out = placed(printed);
    g_string_free(printed, TRUE);
    uint64_t start = pc_clock_ns();
    send(out.data(), out.size());
    // As long as that write took, the terminal needs again before the next.
    busy_until_ns = pc_clock_ns() + (pc_clock_ns() - start);
}

unsigned poll_terminal(int timeout_ms)
{
    stdin_keys_poll(timeout_ms);
    return 0;
}
}

const Display terminal_display = {open_terminal, present_terminal, poll_terminal, close_terminal};
