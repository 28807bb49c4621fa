// SPDX-License-Identifier: MIT
// gif_lzw_test.cpp - the LZW coder on chosen images, its data decoded by
// giflib, by gifsicle and by a reader of the codes written here from the
// format's description: each pixel is what it must be (its drawn value,
// or the transparent one where that is allowed), whatever strings, clears
// and full tables the coder chose, the code width growing where decoders
// grow it, and the search codes no larger than the longest strings alone,
// as giflib codes them.
#include "captures/gif_lzw.h"
#include "tests/run.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {
// What the reader saw of a code stream.
struct Read {
    std::vector<int> pixels;
    int clears = 0;               // after the first
    int clears_before_full = 0;   // of those, with room left in the table
    int codes_with_full_table = 0;
    int end_width = 0;            // how wide the end code was
    bool end_first_at_width = false;   // the end code the first read since the width grew
    bool ended = false;           // by the end code, with nothing after it but padding
};

// The codes read as GIF89a's appendix F describes them: each as wide as
// the table's next entry needs (bits + 1 at first, 12 at most), an entry
// for each code after the first since a clear, none past 4096.
Read read_codes(const std::vector<uint8_t>& data, int bits)
{
    Read r;
    const int clear = 1 << bits, end = clear + 1;
    std::vector<std::vector<int>> table;
    auto reset = [&] {
        table.assign(size_t(end + 1), {});
        for (int v = 0; v < clear; ++v) table[size_t(v)] = {v};
    };
    reset();
    int width = bits + 1, previous = -1;
    size_t at = 0;   // in bits
    bool first = true, widened = true;
    while (at + size_t(width) <= data.size() * 8) {
        int code = 0;
        for (int k = 0; k < width; ++k, ++at) code |= (data[at / 8] >> (at % 8) & 1) << k;
        if (code == clear) {
            if (!first) {
                ++r.clears;
                r.clears_before_full += table.size() < 4096;
            }
            first = false;
            reset();
            width = bits + 1;
            previous = -1;
            widened = false;
            continue;
        }
        if (code == end) {
            r.end_width = width;
            r.end_first_at_width = widened;
            r.ended = at + 7 >= data.size() * 8 && at <= data.size() * 8;
            return r;
        }
        widened = false;
        if (table.size() >= 4096) ++r.codes_with_full_table;
        std::vector<int> string;
        if (code < int(table.size()) && !table[size_t(code)].empty()) {
            string = table[size_t(code)];
        } else if (code == int(table.size()) && previous >= 0) {   // the entry this code makes
            string = table[size_t(previous)];
            string.push_back(string[0]);
        } else {
            return r;   // no such code: r.ended stays false
        }
        if (previous >= 0 && table.size() < 4096) {
            table.push_back(table[size_t(previous)]);
            table.back().push_back(string[0]);
        }
        r.pixels.insert(r.pixels.end(), string.begin(), string.end());
        previous = code;
        if (table.size() == size_t(1) << width && width < 12) ++width, widened = true;
    }
    return r;
}

// Colour v of the tables the tests write: all different, so that a tool
// that merges or renumbers colours still shows which value each pixel had.
GifColorType colour_of(int v) { return {GifByteType(v), GifByteType(255 - v), GifByteType(v * 7)}; }

// The data as the one image of a GIF whose table holds colour_of each value.
std::string one_image_gif(const std::vector<uint8_t>& data, int bits, int width, int height)
{
    std::string gif = "GIF89a";
    auto u16 = [&](int v) { gif += char(v & 255), gif += char(v >> 8); };
    u16(width), u16(height);
    gif += char(0x80 | (bits - 1) << 4 | (bits - 1)), gif += '\0', gif += '\0';
    for (int v = 0; v < 1 << bits; ++v) {
        GifColorType c = colour_of(v);
        gif += char(c.Red), gif += char(c.Green), gif += char(c.Blue);
    }
    gif += ',';
    u16(0), u16(0), u16(width), u16(height);
    gif += '\0', gif += char(bits);
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        gif += char(n);
        gif.append(reinterpret_cast<const char*>(data.data() + at), n);
    }
    gif += '\0', gif += ';';
    return gif;
}

// The one image of a GIF in memory, decoded by giflib, as values through
// colour_of; empty if it failed.
std::vector<int> giflib_values(const std::string& gif)
{
    struct Source {
        const std::string& bytes;
        size_t at = 0;
    } source{gif};
    auto read = [](GifFileType* f, GifByteType* to, int n) {
        auto* s = static_cast<Source*>(f->UserData);
        int k = int(std::min<size_t>(size_t(n), s->bytes.size() - s->at));
        std::memcpy(to, s->bytes.data() + s->at, size_t(k));
        s->at += size_t(k);
        return k;
    };
    int error = 0;
    GifFileType* f = DGifOpen(&source, read, &error);
    if (!f) return {};
    std::vector<int> out;
    if (DGifSlurp(f) == GIF_OK && f->ImageCount == 1) {
        const SavedImage& image = f->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : f->SColorMap;
        for (int k = 0; map && k < image.ImageDesc.Width * image.ImageDesc.Height; ++k) {
            const GifColorType& c = map->Colors[image.RasterBits[k]];
            out.push_back(c.Red);
            if (c.Green != 255 - c.Red || c.Blue != GifByteType(c.Red * 7)) return {};   // no colour of ours
        }
    }
    DGifCloseFile(f, &error);
    return out;
}

// The data decoded by giflib.
std::vector<int> giflib_pixels(const std::vector<uint8_t>& data, int bits, int width, int height)
{
    return giflib_values(one_image_gif(data, bits, width, height));
}

// The data decoded by gifsicle: it turns the image over, left for right,
// which it can only do on the pixels it decoded, and codes them again in
// its own way, which giflib reads back; turned back here. Empty if a step
// failed.
std::vector<int> gifsicle_pixels(const std::vector<uint8_t>& data, int bits, int width, int height)
{
    std::string dir = temp_dir("gif-lzw"), ours = dir + "/ours.gif", turned = dir + "/turned.gif";
    write_file(ours, one_image_gif(data, bits, width, height));
    RunResult r = run({GIFSICLE, "--flip-horizontal", ours, "-o", turned});
    if (r.status != 0) return {};
    std::vector<int> pixels = giflib_values(read_file(turned));
    if (pixels.size() != size_t(width) * size_t(height)) return {};
    for (int y = 0; y < height; ++y) std::reverse(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    return pixels;
}

struct Image {
    const char* why;
    int width, height, bits;
    std::function<int(int k, std::mt19937& random)> drawn;
    double optional;   // the share of pixels that may be transparent instead
};

TEST(GifLzw, EveryChoiceDecodesToThePixelsAllowed)
{
    const Image images[] = {
        {"two values at random: the table fills again and again", 320, 200, 2,
         [](int, std::mt19937& r) { return int(r() % 2); }, 0},
        {"one value: strings hundreds of pixels long, each made of the one before", 320, 200, 8,
         [](int, std::mt19937&) { return 7; }, 0},
        {"sixteen values, then sixteen others: a table of the first half is no use in the second", 320, 200, 5,
         [](int k, std::mt19937& r) { return int(r() % 16) + (k < 32000 ? 0 : 16); }, 0},
        {"eight values at random, other ones every 2000 pixels: a small table is best", 320, 100, 8,
         [](int k, std::mt19937& r) { return int(r() % 8) + k / 2000 * 8; }, 0},
        {"a ramp of all 256 values", 256, 64, 8, [](int k, std::mt19937&) { return k % 256; }, 0},
        {"runs of random length and value, half the pixels free to be transparent", 100, 100, 4,
         [](int k, std::mt19937&) { return k / 7 % 3 * 5; }, 0.5},
        {"noise, most pixels free to be transparent", 99, 94, 8, [](int, std::mt19937& r) { return int(r() % 200); }, 0.8},
        {"a single pixel", 1, 1, 2, [](int, std::mt19937&) { return 3; }, 0},
    };
    int clears_before_full = 0, codes_with_full_table = 0;
    for (const Image& c : images) {
        std::mt19937 random(5);
        int count = c.width * c.height, transparent = (1 << c.bits) - 1;
        std::vector<int16_t> drawn(static_cast<size_t>(count));
        std::vector<uint8_t> optional(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            drawn[size_t(k)] = int16_t(c.drawn(k, random) % transparent);
            optional[size_t(k)] = random() % 1000 < c.optional * 1000;
        }
        GifLzw lzw;
        std::vector<uint8_t> quick, searched;
        GifLzwImage image{drawn.data(), optional.data(), transparent, count, c.bits};
        gif_lzw_code(&lzw, image, false, &quick);
        gif_lzw_code(&lzw, image, true, &searched);
        EXPECT_LE(searched.size(), quick.size()) << c.why;
        for (const auto* data : {&quick, &searched}) {
            Read r = read_codes(*data, c.bits);
            EXPECT_TRUE(r.ended) << c.why;
            ASSERT_EQ(r.pixels.size(), size_t(count)) << c.why;
            for (int k = 0; k < count; ++k)
                ASSERT_TRUE(r.pixels[size_t(k)] == drawn[size_t(k)] || (optional[size_t(k)] && r.pixels[size_t(k)] == transparent))
                    << c.why << ": pixel " << k << " is " << r.pixels[size_t(k)];
            EXPECT_EQ(giflib_pixels(*data, c.bits, c.width, c.height), r.pixels) << c.why;
            EXPECT_EQ(gifsicle_pixels(*data, c.bits, c.width, c.height), r.pixels) << c.why;
            clears_before_full += r.clears_before_full;
            codes_with_full_table += r.codes_with_full_table;
        }
    }
    EXPECT_GT(clears_before_full, 0) << "no image started its table again before it was full";
    EXPECT_GT(codes_with_full_table, 0) << "no image kept a full table";
}

// `count` values below 2^bits, no two pairs of neighbours alike (each value
// after the last the highest not yet after it), so that the longest
// strings are the values alone: one code for each pixel.
std::vector<int16_t> distinct_pairs(int bits, int count)
{
    const int values = 1 << bits;
    std::vector<std::vector<bool>> followed(size_t(values), std::vector<bool>(size_t(values), false));
    std::vector<int16_t> out{0};
    while (int(out.size()) < count) {
        int last = out.back(), next = values - 1;
        while (next >= 0 && followed[size_t(last)][size_t(next)]) --next;
        if (next < 0) break;
        followed[size_t(last)][size_t(next)] = true;
        out.push_back(int16_t(next));
    }
    return out;
}

TEST(GifLzw, CodesWidenWhereTheDecoderWidensThem)
{
    // With one code a pixel, the table after n codes holds 2^bits + 2 + n - 1
    // entries; the code after the one that makes entry 2^w - 1 is w + 1
    // bits wide, up to 12, and a full table of 4096 widens nothing.
    struct Case {
        int bits, pixels;
        int end_width;
        bool end_first_at_width;
        const char* why;
    } cases[] = {
        {2, 2, 3, false, "two codes: entry 6 of 8, still 3 bits"},
        {2, 3, 4, true, "the third code makes entry 7: the end code the first of 4 bits"},
        {2, 4, 4, false, "the end code the second of 4 bits"},
        {2, 11, 5, true, "the 11th code makes entry 15: the end code the first of 5 bits"},
        {4, 15, 6, true, "entry 31 made: the end code the first of 6 bits"},
        {4, 239, 9, true, "entry 255 made: the end code the first of 9 bits"},
        {8, 254, 9, false, "entry 510: the end code the last of 9 bits"},
        {8, 255, 10, true, "entry 511 made: the end code the first of 10 bits"},
        {8, 1791, 12, true, "entry 2047 made: the end code the first of 12 bits"},
        {8, 3838, 12, false, "entry 4094: 12 bits"},
        {8, 3839, 12, false, "entry 4095 made, the table full: still 12 bits, never 13"},
        {8, 3840, 9, false, "the table full, started again: the last code and the end 9 bits wide"},
        {7, 3000, 12, false, "entry 3129: 12 bits; no string longer than a pixel is of use, and the search "
                             "starts the table again every few hundred codes, mid-byte"},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> drawn = distinct_pairs(c.bits, c.pixels);
        ASSERT_EQ(drawn.size(), size_t(c.pixels)) << c.why;
        GifLzw lzw;
        std::vector<uint8_t> quick, searched;
        GifLzwImage image{drawn.data(), nullptr, 0, c.pixels, c.bits};
        gif_lzw_code(&lzw, image, false, &quick);
        gif_lzw_code(&lzw, image, true, &searched);
        Read r = read_codes(quick, c.bits);
        EXPECT_TRUE(r.ended) << c.why;
        EXPECT_EQ(r.end_width, c.end_width) << c.why;
        EXPECT_EQ(r.end_first_at_width, c.end_first_at_width) << c.why;
        std::vector<int> expected(drawn.begin(), drawn.end());
        for (const auto* data : {&quick, &searched}) {
            EXPECT_EQ(read_codes(*data, c.bits).pixels, expected) << c.why;
            EXPECT_EQ(giflib_pixels(*data, c.bits, c.pixels, 1), expected) << c.why;
            EXPECT_EQ(gifsicle_pixels(*data, c.bits, c.pixels, 1), expected) << c.why;
        }
    }
}
}
