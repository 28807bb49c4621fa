// SPDX-License-Identifier: MIT
// screenshot_test.cpp - the capture key's screenshot, written on a thread
// of its own: while it is held unwritten, the emulated PC scans out its
// frames at 70 a second of the test clock and a recording takes each of
// them; once let go, it shows the frame the key was pressed at, and one
// line says where it went. A write that fails is one line and gives the
// name back; a program that exits first waits for the screenshot. A
// capture key never overwrites a globe-NNNN file already there.
#include "captures/capture.h"
#include "display.h"
#include "captures/recorder.h"
#include "captures/capture_writer.h"
#include "captures/screenshot.h"
#include "tests/gif_read.h"
#include "tests/png_read.h"
#include "tests/run.h"

#include <globe/pc.h>
#include <globe/settings.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {
constexpr uint64_t frame_ns = 1000000000ull / 70;   // the VGA's frame period, as the machine keeps it

// A palette of 256 distinct colours and frame `k`, a pattern that moves
// with k, both as the DAC and the VGA hold them.
std::vector<uint8_t> dac()
{
    std::vector<uint8_t> d(768);
    for (int i = 0; i < 768; ++i) d[size_t(i)] = uint8_t(i / 3 >> (i % 3 * 2) & 3 ? i * 7 % 64 : i / 3 % 64);
    return d;
}

std::vector<uint8_t> frame(int k)
{
    std::vector<uint8_t> f(64000);
    for (int at = 0; at < 64000; ++at) f[size_t(at)] = uint8_t((at % 320 + k) / 8 * 37 + at / 320 / 8 * 11);
    return f;
}

// Mode 13h with the test's palette, set through the DAC's ports.
void graphics_mode()
{
    pc_bios_set_mode(0x13);
    std::vector<uint8_t> d = dac();
    pc_outb(0x3C8, 0);
    for (uint8_t v : d) pc_outb(0x3C9, v);
}

TEST(ScreenshotKey, TheFramesGoOnWhileItIsWritten)
{
    std::string dir = temp_dir("key");
    InFolder in(dir);
    pc_clock_use_test(0);
    graphics_mode();
    ASSERT_TRUE(recorder_start(dir + "/frames.gif"));
    std::memcpy(pc_vram(), frame(0).data(), 64000);
    pc_kbhit();

    capture_writer_hold(true);
    testing::internal::CaptureStderr();
    capture_commands(command_screenshot, frame(0).data(), dac().data(), pc_clock_ns());
    uint64_t pressed_ns = pc_clock_ns();
    for (int k = 1; k <= 70; ++k) {
        std::memcpy(pc_vram(), frame(k).data(), 64000);
        pc_kbhit();
        EXPECT_EQ(pc_clock_ns() - pressed_ns, uint64_t(k) * frame_ns) << "frame " << k << " is late";
    }
    EXPECT_EQ(std::filesystem::file_size("globe-0001.png"), 0u) << "the screenshot was written before the frames went on";
    capture_writer_hold(false);
    capture_writer_wait();
    std::string err = testing::internal::GetCapturedStderr();
    recorder_stop(pc_clock_ns() + frame_ns);
    pc_bios_set_mode(0x03);

    EXPECT_EQ(err, std::string(program_name()) + ": screenshot written to globe-0001.png\n");
    IndexedPng shot = read_indexed_png("globe-0001.png");
    ASSERT_TRUE(shot.ok);
    EXPECT_TRUE(pixel_colours(shot.pixels, shot.palette) == widened_colours(frame(0), dac()))
        << "not the frame the key was pressed at";
    GifRead gif = read_gif(dir + "/frames.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_GE(gif.images.size(), 36u) << "71 frames 1/70 s apart, at most two merged";
    EXPECT_TRUE(gif.images.back().composite == widened_colours(frame(70), dac())) << "the last frame recorded";
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"frames.gif", "globe-0001.png"}));
}

// A file that may not grow past 100 bytes: the screenshot is one line and
// leaves nothing, and the next one takes the same name.
TEST(ScreenshotKey, AWriteThatFailsIsOneLineAndGivesTheNameBack)
{
    std::string dir = temp_dir("full");
    InFolder in(dir);
    std::string err;
    {
        FileSizeLimit small(100);
        testing::internal::CaptureStderr();
        capture_commands(command_screenshot, frame(3).data(), dac().data(), 0);
        capture_writer_wait();
        err = testing::internal::GetCapturedStderr();
    }

    EXPECT_EQ(err, std::string(program_name()) + ": screenshot not taken: cannot write globe-0001.png: " +
                       std::strerror(EFBIG) + "\n");
    EXPECT_EQ(files_in(dir), std::vector<std::string>{}) << "neither the screenshot nor a temporary file";
    testing::internal::CaptureStderr();
    capture_commands(command_screenshot, frame(3).data(), dac().data(), 0);
    capture_writer_wait();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_name()) + ": screenshot written to globe-0001.png\n");
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"globe-0001.png"});
}

// The capture keys claim the next free name by creating it exclusively: a
// file already there, even one another run created a moment ago and has
// not written yet, is never opened again, and the key takes the next name.
TEST(CaptureKeys, AFileAlreadyThereIsNeverOverwritten)
{
    struct Case {
        unsigned command;
        const char* taken;
        const char* next;
        std::vector<std::string> said;
    } cases[] = {
        {command_screenshot, "globe-0001.png", "globe-0002.png", {"screenshot written to globe-0002.png"}},
        {command_record, "globe-0001.gif", "globe-0002.gif",
         {"recording to globe-0002.gif (Ctrl+F6 stops it)", "recording written to globe-0002.gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        std::string dir = temp_dir("taken");
        InFolder in(dir);
        const std::string planted = "another run's file, not to be touched";
        write_file(c.taken, planted);
        pc_clock_use_test(0);
        graphics_mode();
        testing::internal::CaptureStderr();
        capture_commands(c.command, frame(1).data(), dac().data(), pc_clock_ns());
        if (c.command == command_record) {
            std::memcpy(pc_vram(), frame(2).data(), 64000);
            pc_kbhit();
            capture_commands(c.command, frame(2).data(), dac().data(), pc_clock_ns() + frame_ns);
        }
        capture_writer_wait();
        std::string err = testing::internal::GetCapturedStderr();
        pc_bios_set_mode(0x03);

        EXPECT_TRUE(read_file(c.taken) == planted)
            << c.taken << " was opened again and overwritten: its name was not claimed exclusively";
        std::string said;
        for (const std::string& line : c.said) said += std::string(program_name()) + ": " + line + "\n";
        EXPECT_EQ(err, said);
        EXPECT_FALSE(read_file(c.next).empty()) << "nothing written to " << c.next;
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{c.taken, c.next}));
    }
}

TEST(ScreenshotKey, AProgramThatExitsFirstWaitsForIt)
{
    // Not under temp_dir: the child's exit would remove that folder.
    std::string dir = testing::TempDir() + "screenshot-exit-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(1);
        capture_commands(command_screenshot, frame(5).data(), dac().data(), 0);
        std::exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    IndexedPng shot = read_indexed_png(dir + "/globe-0001.png");
    ASSERT_TRUE(shot.ok);
    EXPECT_TRUE(pixel_colours(shot.pixels, shot.palette) == widened_colours(frame(5), dac()));
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"globe-0001.png"}) << "no temporary file is left";
    std::filesystem::remove_all(dir);
}
}
