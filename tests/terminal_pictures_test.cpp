// SPDX-License-Identifier: MIT
// terminal_pictures_test.cpp - what the terminal display sends. The cells:
// a picture sent in changes, read back through a small terminal of our own
// (cursor moves, colours, characters), must be the picture sent whole, and
// cells that did not change are not sent again. The kitty image: deflated,
// in chunks of at most 4096 bytes, and decoding to the frame's colours.
#include "sharp_scale.h"
#include "terminal_cells.h"
#include "terminal_kitty.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

std::vector<uint32_t> colours(int shift)
{
    std::vector<uint32_t> c(256);
    for (int i = 0; i < 256; ++i) {
        uint8_t rgba[4] = {uint8_t(i * 7 + shift), uint8_t(i * 3), uint8_t(255 - i), 0xFF};
        std::memcpy(&c[size_t(i)], rgba, 4);
    }
    c[0] = 0xFF000000;
    return c;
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
Screen whole(ChafaTermInfo* info, ChafaCanvasMode mode, const std::vector<uint8_t>& frame,
             const std::vector<uint32_t>& colour)
{
    Screen s(60, 24);
    terminal_cells_layout(info, mode, 48, 24, 6, 0);
    std::string out;
    terminal_cells_draw(frame.data(), colour.data(), {0, 0, 320, 200}, out);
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
    std::vector<uint32_t> colour_first = colours(0), colour_second = colours(c.shift_after);

    Screen s(60, 24);
    terminal_cells_layout(info, c.mode, 48, 24, 6, 0);
    std::string out;
    terminal_cells_draw(first.data(), colour_first.data(), {0, 0, 320, 200}, out);
    s.play(out);
    int all_cells = s.written;
    EXPECT_EQ(all_cells, 48 * 24) << "the first frame sends every cell once";

    bool recoloured[256];
    for (int i = 0; i < 256; ++i) recoloured[i] = colour_first[size_t(i)] != colour_second[size_t(i)];
    ScaleRect changed = frame_changed_rect(second.data(), first.data(), recoloured);
    out.clear();
    terminal_cells_draw(second.data(), colour_second.data(), changed, out);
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

TEST(Kitty, ImageIsTheFrameDeflatedInChunks)
{
    std::vector<uint8_t> frame = globe_frame(7);
    std::vector<uint32_t> colour = colours(0);
    std::string out;
    ASSERT_TRUE(terminal_kitty_image(frame.data(), colour.data(), 48, 24, out));
    auto commands = kitty_commands(out);
    ASSERT_GE(commands.size(), 1u);
    const std::string& keys = commands[0].first;
    for (const char* key : {"a=T", "f=24", "s=320", "v=200", "o=z", "c=48", "r=24"})
        EXPECT_NE(keys.find(key), std::string::npos) << key << " missing from " << keys;
    std::string base64;
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_LE(commands[i].second.size(), 4096u) << "chunk " << i;
        EXPECT_NE(commands[i].first.find(i + 1 < commands.size() ? "m=1" : "m=0"), std::string::npos) << "chunk " << i;
        base64 += commands[i].second;
    }
    gsize packed_size = 0;
    guchar* packed = g_base64_decode(base64.c_str(), &packed_size);
    std::vector<uint8_t> rgb(64000 * 3);
    uLongf size = rgb.size();
    ASSERT_EQ(uncompress(rgb.data(), &size, packed, packed_size), Z_OK);
    g_free(packed);
    ASSERT_EQ(size, rgb.size());
    EXPECT_LT(out.size(), rgb.size() / 4) << "the image was hardly compressed";
    for (int i = 0; i < 64000; ++i) {
        uint8_t want[4];
        std::memcpy(want, &colour[frame[size_t(i)]], 4);
        ASSERT_EQ(std::memcmp(&rgb[size_t(3 * i)], want, 3), 0) << "pixel " << i;
    }
}
}
