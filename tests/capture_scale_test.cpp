// SPDX-License-Identifier: MIT
// capture_scale_test.cpp - captures at the monitor's 4:3 shape
// (GLOBE_CAPTURE=1280x960 for this test): the rows each frame row takes at
// every scale, a recording scaled again image by image into the same
// pictures sharp scaled, and the capture keys' files at 1280 x 960, written
// on the captures' thread while the frames go on at 70 a second of the
// test clock.
#include "captures/capture.h"
#include "captures/capture_scale.h"
#include "captures/capture_writer.h"
#include "display.h"
#include "captures/gif_scale.h"
#include "captures/recorder.h"
#include "tests/capture_model.h"
#include "tests/gif_read.h"
#include "tests/png_read.h"
#include "tests/run.h"

#include <globe/pc.h>
#include <globe/settings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {
constexpr uint64_t frame_ns = 1000000000ull / 70;   // the VGA's frame period, as the machine keeps it

// 256 distinct 6-bit colours, and a frame of diagonal bands that move with
// `k`, with a few rows and columns of their own so that a row or column
// dropped or doubled shows.
std::vector<uint8_t> palette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) {
        p[size_t(i) * 3] = uint8_t(i % 64);
        p[size_t(i) * 3 + 1] = uint8_t(i / 64 * 16 + i % 7);
        p[size_t(i) * 3 + 2] = uint8_t(63 - i % 64);
    }
    return p;
}

std::vector<uint8_t> frame(int k)
{
    std::vector<uint8_t> f(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            f[size_t(y) * 320 + size_t(x)] =
                uint8_t(y % 13 == 0 ? 200 + y / 13 : x % 17 == 0 ? 240 : (x + y + 3 * k) / 6 % 180);
    return f;
}

TEST(CaptureScale, EachOutputRowShowsTheFrameRowUnderItsCentre)
{
    struct Case {
        int scale, width, height;
        int first_rows[5];   // the output rows of frame rows 0 to 4, which repeat every 5
        const char* why;
    } cases[] = {
        {1, 320, 240, {1, 1, 2, 1, 1}, "1.2 rows each: one in five doubled"},
        {2, 640, 480, {2, 3, 2, 3, 2}, "2.4 rows each"},
        {3, 960, 720, {4, 3, 4, 3, 4}, "3.6 rows each"},
        {4, 1280, 960, {5, 5, 4, 5, 5}, "4.8 rows each, the window's largest opening size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_width(c.scale), c.width) << c.why;
        EXPECT_EQ(capture_height(c.scale), c.height) << c.why;
        EXPECT_EQ(capture_row(c.scale, 0), 0) << c.why;
        EXPECT_EQ(capture_row(c.scale, 200), c.height) << c.why;
        for (int y = 0; y < 200; ++y)
            ASSERT_EQ(capture_row(c.scale, y + 1) - capture_row(c.scale, y), c.first_rows[y % 5]) << c.why << ", row " << y;
        for (int j = 0; j < c.height; ++j) {
            int under = int(std::floor((j + 0.5) * 200.0 / c.height));
            ASSERT_TRUE(capture_row(c.scale, under) <= j && j < capture_row(c.scale, under + 1))
                << c.why << ", output row " << j;
        }
    }
    EXPECT_EQ(capture_width(0), 320) << "the screen's own size";
    EXPECT_EQ(capture_height(0), 200);
    EXPECT_EQ(capture_row(0, 137), 137);
}

// A recording of frames that move, hold still, and change the palette (a
// local table), written again at scales 1 and 4: the same images with the
// same delays, each picture the 320 x 200 one's sharp scaled.
TEST(CaptureScale, ARecordingScaledShowsEveryPictureSharpScaled)
{
    std::string dir = temp_dir("scale");
    std::vector<uint8_t> p = palette(), other = palette();
    for (int i = 0; i < 40; ++i) other[size_t(i) * 3 + 1] = uint8_t(63 - other[size_t(i) * 3 + 1]);
    ASSERT_TRUE(recorder_start(dir + "/one.gif"));
    uint64_t ns = 0;
    for (int k = 0; k < 12; ++k, ns += 3 * frame_ns)   // still from 6 to 8, new colours from 10
        recorder_frame(frame(k < 6 || k > 8 ? k : 6).data(), (k >= 10 ? other : p).data(), ns);
    ASSERT_TRUE(recorder_stop(ns));
    GifRead one = read_gif(dir + "/one.gif");
    ASSERT_TRUE(one.ok) << one.error;
    bool any_local = false, any_transparent = false;
    for (const GifImage& i : one.images) any_local |= i.local_table, any_transparent |= i.transparent >= 0;
    ASSERT_TRUE(any_local && any_transparent) << "the recording has the images the test is for";

    for (int scale : {1, 4}) {
        std::string to = dir + "/scaled-" + std::to_string(scale) + ".gif";
        FILE* in = std::fopen((dir + "/one.gif").c_str(), "rb");
        FILE* out = std::fopen(to.c_str(), "wb");
        const char* why = "";
        ASSERT_TRUE(gif_scale(in, out, scale, &why)) << why;
        std::fclose(in);
        std::fclose(out);
        GifRead g = read_gif(to);
        ASSERT_TRUE(g.ok) << g.error;
        EXPECT_EQ(g.width, 320 * scale);
        EXPECT_EQ(g.height, 240 * scale);
        EXPECT_EQ(g.aspect, 0) << "square pixels";
        EXPECT_TRUE(g.loops_forever);
        ASSERT_EQ(g.images.size(), one.images.size());
        for (size_t k = 0; k < g.images.size(); ++k) {
            EXPECT_EQ(g.images[k].delay, one.images[k].delay) << "image " << k;
            EXPECT_EQ(g.images[k].local_table, one.images[k].local_table) << "image " << k;
            EXPECT_TRUE(g.images[k].composite == capture_model(one.images[k].composite, scale))
                << "scale " << scale << ", image " << k << " is not the recorded picture sharp scaled";
        }
    }
}

TEST(CaptureScale, WhatIsNoGifIsRefusedWithWhy)
{
    std::string dir = temp_dir("refused");
    std::string cut = read_file(GLOBE_SOURCE_DIR "/docs/rawglobe.gif").substr(0, 5000);
    for (const std::string& bytes : {std::string("not a picture at all"), cut}) {
        write_file(dir + "/in.gif", bytes);
        FILE* in = std::fopen((dir + "/in.gif").c_str(), "rb");
        FILE* out = std::fopen((dir + "/out.gif").c_str(), "wb");
        const char* why = "";
        EXPECT_FALSE(gif_scale(in, out, 4, &why));
        EXPECT_STRNE(why, "");
        std::fclose(in);
        std::fclose(out);
    }
}

// Both capture keys with the captures' thread held: the frames go on, each
// on time, while neither file is written; let go, both are there at
// 1280 x 960, each said in one line.
TEST(CaptureScale, TheKeysFilesAreWrittenWhileTheFramesGoOn)
{
    std::string dir = temp_dir("keys");
    InFolder in(dir);
    pc_clock_use_test(0);
    pc_bios_set_mode(0x13);
    std::vector<uint8_t> p = palette();
    pc_outb(0x3C8, 0);
    for (uint8_t v : p) pc_outb(0x3C9, v);

    capture_writer_hold(true);
    testing::internal::CaptureStderr();
    std::memcpy(pc_vram(), frame(0).data(), 64000);
    capture_commands(command_record, frame(0).data(), p.data(), pc_clock_ns());
    int k = 0;
    for (; k < 35; ++k) {
        std::memcpy(pc_vram(), frame(k).data(), 64000);
        pc_kbhit();
    }
    capture_commands(command_screenshot | command_record, frame(k - 1).data(), p.data(), pc_clock_ns() + frame_ns);
    uint64_t stopped_ns = pc_clock_ns();
    for (int n = 1; n <= 70; ++n) {
        std::memcpy(pc_vram(), frame(k + n).data(), 64000);
        pc_kbhit();
        ASSERT_EQ(pc_clock_ns() - stopped_ns, uint64_t(n) * frame_ns) << "frame " << n << " is late";
    }
    EXPECT_EQ(std::filesystem::file_size("globe-0001.gif"), 0u) << "the recording was scaled before the frames went on";
    EXPECT_EQ(std::filesystem::file_size("globe-0001.png"), 0u) << "the screenshot was written before the frames went on";
    capture_writer_hold(false);
    capture_writer_wait();
    std::string err = testing::internal::GetCapturedStderr();
    pc_bios_set_mode(0x03);

    std::string name = program_name();
    EXPECT_EQ(err, name + ": recording to globe-0001.gif (Ctrl+F6 stops it)\n" + name +
                       ": screenshot written to globe-0001.png\n" + name + ": recording written to globe-0001.gif\n");
    GifRead gif = read_gif("globe-0001.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 1280);
    EXPECT_EQ(gif.height, 960);
    ASSERT_FALSE(gif.images.empty());
    EXPECT_TRUE(gif.images.back().composite == capture_model(widened_colours(frame(k - 1), p), 4)) << "the last frame recorded";
    IndexedPng shot = read_indexed_png("globe-0001.png");
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(shot.width, 1280);
    EXPECT_EQ(shot.height, 960);
    EXPECT_EQ(shot.phys_x, 0u) << "square pixels need no pHYs";
    EXPECT_TRUE(pixel_colours(shot.pixels, shot.palette) == capture_model(widened_colours(frame(k - 1), p), 4));
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"globe-0001.gif", "globe-0001.png"})) << "no temporary file is left";
}

// A scaled recording that cannot be written is one line, and its name is
// given back.
TEST(CaptureScale, AScaledRecordingThatCannotBeWrittenGivesItsNameBack)
{
    std::string dir = temp_dir("full");
    InFolder in(dir);
    std::vector<uint8_t> p = palette();
    auto record = [&] {
        for (int k = 0; k < 10; ++k) capture_frame(frame(k).data(), p.data(), uint64_t(k) * frame_ns);
    };
    ASSERT_TRUE(recorder_start("one.gif"));
    record();
    ASSERT_TRUE(recorder_stop(10 * frame_ns));
    const auto one_size = std::filesystem::file_size("one.gif");
    std::filesystem::remove("one.gif");

    testing::internal::CaptureStderr();
    capture_commands(command_record, frame(0).data(), p.data(), 0);
    record();
    {
        FileSizeLimit small(one_size + 1000);   // the 320 x 200 recording fits; scaled, it does not
        capture_commands(command_record, frame(9).data(), p.data(), 10 * frame_ns);
        capture_writer_wait();
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::string name = program_name();
    EXPECT_EQ(err, name + ": recording to globe-0001.gif (Ctrl+F6 stops it)\n" + name +
                       ": cannot record to globe-0001.gif: " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(files_in(dir), std::vector<std::string>{}) << "neither the recording nor a temporary file";
}
}
