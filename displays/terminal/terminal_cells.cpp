// SPDX-License-Identifier: MIT
// terminal_cells.cpp - the picture as character cells, libchafa choosing
// each cell's block symbol and colours. The frame is first scaled to 8 x 8
// pixels a cell, libchafa's own cell size, so that any rectangle of cells
// can be given to libchafa alone and come out as it would in the whole:
// of the cells over what changed, only those whose pixels changed are made
// again (packed side by side into one canvas, as libchafa makes each cell
// by itself alone), and of those only the ones that came out different are
// sent, each run of them after one cursor move. With 256 or 16 colours each pixel is already one of the terminal's
// colours, dithered in a pattern fixed to the picture (terminal_colours.h),
// so libchafa matches colours by plain RGB, which costs nothing; a cell of
// one colour is a space in it.
#include "terminal_cells.h"

#include <globe/facts.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr int cell_px = 8;   // libchafa's pixels a cell

struct Cell {
    gunichar symbol = 0;
    gint fg = -1, bg = -1;
    bool operator==(const Cell&) const = default;
};

// The cells' state: made by each layout and used by the draws after it,
// all on the drawing thread (the opener's before it starts). Of static
// storage, so destroyed at exit only after that thread is stopped.
struct CellState {
    ChafaTermInfo* info = nullptr;
    ChafaCanvasMode mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    int cols = 0, rows = 0, left = 0, top = 0;
    std::vector<uint16_t> source_x, source_y;   // the frame pixel behind each scaled one
    std::vector<uint32_t> scaled;               // cols * 8 x rows * 8, RGBA
    std::vector<Cell> shown;                    // what the terminal shows, cols x rows
    bool all = true;
    std::vector<uint32_t> packed;               // the cells to make, side by side, `cols` a row at most
    std::vector<int> slot;                      // each cell's place among them, or -1: unchanged
    ChafaCanvas* canvas = nullptr;              // for the last packing's size
    int canvas_cols = 0, canvas_rows = 0;
} cells;

ChafaCanvas* canvas_for(int w, int h)
{
    if (cells.canvas && cells.canvas_cols == w && cells.canvas_rows == h) return cells.canvas;
    if (cells.canvas) chafa_canvas_unref(cells.canvas);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, w, h);
    chafa_canvas_config_set_canvas_mode(config, cells.mode);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    // A cell's colours are the median of its pixels, so of the terminal's
    // own colours handed over; and libchafa looks less hard for the best
    // symbol, which shows little and halves the cost of 200 x 60 cells.
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_work_factor(config, 0.2f);
    // libchafa's preprocessing stretches the contrast by the whole image
    // given, so a rectangle would come out unlike the same cells of the whole.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    cells.canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    cells.canvas_cols = w;
    cells.canvas_rows = h;
    return cells.canvas;
}

// The first and last cells whose scaled pixels show any of the frame's
// pixels lo ... hi.
void cells_reaching(const std::vector<uint16_t>& map, int count, int lo, int hi, int* first, int* last)
{
    int f = 0, l = count - 1;
    while (f < l && map[size_t(f * cell_px + cell_px - 1)] < lo) ++f;
    while (l > f && map[size_t(l * cell_px)] > hi) --l;
    *first = f;
    *last = l;
}

Cell cell_at(int x, int y)
{
    Cell c;
    c.symbol = chafa_canvas_get_char_at(cells.canvas, x, y);
    if (cells.mode == CHAFA_CANVAS_MODE_TRUECOLOR) chafa_canvas_get_colors_at(cells.canvas, x, y, &c.fg, &c.bg);
    else chafa_canvas_get_raw_colors_at(cells.canvas, x, y, &c.fg, &c.bg);
    // A colour that no pixel of the cell shows is whatever libchafa left
    // there; made the other one, it neither differs from the last frame
    // nor needs a colour change of its own. A cell of one colour is a
    // space on it, never a symbol.
    if (c.symbol == 0x2588) c.bg = c.fg;   // the full block
    if (c.fg == c.bg) c.symbol = ' ';
    if (c.symbol == ' ') c.fg = c.bg;
    return c;
}

void emit_colours(const Cell& c, std::string& out)
{
    gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
    gchar* end = seq;
    auto byte = [](gint v, int shift) { return guint8((v >> shift) & 0xFF); };
    if (cells.mode == CHAFA_CANVAS_MODE_TRUECOLOR)
        end = chafa_term_info_emit_set_color_fgbg_direct(cells.info, seq, byte(c.fg, 16), byte(c.fg, 8), byte(c.fg, 0),
                                                         byte(c.bg, 16), byte(c.bg, 8), byte(c.bg, 0));
    else if (cells.mode == CHAFA_CANVAS_MODE_INDEXED_16)
        end = chafa_term_info_emit_set_color_fgbg_16(cells.info, seq, guint8(c.fg), guint8(c.bg));
    else
        end = chafa_term_info_emit_set_color_fgbg_256(cells.info, seq, guint8(c.fg), guint8(c.bg));
    out.append(seq, size_t(end - seq));
}

// The cells from x0, y0 to x1, y1 (inclusive).
struct CellRect {
    int x0, x1, y0, y1;
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};

// Scales the frame into the cells of `over` (through `colours`), and packs
// those whose pixels changed (all of them after a layout) side by side,
// `pack_w` a row, noting each one's place among them in `slot`; how many.
int pack_changed(const uint8_t* frame, const TerminalColours& colours, const CellRect& over, int pack_w)
{
    const size_t stride = cells.source_x.size();
    cells.slot.assign(size_t(over.w() * over.h()), -1);
    cells.packed.resize(size_t(cells.cols * cells.rows * cell_px * cell_px));
    int made = 0;
    for (int cy = over.y0; cy <= over.y1; ++cy)
        for (int cx = over.x0; cx <= over.x1; ++cx) {
            uint32_t block[cell_px * cell_px];
            bool differs = cells.all;
            for (int py = 0; py < cell_px; ++py) {
                const size_t y = size_t(cy * cell_px + py);
                const uint8_t* src = frame + pc_screen_width * cells.source_y[y];
                uint32_t* row = cells.scaled.data() + y * stride;
                for (int px = 0; px < cell_px; ++px) {
                    const size_t x = size_t(cx * cell_px + px);
                    uint32_t v = terminal_colour_at(colours, src[cells.source_x[x]], unsigned(x), unsigned(y));
                    differs = differs || row[x] != v;
                    row[x] = v;
                    block[py * cell_px + px] = v;
                }
            }
            if (!differs) continue;
            cells.slot[size_t((cy - over.y0) * over.w() + cx - over.x0)] = made;
            uint32_t* to = cells.packed.data() + size_t(made / pack_w * cell_px) * size_t(pack_w * cell_px) +
                           size_t(made % pack_w * cell_px);
            for (int py = 0; py < cell_px; ++py)
                std::memcpy(to + size_t(py * pack_w * cell_px), block + py * cell_px, sizeof(uint32_t) * cell_px);
            ++made;
        }
    return made;
}

// Appends to `out` the cells of `over` that libchafa made from the packing
// (`pack_w` a row) and that came out unlike what the terminal shows (all of
// them after a layout): each run of them after one cursor move, the colours
// set where they change.
void send_made(const CellRect& over, int pack_w, std::string& out)
{
    gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
    Cell pen;   // the colours last set in this draw; none yet
    bool pen_set = false;
    for (int y = 0; y < over.h(); ++y) {
        int cursor = -1;   // the cell the cursor is at on this row, if known
        for (int x = 0; x < over.w(); ++x) {
            int made_at = cells.slot[size_t(y * over.w() + x)];
            if (made_at < 0) continue;
            Cell c = cell_at(made_at % pack_w, made_at / pack_w);
            Cell& was = cells.shown[size_t((over.y0 + y) * cells.cols + over.x0 + x)];
            if (!cells.all && c == was) continue;
            was = c;
            if (cursor != x) {
                gchar* end = chafa_term_info_emit_cursor_to_pos(cells.info, seq, guint(cells.left + over.x0 + x),
                                                                guint(cells.top + over.y0 + y));
                out.append(seq, size_t(end - seq));
            }
            if (!pen_set || c.fg != pen.fg || c.bg != pen.bg) {
                emit_colours(c, out);
                pen = c;
                pen_set = true;
            }
            gchar utf8[6];
            out.append(utf8, size_t(g_unichar_to_utf8(c.symbol ? c.symbol : ' ', utf8)));
            cursor = x + 1;
        }
    }
    if (pen_set) {
        gchar* end = chafa_term_info_emit_reset_attributes(cells.info, seq);
        out.append(seq, size_t(end - seq));
    }
}
}

void terminal_cells_layout(ChafaTermInfo* term, ChafaCanvasMode canvas_mode, int w, int h, int x, int y)
{
    terminal_chafa_ready();
    cells.info = term;
    cells.mode = canvas_mode;
    cells.cols = std::max(w, 1);
    cells.rows = std::max(h, 1);
    cells.left = x;
    cells.top = y;
    cells.source_x.resize(size_t(cells.cols * cell_px));
    cells.source_y.resize(size_t(cells.rows * cell_px));
    for (size_t i = 0; i < cells.source_x.size(); ++i) cells.source_x[i] = uint16_t(i * pc_screen_width / cells.source_x.size());
    for (size_t i = 0; i < cells.source_y.size(); ++i) cells.source_y[i] = uint16_t(i * pc_screen_height / cells.source_y.size());
    cells.scaled.assign(cells.source_x.size() * cells.source_y.size(), 0);
    cells.shown.assign(size_t(cells.cols * cells.rows), Cell{});
    cells.all = true;
    if (cells.canvas) chafa_canvas_unref(cells.canvas);
    cells.canvas = nullptr;
}

void terminal_cells_end()
{
    if (cells.canvas) chafa_canvas_unref(cells.canvas);
    cells.canvas = nullptr;
    cells.info = nullptr;
}

void terminal_cells_draw(const uint8_t* frame, const TerminalColours& colours, ScaleRect changed, std::string& out)
{
    if (!cells.info) return;
    if (cells.all) changed = {0, 0, pc_screen_width, pc_screen_height};
    if (changed.w <= 0 || changed.h <= 0) return;
    CellRect over;
    cells_reaching(cells.source_x, cells.cols, changed.x, changed.x + changed.w - 1, &over.x0, &over.x1);
    cells_reaching(cells.source_y, cells.rows, changed.y, changed.y + changed.h - 1, &over.y0, &over.y1);
    const int pack_w = std::min(over.w() * over.h(), cells.cols);   // cells a row of the packing
    const int made = pack_changed(frame, colours, over, pack_w);
    if (made == 0) return;
    const int pack_h = (made + pack_w - 1) / pack_w;
    if (!canvas_for(pack_w, pack_h)) return;
    chafa_canvas_draw_all_pixels(cells.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(cells.packed.data()), pack_w * cell_px,
                                 pack_h * cell_px, gint(pack_w * cell_px * 4));
    send_made(over, pack_w, out);
    cells.all = false;
}
