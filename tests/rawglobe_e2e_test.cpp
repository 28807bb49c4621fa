// SPDX-License-Identifier: MIT
// rawglobe_e2e_test.cpp - the real rawglobe binary, run headless on pairs
// built here and on the Earth sample: its lines, its exit status, the keys
// it reads, and its screenshot, compared with the reference frame for the
// same image and phase.
#include <globe/pc.h>
#include <globe/raw.h>
#include <globe/sphere.h>
#include "tests/png_read.h"
#include "tests/run.h"
#include "tests/sphere_reference.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {
const std::string program = GLOBE_BIN_DIR "/rawglobe";
const std::string banner = "Texture map: Zendrel\\Corvanex\n";

std::string header(int16_t w, int16_t h)
{
    uint8_t bytes[raw_header_bytes];
    raw_put_field(bytes, w);
    raw_put_field(bytes + 2, h);
    return std::string(reinterpret_cast<const char*>(bytes), raw_header_bytes);
}

// The header's width (field 0) or height (field 1).
int16_t header_field(const std::string& raw, int field)
{
    return raw_field(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * field);
}

// An image whose texels differ from their neighbours across and down.
std::string texels(size_t n, int w)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i % w) * 5 + (i / w) * 11 + 1);
    return s;
}

// Every entry distinct, with intensities above 63 whose low 6 bits count.
std::string palette()
{
    std::string s(768, '\0');
    for (int i = 0; i < 768; ++i) s[i] = char((i * 7) % 128);
    return s;
}

struct Viewer {
    RunResult result;
    std::string shot_path;
};

// Runs `rawglobe args...` in `dir`, headless, its screenshot going to
// dir/shot.png; `keys`, if any, come from a file on standard input.
Viewer run_viewer(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env = {},
                  const std::string* keys = nullptr)
{
    Viewer v;
    v.shot_path = dir + "/shot.png";
    std::filesystem::remove(v.shot_path);
    RunOptions options;
    options.dir = dir;
    options.env = env;
    options.env.insert(options.env.end(), {"GLOBE_VIDEO=none", "GLOBE_FPS=0", "GLOBE_SCREENSHOT=" + v.shot_path});
    std::vector<std::string> argv = {program};
    if (keys) {
        write_file(dir + "/keys", *keys);
        argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < keys", program};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    v.result = run(argv, options);
    return v;
}

// The screen after one frame at `phase`.
std::vector<uint8_t> expected_frame(const std::string& raw, int phase)
{
    return reference_frame(header_field(raw, 0), header_field(raw, 1), raw.substr(raw_header_bytes), phase);
}

void expect_screen(const std::string& shot_path, const std::string& raw, const std::string& pal, int phase,
                   const std::string& why)
{
    IndexedPng shot = read_indexed_png(shot_path);
    ASSERT_TRUE(shot.ok) << why << ": no screenshot";
    ASSERT_EQ(shot.pixels.size(), 64000u) << why;
    std::vector<uint8_t> widened(768);
    for (int i = 0; i < 768; ++i) {
        int v = uint8_t(pal[i]) & 63;
        widened[i] = uint8_t((v << 2) | (v >> 4));
    }
    EXPECT_TRUE(pixel_colours(shot.pixels, shot.palette) == pixel_colours(expected_frame(raw, phase), widened))
        << why << ": not the image at phase " << phase << " in the palette's colours";
}

std::string size_line(const std::string& raw)
{
    return std::to_string(header_field(raw, 0)) + " , " + std::to_string(header_field(raw, 1)) + " : " +
           std::to_string(raw.size()) + " \n";
}

TEST(Rawglobe, WithoutExactlyOneNameItGivesItsUsageAndStatus2)
{
    std::string dir = temp_dir("args");
    write_file(dir + "/a.raw", header(320, 200) + texels(64000, 320));
    write_file(dir + "/a.pal", palette());
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a", "a"}, {"--help", "a"}}) {
        Viewer v = run_viewer(dir, args, {"GLOBE_FRAMES=1"});
        EXPECT_EQ(v.result.status, 2) << args.size() << " arguments";
        EXPECT_EQ(v.result.out, "") << args.size() << " arguments";
        EXPECT_EQ(v.result.err, "Usage: rawglobe NAME (rawglobe --help tells more)\n") << args.size() << " arguments";
        EXPECT_FALSE(std::filesystem::exists(v.shot_path)) << "graphics mode was never entered";
    }
}

TEST(Rawglobe, HelpAndVersionAnswerWithoutLookingForAPictureOrShowingAnything)
{
    std::string dir = temp_dir("help");
    for (const char* arg : {"--help", "-h", "--version"}) {
        Viewer v = run_viewer(dir, {arg}, {"GLOBE_FRAMES=1"});
        EXPECT_EQ(v.result.status, 0) << arg;
        EXPECT_EQ(v.result.err, "") << arg;
        EXPECT_EQ(v.result.out.find("Cannot open"), std::string::npos) << arg << ": " << v.result.out;
        EXPECT_FALSE(std::filesystem::exists(v.shot_path)) << arg << ": graphics mode was entered";
    }
    const std::string version = run_viewer(dir, {"--version"}).result.out;
    EXPECT_EQ(version, "rawglobe " GLOBE_VERSION "\n");
    const std::string help = run_viewer(dir, {"--help"}).result.out;
    EXPECT_EQ(help.rfind("Usage: rawglobe NAME\n", 0), 0u) << help;
    // Every setting the program reads, its host's among them, with what it takes.
    for (const char* line : {"  GLOBE_FPS         frames per second from 0 (unpaced) to 1000\n",
                             "  GLOBE_VIDEO       window, terminal or none\n", "  GLOBE_RECORD      a file name ending in .gif\n",
                             "  GLOBE_SIMD        a vector set this processor has (off"})
        EXPECT_NE(help.find(line), std::string::npos) << "no line " << line << " in\n" << help;
    EXPECT_NE(help.find("\nThe manual: man 6 rawglobe\n"), std::string::npos) << help;
}

TEST(Rawglobe, AFailedLoadPrintsOnlyTheLoadersLineAndLeavesTheDisplayAlone)
{
    std::string dir = temp_dir("failed");
    std::string raw = header(320, 200) + texels(64000, 320);
    write_file(dir + "/nopal.raw", raw);
    write_file(dir + "/nopal.pal", palette().substr(0, 767));
    write_file(dir + "/noraw.pal", palette());
    struct Case {
        const char* name;
        std::string out;
    } cases[] = {
        {"noraw", "Cannot open noraw.raw\n"},
        {"nopal", size_line(raw)},   // a short palette fails without a word
        {"neither", "Cannot open neither.raw\n"},
    };
    for (const Case& c : cases) {
        Viewer v = run_viewer(dir, {c.name}, {"GLOBE_FRAMES=1"});
        EXPECT_EQ(v.result.status, 1) << c.name;
        EXPECT_EQ(v.result.out, c.out) << c.name;
        EXPECT_FALSE(std::filesystem::exists(v.shot_path)) << c.name << ": graphics mode was never entered";
    }
}

TEST(Rawglobe, AfterNFramesTheScreenShowsTheImageAtPhaseNPlusOne)
{
    struct Case {
        int16_t w, h;
        int frames;
        const char* why;
    } cases[] = {
        {320, 200, 0, "the first frame is drawn with phase 1"},
        {320, 200, 318, "phase 319, the last before the wrap"},
        {320, 200, 319, "phase 320 mod 320 = 0"},
        {255, 60, 80, "the plasma's size"},
        {1143, 57, 5, "the widest image: a sphere taller than the screen, cut at row 200"},
        {7, 3, 2, "the narrowest image with a pixel on the globe"},
    };
    std::string dir = temp_dir("frames");
    std::string pal = palette();
    write_file(dir + "/img.pal", pal);
    for (const Case& c : cases) {
        std::string raw = header(c.w, c.h) + texels(size_t(c.w) * c.h, c.w);
        write_file(dir + "/img.raw", raw);
        Viewer v = run_viewer(dir, {"img"}, {"GLOBE_FRAMES=" + std::to_string(c.frames)});
        EXPECT_EQ(v.result.status, 0) << c.why;
        EXPECT_EQ(v.result.out, size_line(raw) + banner) << c.why;
        expect_screen(v.shot_path, raw, pal, (c.frames + 1) % c.w, c.why);
    }
}

TEST(Rawglobe, KeysOtherThanEscapeAreReadOneAFrameAndIgnored)
{
    struct Case {
        std::string keys;
        int frames;
        const char* why;
    } cases[] = {
        {"\x1b", 1, "Escape in the first frame: that frame is still drawn"},
        {"ab\x1b", 3, "a and b take a frame each"},
        {std::string("\0\x3b\x1b", 3), 3, "a key without a character comes as 0 and its scan code"},
        {"\x1bxyz", 1, "nothing after Escape is read"},
    };
    std::string dir = temp_dir("keys");
    std::string raw = header(320, 200) + texels(64000, 320), pal = palette();
    write_file(dir + "/img.raw", raw);
    write_file(dir + "/img.pal", pal);
    for (const Case& c : cases) {
        Viewer v = run_viewer(dir, {"img"}, {}, &c.keys);
        EXPECT_EQ(v.result.status, 0) << c.why;
        EXPECT_EQ(v.result.out, size_line(raw) + banner) << c.why;
        expect_screen(v.shot_path, raw, pal, c.frames, c.why);
    }
}

TEST(Rawglobe, HostileImagesEndItWithOneLineBeforeGraphicsMode)
{
    const std::string range = ": the globe shows images 1 to 1143 wide and at least 1 high\n";
    struct Case {
        const char* why;
        std::string raw, out;
    } cases[] = {
        {"a header of 32767 x 32767 in a small file", header(32767, 32767) + "abcd",
         "32767 , 32767 : 8 \nInvalid file h.raw\n"},
        {"-1 x -5: five pixels, but no width", header(-1, -5) + "12345", "-1 , -5 : 9 \nh.raw is -1 x -5" + range},
        {"-32768 x -2: 65 536 pixels, past the 16-bit index", header(-32768, -2) + std::string(65536, 'x'),
         "-32768 , -2 : 65540 \nh.raw has 65536 bytes of pixels, more than the 65532 an image can hold\n"},
        {"1144 wide: the sphere's radius would pass 181", header(1144, 1) + std::string(1144, 'x'),
         "1144 , 1 : 1148 \nh.raw is 1144 x 1" + range},
        {"30000 wide", header(30000, 2) + std::string(60000, 'x'), "30000 , 2 : 60004 \nh.raw is 30000 x 2" + range},
        {"0 x 7", header(0, 7), "0 , 7 : 4 \nAlloc failed\n"},
        {"shorter than its header", "\xff\xff\x01", "-1 , 1 : 3 \nInvalid file h.raw\n"},
    };
    std::string dir = temp_dir("hostile");
    write_file(dir + "/h.pal", palette());
    for (const Case& c : cases) {
        write_file(dir + "/h.raw", c.raw);
        Viewer v = run_viewer(dir, {"h"}, {"GLOBE_FRAMES=1"});
        EXPECT_EQ(v.result.status, 1) << c.why;
        EXPECT_EQ(v.result.out, c.out) << c.why;
        EXPECT_EQ(v.result.err, "") << c.why;
        EXPECT_FALSE(std::filesystem::exists(v.shot_path)) << c.why << ": graphics mode was entered";
    }
}

TEST(Rawglobe, AFifoOrAFolderAsTheImageCannotBeOpenedAndNothingWaits)
{
    std::string dir = temp_dir("special");
    write_file(dir + "/fifo.pal", palette());
    write_file(dir + "/folder.pal", palette());
    ASSERT_EQ(mkfifo((dir + "/fifo.raw").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/folder.raw").c_str(), 0755), 0);
    for (const std::string name : {"fifo", "folder"}) {
        Viewer v = run_viewer(dir, {name}, {"GLOBE_FRAMES=1"});
        EXPECT_EQ(v.result.status, 1) << name;
        EXPECT_EQ(v.result.out, "Cannot open " + name + ".raw\n") << name;
    }
}

TEST(Rawglobe, ANameOfAnyLengthOrWithFormatCharactersWorks)
{
    std::string dir = temp_dir("names");
    std::string raw = header(255, 60) + texels(255 * 60, 255), pal = palette();
    std::filesystem::create_directories(dir + "/a/deeply/nested/folder");
    const std::string names[] = {
        std::string(200, 'n'),                        // far past 16 bytes
        "a/deeply/nested/folder/" + std::string(100, 'm'),
        "%s%n%d",                                     // printed as a name, never as a format
        "x",
    };
    for (const std::string& name : names) {
        write_file(dir + "/" + name + ".raw", raw);
        write_file(dir + "/" + name + ".pal", pal);
        Viewer v = run_viewer(dir, {name}, {"GLOBE_FRAMES=4"});
        EXPECT_EQ(v.result.status, 0) << name;
        EXPECT_EQ(v.result.out, size_line(raw) + banner) << name;
        expect_screen(v.shot_path, raw, pal, 5, name);
    }
    Viewer missing = run_viewer(dir, {std::string(300, 'q')}, {"GLOBE_FRAMES=1"});
    EXPECT_EQ(missing.result.out, "Cannot open " + std::string(300, 'q') + ".raw\n") << "a name too long for the system";
    EXPECT_EQ(missing.result.status, 1) << "a name too long for the system";
}

// With the loops of each vector set this processor has.
TEST(Rawglobe, ShowsTheEarthSample)
{
    const std::string name = GLOBE_SOURCE_DIR "/assets/earth";
    std::string raw = read_file(name + ".raw"), pal = read_file(name + ".pal");
    ASSERT_EQ(raw.size(), 4u + 320 * 160);
    for (PcVector vector : pc_vectors) {
        if (!pc_has_vector(vector)) continue;
        const std::string set = pc_vector_name(vector);
        Viewer v = run_viewer(temp_dir("earth"), {name}, {"GLOBE_FRAMES=80", "GLOBE_SIMD=" + set});
        EXPECT_EQ(v.result.status, 0) << set;
        EXPECT_EQ(v.result.out, "320 , 160 : 51204 \n" + banner) << set;
        expect_screen(v.shot_path, raw, pal, 81, "the Earth with " + set);
    }
}
}
