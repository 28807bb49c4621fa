// SPDX-License-Identifier: MIT
// gif_lzw_test.cpp - the LZW coder on chosen images, its data decoded by
// giflib and by a reader of the codes written here from the format's
// description: each pixel is what it must be (its drawn value, or the
// transparent one where that is allowed), whatever strings, clears and
// full tables the coder chose, and the search codes no larger than the
// longest strings alone, as giflib codes them.
#include "gif_lzw.h"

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
    bool first = true;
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
            continue;
        }
        if (code == end) {
            r.ended = at + 7 >= data.size() * 8 && at <= data.size() * 8;
            return r;
        }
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
        if (table.size() == size_t(1) << width && width < 12) ++width;
    }
    return r;
}

// The data as the one image of a GIF, decoded by giflib; empty if it failed.
std::vector<int> giflib_pixels(const std::vector<uint8_t>& data, int bits, int width, int height)
{
    std::string gif = "GIF89a";
    auto u16 = [&](int v) { gif += char(v & 255), gif += char(v >> 8); };
    u16(width), u16(height);
    gif += char(0x80 | (bits - 1) << 4 | (bits - 1)), gif += '\0', gif += '\0';
    gif += std::string(size_t(3) << bits, '\0');
    gif += ',';
    u16(0), u16(0), u16(width), u16(height);
    gif += '\0', gif += char(bits);
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        gif += char(n);
        gif.append(reinterpret_cast<const char*>(data.data() + at), n);
    }
    gif += '\0', gif += ';';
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
    if (DGifSlurp(f) == GIF_OK && f->ImageCount == 1)
        out.assign(f->SavedImages[0].RasterBits, f->SavedImages[0].RasterBits + width * height);
    DGifCloseFile(f, &error);
    return out;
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
            clears_before_full += r.clears_before_full;
            codes_with_full_table += r.codes_with_full_table;
        }
    }
    EXPECT_GT(clears_before_full, 0) << "no image started its table again before it was full";
    EXPECT_GT(codes_with_full_table, 0) << "no image kept a full table";
}
}
