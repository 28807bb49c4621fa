// terminal_cells.cpp - the picture as character cells, libchafa choosing
// each cell's block symbol and colours. The frame is first scaled to 8 x 8
// pixels a cell, libchafa's own cell size, so that any rectangle of cells
// can be given to libchafa alone and come out as it would in the whole:
// only the cells over what changed are made again, and of those only the
// ones that came out different are sent, each run of them after one cursor
// move. With 256 or 16 colours each pixel is already one of the terminal's
// colours, dithered in a pattern fixed to the picture (terminal_colours.h),
// so libchafa matches colours by plain RGB, which costs nothing; a cell of
// one colour is a space in it.
#include "terminal_cells.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int cell_px = 8;   // libchafa's pixels a cell

struct Cell {
    gunichar symbol = 0;
    gint fg = -1, bg = -1;
    bool operator==(const Cell&) const = default;
};

ChafaTermInfo* info;
ChafaCanvasMode mode;
int cols, rows, left, top;
std::vector<uint16_t> source_x, source_y;   // the frame pixel behind each scaled one
std::vector<uint32_t> scaled;               // cols * 8 x rows * 8, RGBA
std::vector<Cell> shown;                    // what the terminal shows, cols x rows
bool all = true;
ChafaCanvas* canvas;                        // for the last rectangle's size
int canvas_cols, canvas_rows;

ChafaCanvas* canvas_for(int w, int h)
{
    if (canvas && canvas_cols == w && canvas_rows == h) return canvas;
    if (canvas) chafa_canvas_unref(canvas);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, w, h);
    chafa_canvas_config_set_canvas_mode(config, mode);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    // libchafa's preprocessing stretches the contrast by the whole image
    // given, so a rectangle would come out unlike the same cells of the whole.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    canvas_cols = w;
    canvas_rows = h;
    return canvas;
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
    c.symbol = chafa_canvas_get_char_at(canvas, x, y);
    if (mode == CHAFA_CANVAS_MODE_TRUECOLOR) chafa_canvas_get_colors_at(canvas, x, y, &c.fg, &c.bg);
    else chafa_canvas_get_raw_colors_at(canvas, x, y, &c.fg, &c.bg);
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
    if (mode == CHAFA_CANVAS_MODE_TRUECOLOR)
        end = chafa_term_info_emit_set_color_fgbg_direct(info, seq, byte(c.fg, 16), byte(c.fg, 8), byte(c.fg, 0),
                                                         byte(c.bg, 16), byte(c.bg, 8), byte(c.bg, 0));
    else if (mode == CHAFA_CANVAS_MODE_INDEXED_16)
        end = chafa_term_info_emit_set_color_fgbg_16(info, seq, guint8(c.fg), guint8(c.bg));
    else
        end = chafa_term_info_emit_set_color_fgbg_256(info, seq, guint8(c.fg), guint8(c.bg));
    out.append(seq, size_t(end - seq));
}
}

void terminal_cells_layout(ChafaTermInfo* term, ChafaCanvasMode canvas_mode, int w, int h, int x, int y)
{
    // A frame's changed cells are too little work to share out: libchafa's
    // threads, one a core, cost more in waking than they save.
    chafa_set_n_threads(1);
    info = term;
    mode = canvas_mode;
    cols = std::max(w, 1);
    rows = std::max(h, 1);
    left = x;
    top = y;
    source_x.resize(size_t(cols * cell_px));
    source_y.resize(size_t(rows * cell_px));
    for (size_t i = 0; i < source_x.size(); ++i) source_x[i] = uint16_t(i * 320 / source_x.size());
    for (size_t i = 0; i < source_y.size(); ++i) source_y[i] = uint16_t(i * 200 / source_y.size());
    scaled.assign(source_x.size() * source_y.size(), 0);
    shown.assign(size_t(cols * rows), Cell{});
    all = true;
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
}

void terminal_cells_end()
{
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
    info = nullptr;
}

void terminal_cells_draw(const uint8_t* frame, const TerminalColours& colours, ScaleRect changed, std::string& out)
{
    if (!info) return;
    if (all) changed = {0, 0, 320, 200};
    if (changed.w <= 0 || changed.h <= 0) return;
    int x0, x1, y0, y1;
    cells_reaching(source_x, cols, changed.x, changed.x + changed.w - 1, &x0, &x1);
    cells_reaching(source_y, rows, changed.y, changed.y + changed.h - 1, &y0, &y1);
    const size_t stride = source_x.size();
    for (size_t y = size_t(y0 * cell_px); y < size_t((y1 + 1) * cell_px); ++y) {
        const uint8_t* src = frame + 320 * source_y[y];
        uint32_t* dst = scaled.data() + y * stride;
        for (size_t x = size_t(x0 * cell_px); x < size_t((x1 + 1) * cell_px); ++x)
            dst[x] = terminal_colour_at(colours, src[source_x[x]], unsigned(x), unsigned(y));
    }
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (!canvas_for(w, h)) return;
    const uint32_t* corner = scaled.data() + size_t(y0 * cell_px) * stride + size_t(x0 * cell_px);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(corner),
                                 w * cell_px, h * cell_px, gint(stride * 4));

    gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
    Cell pen;   // the colours last set in this draw; none yet
    bool pen_set = false;
    for (int y = 0; y < h; ++y) {
        int cursor = -1;   // the cell the cursor is at on this row, if known
        for (int x = 0; x < w; ++x) {
            Cell c = cell_at(x, y);
            Cell& was = shown[size_t((y0 + y) * cols + x0 + x)];
            if (!all && c == was) continue;
            was = c;
            if (cursor != x) {
                gchar* end = chafa_term_info_emit_cursor_to_pos(info, seq, guint(left + x0 + x), guint(top + y0 + y));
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
        gchar* end = chafa_term_info_emit_reset_attributes(info, seq);
        out.append(seq, size_t(end - seq));
    }
    all = false;
}
