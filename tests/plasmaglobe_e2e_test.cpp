// SPDX-License-Identifier: MIT
// plasmaglobe_e2e_test.cpp - the real plasmaglobe binary, run headless: its
// two lines, its exit status, its screenshot with each vector set, and its
// settings.
#include "tests/png_read.h"
#include "tests/run.h"

#include <globe/pc.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

namespace {
const std::string program = GLOBE_BIN_DIR "/plasmaglobe";
const std::regex two_lines("Alloc:15300  -?[0-9]+\nTexture map: Zendrel/Corvanex\n");

// Runs plasmaglobe headless; `keys`, if any, come from a file on standard
// input, there before the program starts.
RunResult run_headless(std::vector<std::string> env, const std::string* keys = nullptr)
{
    env.push_back("GLOBE_VIDEO=none");
    env.push_back("GLOBE_FPS=0");
    RunOptions options;
    options.env = env;
    std::vector<std::string> argv = {program};
    if (keys) {
        options.dir = temp_dir("keys");
        write_file(options.dir + "/keys", *keys);
        argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < keys", program};
    }
    return run(argv, options);
}

IndexedPng shot_after(int frames, int time, const std::string& name)
{
    std::string path = temp_dir("plasma") + "/" + name;
    RunResult r = run_headless({"GLOBE_FRAMES=" + std::to_string(frames), "GLOBE_TIME=" + std::to_string(time),
                                "GLOBE_SCREENSHOT=" + path});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_indexed_png(path);
}

TEST(Plasmaglobe, PrintsItsTwoLinesAndEndsWithStatusZero)
{
    RunResult r = run_headless({"GLOBE_FRAMES=3", "GLOBE_TIME=1000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, two_lines)) << r.out;
    EXPECT_EQ(r.err, "");
}

// Its command line: --help and --version answer without a run; anything
// else is refused with the usage line, before anything is shown.
TEST(Plasmaglobe, TakesNoArgumentsButHelpAndVersion)
{
    const std::string shot = temp_dir("args") + "/shot.png";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_starts, err;
    } cases[] = {
        {{"--version"}, 0, "plasmaglobe " GLOBE_VERSION "\n", ""},
        {{"--help"}, 0, "Usage: plasmaglobe\n       plasmaglobe --help | --version\n", ""},
        {{"-h"}, 0, "Usage: plasmaglobe\n", ""},
        {{"--fast"}, 2, "", "Usage: plasmaglobe (plasmaglobe --help tells more)\n"},
        {{"--help", "--version"}, 2, "", "Usage: plasmaglobe (plasmaglobe --help tells more)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunOptions options;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_FRAMES=1", "GLOBE_SCREENSHOT=" + shot};
        RunResult r = run(argv, options);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0u) << c.args[0] << ": " << r.out;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "") << c.args[0];
        }
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_FALSE(std::filesystem::exists(shot)) << c.args[0] << ": graphics mode was entered";
    }
    RunResult help = run({program, "--help"});
    EXPECT_NE(help.out.find("\n  GLOBE_FRAMES      a whole number of frames, 0 or more\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\nThe manual: man 6 plasmaglobe\n"), std::string::npos) << help.out;
}

TEST(Plasmaglobe, ScreenshotShowsTheBlueGlobe)
{
    IndexedPng shot = shot_after(10, 1000, "globe.png");
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    EXPECT_EQ(shot.phys_x, 6u);
    EXPECT_EQ(shot.phys_y, 5u);
    ASSERT_EQ(shot.palette.size(), 768u);
    EXPECT_EQ(shot.palette[127 * 3 + 2], 255) << "blue 63 widens to 255";
    EXPECT_EQ(shot.palette[1 * 3 + 2], 4) << "blue 1 widens to 4";
    EXPECT_EQ(shot.palette[200 * 3 + 0], 0);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool in_sphere_box = y >= 1 && y <= 79 && x >= 121 && x <= 199;
            if (shot.pixels[y * 320 + x] != 0) {
                ++drawn;
                ASSERT_TRUE(in_sphere_box) << "(" << x << ", " << y << ")";
            }
        }
    EXPECT_GT(drawn, 4000) << "the globe is drawn";
}

TEST(Plasmaglobe, FixedTimeMakesTheAnimationReproducible)
{
    IndexedPng a = shot_after(40, 1234, "a.png"), b = shot_after(40, 1234, "b.png"),
               c = shot_after(40, 98765, "c.png"), d = shot_after(41, 1234, "d.png");
    ASSERT_TRUE(a.ok && b.ok && c.ok && d.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "same time, same picture";
    EXPECT_NE(a.pixels, c.pixels) << "another time, other jitter";
    EXPECT_NE(a.pixels, d.pixels) << "one frame more, a turned globe";
}

TEST(Plasmaglobe, NoFrameIsDrawnWhenAKeyIsAlreadyWaiting)
{
    std::string dir = temp_dir("waiting");
    const std::string key = "\n";
    struct Case {
        const char* how;
        std::string env;
        const std::string* keys;
    } cases[] = {
        {"GLOBE_FRAMES=0", "GLOBE_FRAMES=0", nullptr},
        {"a key on standard input", "GLOBE_TIME=5", &key},
    };
    for (const auto& [how, env, keys] : cases) {
        std::filesystem::remove(dir + "/shot.png");
        RunResult r = run_headless({env, "GLOBE_SCREENSHOT=" + dir + "/shot.png"}, keys);
        EXPECT_EQ(r.status, 0) << how;
        EXPECT_TRUE(std::regex_match(r.out, two_lines)) << how << ": " << r.out;
        IndexedPng shot = read_indexed_png(dir + "/shot.png");
        ASSERT_TRUE(shot.ok) << how;
        EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), 0), 64000) << how;
    }
}

TEST(Plasmaglobe, InvalidSettingsStopItBeforeAnythingHappens)
{
    const char* cases[] = {
        "GLOBE_VIDEO=vga", "GLOBE_FPS=-1", "GLOBE_FPS=1001", "GLOBE_FPS=fast", "GLOBE_FRAMES=-3",
        "GLOBE_FRAMES=10x", "GLOBE_TIME=noon", "GLOBE_SCREENSHOT=shot.gif", "GLOBE_SCALE=0", "GLOBE_SCALE=11",
        "GLOBE_SIMD=sse", "GLOBE_SIMD=AVX2",
        "GLOBE_TERMINAL=iterm",
    };
    for (const char* setting : cases) {
        RunOptions options;
        options.env = {setting, "GLOBE_FRAMES=1"};
        if (std::string(setting).starts_with("GLOBE_FRAMES")) options.env = {setting};
        RunResult r = run({program}, options);
        std::string name = std::string(setting).substr(0, std::string(setting).find('='));
        EXPECT_EQ(r.status, 2) << setting;
        EXPECT_EQ(r.out, "") << setting;
        EXPECT_NE(r.err.find(name), std::string::npos) << setting << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << setting << ": " << r.err;
    }
}

// The 200th frame at the README's time, as docs/plasmaglobe.png shows it,
// with the loops of each vector set this processor has.
TEST(Plasmaglobe, EveryVectorSetDrawsTheDocumentedPicture)
{
    IndexedPng documented = read_indexed_png(GLOBE_SOURCE_DIR "/docs/plasmaglobe.png");
    ASSERT_TRUE(documented.ok);
    for (PcVector vector : pc_vectors) {
        if (!pc_has_vector(vector)) continue;
        std::string name = pc_vector_name(vector), path = temp_dir("simd") + "/" + name + ".png";
        RunResult r = run_headless({"GLOBE_SIMD=" + name, "GLOBE_FRAMES=200", "GLOBE_TIME=1766200000",
                                    "GLOBE_SCREENSHOT=" + path});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        IndexedPng shot = read_indexed_png(path);
        ASSERT_TRUE(shot.ok) << name;
        EXPECT_TRUE(shot.pixels == documented.pixels) << name;
    }
}

// A processor that lacks x86-64's vector sets, as the C library is told to
// see it (64-bit Arm lacks them anyway): asked for one, the program names
// the setting and the sets it still has in one line and ends with status 2;
// left to choose, it draws the same picture without them.
TEST(Plasmaglobe, AVectorSetTheProcessorLacksIsRefused)
{
    const std::string without = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX512F,-AVX512BW";
    std::vector<std::string> left;
    for (PcVector vector : pc_vectors)
        if (pc_has_vector(vector) && vector != PcVector::avx2 && vector != PcVector::avx512vbmi)
            left.push_back(pc_vector_name(vector));
    std::string sets = left[0];
    for (size_t i = 1; i < left.size(); ++i) sets += (i + 1 < left.size() ? ", " : " or ") + left[i];
    for (const char* name : {"avx2", "avx512vbmi"}) {
        RunResult r = run_headless({without, std::string("GLOBE_SIMD=") + name, "GLOBE_FRAMES=1"});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_NE(r.err.find(std::string("GLOBE_SIMD=") + name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("a vector set this processor has (" + sets + ")"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    std::string path = temp_dir("lacking") + "/shot.png";
    RunResult r = run_headless({without, "GLOBE_FRAMES=200", "GLOBE_TIME=1766200000", "GLOBE_SCREENSHOT=" + path});
    EXPECT_EQ(r.status, 0) << r.err;
    IndexedPng shot = read_indexed_png(path), documented = read_indexed_png(GLOBE_SOURCE_DIR "/docs/plasmaglobe.png");
    ASSERT_TRUE(shot.ok && documented.ok);
    EXPECT_TRUE(shot.pixels == documented.pixels);
}

// Each case: how the screenshot fails, and the folder it was to go in,
// which must hold nothing new afterwards.
TEST(Plasmaglobe, AScreenshotThatCannotBeWrittenIsOneLineAndTheRunEndsNormally)
{
    std::string dir = temp_dir("noshot");
    std::filesystem::create_directory(dir + "/folder.png");
    struct Case {
        const char* why;
        std::string shot, shell;   // `shell` runs the program, "$0" being its path
    } cases[] = {
        {"no such folder", "/nonexistent/dir/shot.png", "exec \"$0\""},
        {"a folder in the way", dir + "/folder.png", "exec \"$0\""},
        {"the disk full halfway through", dir + "/full.png", "trap '' XFSZ; ulimit -f 1; exec \"$0\""},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual", "GLOBE_FRAMES=2", "GLOBE_SCREENSHOT=" + c.shot};
        RunResult r = run({"/bin/sh", "-c", c.shell, program}, options);
        EXPECT_EQ(r.status, 0) << c.why;
        EXPECT_TRUE(std::regex_match(r.out, two_lines)) << c.why << ": " << r.out;
        EXPECT_NE(r.err.find(c.shot), std::string::npos) << c.why << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.why << ": " << r.err;
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"folder.png"}) << c.why << ": something was left behind";
    }
}

// A link planted at the capture's name points at a file of someone else's:
// it is never written through, and the capture lands as a file of its own.
TEST(Plasmaglobe, ALinkPlantedWhereACaptureGoesIsNeverWrittenThrough)
{
    for (const char* setting : {"GLOBE_SCREENSHOT", "GLOBE_RECORD"}) {
        std::string dir = temp_dir("links"), ext = std::string(setting) == "GLOBE_RECORD" ? ".gif" : ".png";
        std::string out = dir + "/capture" + ext;
        write_file(dir + "/victim", "precious");
        std::filesystem::create_symlink(dir + "/victim", out);
        RunOptions options;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_FRAMES=3", "GLOBE_CLOCK=virtual", std::string(setting) + "=" + out};
        RunResult r = run({program}, options);
        EXPECT_EQ(r.status, 0) << setting << ": " << r.err;
        EXPECT_EQ(read_file(dir + "/victim"), "precious") << setting;
        EXPECT_FALSE(std::filesystem::is_symlink(out)) << setting;
        EXPECT_GT(std::filesystem::file_size(out), 100u) << setting;
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"capture" + ext, "victim"}))
            << setting << ": nothing else was left";
    }
}

// The recording's temporary file, swapped for a link to someone else's file
// the moment it appears: the recording goes on into the file it opened, and
// nothing is written through the link.
TEST(Plasmaglobe, ALinkPlantedAtTheTemporaryFileIsNeverWrittenThrough)
{
    std::string dir = temp_dir("temp-link");
    write_file(dir + "/victim", "precious");
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    std::atomic<bool> planted = false, ended = false;
    std::thread planter([&] {
        alignas(inotify_event) char buffer[4096];
        pollfd ready{watch, POLLIN, 0};
        while (!planted && !ended) {
            ssize_t n = poll(&ready, 1, 100) > 0 ? read(watch, buffer, sizeof buffer) : 0;
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
                std::string name = reinterpret_cast<inotify_event*>(p)->name;
                if (!name.starts_with("capture.gif.")) continue;
                std::string path = dir + "/" + name;
                planted = unlink(path.c_str()) == 0 && symlink((dir + "/victim").c_str(), path.c_str()) == 0;
            }
        }
    });
    RunOptions options;
    // Half a second of the real clock: the temporary file lives that long.
    options.env = {"GLOBE_VIDEO=none", "GLOBE_FRAMES=35", "GLOBE_RECORD=" + dir + "/capture.gif"};
    RunResult r = run({program}, options);
    ended = true;
    planter.join();
    close(watch);
    ASSERT_TRUE(planted) << "no temporary file appeared beside capture.gif";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/victim"), "precious");
    std::vector<std::string> left = files_in(dir);
    EXPECT_TRUE(left == (std::vector<std::string>{"capture.gif", "victim"}) || left == std::vector<std::string>{"victim"})
        << "only what the run renamed into place, if anything: " << testing::PrintToString(left);
}

TEST(Plasmaglobe, WithoutADisplayItSaysHowToEndTheRun)
{
    RunOptions options;
    options.env = {"GLOBE_FRAMES=1", "GLOBE_FPS=0"};   // no GLOBE_VIDEO, no DISPLAY
    RunResult r = run({program}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, two_lines)) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("GLOBE_FRAMES"), std::string::npos) << r.err;
}
}
