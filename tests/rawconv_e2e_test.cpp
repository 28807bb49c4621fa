// SPDX-License-Identifier: MIT
// rawconv_e2e_test.cpp - the real rawconv binary on pictures written here:
// the pair it makes and what rawglobe shows of it, its sizes, every form it
// reads, its PNG of a pair, and its refusals (of hostile pictures too),
// which leave the old pair as it was and no file behind.
#include <globe/raw.h>
#include <globe/sphere.h>
#include "tests/hostile_pictures.h"
#include "tests/picture_files.h"
#include "tests/png_read.h"
#include "tests/run.h"
#include "tests/sphere_reference.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {
// Runs the built rawconv on pictures written into temporary folders, then checks its status, its
// output, the folder's contents and the .raw and .pal files it made. run_in starts it inside such
// a folder, read_pair loads the result, and colour_of turns a texel into its palette colour, so
// tests compare colours and not the order of the palette. The pictures mostly use colours that 6
// bits hold exactly, which lets lossless conversions be checked texel by texel. Where a run must
// fail, the folder's listing before and after shows that nothing was added or lost.
const std::string rawconv = GLOBE_BIN_DIR "/rawconv";
const std::string rawglobe = GLOBE_BIN_DIR "/rawglobe";
// A 6-bit intensity as 8 bits, the way the screenshot widens it.
uint8_t widen(int v) { return uint8_t(v << 2 | v >> 4); }

// Four quadrants of colours that 6 bits hold exactly.
const Colour quadrant6[4] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}};
// Picks the quadrant as 0 or 1 across plus 0 or 2 down: in a 64 x 32 picture, (40, 5) gives 1 + 0,
// the green one. The result is widened to 8 bits for use in a source picture; texels read back are
// compared with quadrant6 itself.
Colour quadrant_at(int x, int y, int w, int h)
{
    const Colour& c = quadrant6[(x >= w / 2) + 2 * (y >= h / 2)];
    return {widen(c[0]), widen(c[1]), widen(c[2])};
}

// A .raw header: the width, then the height.
std::string header(int16_t w, int16_t h)
{
    uint8_t bytes[raw_header_bytes];
    raw_put_field(bytes, w);
    raw_put_field(bytes + 2, h);
    return std::string(reinterpret_cast<const char*>(bytes), raw_header_bytes);
}

// The two files as they were read, with the size from the header. w and h stay 0 if the .raw is
// shorter than a header, so a test that checks the size first fails cleanly on a broken file.
struct Pair {
    int w = 0, h = 0;
    std::string raw, pal;
};

// Takes the name without an extension. It does not check that the texels match the header's size;
// tests do that themselves before they call colour_of.
Pair read_pair(const std::string& name)
{
    Pair p;
    p.raw = read_file(name + ".raw");
    p.pal = read_file(name + ".pal");
    if (p.raw.size() >= size_t(raw_header_bytes)) {
        const uint8_t* fields = reinterpret_cast<const uint8_t*>(p.raw.data());
        p.w = raw_field(fields);
        p.h = raw_field(fields + 2);
    }
    return p;
}

// The casts matter: where char is signed, palette index 200 would read as -56. The result is in
// the palette's 6-bit intensities, not widened. Nothing is bounds-checked here, so the sizes of
// both files have to be checked first.
Colour colour_of(const Pair& p, int x, int y)
{
    int i = uint8_t(p.raw[raw_header_bytes + y * p.w + x]);
    return {uint8_t(p.pal[i * 3]), uint8_t(p.pal[i * 3 + 1]), uint8_t(p.pal[i * 3 + 2])};
}

// A set, so that comparisons do not depend on the order in which the system lists a folder.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The arguments are a copy with the program's path put in front. The run takes place inside `dir`,
// so the tests can use bare file names, and messages can be compared without the folder's path.
RunResult run_in(const std::string& dir, std::vector<std::string> args)
{
    RunOptions options;
    options.dir = dir;
    options.env = {"GLOBE_VIDEO=none", "GLOBE_FPS=0"};
    args.insert(args.begin(), rawconv);
    return run(args, options);
}

TEST(Rawconv, APictureBecomesAPairThatRawglobeShows)
{
    std::string dir = temp_dir("roundtrip");
    const int w = 64, h = 32;
    write_file(dir + "/pic.tga", tga(w, h, [&](int x, int y) { return quadrant_at(x, y, w, h); }));
    RunResult r = run_in(dir, {"--size", "64x32", "--no-dither", "pic.tga", "pic"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    Pair p = read_pair(dir + "/pic");
    ASSERT_EQ(p.w, w);
    ASSERT_EQ(p.h, h);
    ASSERT_EQ(p.raw.size(), size_t(raw_header_bytes + w * h));
    ASSERT_EQ(p.pal.size(), 768u);
    EXPECT_EQ(p.pal.substr(0, 3), std::string(3, '\0')) << "colour 0, around the globe, is black";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(colour_of(p, x, y), quadrant6[(x >= w / 2) + 2 * (y >= h / 2)]) << x << ", " << y;

    RunOptions options;
    options.dir = dir;
    options.env = {"GLOBE_VIDEO=none", "GLOBE_FPS=0", "GLOBE_FRAMES=9", "GLOBE_SCREENSHOT=" + dir + "/shot.png"};
    RunResult shown = run({rawglobe, "pic"}, options);
    EXPECT_EQ(shown.out, "64 , 32 : 2052 \nTexture map: Zendrel\\Corvanex\n");
    IndexedPng shot = read_indexed_png(dir + "/shot.png");
    ASSERT_TRUE(shot.ok);
    // The run's tenth frame, drawn at phase 10.
    std::vector<uint8_t> screen = reference_frame(w, h, p.raw.substr(raw_header_bytes), 10);
    EXPECT_TRUE(shot.pixels == screen) << "the picture on the globe";
    int drawn = int(std::count_if(shot.pixels.begin(), shot.pixels.end(), [](uint8_t c) { return c != 0; }));
    EXPECT_GT(drawn, 200) << "the globe has pixels";
}

TEST(Rawconv, ToPngWritesThePairAsAnIndexedPicture)
{
    std::string dir = temp_dir("topng");
    std::string raw = header(5, 2) + std::string{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::string pal(768, '\0');
    for (int i = 0; i < 768; ++i) pal[i] = char(i % 128);   // above 63 the DAC keeps the low 6 bits
    write_file(dir + "/p.raw", raw);
    write_file(dir + "/p.pal", pal + "extra bytes are ignored");
    RunResult r = run_in(dir, {"--to-png", "p", "p.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    IndexedPng png = read_indexed_png(dir + "/p.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 5);
    EXPECT_EQ(png.height, 2);
    std::vector<uint8_t> widened(768);
    for (int i = 0; i < 768; ++i) widened[i] = widen(i % 128 & 63);
    EXPECT_EQ(pixel_colours(png.pixels, png.palette), pixel_colours({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, widened));
    EXPECT_EQ(png.palette.size(), 30u) << "the palette ends at the highest index the picture uses";
    EXPECT_EQ(listing(dir), (std::set<std::string>{"p.raw", "p.pal", "p.png"}));
}

TEST(Rawconv, TheDefaultSizeIs320WideInTheShapeOfThePictureWithinTheLimit)
{
    // At 320 wide, 640 x 320 becomes 320 x 160, and 1000 x 1 would round to 0 rows and is held at
    // 1. 50 x 1000 would need 320 x 6400 texels and 3 x 3 would need 320 x 320 = 102400, so both
    // must come out narrower.
    struct Case {
        int w, h;
        const char* why;
    } cases[] = {
        {640, 320, "made smaller"},
        {100, 50, "made larger"},
        {1000, 1, "at least one row"},
        {50, 1000, "tall: 320 wide would pass 65532 texels"},
        {3, 3, "square"},
    };
    std::string dir = temp_dir("default_size");
    for (const Case& c : cases) {
        write_file(dir + "/pic.bmp", bmp(c.w, c.h, [](int x, int y) { return Colour{uint8_t(x * 9), uint8_t(y * 5), 90}; }));
        RunResult r = run_in(dir, {"pic.bmp", "pic"});
        ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
        Pair p = read_pair(dir + "/pic");
        EXPECT_EQ(p.raw.size(), raw_header_bytes + size_t(p.w) * p.h) << c.why;
        // 65532 texels and the 4 header bytes make 65536 together.
        EXPECT_LE(p.w * p.h, 65532) << c.why;
        EXPECT_GE(p.h, 1) << c.why;
        double shape = double(c.h) / c.w;
        // Works out from the source's shape whether 320 wide fits, which decides the rule that
        // applies: an exact size, or a smaller one near the limit.
        if (320 * std::max(1.0, std::round(320 * shape)) <= 65532) {
            EXPECT_EQ(p.w, 320) << c.why;
            EXPECT_EQ(p.h, std::max(1L, std::lround(320 * shape))) << c.why;
        } else {
            EXPECT_LT(p.w, 320) << c.why;
            // Whole numbers cannot keep the shape exactly, hence the 2 per cent. For the square,
            // 255 x 255 = 65025 texels is above the 95 per cent that the next line asks for.
            EXPECT_NEAR(double(p.h) / p.w, shape, shape * 0.02) << c.why << ": the shape is kept";
            EXPECT_GT(p.w * p.h, 65532 * 0.95) << c.why << ": as large as the limit allows";
        }
    }
}

TEST(Rawconv, DitheringIsOnUnlessTurnedOff)
{
    std::string dir = temp_dir("dither");
    // Far more than 256 colours: smooth ramps in two directions.
    write_file(dir + "/ramp.tga", tga(320, 160, [](int x, int y) { return Colour{uint8_t(x * 255 / 319), uint8_t(y * 255 / 159), 128}; }));
    // The same picture goes in twice with only the flag changed, so a difference in the texels
    // comes from dithering.
    ASSERT_EQ(run_in(dir, {"ramp.tga", "dithered"}).status, 0);
    ASSERT_EQ(run_in(dir, {"--no-dither", "ramp.tga", "plain"}).status, 0);
    Pair d = read_pair(dir + "/dithered"), p = read_pair(dir + "/plain");
    ASSERT_EQ(d.raw.size(), raw_header_bytes + 320u * 160);
    ASSERT_EQ(p.raw.size(), d.raw.size());
    // Without dithering, neighbours of the same source colour family form
    // runs; dithering breaks them up into more changes between neighbours.
    auto changes = [](const Pair& q) {
        // Counts how often a texel's index differs from the one before it, across row ends too. It
        // starts one past the first texel so that the header is not compared.
        int n = 0;
        for (size_t i = raw_header_bytes + 1; i < q.raw.size(); ++i) n += q.raw[i] != q.raw[i - 1];
        return n;
    };
    // Asks for more than half as many changes again, so that a slight difference between two plain
    // conversions would not pass for dithering.
    EXPECT_GT(changes(d), changes(p) * 3 / 2) << "dithered " << changes(d) << ", plain " << changes(p);
}

// The sample was made with the libvips of Debian 12 (assets/README.md), and
// the same command makes it again byte for byte with that libvips. Another
// resamples the map to other bytes, so there the pair made must be the
// sample's size, colour 0 black, and look like it: seen from a little way
// off, within a mean CIEDE2000 of 1.0 (libvips 8.16 gives 0.43; the map
// resized to the nearest pixel, 1.34).
TEST(Rawconv, TheEarthSampleIsWhatItsCommandMakes)
{
    const std::string earth = "/usr/share/xplanet/images/earth.jpg";
    if (!std::filesystem::exists(earth)) GTEST_SKIP() << earth << " is not installed (Debian's xplanet-images)";
    std::string dir = temp_dir("earth");
    ASSERT_EQ(run_in(dir, {earth, "earth"}).status, 0);
    const std::string sample = GLOBE_SOURCE_DIR "/assets/earth";
    // Byte for byte where it was made: libvips 8.14 with its vector code,
    // whose rounding its plain code does not share.
    const RunResult version = run({rawconv, "--version"});
    if (version.out.find("(libvips 8.14.") != std::string::npos &&
        version.out.find("without its vector code") == std::string::npos) {
        EXPECT_TRUE(read_file(dir + "/earth.raw") == read_file(sample + ".raw"));
        EXPECT_TRUE(read_file(dir + "/earth.pal") == read_file(sample + ".pal"));
        return;
    }
    Pair made = read_pair(dir + "/earth"), ours = read_pair(sample);
    ASSERT_EQ(made.w, ours.w);
    ASSERT_EQ(made.h, ours.h);
    ASSERT_EQ(made.raw.size(), ours.raw.size());
    ASSERT_EQ(made.pal.substr(0, 3), std::string(3, '\0')) << "colour 0 is black";
    const RunResult far = run({GLOBE_NODE, GLOBE_SOURCE_DIR "/tests/web/colour.js", dir + "/earth", sample});
    ASSERT_EQ(far.status, 0) << far.err;
    EXPECT_LE(std::stod(far.out), 1.0) << "mean CIEDE2000 seen from a little way off, with " << version.out;
}

TEST(Rawconv, RefusalsSayWhyInOneLineAndLeaveNoFileBehind)
{
    struct Case {
        std::vector<std::string> args;
        // 2 for a command line that cannot be right whatever the files hold, 1 for a file that
        // cannot be read, used or written.
        int status;
        // Some words come from the rule and not from the argument: 0x10, 6x6 and 1144x2 all have
        // to be answered with the width limit 1143, and 300x300, which is 90000 texels, with
        // 65532.
        const char* says;   // a word the line must hold
    } cases[] = {
        {{}, 2, "--help"},
        {{"pic.tga"}, 2, "NAME"},
        {{"pic.tga", "out", "more"}, 2, "NAME"},
        {{"--sharpen", "pic.tga", "out"}, 2, "--sharpen"},
        {{"--size"}, 2, "--size"},
        {{"--size", "abc", "pic.tga", "out"}, 2, "abc"},
        {{"--size", "320x", "pic.tga", "out"}, 2, "320x"},
        {{"--size", "0x10", "pic.tga", "out"}, 2, "1143"},
        {{"--size", "6x6", "pic.tga", "out"}, 2, "1143"},
        {{"--size", "1144x2", "pic.tga", "out"}, 2, "1143"},
        {{"--size", "300x300", "pic.tga", "out"}, 2, "65532"},
        {{"--size", "320x0", "pic.tga", "out"}, 2, "height"},
        {{"--to-png", "--size", "8x8", "pair", "out.png"}, 2, "--to-png"},
        {{"--to-png", "--nearest", "pair", "out.png"}, 2, "--to-png"},
        {{"--to-png", "pair", "out.jpg"}, 2, "out.jpg"},
        {{"--to-png", "pair", "pngs/.png"}, 2, ".png"},
        {{"--to-png", "fifo", "out.png"}, 1, "fifo.raw"},
        {{"pipe.png", "out"}, 1, "pipe.png"},
        {{"missing.png", "out"}, 1, "missing.png"},
        {{"garbage.png", "out"}, 1, "garbage.png"},
        {{"pic.tga", "no/such/folder/out"}, 1, "no/such/folder/out.raw"},
        {{"--to-png", "missing", "out.png"}, 1, "missing.raw"},
        {{"--to-png", "bad", "out.png"}, 1, "bad.raw"},
        {{"--to-png", "wide", "out.png"}, 1, "1143"},
        {{"--to-png", "shortpal", "out.png"}, 1, "shortpal.pal"},
        {{"--to-png", "pair", "no/such/folder/out.png"}, 1, "no/such/folder/out.png"},
    };
    std::string dir = temp_dir("refusals");
    write_file(dir + "/pic.tga", tga(16, 8, [](int x, int y) { return Colour{uint8_t(x * 16), uint8_t(y * 32), 0}; }));
    write_file(dir + "/garbage.png", "this is not a picture at all");
    // The header promises 16 texels, but only 5 bytes follow.
    write_file(dir + "/bad.raw", header(4, 4) + "short");
    write_file(dir + "/bad.pal", std::string(768, '\1'));
    // One past the widest allowed, but complete and with a full palette, so the width is the only
    // reason left to refuse it.
    write_file(dir + "/wide.raw", header(1144, 1) + std::string(1144, '\1'));
    write_file(dir + "/wide.pal", std::string(768, '\1'));
    write_file(dir + "/shortpal.raw", header(2, 1) + "\1\1");
    // One byte short of 256 x 3, beside an image that is complete.
    write_file(dir + "/shortpal.pal", std::string(767, '\1'));
    // A correct pair, so that the cases using it fail for their flags or their output name alone.
    write_file(dir + "/pair.raw", header(2, 1) + "\1\1");
    write_file(dir + "/pair.pal", std::string(768, '\1'));
    // Opening a FIFO to read waits for a writer, which never comes.
    ASSERT_EQ(mkfifo((dir + "/fifo.raw").c_str(), 0644), 0);
    // A full palette beside the FIFO, so that fifo.raw is what the line has to name.
    write_file(dir + "/fifo.pal", std::string(768, '\1'));
    // The same trap for the picture to convert: the run has to refuse it instead of waiting.
    ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0644), 0);
    // Taken once the inputs are in place. The cases share the folder, so a file left by one of
    // them would make the later ones fail as well.
    const std::set<std::string> before = listing(dir);
    for (const Case& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(listing(dir), before) << what << ": files were left behind";
    }
}

// Each refusal keeps the old pair as it was and leaves no file behind.
TEST(Rawconv, HostilePicturesAreRefusedInOneLineOrMadeIntoACorrectPair)
{
    std::string dir = temp_dir("hostile");
    const std::string old_raw = header(2, 1) + "\7\7", old_pal(768, '\2');
    write_file(dir + "/out.raw", old_raw);
    write_file(dir + "/out.pal", old_pal);
    for (const HostilePicture& p : hostile_pictures()) {
        write_file(dir + "/" + p.file, p.make());
        RunResult r = run_in(dir, {p.file, p.says ? "out" : "made"});
        if (p.says) {
            EXPECT_EQ(r.status, 1) << p.why << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << p.why << ": " << r.err;
            EXPECT_NE(r.err.find(p.file), std::string::npos) << p.why << ": " << r.err;
            EXPECT_NE(r.err.find(p.says), std::string::npos) << p.why << ": " << r.err;
            if (p.most_mb) {
                EXPECT_LT(r.max_rss_kb, p.most_mb * 1024) << p.why;
            }
        } else {
            EXPECT_EQ(r.status, 0) << p.why << ": " << r.err;
            Pair made = read_pair(dir + "/made");
            EXPECT_EQ(made.w, p.width) << p.why;
            EXPECT_EQ(made.h, p.height) << p.why;
            ASSERT_EQ(made.raw.size(), raw_header_bytes + size_t(p.width) * p.height) << p.why;
            ASSERT_EQ(made.pal.size(), 768u) << p.why;
            for (int i = 0; i < p.width * p.height; ++i)
                ASSERT_EQ(colour_of(made, i % p.width, i / p.width), p.colour) << p.why << ": texel " << i;
            std::filesystem::remove(dir + "/made.raw");
            std::filesystem::remove(dir + "/made.pal");
        }
        EXPECT_EQ(r.out, "") << p.why;
        std::filesystem::remove(dir + "/" + p.file);
        EXPECT_EQ(listing(dir), (std::set<std::string>{"out.raw", "out.pal"})) << p.why << ": files left behind";
        EXPECT_EQ(read_file(dir + "/out.raw"), old_raw) << p.why;
        EXPECT_EQ(read_file(dir + "/out.pal"), old_pal) << p.why;
    }
}

TEST(Rawconv, AFailureToPlaceThePaletteLeavesTheOldImageOrNoneBesideIt)
{
    // Once with no earlier image and once with one, since the two need different clean-up: remove
    // what was placed, or keep what was there.
    for (bool old_image : {false, true}) {
        std::string dir = temp_dir(old_image ? "half_pair_old" : "half_pair");
        write_file(dir + "/pic.tga", tga(16, 8, [](int x, int) { return Colour{uint8_t(x * 16), 0, 0}; }));
        const std::string old_raw = header(2, 1) + "\7\7";
        if (old_image) write_file(dir + "/out.raw", old_raw);
        // With a folder of that name in the way the palette cannot be put in place, though the
        // image could be. A new image beside no palette, or beside an old one, would show in wrong
        // colours.
        std::filesystem::create_directory(dir + "/out.pal");   // cannot be replaced by a file
        RunResult r = run_in(dir, {"pic.tga", "out"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("out.pal"), std::string::npos) << r.err;
        std::set<std::string> left = {"pic.tga", "out.pal"};
        // out.raw is expected only where it was there before; a new one without its palette counts
        // as left behind.
        if (old_image) left.insert("out.raw");
        EXPECT_EQ(listing(dir), left) << "the old out.raw or none, and no temporary file";
        if (old_image) {
            EXPECT_EQ(read_file(dir + "/out.raw"), old_raw) << "the old image is kept as it was";
        }
    }
}

TEST(Rawconv, AFailedRunKeepsTheOldPairAsItWas)
{
    std::string dir = temp_dir("keep_old");
    write_file(dir + "/out.raw", header(2, 1) + "\7\7");
    write_file(dir + "/out.pal", std::string(768, '\2'));
    // The signature is right, so the file passes for a GIF by its first bytes and fails only once
    // it is decoded.
    write_file(dir + "/garbage.gif", "GIF89a but nothing after it");
    EXPECT_EQ(run_in(dir, {"garbage.gif", "out"}).status, 1);
    EXPECT_EQ(read_file(dir + "/out.raw"), (header(2, 1) + "\7\7"));
    EXPECT_EQ(read_file(dir + "/out.pal"), std::string(768, '\2'));
}

// A run that waits for another run on the same NAME to place its pair
// (the other holding the note's lock, here stopped) still ends at Ctrl+C:
// as the signal ends a program, with no temporary file left and the old
// pair as it was.
TEST(Rawconv, CtrlCEndsARunWaitingForAnotherToPlaceTheSamePair)
{
    std::string dir = temp_dir("waits");
    write_file(dir + "/pic.tga", tga(16, 8, [](int x, int) { return Colour{uint8_t(x * 16), 0, 0}; }));
    write_file(dir + "/out.raw", header(2, 1) + "\7\7");
    write_file(dir + "/out.pal", std::string(768, '\2'));
    int other = open((dir + "/out.placing").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);   // the other run's, mid-way
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    int watch = inotify_init1(IN_CLOEXEC);   // rawconv opens the note first thing, then waits for its lock
    ASSERT_GE(inotify_add_watch(watch, (dir + "/out.placing").c_str(), IN_OPEN), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl((std::string(GLOBE_BIN_DIR) + "/rawconv").c_str(), "rawconv", "pic.tga", "out", (char*)nullptr);
        _exit(127);
    }
    pollfd opened{watch, POLLIN, 0}, ends{int(syscall(SYS_pidfd_open, pid, 0)), POLLIN, 0};
    bool waiting = poll(&opened, 1, 30000) == 1;
    close(watch);
    if (waiting) kill(pid, SIGINT);
    bool ended = waiting && poll(&ends, 1, 10000) == 1;
    if (!ended) kill(pid, SIGKILL);
    int status = -1;
    waitpid(pid, &status, 0);
    close(ends.fd);
    ASSERT_TRUE(waiting) << "rawconv did not open the note";
    ASSERT_TRUE(ended) << "Ctrl+C did not end a run waiting for the other";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    close(other);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"pic.tga", "out.raw", "out.pal", "out.placing"}));
    EXPECT_EQ(read_file(dir + "/out.raw"), header(2, 1) + "\7\7");
}

// The same picture in each form rawconv reads, without loss, comes out in
// the same colours: 6-bit intensities, held exactly by every form.
TEST(Rawconv, EveryFormOfEveryFormatGivesThePicturesOwnColours)
{
    const int w = 16, h = 8;
    // The colour moves on after two pixels and shifts with the row, so neighbours repeat, which
    // gives the run-length forms runs to hold, and a flipped picture does not match.
    auto corner = [](int x, int y) {   // eight colours, each channel 0 or 255
        int i = (x / 2 + y) % 8;
        return Colour{uint8_t(i & 1 ? 255 : 0), uint8_t(i & 2 ? 255 : 0), uint8_t(i & 4 ? 255 : 0)};
    };
    auto two = [](int x, int y) { return (x + y) % 2 ? Colour{255, 255, 255} : Colour{0, 0, 255}; };
    // The steps 0, 21, 42 and 63 widen to 0, 85, 170 and 255, greys that come back exactly when
    // cut to 6 bits.
    auto grey = [](int x, int y) { uint8_t v = uint8_t(widen((x + y) % 4 * 21)); return Colour{v, v, v}; };
    // Pixels on every fifth diagonal are transparent. The forms that are given this pattern are
    // marked has_clear below.
    auto clear = [](int x, int y) { return (x + y) % 5 == 0; };
    // 85 and 170 are 21 and 42 widened, so these colours also survive the cut to 6 bits.
    const std::array<Colour, 4> gif_colours = {Colour{255, 0, 0}, {0, 85, 0}, {0, 0, 170}, {255, 255, 255}};
    auto gif_at = [&](int x, int y) { return gif_colours[size_t((x / 4 + y / 4) % 4)]; };
    // `at` gives the colours the file was made from, and has_clear says whether its transparent
    // pixels have to be allowed for.
    struct Case {
        const char* file;
        std::string bytes;
        ColourAt at;
        bool has_clear;
    } cases[] = {
        {"rgb.png", png(w, h, corner), corner, false},
        {"four.gif", gif(w, h, gif_colours), gif_at, false},
        {"1-bit.bmp", bmp_form(w, h, two, 1, false), two, false},
        {"4-bit.bmp", bmp_form(w, h, corner, 4, false), corner, false},
        {"8-bit.bmp", bmp_form(w, h, corner, 8, false), corner, false},
        {"24-bit-top-first.bmp", bmp_form(w, h, corner, 24, true), corner, false},
        {"32-bit-alpha.bmp", bmp_form(w, h, corner, 32, false, clear), corner, true},
        {"mapped.tga", tga_form(w, h, corner, 1, 8, false), corner, false},
        {"16-bit.tga", tga_form(w, h, corner, 2, 16, false), corner, false},
        {"24-bit-bottom-first.tga", tga_form(w, h, corner, 2, 24, true), corner, false},
        {"32-bit-alpha.tga", tga_form(w, h, corner, 2, 32, false, clear), corner, true},
        {"grey.tga", tga_form(w, h, grey, 3, 8, false), grey, false},
        {"mapped-runs.tga", tga_form(w, h, corner, 9, 8, true), corner, false},
        {"24-bit-runs.tga", tga_form(w, h, corner, 10, 24, false), corner, false},
        {"32-bit-alpha-runs.tga", tga_form(w, h, corner, 10, 32, true, clear), corner, true},
        {"grey-runs.tga", tga_form(w, h, grey, 11, 8, false), grey, false},
    };
    std::string dir = temp_dir("forms");
    for (const Case& c : cases) {
        write_file(dir + "/" + c.file, c.bytes);
        RunResult r = run_in(dir, {"--size", "16x8", "--no-dither", c.file, "out"});
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        Pair p = read_pair(dir + "/out");
        ASSERT_EQ(p.raw.size(), raw_header_bytes + size_t(w * h)) << c.file;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A transparent pixel has to come out black, whatever colour the file stores
                // beneath it.
                Colour want = c.has_clear && clear(x, y) ? Colour{} : c.at(x, y);
                // Undoes the widening: 255 becomes 63 and 85 becomes 21, the form in which the
                // palette holds them.
                for (uint8_t& v : want) v >>= 2;
                ASSERT_EQ(colour_of(p, x, y), want) << c.file << " at " << x << ", " << y;
            }
    }
}

TEST(Rawconv, NearestKeepsHardEdgesWhereTheDefaultSmoothes)
{
    std::string dir = temp_dir("nearest");
    // Sixteen colours of 6-bit intensities, one a pixel: pixel art.
    auto art = [](int x, int y) { return Colour{widen(x * 21), widen(y * 21), widen((x + y) % 4 * 21)}; };
    write_file(dir + "/art.png", png(4, 4, art));
    // 256 x 128 is a whole multiple of 4 x 4, so each pixel has to become a block of exactly 64 x
    // 32 texels.
    ASSERT_EQ(run_in(dir, {"--nearest", "--no-dither", "--size", "256x128", "art.png", "hard"}).status, 0);
    ASSERT_EQ(run_in(dir, {"--no-dither", "--size", "256x128", "art.png", "smooth"}).status, 0);
    Pair hard = read_pair(dir + "/hard"), smooth = read_pair(dir + "/smooth");
    ASSERT_EQ(hard.raw.size(), raw_header_bytes + 256u * 128);
    ASSERT_EQ(smooth.raw.size(), hard.raw.size());
    int blended = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // The block a texel lies in names its source pixel: (130, 40) comes from pixel (2, 1).
            Colour want = art(x / 64, y / 32);
            for (uint8_t& v : want) v >>= 2;
            ASSERT_EQ(colour_of(hard, x, y), want) << x << ", " << y << ": each texel is its pixel's colour";
            // Counts texels of the smooth version that differ from the hard one's colours. Without
            // this the test would pass even if --nearest changed nothing.
            blended += colour_of(smooth, x, y) != want;
        }
    EXPECT_GT(blended, 256 * 128 / 10) << "the smooth enlargement blends neighbours";

    // The default size, 255 x 255, is no whole multiple: still only the
    // picture's own colours.
    ASSERT_EQ(run_in(dir, {"--nearest", "--no-dither", "art.png", "default"}).status, 0);
    Pair d = read_pair(dir + "/default");
    ASSERT_EQ(d.w, 255);
    // With 255 texels for 4 pixels the block edges fall between whole texels, so only membership
    // in the picture's sixteen colours is checked, not the place.
    std::set<Colour> own;
    for (int i = 0; i < 16; ++i) {
        Colour c = art(i % 4, i / 4);
        for (uint8_t& v : c) v >>= 2;
        own.insert(c);
    }
    for (int i = 0; i < d.w * d.h; ++i) ASSERT_TRUE(own.count(colour_of(d, i % d.w, i / d.w))) << "texel " << i;
}

TEST(Rawconv, APhotoIsTurnedUprightByItsExifOrientationFirst)
{
    // The upright picture, a portrait: four quadrants of different colours,
    // so that it differs from each of its turns, flat in 8 x 8 blocks, which
    // a JPEG decodes alike however they lie. The camera stores it turned and
    // says in its EXIF orientation how to turn it back. Orientation 1, "as
    // stored", gives the upright picture to compare with.
    const int w = 160, h = 240;
    struct Case {
        int orientation;
        const char* why;
        bool sideways;                    // stored h x w
        // Gives the place in the upright picture of a pixel as stored. For orientation 6 the
        // stored corner (0, 0) goes to (159, 0), the upright top right; for orientation 8 it goes
        // to (0, 239), the bottom left.
        std::array<int, 2> (*to_upright)(int x, int y);   // of a stored pixel
    } cases[] = {
        {3, "upside down, turned half round", false, [](int x, int y) { return std::array{w - 1 - x, h - 1 - y}; }},
        {6, "stored lying on its left side, turned a quarter clockwise", true,
         [](int x, int y) { return std::array{w - 1 - y, x}; }},
        {8, "stored lying on its right side, turned a quarter anticlockwise", true,
         [](int x, int y) { return std::array{y, h - 1 - x}; }},
    };
    std::string dir = temp_dir("exif");
    auto upright = [&](int x, int y) { return quadrant_at(x, y, w, h); };
    // The reference is a JPEG as well, so what the encoding does to the colours is the same on
    // both sides of the comparison.
    write_file(dir + "/upright.jpg", jpeg(w, h, upright, false, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The stored picture is filled by asking, for each of its pixels, which upright pixel
        // belongs there. A quarter turn swaps the sides, so it is 240 wide and 160 high.
        write_file(dir + "/stored.jpg", jpeg(c.sideways ? h : w, c.sideways ? w : h, [&](int x, int y) {
                       auto [ux, uy] = c.to_upright(x, y);
                       return upright(ux, uy);
                   }, false, c.orientation));
        // The picture's own size, so that nothing is resampled: smoothly
        // (the thumbnail, which turns it too) and --nearest (turned here).
        for (std::string resize : {"--size=160x240", "--nearest"}) {
            SCOPED_TRACE(resize);
            // In the first round the size is simply given twice; in the second, --nearest joins
            // it. Both conversions get the same flags, so only the turning can set them apart.
            ASSERT_EQ(run_in(dir, {resize, "--size=160x240", "upright.jpg", "want"}).status, 0);
            RunResult r = run_in(dir, {resize, "--size=160x240", "stored.jpg", "got"});
            ASSERT_EQ(r.status, 0) << r.err;
            Pair want = read_pair(dir + "/want"), got = read_pair(dir + "/got");
            ASSERT_EQ(got.w, w);
            // Texels and palette both have to match: equal indices with different palettes would
            // be different pictures.
            EXPECT_TRUE(got.raw == want.raw && got.pal == want.pal) << "the pair is not the upright picture's";
        }
        // The default size is the upright picture's: a portrait stays one.
        ASSERT_EQ(run_in(dir, {"upright.jpg", "want"}).status, 0);
        ASSERT_EQ(run_in(dir, {"stored.jpg", "got"}).status, 0);
        Pair want = read_pair(dir + "/want"), got = read_pair(dir + "/got");
        EXPECT_GT(want.h, want.w);
        EXPECT_EQ(got.w, want.w);
        EXPECT_EQ(got.h, want.h);
    }
}

TEST(Rawconv, ANameMayBeGivenAsOneOfThePairsFiles)
{
    std::string dir = temp_dir("names");
    write_file(dir + "/pic.tga", tga(16, 8, [](int x, int) { return Colour{uint8_t(x * 16), 0, 0}; }));
    // Either extension may be given, and it stands for the pair: photo.raw must also make
    // photo.pal, and other.pal must also make other.raw.
    ASSERT_EQ(run_in(dir, {"pic.tga", "photo.raw"}).status, 0);
    ASSERT_EQ(run_in(dir, {"pic.tga", "other.pal"}).status, 0);
    ASSERT_EQ(run_in(dir, {"--to-png", "photo.pal", "photo.png"}).status, 0);
    // The output's extension is accepted in capitals too, and the file keeps the name as it was
    // typed.
    ASSERT_EQ(run_in(dir, {"--to-png", "other.raw", "OTHER.PNG"}).status, 0);
    // The exact listing also rules out doubled names such as photo.raw.raw.
    EXPECT_EQ(listing(dir), (std::set<std::string>{"pic.tga", "photo.raw", "photo.pal", "other.raw", "other.pal",
                                                    "photo.png", "OTHER.PNG"}));
    EXPECT_TRUE(read_indexed_png(dir + "/photo.png").ok);
}

TEST(Rawconv, VersionNamesItAndItsLibrariesInOneLine)
{
    RunResult r = run({rawconv, "--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with the program's name.
    EXPECT_EQ(r.out.rfind("rawconv ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    for (const char* word : {"libvips", "libimagequant"}) EXPECT_NE(r.out.find(word), std::string::npos) << r.out;
}

TEST(Rawconv, HelpExplainsTheUsage)
{
    RunResult r = run({rawconv, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Looks for these phrases only, so the rest of the help text may be reworded freely; the
    // synopsis has to match to the letter.
    for (const char* word : {"rawconv [--size WxH] [--nearest] [--no-dither] IMAGE NAME", "--to-png NAME OUT.png",
                             "rawglobe NAME", "--nearest", "hard edges", "--version"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}
}

// A disk that takes no more: the line names the file asked for, never the
// temporary file written first, and nothing is left behind.
TEST(Rawconv, AFullDiskNamesTheFileAskedFor)
{
    std::string dir = temp_dir("full");
    write_file(dir + "/pic.tga", tga(16, 8, [](int x, int) { return Colour{uint8_t(x * 16), 0, 0}; }));
    // Made before any limit is set, as the input for the PNG case below.
    ASSERT_EQ(run_in(dir, {"pic.tga", "pic"}).status, 0);
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::string file;   // the one the line names
    } cases[] = {
        {"a pair", {"pic.tga", "out"}, "out.raw"},
        {"a small PNG, held back until it is flushed", {"--to-png", "pic", "out.png"}, "out.png"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.dir = dir;
        // A limit of 0 lets no regular file grow at all, while the output through pipes still
        // works. With XFSZ ignored, the write fails with an error instead of ending the program.
        std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", rawconv};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv, options);
        EXPECT_EQ(r.status, 1) << c.why;
        // Compares the whole line, so a temporary name anywhere in it would fail. "File too large"
        // is the system's text for a write past the limit.
        EXPECT_EQ(r.err, "rawconv: cannot write " + c.file + ": File too large\n") << c.why;
        EXPECT_EQ(listing(dir), (std::set<std::string>{"pic.tga", "pic.raw", "pic.pal"})) << c.why;
    }
}

// strace, to end a run by SIGKILL at one of its system calls, as a kill or a
// power cut would end it there; "" when it cannot trace here (a container
// may refuse it), with the reason in `why`.
std::string strace_here(std::string* why)
{
    const std::string strace = GLOBE_STRACE;
    if (strace.ends_with("NOTFOUND")) return *why = "strace is not installed", "";
    RunResult r = run({strace, "-o", "/dev/null", "/bin/true"});
    if (r.status != 0) return *why = "strace cannot trace here: " + r.err, "";
    return strace;
}

// strace with `args`, and the leak checker of a sanitized build, which
// cannot work under a tracer, off.
std::vector<std::string> traced(const std::string& strace, std::vector<std::string> args)
{
    args.insert(args.begin(), {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", strace});
    return args;
}

// The renames a run makes, in order, by their system calls' names.
std::vector<std::string> renames_made(const std::string& strace, const std::string& dir, const std::string& log,
                                      std::vector<std::string> args)
{
    args.insert(args.begin(), {"-f", "-qq", "-o", log, "-e", "trace=rename,renameat,renameat2"});
    run(traced(strace, args), RunOptions{{}, "", dir});
    std::vector<std::string> names;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        size_t call = line.find_first_not_of("0123456789 ");   // after the process's number
        if (call != std::string::npos && line.compare(call, 6, "rename") == 0)
            names.push_back(line.substr(call, line.find('(', call) - call));
    }
    return names;
}

// A conversion killed at any of its renames leaves the note beside the
// pair; the next rawconv to the same name, even one that then refuses its
// picture, finishes the new pair from it, in one line, and leaves no other
// file. A run that does so is itself killed at its rename too.
TEST(Rawconv, AKillAtAnyRenameIsPutRightByTheNextRunToTheSameName)
{
    std::string why, strace = strace_here(&why);
    if (strace.empty()) GTEST_SKIP() << why;
    std::string work = temp_dir("killed");
    write_file(work + "/old.tga", tga(16, 8, [](int x, int) { return Colour{uint8_t(x * 16), 0, 0}; }));
    write_file(work + "/new.tga", tga(8, 16, [](int, int y) { return Colour{0, 0, uint8_t(y * 16)}; }));
    write_file(work + "/notes.txt", "not a picture\n");
    ASSERT_EQ(run_in(work, {"old.tga", "old"}).status, 0);
    ASSERT_EQ(run_in(work, {"new.tga", "new"}).status, 0);
    const Pair old_pair = read_pair(work + "/old"), new_pair = read_pair(work + "/new");

    struct Case {
        const char* why;
        bool old_pair;
        std::vector<std::string> faults;   // strace's further faults
    } cases[] = {
        {"over an old pair", true, {}},
        {"where there was none", false, {}},
        {"over an old pair, on a file system without the exchange", true, {"-e", "inject=renameat2:error=EINVAL"}},
    };
    for (const Case& c : cases) {
        auto fresh = [&](const std::string& name) {
            std::string dir = temp_dir(name);
            for (const char* f : {"new.tga", "notes.txt"}) std::filesystem::copy_file(work + "/" + f, dir + "/" + f);
            if (c.old_pair) {
                write_file(dir + "/out.raw", old_pair.raw);
                write_file(dir + "/out.pal", old_pair.pal);
            }
            return dir;
        };
        std::vector<std::string> faulted = c.faults;   // strace's arguments: the faults, then the run
        faulted.insert(faulted.end(), {rawconv, "new.tga", "out"});
        std::vector<std::string> renames = renames_made(strace, fresh("killed-count"), work + "/renames.log", faulted);
        ASSERT_GE(renames.size(), 2u) << c.why;
        std::map<std::string, int> seen;
        for (const std::string& name : renames) {
            if (!c.faults.empty() && c.faults[1].find(name + ":") != std::string::npos) continue;   // failing, not killed
            std::string at = name + " " + std::to_string(++seen[name]), dir = fresh("killed-at");
            std::vector<std::string> killed = {"-f", "-qq", "-o", "/dev/null", "-e",
                                               "inject=" + name + ":signal=KILL:when=" + std::to_string(seen[name])};
            killed.insert(killed.end(), faulted.begin(), faulted.end());
            RunOptions options{{}, "", dir};
            ASSERT_EQ(run(traced(strace, killed), options).status, 128 + 9) << c.why << ", killed at " << at;
            ASSERT_TRUE(std::filesystem::exists(dir + "/out.placing")) << c.why << ", killed at " << at;

            RunResult cut = run(traced(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "inject=renameat:signal=KILL:when=1",
                                                rawconv, "notes.txt", "out"}),
                                options);
            RunResult next = run({rawconv, "notes.txt", "out"}, options);
            const std::string finished = "rawconv: out.raw and out.pal were left half placed by a run cut short: "
                                         "finished, both are the new ones\n",
                              refused = "rawconv: cannot read the picture notes.txt: it is not a PNG, JPEG, BMP, "
                                        "GIF or TGA picture\n";
            if (cut.status == 128 + 9) {
                EXPECT_EQ(next.err, finished + refused) << c.why << ", killed at " << at << ", then as it was put right";
            } else {
                EXPECT_EQ(cut.status, 1) << c.why << ", killed at " << at;
                EXPECT_EQ(cut.err, finished + refused) << c.why << ", killed at " << at;
                EXPECT_EQ(next.err, refused) << c.why << ", killed at " << at << ": nothing is left to put right";
            }
            EXPECT_EQ(listing(dir), (std::set<std::string>{"new.tga", "notes.txt", "out.raw", "out.pal"}))
                << c.why << ", killed at " << at << ": the note and every temporary file go";
            Pair made = read_pair(dir + "/out");
            EXPECT_EQ(made.raw, new_pair.raw) << c.why << ", killed at " << at;
            EXPECT_EQ(made.pal, new_pair.pal) << c.why << ", killed at " << at;
        }
    }
}
