// SPDX-License-Identifier: MIT
// keys_e2e_test.cpp - scripted keys (GLOBE_KEYS) driving the real programs:
// keys arrive at the polls they name, in order; rawglobe reads and ignores
// all but Escape; plasmaglobe stops at the first.
#include "tests/png_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>

namespace {
const std::string bin = GLOBE_BIN_DIR;
const std::string earth = GLOBE_SOURCE_DIR "/assets/earth";

RunResult run_with(const std::string& program, std::vector<std::string> args, std::vector<std::string> env)
{
    env.insert(env.end(), {"GLOBE_VIDEO=none", "GLOBE_FPS=0", "GLOBE_TIME=77"});
    RunOptions options;
    options.env = env;
    args.insert(args.begin(), bin + "/" + program);
    return run(args, options);
}

TEST(ScriptedKeys, RawglobeReadsOneKeyPerFrameAndEndsOnEscape)
{
    std::string dir = temp_dir("keys");
    RunResult scripted = run_with("rawglobe", {earth}, {"GLOBE_KEYS=2:97,3:0,3:72,5:27", "GLOBE_SCREENSHOT=" + dir + "/keys.png"});
    RunResult framed = run_with("rawglobe", {earth}, {"GLOBE_FRAMES=4", "GLOBE_SCREENSHOT=" + dir + "/frames.png"});
    EXPECT_EQ(scripted.status, 0);
    EXPECT_NE(scripted.out.find("Texture map: Zendrel\\Corvanex\n"), std::string::npos) << scripted.out;
    IndexedPng a = read_indexed_png(dir + "/keys.png"), b = read_indexed_png(dir + "/frames.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "a, 0, 72 read in polls 2-4 and ignored; Escape read in poll 5: five frames";
}

TEST(ScriptedKeys, PlasmaglobeStopsAtTheFirstKey)
{
    std::string dir = temp_dir("keys-plasma");
    RunResult scripted = run_with("plasmaglobe", {}, {"GLOBE_KEYS=4:120", "GLOBE_SCREENSHOT=" + dir + "/keys.png"});
    RunResult framed = run_with("plasmaglobe", {}, {"GLOBE_FRAMES=3", "GLOBE_SCREENSHOT=" + dir + "/frames.png"});
    EXPECT_EQ(scripted.status, 0);
    IndexedPng a = read_indexed_png(dir + "/keys.png"), b = read_indexed_png(dir + "/frames.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "a key waiting from poll 4 on: three frames";
}

TEST(ScriptedKeys, InvalidScriptsAreRejected)
{
    for (const char* script : {"5", "a:1", "1:256", "0:27", "3:1,2:1", "1:1,", "1:-1", ":27", "2:27,,3:1"}) {
        RunResult r = run_with("plasmaglobe", {}, {std::string("GLOBE_KEYS=") + script, "GLOBE_FRAMES=1"});
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_EQ(r.out, "") << script;
        EXPECT_NE(r.err.find("GLOBE_KEYS"), std::string::npos) << script << ": " << r.err;
    }
}

// Input that never ends is read no faster than a keyboard types: a run
// asked for N frames still ends after them, its memory flat.
TEST(EndlessInput, EndsWithinTheFramesAskedFor)
{
    struct Case {
        const char* why;
        std::string program, shell;   // `shell` runs it, "$0" its path, "$@" its arguments
        std::vector<std::string> args;
        int frames;                   // drawn before the end
    } cases[] = {
        {"rawglobe reading zeros", "rawglobe", "exec \"$0\" \"$@\" < /dev/zero", {earth}, 11},
        {"rawglobe reading yes", "rawglobe", "yes | exec \"$0\" \"$@\"", {earth}, 11},
        {"plasmaglobe ends at the first key", "plasmaglobe", "exec \"$0\" < /dev/zero", {}, 0},
    };
    std::string dir = temp_dir("endless");
    for (const Case& c : cases) {
        RunOptions options;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual", "GLOBE_TIME=77", "GLOBE_FRAMES=10",
                       "GLOBE_SCREENSHOT=" + dir + "/endless.png"};
        options.timeout_s = 20;
        std::vector<std::string> argv = {"/bin/sh", "-c", c.shell, bin + "/" + c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv, options);
        EXPECT_EQ(r.status, 0) << c.why << ": " << r.err;
        EXPECT_NE(r.out.find("Texture map"), std::string::npos) << c.why << ": " << r.out;
        EXPECT_LT(r.max_rss_kb, 40000) << c.why;

        RunResult framed = run_with(c.program, c.args, {"GLOBE_FRAMES=" + std::to_string(c.frames - (c.program == "rawglobe")),
                                                        "GLOBE_SCREENSHOT=" + dir + "/framed.png"});
        IndexedPng a = read_indexed_png(dir + "/endless.png"), b = read_indexed_png(dir + "/framed.png");
        ASSERT_TRUE(a.ok && b.ok) << c.why;
        EXPECT_EQ(a.pixels, b.pixels) << c.why << ": " << c.frames << " frames";
    }
}
}
