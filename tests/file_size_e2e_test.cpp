// SPDX-License-Identifier: MIT
// file_size_e2e_test.cpp - the README's recordings and screenshots, made by
// the real programs, are as small as other encoders make them: a recording
// no larger than gifsicle -O3 makes of it, and a screenshot within 5 % of
// its own pixels coded again here, straight with zlib at its best, for
// each PNG row filter and for the filter each row's bytes suggest.
#include "tests/png_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

namespace {
struct RunCase {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    int record_frames, screenshot_frames;   // the README's
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

std::vector<RunCase> readme_runs()
{
    return {{"Plasmaglobe", {GLOBE_BIN_DIR "/plasmaglobe"}, {"GLOBE_TIME=1766200000"}, 255, 200},
            {"Rawglobe", {GLOBE_BIN_DIR "/rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, {}, 319, 80}};
}

// Runs the case headless on the virtual clock, with `more` settings.
void run_case(const RunCase& c, std::vector<std::string> more)
{
    RunOptions options;
    options.env = c.env;
    options.env.insert(options.env.end(), {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual"});
    options.env.insert(options.env.end(), more.begin(), more.end());
    RunResult r = run(c.argv, options);
    ASSERT_EQ(r.status, 0) << r.err;
}

class Recording : public testing::TestWithParam<RunCase> {};

TEST_P(Recording, IsNoLargerThanGifsicleMakesIt)
{
    const RunCase& c = GetParam();
    std::string dir = temp_dir("gif-size"), ours = dir + "/ours.gif", theirs = dir + "/gifsicle.gif";
    run_case(c, {"GLOBE_FRAMES=" + std::to_string(c.record_frames), "GLOBE_RECORD=" + ours});
    RunResult g = run({GIFSICLE, "-O3", ours, "-o", theirs});
    ASSERT_EQ(g.status, 0) << g.err;
    auto size = std::filesystem::file_size(ours), optimised = std::filesystem::file_size(theirs);
    EXPECT_LE(size, optimised) << "gifsicle -O3 makes " << optimised << " bytes of the " << size << " of the recording";
}

INSTANTIATE_TEST_SUITE_P(Readme, Recording, testing::ValuesIn(readme_runs()),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A PNG's chunks: type and data.
std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t at = 8; at + 12 <= png.size();) {
        auto byte = [&](size_t k) { return uint32_t(uint8_t(png[at + k])); };
        uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        out.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return out;
}

int paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row y of the picture filtered by PNG filter `type` (0 none, 1 sub, 2 up,
// 3 average, 4 Paeth), its type byte first.
std::string filtered_row(const IndexedPng& png, int y, int type)
{
    const uint8_t* row = png.pixels.data() + size_t(y) * size_t(png.width);
    const uint8_t* above = y ? row - png.width : nullptr;
    std::string out(1, char(type));
    for (int x = 0; x < png.width; ++x) {
        int a = x ? row[x - 1] : 0, b = above ? above[x] : 0, c = x && above ? above[x - 1] : 0;
        int predicted[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
        out += char(uint8_t(row[x] - predicted[type]));
    }
    return out;
}

// The filtered rows deflated at zlib's best: level 9, all its memory.
size_t deflated_size(const std::string& rows)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, rows.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
    z.avail_in = uInt(rows.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

// The smallest deflated pixel data among the five filters for every row
// and the filter per row whose bytes, as signed numbers, sum the smallest
// (the usual rule for choosing a filter row by row).
size_t smallest_recoding(const IndexedPng& png)
{
    size_t smallest = ~size_t(0);
    for (int type = 0; type < 5; ++type) {
        std::string rows;
        for (int y = 0; y < png.height; ++y) rows += filtered_row(png, y, type);
        smallest = std::min(smallest, deflated_size(rows));
    }
    std::string rows;
    for (int y = 0; y < png.height; ++y) {
        std::string best;
        long best_sum = 0;
        for (int type = 0; type < 5; ++type) {
            std::string row = filtered_row(png, y, type);
            long sum = 0;
            for (size_t k = 1; k < row.size(); ++k) sum += std::abs(int(int8_t(row[k])));
            if (best.empty() || sum < best_sum) best = row, best_sum = sum;
        }
        rows += best;
    }
    return std::min(smallest, deflated_size(rows));
}

class Screenshot : public testing::TestWithParam<RunCase> {};

TEST_P(Screenshot, IsWithinFivePercentOfItsPixelsAtTheirSmallest)
{
    const RunCase& c = GetParam();
    std::string path = temp_dir("png-size") + "/shot.png";
    run_case(c, {"GLOBE_FRAMES=" + std::to_string(c.screenshot_frames), "GLOBE_SCREENSHOT=" + path});
    std::string file = read_file(path);
    std::vector<std::string> types;
    size_t pixel_data = 0;
    for (const auto& [type, data] : chunks_of(file)) {
        if (types.empty() || types.back() != type) types.push_back(type);
        if (type == "IDAT") pixel_data += data.size();
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "pHYs", "IDAT", "IEND"}))
        << "indexed colours and the pixels' shape, nothing else";
    IndexedPng png = read_indexed_png(path);
    ASSERT_TRUE(png.ok);
    size_t recoded = file.size() - pixel_data + smallest_recoding(png);
    EXPECT_LE(double(file.size()), 1.05 * double(recoded))
        << file.size() << " bytes, against " << recoded << " with the pixels coded at their smallest here";
}

INSTANTIATE_TEST_SUITE_P(Readme, Screenshot, testing::ValuesIn(readme_runs()),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });
}
