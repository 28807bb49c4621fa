// SPDX-License-Identifier: MIT
// file_size_e2e_test.cpp - the README's recordings and screenshots, made by
// the real programs, are smaller than the best optimisers make them of the
// same files, run here: a recording smaller than what gifsicle -O3 makes
// of it (by 4 % for the Earth's, 1 % for the plasma's; each run prints
// both sizes), and a screenshot,
// its pixels' shape kept, no larger than zopflipng -m makes it without
// that.
#include "tests/png_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {
struct RunCase {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    int record_frames, screenshot_frames;   // the README's
    double of_gifsicle;                     // the most the recording may be of what gifsicle -O3 makes of it
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

std::vector<RunCase> readme_runs()
{
    // The plasma's images never fill the LZW table, whose choices then
    // save less: about 1 % against the Earth's 5 %. A fifth of each
    // plasma image is the black around the globe, and on the plasma
    // itself the search codes under 1 % smaller than the longest strings.
    return {{"Plasmaglobe", {GLOBE_BIN_DIR "/plasmaglobe"}, {"GLOBE_TIME=1766200000"}, 255, 200, 0.99},
            {"Rawglobe", {GLOBE_BIN_DIR "/rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, {}, 319, 80, 0.96}};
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

TEST_P(Recording, IsSmallerThanGifsicleMakesIt)
{
    const RunCase& c = GetParam();
    std::string dir = temp_dir("gif-size"), ours = dir + "/ours.gif", theirs = dir + "/gifsicle.gif";
    run_case(c, {"GLOBE_FRAMES=" + std::to_string(c.record_frames), "GLOBE_RECORD=" + ours});
    RunResult g = run({GIFSICLE, "-O3", ours, "-o", theirs});
    ASSERT_EQ(g.status, 0) << g.err;
    auto size = std::filesystem::file_size(ours), optimised = std::filesystem::file_size(theirs);
    std::printf("%s: the recording %ju bytes, gifsicle -O3's %ju: %.4f of it\n", c.name, uintmax_t(size),
                uintmax_t(optimised), double(size) / double(optimised));
    EXPECT_LE(double(size), c.of_gifsicle * double(optimised))
        << "gifsicle -O3 makes " << optimised << " bytes of the " << size << " of the recording";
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

class Screenshot : public testing::TestWithParam<RunCase> {};

TEST_P(Screenshot, IsNoLargerThanZopflipngMakesIt)
{
    const RunCase& c = GetParam();
    std::string dir = temp_dir("png-size"), ours = dir + "/shot.png", theirs = dir + "/zopflipng.png";
    run_case(c, {"GLOBE_FRAMES=" + std::to_string(c.screenshot_frames), "GLOBE_SCREENSHOT=" + ours});
    std::string file = read_file(ours);
    std::vector<std::string> types;
    for (const auto& chunk : chunks_of(file))
        if (types.empty() || types.back() != chunk.first) types.push_back(chunk.first);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "pHYs", "IDAT", "IEND"}))
        << "indexed colours and the pixels' shape, nothing else";
    IndexedPng png = read_indexed_png(ours);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.palette.size(), 3u * (*std::max_element(png.pixels.begin(), png.pixels.end()) + 1u))
        << "the palette ends at the highest index the picture uses";

    // zopflipng's own coding, even where it comes out larger (it would
    // keep the file given then), without the pHYs chunk, which it drops.
    RunResult z = run({ZOPFLIPNG, "-m", "-y", "--always_zopflify", ours, theirs});
    ASSERT_EQ(z.status, 0) << z.err;
    IndexedPng optimised = read_indexed_png(theirs);
    ASSERT_TRUE(optimised.ok);
    ASSERT_TRUE(pixel_colours(optimised.pixels, optimised.palette) == pixel_colours(png.pixels, png.palette));
    auto size = std::filesystem::file_size(ours), smallest = std::filesystem::file_size(theirs);
    EXPECT_LE(size, smallest) << "zopflipng -m makes " << smallest << " bytes of the " << size << " of the screenshot";
}

INSTANTIATE_TEST_SUITE_P(Readme, Screenshot, testing::ValuesIn(readme_runs()),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });
}
