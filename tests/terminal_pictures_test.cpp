// SPDX-License-Identifier: MIT
// terminal_pictures_test.cpp - what the terminal display sends. The cells:
// a picture sent in changes, read back through a small terminal of our own
// (cursor moves, colours, characters), must be the picture sent whole, and
// cells that did not change are not sent again; black stays plain black
// cells at 256 and 16 colours, and the colours handed to libchafa are the
// terminal's own. The graphics: each VGA pixel a block of whole terminal
// pixels, the largest that fits; the sixel and kitty images decoded must
// be the frame so scaled, black (or unpainted) around it.
#include "display.h"
#include "sharp_scale.h"
#include "terminal/terminal_cells.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_kitty.h"
#include "terminal/terminal_sixel.h"

#include <globe/facts.h>
#include <globe/seam.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// A terminal screen: each cell the colours set and the character written.
struct Screen {
    int cols, rows;
    std::vector<std::string> cells;
    int written = 0;   // characters written
    Screen(int c, int r) : cols(c), rows(r), cells(size_t(c * r)) {}

    // Plays `bytes`: CSI row;col H moves, CSI ... m sets the colours, any
    // other character is written at the cursor, which moves on.
    void play(const std::string& bytes)
    {
        int x = 0, y = 0;
        std::string pen;
        for (size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = bytes.find_first_of("Hm", i + 2);
                ASSERT_NE(end, std::string::npos) << "an unfinished sequence";
                std::string args = bytes.substr(i + 2, end - i - 2);
                if (bytes[end] == 'H') {
                    ASSERT_EQ(std::sscanf(args.c_str(), "%d;%d", &y, &x), 2) << args;
                    --x;
                    --y;
                } else {
                    pen = args == "0" || args.empty() ? "" : args;
                }
                i = end + 1;
                continue;
            }
            size_t len = (bytes[i] & 0x80) == 0 ? 1 : (bytes[i] & 0xE0) == 0xC0 ? 2 : (bytes[i] & 0xF0) == 0xE0 ? 3 : 4;
            ASSERT_TRUE(x >= 0 && x < cols && y >= 0 && y < rows) << "a character written outside at " << x << "," << y;
            cells[size_t(y * cols + x)] = pen + "|" + bytes.substr(i, len);
            ++written;
            ++x;
            i += len;
        }
    }
};

// A frame: a black screen with a disc of colours at the top centre.
std::vector<uint8_t> globe_frame(int turn)
{
    std::vector<uint8_t> f(64000, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 120; x < 200; ++x)
            if ((x - 160) * (x - 160) + (y - 40) * (y - 40) < 1600) f[size_t(320 * y + x)] = uint8_t(1 + (x + y + turn) % 200);
    return f;
}

// A DAC: colour 0 black, the rest spread over hues and brightness.
std::vector<uint8_t> dac(int shift)
{
    std::vector<uint8_t> d(768);
    for (int i = 1; i < 256; ++i) {
        d[size_t(3 * i)] = uint8_t((i * 7 + shift) & 63);
        d[size_t(3 * i + 1)] = uint8_t((i * 3) & 63);
        d[size_t(3 * i + 2)] = uint8_t(63 - i / 4);
    }
    return d;
}

TerminalColours cell_colours(const std::vector<uint8_t>& d, ChafaCanvasMode mode)
{
    TerminalColours t;
    terminal_colours_make(d.data(), mode, &t);
    return t;
}

ChafaTermInfo* term(const char* name, const char* colorterm)
{
    gchar* envp[3] = {g_strdup_printf("TERM=%s", name), colorterm ? g_strdup_printf("COLORTERM=%s", colorterm) : nullptr,
                      nullptr};
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_free(envp[0]);
    g_free(envp[1]);
    return info;
}

// The screen after the picture `frame` is sent whole, on a fresh layout.
Screen whole(ChafaTermInfo* info, ChafaCanvasMode mode, const std::vector<uint8_t>& frame, const TerminalColours& colours)
{
    Screen s(60, 24);
    terminal_cells_layout(info, mode, 48, 24, 6, 0);
    std::string out;
    terminal_cells_draw(frame.data(), colours, {0, 0, 320, 200}, out);
    s.play(out);
    return s;
}

struct CellCase {
    const char* name;
    ChafaCanvasMode mode;
    int turn_after;    // the second frame's turn of the disc (0: as the first)
    int shift_after;   // the second frame's colours (0: as the first)
};

class Cells : public testing::TestWithParam<CellCase> {};

TEST_P(Cells, ChangesSentAddUpToTheWholePicture)
{
    const CellCase& c = GetParam();
    ChafaTermInfo* info = term("xterm-256color", "truecolor");
    std::vector<uint8_t> first = globe_frame(0), second = globe_frame(c.turn_after);
    std::vector<uint8_t> dac_first = dac(0), dac_second = dac(c.shift_after);
    TerminalColours colour_first = cell_colours(dac_first, c.mode), colour_second = cell_colours(dac_second, c.mode);

    Screen s(60, 24);
    terminal_cells_layout(info, c.mode, 48, 24, 6, 0);
    std::string out;
    terminal_cells_draw(first.data(), colour_first, {0, 0, 320, 200}, out);
    s.play(out);
    int all_cells = s.written;
    EXPECT_EQ(all_cells, 48 * 24) << "the first frame sends every cell once";

    bool recoloured[256];
    for (int i = 0; i < 256; ++i) recoloured[i] = std::memcmp(&dac_first[size_t(3 * i)], &dac_second[size_t(3 * i)], 3);
    ScaleRect changed = frame_changed_rect(second.data(), first.data(), recoloured);
    out.clear();
    terminal_cells_draw(second.data(), colour_second, changed, out);
    s.written = 0;
    s.play(out);

    Screen expected = whole(info, c.mode, second, colour_second);
    EXPECT_EQ(s.cells, expected.cells) << "the changes sent do not add up to the second picture";
    if (c.turn_after == 0 && c.shift_after == 0) EXPECT_EQ(out, "") << "an unchanged frame sends nothing";
    else EXPECT_LT(s.written, all_cells / 2) << "a change inside the disc sent most of the screen";
    terminal_cells_end();
    chafa_term_info_unref(info);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, Cells,
    testing::Values(CellCase{"TrueColourTurned", CHAFA_CANVAS_MODE_TRUECOLOR, 3, 0},
                    CellCase{"TrueColourUnchanged", CHAFA_CANVAS_MODE_TRUECOLOR, 0, 0},
                    CellCase{"TrueColourRecoloured", CHAFA_CANVAS_MODE_TRUECOLOR, 0, 40},
                    CellCase{"Colours256Turned", CHAFA_CANVAS_MODE_INDEXED_240, 5, 0},
                    CellCase{"Colours16Turned", CHAFA_CANVAS_MODE_INDEXED_16, 5, 0}),
    [](const testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

// The keys and the payload of every kitty graphics command in `bytes`.
std::vector<std::pair<std::string, std::string>> kitty_commands(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> commands;
    for (size_t at = bytes.find("\x1b_G"); at != std::string::npos; at = bytes.find("\x1b_G", at)) {
        size_t semi = bytes.find(';', at), end = bytes.find("\x1b\\", at);
        commands.push_back({bytes.substr(at + 3, semi - at - 3), bytes.substr(semi + 1, end - semi - 1)});
        at = end;
    }
    return commands;
}

// Black stays plain black: at 256 and 16 colours every cell over none but
// black pixels is a space on black, never a symbol in a near-black colour.
TEST(Cells, BlackIsPlainBlackCells)
{
    struct Case {
        const char* why;
        ChafaCanvasMode mode;
        const char* black;   // the pen of a black cell
    } cases[] = {
        {"256 colours: colour 16", CHAFA_CANVAS_MODE_INDEXED_240, "48;5;16"},
        {"16 colours: colour 0", CHAFA_CANVAS_MODE_INDEXED_16, "40"},
    };
    std::vector<uint8_t> frame = globe_frame(3), d = dac(0);
    for (const Case& c : cases) {
        ChafaTermInfo* info = term("xterm-256color", nullptr);
        Screen s = whole(info, c.mode, frame, cell_colours(d, c.mode));
        int black_cells = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 48; ++x) {
                // The frame's pixels behind the cell, as the layout samples them.
                bool all_black = true;
                for (int py = y * 200 / 24; py < (y + 1) * 200 / 24 + 1 && py < 200; ++py)
                    for (int px = x * 320 / 48; px < (x + 1) * 320 / 48 + 1 && px < 320; ++px)
                        all_black = all_black && frame[size_t(320 * py + px)] == 0;
                if (!all_black) continue;
                ++black_cells;
                const std::string& cell = s.cells[size_t(y * 60 + 6 + x)];
                EXPECT_EQ(cell.substr(cell.find('|')), "| ") << c.why << ": cell " << x << "," << y << " " << cell;
                EXPECT_NE(cell.find(c.black), std::string::npos) << c.why << ": cell " << x << "," << y << " " << cell;
            }
        EXPECT_GT(black_cells, 48 * 24 / 2) << c.why;
        terminal_cells_end();
        chafa_term_info_unref(info);
    }
}

// The colours handed to libchafa are the terminal's own: each comes back
// from it as the index whose colour it is. Black, and a DAC colour that is
// one of the terminal's, are shown as they are, nothing mixed in; nothing
// is mixed with black.
TEST(Colours, TheTerminalsOwnComeBackAsThemselves)
{
    for (ChafaCanvasMode mode : {CHAFA_CANVAS_MODE_INDEXED_240, CHAFA_CANVAS_MODE_INDEXED_16}) {
        const int black_index = mode == CHAFA_CANVAS_MODE_INDEXED_16 ? 0 : 16;
        const uint32_t black = terminal_palette_colour(mode, black_index);
        for (int shift : {0, 21, 42}) {
            TerminalColours t = cell_colours(dac(shift), mode);
            for (int c = 0; c < 256; ++c)
                for (uint32_t shown : {t.near[c], t.far[c]}) {
                    int index = terminal_chafa_index(mode, shown);
                    EXPECT_EQ(terminal_palette_colour(mode, index), shown) << "colour " << c << " came back as " << index;
                }
            EXPECT_EQ(t.near[0], black);
            EXPECT_EQ(t.share[0], 0) << "a grain on black";
            for (int c = 0; c < 256; ++c) {
                if (t.share[c]) {
                    EXPECT_NE(t.far[c], black) << "colour " << c << " mixed with black";
                }
            }
        }
        std::vector<uint8_t> d(768, 0);
        const uint8_t white[3] = {63, 63, 63}, grey[3] = {2, 2, 2};
        std::memcpy(&d[3], white, 3);   // 255, 255, 255: colour 231, or 15
        std::memcpy(&d[6], grey, 3);    // 8, 8, 8: colour 232
        TerminalColours t = cell_colours(d, mode);
        EXPECT_EQ(t.near[1], terminal_palette_colour(mode, mode == CHAFA_CANVAS_MODE_INDEXED_16 ? 15 : 231));
        EXPECT_EQ(t.share[1], 0) << "white is the terminal's own";
        if (mode == CHAFA_CANVAS_MODE_INDEXED_240) {
            EXPECT_EQ(t.near[2], terminal_palette_colour(mode, 232));
            EXPECT_EQ(t.share[2], 0) << "colour 232 is the terminal's own";
        }
    }
}

// The picture's block for a terminal: each VGA pixel n terminal pixels
// wide and m = 1.2 n (rounded) tall, the largest that fits the cells it
// may take (all rows, or all but the last where a sixel image there would
// scroll the screen); centred; the image the cells it covers. Among them
// the common terminals' sizes.
TEST(Graphics, EachVgaPixelAWholeBlockTheLargestThatFits)
{
    struct Case {
        const char* why;
        int cols, rows, cell_w, cell_h;
        int n, m;   // 0, 0: not even one pixel a VGA pixel fits
        bool last_row_free = false;
    } cases[] = {
        {"80 x 24 of 6 x 13 (xterm's font): 480 x 312", 80, 24, 6, 13, 1, 1},
        {"80 x 24 of 10 x 19: 800 x 456, 3 x 4 too wide", 80, 24, 10, 19, 2, 2},
        {"200 x 60 of 9 x 18: 1800 x 1080, 5 x 6 too tall", 200, 60, 9, 18, 4, 5},
        {"160 x 40 of 10 x 20: 3 x 4 fits 1600 x 800", 160, 40, 10, 20, 3, 4},
        {"as large as 5 x 6, the exact shape", 170, 61, 10, 20, 5, 6},
        {"40 x 10 of 6 x 13: 240 x 130, smaller than the frame", 40, 10, 6, 13, 0, 0},
        {"80 x 24 of 8 x 16: 640 x 384, 2 x 2 (400 tall) too tall", 80, 24, 8, 16, 1, 1},
        {"80 x 24 of 8 x 17: 640 x 408, 2 x 2", 80, 24, 8, 17, 2, 2},
        {"80 x 24 of 8 x 17, the last row free: 640 x 391, 2 x 2 too tall", 80, 24, 8, 17, 1, 1, true},
        {"100 x 30 of 8 x 16: 800 x 480, 3 x 4 too wide", 100, 30, 8, 16, 2, 2},
        {"100 x 30 of 8 x 17, the last row free: 800 x 493", 100, 30, 8, 17, 2, 2, true},
        {"200 x 60 of 8 x 16: 1600 x 960, 4 x 5 (1000 tall) too tall", 200, 60, 8, 16, 3, 4},
        {"200 x 60 of 8 x 17: 1600 x 1020, 4 x 5", 200, 60, 8, 17, 4, 5},
        {"200 x 60 of 8 x 17, the last row free: 1600 x 1003, 4 x 5", 200, 60, 8, 17, 4, 5, true},
    };
    for (const Case& c : cases) {
        const int rows = terminal_graphics_rows(c.rows, c.last_row_free);
        EXPECT_EQ(rows, c.rows - (c.last_row_free ? 1 : 0)) << c.why;
        GraphicsLayout g = terminal_graphics_lay_out(c.cols, rows, c.cell_w, c.cell_h);
        EXPECT_EQ(g.block_w, c.n) << c.why;
        EXPECT_EQ(g.block_h, c.m) << c.why;
        if (c.n) {
            EXPECT_EQ(c.m, std::lround(1.2 * c.n)) << c.why << ": the case's own sum";
        }
        EXPECT_EQ(g.width, g.cols * c.cell_w) << c.why;
        EXPECT_EQ(g.height, g.rows * c.cell_h) << c.why;
        EXPECT_LE(g.left + g.cols, c.cols) << c.why;
        EXPECT_LE(g.top + g.rows, rows) << c.why;
        // Centred: the margins to the edges of the cells it may take differ
        // by a pixel at most.
        int x = g.left * c.cell_w + g.picture.x, y = g.top * c.cell_h + g.picture.y;
        EXPECT_LE(std::abs(x - (c.cols * c.cell_w - x - g.picture.w)), 1) << c.why;
        EXPECT_LE(std::abs(y - (rows * c.cell_h - y - g.picture.h)), 1) << c.why;
        // Each frame column and row shown by exactly n and m of the image's,
        // in order; black around.
        for (auto [map, size, count] : {std::tuple{&g.source_x, 320, c.n}, std::tuple{&g.source_y, 200, c.m}}) {
            std::vector<int> shown(size_t(size), 0);
            int last = -1;
            for (uint16_t v : *map) {
                if (v == GraphicsLayout::black) continue;
                ASSERT_LT(v, size) << c.why;
                EXPECT_GE(int(v), last) << c.why;
                last = v;
                ++shown[v];
            }
            for (int i = 0; i < size; ++i) {
                if (count) EXPECT_EQ(shown[size_t(i)], count) << c.why << ": frame pixel " << i;
                else EXPECT_LE(shown[size_t(i)], 1) << c.why << ": frame pixel " << i;
            }
        }
        if (c.n) {
            EXPECT_EQ(g.picture.w, 320 * c.n) << c.why;
            EXPECT_EQ(g.picture.h, 200 * c.m) << c.why;
        } else {
            EXPECT_LE(std::abs(g.picture.w * 3 - g.picture.h * 4), 4) << c.why << ": not 4:3";
        }
    }
}

// A terminal is believed up to what a screen has: cells of at most 256
// pixels a side, at most 16 384 pixels across and down. Past that the
// layout is empty, an image of it nothing, and no size is worked out that
// could overflow (as 30 000 columns of 100 000 pixels would).
TEST(Graphics, SizesNoScreenHasAreNotBelieved)
{
    struct Case {
        const char* why;
        int cols, rows, cell_w, cell_h;
        bool believed;
    } cases[] = {
        {"80 x 24 of 10 x 20", 80, 24, 10, 20, true},
        {"64 x 64 of 256 x 256: 16 384 x 16 384, the most", 64, 64, 256, 256, true},
        {"16 384 columns of a pixel", 16384, 1, 1, 1, true},
        {"16 385 columns of a pixel", 16385, 1, 1, 1, false},
        {"a cell 257 pixels wide", 10, 10, 257, 20, false},
        {"a cell 257 pixels tall", 10, 10, 10, 257, false},
        {"65 rows of 256: 16 640 down", 64, 65, 256, 256, false},
        {"30 000 columns of 100 000 pixels", 30000, 24, 100000, 100000, false},
        {"65 535 x 65 535 of 65 535", 65535, 65535, 65535, 65535, false},
    };
    std::vector<uint8_t> frame = globe_frame(3), d = dac(0);
    uint32_t colour[256];
    display_colours(d.data(), colour);
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_graphics_believable(c.cols, c.rows, c.cell_w, c.cell_h), c.believed) << c.why;
        if (c.believed) continue;
        GraphicsLayout g = terminal_graphics_lay_out(c.cols, c.rows, c.cell_w, c.cell_h);
        EXPECT_EQ(g.cols, 0) << c.why;
        EXPECT_TRUE(g.source_x.empty() && g.source_y.empty()) << c.why;
        std::string out;
        terminal_sixel_image(g, {0, 0, 1, 1}, frame.data(), d.data(), out);
        EXPECT_TRUE(terminal_kitty_image(g, {0, 0, 1, 1}, 1, frame.data(), colour, out)) << c.why;
        EXPECT_EQ(out, "") << c.why;
    }
}

// A sixel image decoded: each pixel's colour register, -1 where none
// painted; and each register's red, green, blue in per cent.
struct Sixels {
    int w = 0, h = 0;
    std::vector<int> pixels;
    std::map<int, std::vector<int>> registers;
};

Sixels decode_sixels(const std::string& s)
{
    Sixels d;
    size_t at = s.find("\x1bP");
    at = s.find('q', at) + 1;
    EXPECT_EQ(std::sscanf(s.c_str() + at, "\"1;1;%d;%d", &d.w, &d.h), 2) << "no raster attributes";
    d.pixels.assign(size_t(d.w * d.h), -1);
    at = s.find_first_of("#$-!?", at);
    int x = 0, y = 0, pen = 0;
    auto number = [&](int* n) {
        *n = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') *n = *n * 10 + (s[at++] - '0');
    };
    while (at < s.size() && s[at] != '\x1b') {
        char c = s[at];
        if (c == '#') {
            ++at;
            std::vector<int> n(1);
            number(&n[0]);
            while (s[at] == ';') {
                ++at;
                n.push_back(0);
                number(&n.back());
            }
            if (n.size() == 5) d.registers[n[0]] = {n[2], n[3], n[4]};
            pen = n[0];
            continue;
        }
        int count = 1;
        if (c == '!') {
            ++at;
            number(&count);
            c = s[at];
        }
        ++at;
        if (c == '$') x = 0;
        else if (c == '-') x = 0, y += 6;
        else if (c >= 63 && c <= 126) {
            for (int i = 0; i < count; ++i, ++x)
                for (int k = 0; k < 6; ++k)
                    if ((c - 63) >> k & 1) {
                        EXPECT_TRUE(x < d.w && y + k < d.h) << "painted outside the image at " << x << "," << y + k;
                        if (x < d.w && y + k < d.h) d.pixels[size_t((y + k) * d.w + x)] = pen;
                    }
        }
    }
    return d;
}

// The frame's column or row that pixel `at` of the image shows, where the
// picture spans `size` pixels from `from` in blocks of `block` (0: scaled
// down, the frame's under the pixel's centre); -1 outside the picture.
int shown_at(int at, int from, int size, int block, int frame_size)
{
    int in = at - from;
    if (in < 0 || in >= size) return -1;
    return block ? in / block : int(std::floor((in + 0.5) * frame_size / size));
}

// The sixel image of any rectangle of cells is the frame through the
// layout there, each VGA pixel painted in its own DAC colour, black around
// it: in a black DAC colour's register, else one the image leaves unused.
// Every register up to the highest is set (tmux sends on the ones between
// in a form xterm drops the image for), the unused ones to their colours.
// Where the picture lies in the image is worked out by hand for each case.
TEST(Sixel, ImageIsTheFrameInWholeBlocks)
{
    struct Case {
        const char* why;
        int cols, rows, cell_w, cell_h;
        ScaleRect cells;     // w == 0: all the layout's
        bool black_dac;      // the DAC has a black colour (0)
        int image_w, image_h;
        ScaleRect picture;   // in the image
        int block_w, block_h;
    } cases[] = {
        // 800 x 456: 2 x 2 blocks, 640 x 400 (3 x 4 is 960 wide), 80 px to
        // each side, 8 cells; 28 px above, the picture 9 px into row 1;
        // rows 1 to 22 (to y 427) and columns 8 to 71.
        {"whole pixels, all cells", 80, 24, 10, 19, {}, true, 640, 418, {0, 9, 640, 400}, 2, 2},
        // 1600 x 800: 3 x 4 blocks, 960 x 800, 320 px (32 cells) to each side.
        {"3 x 4 blocks, cells over the globe, a band cut by the edge", 160, 40, 10, 20, {2, 1, 9, 5}, true, 960, 800,
         {0, 0, 960, 800}, 3, 4},
        // 240 x 130: 4:3 of 130 tall is 173 wide, 33 px to the left: 3 px
        // into column 5, to x 205 in column 34.
        {"scaled down", 40, 10, 6, 13, {}, true, 180, 130, {3, 0, 173, 130}, 0, 0},
        {"no black in the DAC: an unused register made black", 80, 24, 10, 19, {}, false, 640, 418, {0, 9, 640, 400},
         2, 2},
    };
    std::vector<uint8_t> frame = globe_frame(11);
    for (const Case& c : cases) {
        std::vector<uint8_t> d = dac(5);
        if (!c.black_dac) d[0] = 9;
        GraphicsLayout g = terminal_graphics_lay_out(c.cols, c.rows, c.cell_w, c.cell_h);
        ASSERT_EQ(g.width, c.image_w) << c.why;
        ASSERT_EQ(g.height, c.image_h) << c.why;
        ScaleRect cells = c.cells.w ? c.cells : ScaleRect{0, 0, g.cols, g.rows};
        std::string out;
        terminal_sixel_image(g, cells, frame.data(), d.data(), out);
        Sixels s = decode_sixels(out);
        ASSERT_EQ(s.w, cells.w * c.cell_w) << c.why;
        ASSERT_EQ(s.h, cells.h * c.cell_h) << c.why;
        std::map<int, bool> in_picture;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                int sx = shown_at(cells.x * c.cell_w + x, c.picture.x, c.picture.w, c.block_w, pc_screen_width),
                    sy = shown_at(cells.y * c.cell_h + y, c.picture.y, c.picture.h, c.block_h, pc_screen_height);
                int painted = s.pixels[size_t(y * s.w + x)];
                ASSERT_NE(painted, -1) << c.why << ": not painted at " << x << "," << y;
                if (sx < 0 || sy < 0) {
                    ASSERT_EQ(s.registers[painted], (std::vector<int>{0, 0, 0})) << c.why << ": not black at " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(painted, frame[size_t(320 * sy + sx)]) << c.why << " at " << x << "," << y;
                in_picture[painted] = true;
            }
        for (const auto& [index, shown] : in_picture)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(s.registers[index][size_t(k)], std::lround(d[size_t(3 * index + k)] * 100.0 / 63))
                    << c.why << ": register " << index;
        ASSERT_FALSE(s.registers.empty()) << c.why;
        for (int index = 0; index <= s.registers.rbegin()->first; ++index) {
            ASSERT_TRUE(s.registers.count(index)) << c.why << ": register " << index << " not set";
            bool black = s.registers[index] == std::vector<int>{0, 0, 0};
            if (in_picture.count(index) || black) continue;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(s.registers[index][size_t(k)], std::lround(d[size_t(3 * index + k)] * 100.0 / 63))
                    << c.why << ": unused register " << index;
        }
    }
}

// The image laid over the whole picture grows to take in all that changed
// since the whole was sent: what it covered, left out, would show the older
// whole there. Past half the picture's cells the whole is sent again. A
// picture of 40 x 10 cells: 200 of them are half.
TEST(Kitty, TheImageOverTheWholeGrowsToTakeInTheOldOne)
{
    struct Case {
        const char* why;
        ScaleRect over, changed, cells;
        bool whole;
    } cases[] = {
        {"none laid over yet: the cells that changed", {}, {3, 2, 4, 5}, {3, 2, 4, 5}, false},
        {"beside the old one: both, and the cells between", {2, 2, 3, 3}, {10, 1, 2, 2}, {2, 1, 10, 4}, false},
        {"inside the old one: the old one still", {2, 2, 8, 6}, {4, 3, 1, 1}, {2, 2, 8, 6}, false},
        {"taking in the old one: the new change", {4, 3, 1, 1}, {2, 2, 8, 6}, {2, 2, 8, 6}, false},
        {"half the picture exactly: still laid over", {0, 0, 20, 5}, {19, 9, 1, 1}, {0, 0, 20, 10}, false},
        {"past half: the whole", {0, 0, 20, 5}, {20, 9, 1, 1}, {0, 0, 40, 10}, true},
        {"a change past half with none laid over: the whole", {}, {0, 0, 21, 10}, {0, 0, 40, 10}, true},
    };
    for (const Case& c : cases) {
        bool whole = !c.whole;
        ScaleRect cells = terminal_kitty_cells(c.over, c.changed, 40, 10, &whole);
        EXPECT_EQ(whole, c.whole) << c.why;
        EXPECT_TRUE(cells.x == c.cells.x && cells.y == c.cells.y && cells.w == c.cells.w && cells.h == c.cells.h)
            << c.why << ": cells " << cells.x << "," << cells.y << " " << cells.w << " x " << cells.h << ", not "
            << c.cells.x << "," << c.cells.y << " " << c.cells.w << " x " << c.cells.h
            << (c.over.w ? " (the new image must take in the one laid over before)" : "");
    }
}

// The kitty image of any rectangle of cells: deflated, in chunks of at
// most 4096 bytes, shown at its own size (the terminal scales nothing),
// decoding to the frame in whole blocks with black around.
TEST(Kitty, ImageIsTheFrameInWholeBlocksDeflatedInChunks)
{
    struct Case {
        const char* why;
        ScaleRect cells;   // w == 0: the layout's all
        int id;
    } cases[] = {
        {"the whole picture", {}, 1},
        {"cells over the globe, laid over it", {30, 0, 20, 12}, 2},
    };
    std::vector<uint8_t> frame = globe_frame(7), d = dac(0);
    uint32_t colour[256];
    display_colours(d.data(), colour);
    GraphicsLayout g = terminal_graphics_lay_out(80, 24, 10, 19);
    for (const Case& c : cases) {
        ScaleRect cells = c.cells.w ? c.cells : ScaleRect{0, 0, g.cols, g.rows};
        const int w = cells.w * 10, h = cells.h * 19;
        std::string out;
        ASSERT_TRUE(terminal_kitty_image(g, cells, c.id, frame.data(), colour, out)) << c.why;
        auto commands = kitty_commands(out);
        ASSERT_GE(commands.size(), 1u) << c.why;
        const std::string& keys = commands[0].first;
        for (const std::string& key : std::vector<std::string>{"a=T", "f=24", "o=z", "s=" + std::to_string(w),
                                                                "v=" + std::to_string(h), "i=" + std::to_string(c.id),
                                                                "z=" + std::to_string(c.id - 1)})
            EXPECT_NE(keys.find(key), std::string::npos) << c.why << ": " << key << " missing from " << keys;
        for (const char* key : {"c=", "r="})
            EXPECT_EQ(keys.find(key), std::string::npos) << c.why << ": " << key << " scales the image";
        std::string base64;
        for (size_t i = 0; i < commands.size(); ++i) {
            EXPECT_LE(commands[i].second.size(), 4096u) << c.why << ": chunk " << i;
            EXPECT_NE(commands[i].first.find(i + 1 < commands.size() ? "m=1" : "m=0"), std::string::npos)
                << c.why << ": chunk " << i;
            base64 += commands[i].second;
        }
        gsize packed_size = 0;
        guchar* packed = g_base64_decode(base64.c_str(), &packed_size);
        std::vector<uint8_t> rgb(size_t(w * h * 3));
        uLongf size = rgb.size();
        ASSERT_EQ(uncompress(rgb.data(), &size, packed, packed_size), Z_OK) << c.why;
        g_free(packed);
        ASSERT_EQ(size, rgb.size()) << c.why;
        EXPECT_LT(out.size(), rgb.size() / 8) << c.why << ": the image was hardly compressed";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t want[3] = {0, 0, 0};
                int fx = cells.x * 10 + x - g.picture.x, fy = cells.y * 19 + y - g.picture.y;
                if (fx >= 0 && fy >= 0 && fx < g.picture.w && fy < g.picture.h) {
                    int p = frame[size_t(320 * (fy / g.block_h) + fx / g.block_w)];
                    for (int k = 0; k < 3; ++k) want[k] = dac_widen(d[size_t(3 * p + k)]);
                }
                ASSERT_EQ(std::memcmp(&rgb[size_t(3 * (y * w + x))], want, 3), 0) << c.why << ": pixel " << x << "," << y;
            }
    }
}
}
