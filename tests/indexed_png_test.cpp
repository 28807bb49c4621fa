// SPDX-License-Identifier: MIT
// indexed_png_test.cpp - the PNG writer on chosen pictures, read back with
// libpng: each shows its colours at every pixel, its palette ends at the
// highest index it uses, its chunks are the ones asked for, and it is no
// larger than zlib at its best makes the picture's own indices here; and
// the deflate block reader on streams zlib made with blocks where the test
// put them.
#include "deflate_blocks.h"
#include "indexed_png.h"
#include "tests/png_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

namespace {
std::string chunk_types(const std::string& png)
{
    std::string types;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                          uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        if (!types.empty()) types += ' ';
        types.append(png, at + 4, 4);
        at += 12 + length;
    }
    return types;
}

// The smallest zlib makes of the picture's own rows, unfiltered or all
// filtered by the left neighbour, with the palette in full.
size_t zlib_png_size(int width, int height, const std::vector<uint8_t>& pixels, bool phys)
{
    size_t smallest = ~size_t(0);
    for (int filter : {0, 1}) {
        std::vector<uint8_t> rows;
        for (int y = 0; y < height; ++y) {
            rows.push_back(uint8_t(filter));
            for (int x = 0; x < width; ++x) {
                uint8_t p = pixels[size_t(y * width + x)];
                rows.push_back(uint8_t(p - (filter && x ? pixels[size_t(y * width + x - 1)] : 0)));
            }
        }
        uLongf size = compressBound(uLong(rows.size()));
        std::vector<uint8_t> out(size);
        EXPECT_EQ(compress2(out.data(), &size, rows.data(), uLong(rows.size()), 9), Z_OK);
        smallest = std::min<size_t>(smallest, size);
    }
    return 8 + 25 + 12 + 768 + (phys ? 21 : 0) + 12 + smallest + 12;
}

struct Picture {
    const char* why;
    int width, height;
    std::function<uint8_t(int x, int y)> index;
    std::function<int(int i, int channel)> dac;   // 6-bit intensities; the DAC keeps only those
    bool phys;
};

std::vector<Picture> pictures()
{
    auto noise = [](int x, int y) { return uint32_t(x * 7919 + y * 104729) * 2654435761u >> 24; };
    auto ramp = [](int i, int c) { return c == 2 ? (i < 128 ? i / 2 : (255 - i) / 2) : 0; };
    auto distinct = [](int i, int c) { return (i >> (2 * c)) & 3 ? (i * (c + 3)) % 64 : i % 64; };
    return {
        {"one colour, a high index: the palette ends there or holds one entry", 320, 200, [](int, int) { return uint8_t(200); },
         distinct, true},
        {"only index 255", 17, 5, [](int, int) { return uint8_t(255); }, distinct, false},
        {"a smooth ramp of indices, best coded as differences", 320, 200,
         [](int x, int y) { return uint8_t((x + 2 * y) & 255); }, ramp, true},
        {"noise over 256 indices that share 64 colours", 320, 200,
         [&](int x, int y) { return uint8_t(noise(x, y)); }, [](int i, int c) { return (i % 64) * (c + 1) % 64; }, true},
        {"a disc of noise on black, in blocks of their own colours", 320, 200,
         [&](int x, int y) {
             int dx = x - 160, dy = y - 50;
             return dx * dx + dy * dy > 2500 ? uint8_t(0) : uint8_t(1 + noise(x, y) % (y < 50 ? 100 : 150) + (y < 50 ? 0 : 100));
         },
         distinct, true},
        {"intensities above 63, of which the DAC keeps the low 6 bits", 64, 3,
         [](int x, int y) { return uint8_t(x * 4 + y); }, [](int i, int c) { return 64 + (i * 3 + c) % 190; }, false},
        {"one pixel", 1, 1, [](int, int) { return uint8_t(9); }, distinct, true},
        {"one column", 1, 300, [](int, int y) { return uint8_t(y % 7); }, distinct, false},
        {"one row", 1143, 1, [](int x, int) { return uint8_t(x % 251); }, distinct, false},
    };
}

TEST(IndexedPng, ShowsTheColoursOfEveryPixelInAPaletteEndingAtTheHighestIndex)
{
    std::string dir = temp_dir("indexed-png");
    for (const Picture& p : pictures()) {
        std::vector<uint8_t> pixels(size_t(p.width * p.height)), dac(768), widened(768);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) pixels[size_t(y * p.width + x)] = p.index(x, y);
        for (int i = 0; i < 768; ++i) {
            dac[size_t(i)] = uint8_t(p.dac(i / 3, i % 3));
            int v = dac[size_t(i)] & 63;
            widened[size_t(i)] = uint8_t(v << 2 | v >> 4);
        }
        std::string path = dir + "/picture.png";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_TRUE(indexed_png_write(f, p.width, p.height, pixels.data(), dac.data(), p.phys)) << p.why;
        ASSERT_EQ(std::fclose(f), 0);

        IndexedPng png = read_indexed_png(path);
        ASSERT_TRUE(png.ok) << p.why;
        EXPECT_EQ(png.width, p.width) << p.why;
        EXPECT_EQ(png.height, p.height) << p.why;
        EXPECT_TRUE(pixel_colours(png.pixels, png.palette) == pixel_colours(pixels, widened)) << p.why;
        EXPECT_EQ(png.palette.size(), 3u * (*std::max_element(png.pixels.begin(), png.pixels.end()) + 1u)) << p.why;
        std::string file = read_file(path);
        EXPECT_EQ(chunk_types(file), p.phys ? "IHDR PLTE pHYs IDAT IEND" : "IHDR PLTE IDAT IEND") << p.why;
        if (p.phys) {
            EXPECT_EQ(std::pair(png.phys_x, png.phys_y), std::pair(6u, 5u)) << p.why << ": 5:6 pixels";
        }
        EXPECT_LE(file.size(), zlib_png_size(p.width, p.height, pixels, p.phys)) << p.why;
    }
}

// A zlib stream of `data` from zlib itself, with `strategy`, ended and
// begun again at each of `flushes` (each leaving an empty stored block).
std::vector<uint8_t> zlib_stream(const std::vector<uint8_t>& data, int level, int strategy, std::vector<size_t> flushes)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64 * (flushes.size() + 1));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    flushes.push_back(data.size());
    size_t from = 0;
    for (size_t k = 0; k < flushes.size(); ++k) {
        z.next_in = const_cast<Bytef*>(data.data() + from);
        z.avail_in = uInt(flushes[k] - from);
        int last = k + 1 == flushes.size();
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
        from = flushes[k];
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(DeflateBlocks, FindsEachBlockWhereZlibBeganItWithTheLiteralsItCodes)
{
    std::mt19937 random(7);
    std::vector<uint8_t> letters(5000);   // three letters at random: literals and matches
    for (uint8_t& b : letters) b = uint8_t("xyz"[random() % 3]);
    struct Case {
        const char* why;
        int level, strategy;
        std::vector<size_t> flushes;
        int type;   // of every block that decodes to something
    } cases[] = {
        {"codes of its own", 9, Z_DEFAULT_STRATEGY, {}, 2},
        {"fixed codes", 9, Z_FIXED, {}, 1},
        {"stored", 0, Z_DEFAULT_STRATEGY, {}, 0},
        {"flushed at 1000 and 3100", 9, Z_DEFAULT_STRATEGY, {1000, 3100}, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = zlib_stream(letters, c.level, c.strategy, c.flushes);
        std::vector<DeflateBlock> blocks;
        ASSERT_TRUE(deflate_blocks_read(stream.data(), stream.size(), &blocks)) << c.why;
        std::set<size_t> starts;
        for (size_t k = 0; k < blocks.size(); ++k) {
            const DeflateBlock& b = blocks[k];
            starts.insert(b.start);
            if (k) {
                EXPECT_GE(b.start, blocks[k - 1].start) << c.why;
            }
            EXPECT_LT(b.start, letters.size()) << c.why;
            bool empty = k + 1 < blocks.size() && blocks[k + 1].start == b.start;
            if (empty) continue;   // a flush's own stored block
            EXPECT_EQ(b.type, c.type) << c.why << ", block " << k;
            if (b.type == 0) continue;
            for (int s = 0; s < 256; ++s) {
                if (b.type == 2 && b.literal_lengths[size_t(s)]) {
                    EXPECT_NE(std::string("xyz").find(char(s)), std::string::npos) << c.why << ": " << s;
                }
            }
            EXPECT_NE(b.literal_lengths[letters[b.start]], 0) << c.why << ": the block's first byte is a literal";
            EXPECT_NE(b.literal_lengths[256], 0) << c.why << ": the end code";
        }
        EXPECT_EQ(blocks.front().start, 0u) << c.why;
        for (size_t at : c.flushes) EXPECT_TRUE(starts.count(at)) << c.why << ": a block from " << at;
    }
}

TEST(DeflateBlocks, RefusesWhatIsNoWholeStream)
{
    std::vector<uint8_t> letters(3000);
    for (size_t k = 0; k < letters.size(); ++k) letters[k] = uint8_t("globe"[k * k % 5]);
    std::vector<uint8_t> whole = zlib_stream(letters, 9, Z_DEFAULT_STRATEGY, {}), stored = zlib_stream(letters, 0, Z_DEFAULT_STRATEGY, {});
    std::vector<DeflateBlock> blocks;
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2))},
        {"a stored block cut short", std::vector<uint8_t>(stored.begin(), stored.end() - 100)},
        {"a gzip header", [&] { auto b = whole; b[0] = 0x1F, b[1] = 0x8B; return b; }()},
        {"a preset dictionary", [&] { auto b = whole; b[1] = 0xBB; return b; }()},   // 0x78BB % 31 == 0
        {"nothing", {}},
    };
    for (const Case& c : cases) EXPECT_FALSE(deflate_blocks_read(c.bytes.data(), c.bytes.size(), &blocks)) << c.why;
}
}
