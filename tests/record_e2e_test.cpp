// SPDX-License-Identifier: MIT
// record_e2e_test.cpp - GLOBE_RECORD on the real programs, the GIF decoded
// with giflib: the frames shown, at their pace, in the programs' colours.
#include "tests/capture_model.h"
#include "tests/gif_read.h"
#include "tests/png_read.h"
#include "tests/run.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace {
struct Gif {
    bool ok = false;
    int width = 0, height = 0, frames = 0, total_cs = 0, shortest_cs = 1000, local_tables = 0;
    bool loops = false;
    std::vector<uint8_t> global;   // red, green, blue per entry
};

Gif decode(const std::string& path)
{
    Gif g;
    int error = 0;
    GifFileType* f = DGifOpenFileName(path.c_str(), &error);
    if (!f) return g;
    if (DGifSlurp(f) == GIF_OK) {
        g.ok = true;
        g.width = f->SWidth;
        g.height = f->SHeight;
        g.frames = f->ImageCount;
        if (f->SColorMap)
            for (int i = 0; i < f->SColorMap->ColorCount; ++i)
                g.global.insert(g.global.end(), {f->SColorMap->Colors[i].Red, f->SColorMap->Colors[i].Green,
                                                 f->SColorMap->Colors[i].Blue});
        for (int i = 0; i < f->ImageCount; ++i) {
            const SavedImage& image = f->SavedImages[i];
            g.local_tables += image.ImageDesc.ColorMap != nullptr;
            GraphicsControlBlock gcb;
            if (DGifSavedExtensionToGCB(f, i, &gcb) == GIF_OK) {
                g.total_cs += gcb.DelayTime;
                g.shortest_cs = std::min(g.shortest_cs, gcb.DelayTime);
            }
            for (int e = 0; e < image.ExtensionBlockCount; ++e)
                if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
                    image.ExtensionBlocks[e].ByteCount == 11 &&
                    std::memcmp(image.ExtensionBlocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
                    g.loops = true;
        }
        for (int e = 0; e < f->ExtensionBlockCount; ++e)
            if (f->ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE)
                g.loops = true;
    }
    DGifCloseFile(f, &error);
    return g;
}

// Records `frames` frames at the default 70 a second (or as `env` says), on
// the virtual clock: the run takes no real time and the frames' moments are
// exact.
RunResult record(const std::vector<std::string>& args, const std::string& gif, int frames,
                 std::vector<std::string> env = {})
{
    RunOptions options;
    options.env = {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual", "GLOBE_TIME=5", "GLOBE_FRAMES=" + std::to_string(frames),
                   "GLOBE_RECORD=" + gif};
    options.env.insert(options.env.end(), env.begin(), env.end());
    return run(args, options);
}

TEST(Recording, OneSecondAtSeventyFramesPlaysForOneSecond)
{
    std::string gif = temp_dir("record") + "/plasma.gif";
    RunResult r = record({GLOBE_BIN_DIR "/plasmaglobe"}, gif, 70);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Gif g = decode(gif);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 200);
    EXPECT_TRUE(g.loops);
    EXPECT_GE(g.shortest_cs, 2) << "no delay a browser would slow down";
    EXPECT_LT(g.frames, 70) << "frames 1.4 cs apart are merged";
    EXPECT_GE(g.frames, 35) << "at most two merged: the frame after next is 2.9 cs on";
    // Each poll is one frame scanned out, each shown for 1/70 s: the frames
    // span exactly one second. Every delay is the difference of two moments
    // rounded to the centisecond, so the delays add up to the span rounded
    // the same way, and a whole second rounds to itself.
    EXPECT_EQ(g.total_cs, 100) << "70 frames at 70 per second";
    bool brightest = false;
    for (size_t i = 0; i + 2 < g.global.size(); i += 3) {
        EXPECT_EQ(g.global[i] | g.global[i + 1], 0) << "only blues in the plasma's colours";
        brightest |= g.global[i + 2] == 255;
    }
    EXPECT_TRUE(brightest) << "blue 63 widens to 255";
    EXPECT_EQ(files_in(gif.substr(0, gif.rfind('/'))), std::vector<std::string>{"plasma.gif"})
        << "no temporary file is left";
}

// Unpaced on the virtual clock, which stands still while the program draws,
// each frame drawn is shown: the recording is the one at the VGA's 70.
TEST(Recording, UnpacedOnTheVirtualClockEveryFrameDrawnIsShown)
{
    std::string dir = temp_dir("record-unpaced");
    RunResult paced = record({GLOBE_BIN_DIR "/plasmaglobe"}, dir + "/paced.gif", 70);
    RunResult unpaced = record({GLOBE_BIN_DIR "/plasmaglobe"}, dir + "/unpaced.gif", 70, {"GLOBE_FPS=0"});
    ASSERT_EQ(paced.status, 0) << paced.err;
    ASSERT_EQ(unpaced.status, 0) << unpaced.err;
    EXPECT_EQ(unpaced.err, "");
    EXPECT_EQ(decode(dir + "/unpaced.gif").total_cs, 100);
    EXPECT_EQ(read_file(dir + "/unpaced.gif"), read_file(dir + "/paced.gif"));
}

TEST(Recording, RawglobeRecordsTheEarth)
{
    std::string gif = temp_dir("record-raw") + "/earth.gif";
    RunResult r = record({GLOBE_BIN_DIR "/rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, gif, 20);
    ASSERT_EQ(r.status, 0) << r.err;
    Gif g = decode(gif);
    ASSERT_TRUE(g.ok);
    EXPECT_GE(g.frames, 5);
    EXPECT_GE(g.shortest_cs, 2);
    EXPECT_EQ(g.local_tables, 0) << "the Earth's palette, set as the black screen shows, is the global table";
}

// GLOBE_CAPTURE on the real programs: the recording and the
// screenshot at 320N x 240N with square pixels are the 320 x 200 ones sharp
// scaled, image by image with the same delays; 320x200 is the default's
// files, byte for byte.
TEST(Recording, AtTheMonitorsShapeEachPictureIsTheExactOnesSharpScaled)
{
    struct Case {
        std::vector<std::string> args;
        int frames, scale;
        const char* size;   // GLOBE_CAPTURE's
        const char* why;
    } cases[] = {
        {{GLOBE_BIN_DIR "/plasmaglobe"}, 40, 4, "1280x960", "the plasma, its colours cycling, at the largest"},
        {{GLOBE_BIN_DIR "/rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, 40, 4, "1280x960", "the Earth at the largest"},
        {{GLOBE_BIN_DIR "/rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, 25, 1, "320x240", "the Earth at the smallest"},
    };
    for (const Case& c : cases) {
        std::string dir = temp_dir("record-shape");
        auto capture = [&](const std::string& name, const std::string& scale) {
            std::vector<std::string> env = {"GLOBE_SCREENSHOT=" + dir + "/" + name + ".png"};
            if (!scale.empty()) env.push_back("GLOBE_CAPTURE=" + scale);
            RunResult r = record(c.args, dir + "/" + name + ".gif", c.frames, env);
            EXPECT_EQ(r.status, 0) << c.why << ": " << r.err;
            EXPECT_EQ(r.err, "") << c.why;
        };
        capture("default", "");
        capture("exact", "320x200");
        capture("scaled", c.size);
        EXPECT_EQ(read_file(dir + "/exact.gif"), read_file(dir + "/default.gif")) << c.why;
        EXPECT_EQ(read_file(dir + "/exact.png"), read_file(dir + "/default.png")) << c.why;

        GifRead exact = read_gif(dir + "/exact.gif"), scaled = read_gif(dir + "/scaled.gif");
        ASSERT_TRUE(exact.ok && scaled.ok) << c.why << ": " << exact.error << scaled.error;
        EXPECT_EQ(scaled.width, 320 * c.scale) << c.why;
        EXPECT_EQ(scaled.height, 240 * c.scale) << c.why;
        EXPECT_EQ(scaled.aspect, 0) << c.why << ": square pixels";
        EXPECT_TRUE(scaled.loops_forever) << c.why;
        ASSERT_EQ(scaled.images.size(), exact.images.size()) << c.why;
        for (size_t k = 0; k < exact.images.size(); ++k) {
            EXPECT_EQ(scaled.images[k].delay, exact.images[k].delay) << c.why << ", image " << k;
            ASSERT_TRUE(scaled.images[k].composite == capture_model(exact.images[k].composite, c.scale))
                << c.why << ", image " << k;
        }
        IndexedPng exact_shot = read_indexed_png(dir + "/exact.png"), scaled_shot = read_indexed_png(dir + "/scaled.png");
        ASSERT_TRUE(exact_shot.ok && scaled_shot.ok) << c.why;
        EXPECT_EQ(scaled_shot.width, 320 * c.scale) << c.why;
        EXPECT_EQ(scaled_shot.height, 240 * c.scale) << c.why;
        EXPECT_EQ(scaled_shot.phys_x, 0u) << c.why << ": no pHYs, so square pixels";
        EXPECT_TRUE(pixel_colours(scaled_shot.pixels, scaled_shot.palette) ==
                    capture_model(pixel_colours(exact_shot.pixels, exact_shot.palette), c.scale))
            << c.why;
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"default.gif", "default.png", "exact.gif", "exact.png",
                                                            "scaled.gif", "scaled.png"}))
            << c.why << ": no temporary file is left";
    }
}

TEST(Recording, AnUnwritableRecordingIsReportedAndTheRunGoesOn)
{
    RunResult r = record({GLOBE_BIN_DIR "/plasmaglobe"}, "/nonexistent/dir/spin.gif", 5);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Texture map: Zendrel/Corvanex\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("/nonexistent/dir/spin.gif"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Signals while recording: one SIGTERM ends the run at its next frame with
// the recording complete; a second at once, or SIGQUIT, ends it at once,
// without a recording and without the temporary file it was written to;
// recorded for 1280 x 960 too, also while it is scaled as the run ends.
TEST(Recording, ASignalThatEndsTheRunLeavesNoTemporaryFile)
{
    struct Case {
        const char* why;
        const char* signals;   // sent once the recording is under way
        int status;
        bool complete;         // the recording is there, whole
        bool may_complete;     // the first signal may have been seen first
        const char* capture = "320x200";   // GLOBE_CAPTURE
    } cases[] = {
        {"one SIGTERM", "kill -TERM $p", 128 + SIGTERM, true, true},
        {"a second SIGTERM at once", "kill -TERM $p; kill -TERM $p", 128 + SIGTERM, false, true},
        {"SIGQUIT", "kill -QUIT $p", 128 + SIGQUIT, false, false},
        {"SIGINT, then SIGHUP at once", "kill -INT $p; kill -HUP $p", 0, false, true},
        {"one SIGTERM, at 1280 x 960", "kill -TERM $p", 128 + SIGTERM, true, true, "1280x960"},
        {"SIGQUIT, at 1280 x 960", "kill -QUIT $p", 128 + SIGQUIT, false, false, "1280x960"},
        {"a second SIGTERM once the scaled file is begun",
         "kill -TERM $p; "
         "while kill -0 $p 2>/dev/null && [ \"$(ls spin.gif.?????? 2>/dev/null | wc -l)\" -lt 2 ]; do sleep 0.01; done; "
         "kill -TERM $p 2>/dev/null",
         128 + SIGTERM, false, true, "1280x960"},
    };
    for (const Case& c : cases) {
        std::string dir = temp_dir("signalled");
        RunOptions options;
        options.dir = dir;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_RECORD=spin.gif", std::string("GLOBE_CAPTURE=") + c.capture};
        // Signalled once frames have gone into the temporary file.
        std::string script = "ulimit -c 0; \"$0\" & p=$!; "
                             "until [ \"$(cat spin.gif.?????? 2>/dev/null | wc -c)\" -gt 4096 ]; do sleep 0.01; done; " +
                             std::string(c.signals) + "; wait $p";
        RunResult r = run({"/bin/sh", "-c", script, GLOBE_BIN_DIR "/plasmaglobe"}, options);
        if (c.status) {
            EXPECT_EQ(r.status, c.status) << c.why << ": " << r.err;
        } else {
            EXPECT_GT(r.status, 128) << c.why << ": " << r.err;
        }
        std::vector<std::string> left = files_in(dir);
        bool recorded = left == std::vector<std::string>{"spin.gif"};
        EXPECT_TRUE(left.empty() || recorded) << c.why << ": " << (left.empty() ? "" : left[0]) << " was left";
        EXPECT_TRUE(recorded || !c.complete) << c.why << ": no recording";
        EXPECT_TRUE(!recorded || c.may_complete) << c.why << ": a recording, though it ended at once";
        EXPECT_TRUE(!recorded || decode(dir + "/spin.gif").ok) << c.why << ": a recording, but not whole";
    }
}
}
