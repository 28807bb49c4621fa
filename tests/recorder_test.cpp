// SPDX-License-Identifier: MIT
// recorder_test.cpp - the GIF recorder fed chosen frames at chosen times,
// its files decoded with giflib: the screen and the loop, the delays
// against the time shown, the stored rectangles and colour tables, the
// decoded pictures against what was fed, and recordings that cannot be written.
#include "captures/recorder.h"
#include "tests/gif_read.h"
#include "tests/run.h"

#include <globe/settings.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int width = 320, height = 200, pixels = width * height;
constexpr uint64_t ms = 1000000, cs = 10 * ms, second = 1000 * ms;

struct Picture {
    std::vector<uint8_t> frame = std::vector<uint8_t>(pixels, 0);
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    void set_colour(int i, int r, int g, int b)
    {
        palette[i * 3] = uint8_t(r);
        palette[i * 3 + 1] = uint8_t(g);
        palette[i * 3 + 2] = uint8_t(b);
    }
};

struct Shown {
    Picture picture;
    uint64_t ns;
};

// A picture's colours as a player shows them: 8-bit red, green, blue.
std::vector<uint32_t> rgb(const Picture& p)
{
    auto widen = [&](int i) { return uint32_t((p.palette[i] << 2) | (p.palette[i] >> 4)); };
    std::vector<uint32_t> out(pixels);
    for (int k = 0; k < pixels; ++k) {
        int i = p.frame[k] * 3;
        out[k] = widen(i) << 16 | widen(i + 1) << 8 | widen(i + 2);
    }
    return out;
}

// Decodes the file; a failure is the test's.
GifRead decode(const std::string& path)
{
    GifRead gif = read_gif(path);
    EXPECT_TRUE(gif.ok) << path << ": " << gif.error;
    return gif;
}

void record(const std::string& path, const std::vector<Shown>& shown, uint64_t stop_ns)
{
    ASSERT_TRUE(recorder_start(path));
    for (const Shown& s : shown) recorder_frame(s.picture.frame.data(), s.picture.palette.data(), s.ns);
    recorder_stop(stop_ns);
    EXPECT_FALSE(recorder_active());
}

using Names = std::vector<std::string>;

std::string temp_dir_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

int to_cs(uint64_t ns) { return int((ns + 5 * ms) / cs); }

// The GIF header's aspect byte b says a pixel is (b + 15) / 64 as wide as
// tall: the one nearest the VGA's 5:6.
int vga_aspect_byte()
{
    int best = 1;
    for (int b = 1; b < 256; ++b)
        if (std::abs((b + 15) / 64.0 - 5 / 6.0) < std::abs((best + 15) / 64.0 - 5 / 6.0)) best = b;
    return best;
}

// A 20 x 20 square of colour 200 at x on a black screen; the palette a
// ramp of 64 greys, which fills a colour table with no slot to spare.
Picture square_at(int x)
{
    Picture p;
    for (int i = 0; i < 256; ++i) p.set_colour(i, i / 4, i / 4, i / 4);
    for (int y = 50; y < 70; ++y) std::fill_n(p.frame.begin() + y * width + x, 20, 200);
    return p;
}

std::vector<Shown> moving_square(int count, uint64_t step_ns, uint64_t first_ns = 0)
{
    std::vector<Shown> out;
    for (int k = 0; k < count; ++k) out.push_back({square_at(10 + (k * 3) % 280), first_ns + k * step_ns});
    return out;
}

// Every index on screen, each its own colour, fading one step a frame but
// for index 0.
std::vector<Shown> fade_of_every_colour()
{
    Picture p;
    for (int k = 0; k < pixels; ++k) p.frame[k] = uint8_t(k % 256);
    for (int i = 0; i < 256; ++i) p.set_colour(i, 32 + i % 32, 63 - i / 8, i % 4 * 8 + i / 64);
    std::vector<Shown> out;
    for (int step = 0; step < 10; ++step) {
        out.push_back({p, step * 5 * cs});
        for (int i = 3; i < 768; ++i) p.palette[i] = p.palette[i] ? uint8_t(p.palette[i] - 1) : 0;
    }
    return out;
}

// Stripes of 64 colours turning through the palette: colours the global
// table holds, at other indices each frame.
std::vector<Shown> colour_cycling()
{
    Picture p;
    for (int k = 0; k < pixels; ++k) p.frame[k] = uint8_t((k % width) / 5 % 64);
    std::vector<Shown> out;
    for (int step = 0; step < 8; ++step) {
        for (int i = 0; i < 64; ++i) p.set_colour(i, (i + step) % 64, 63 - (i + step) % 64, 20);
        out.push_back({p, step * 4 * cs});
    }
    return out;
}

// Random pixels of 256 random colours, each frame redrawing a third of
// them and giving one index a new colour.
std::vector<Shown> noise()
{
    std::mt19937 random(5);
    Picture p;
    for (uint8_t& v : p.palette) v = uint8_t(random() % 64);
    for (uint8_t& v : p.frame) v = uint8_t(random());
    std::vector<Shown> out;
    for (int step = 0; step < 6; ++step) {
        out.push_back({p, step * 3 * cs});
        for (uint8_t& v : p.frame)
            if (random() % 3 == 0) v = uint8_t(random());
        p.set_colour(step, int(random() % 64), int(random() % 64), int(random() % 64));
    }
    return out;
}

std::vector<Shown> still(int count, uint64_t step_ns)
{
    std::vector<Shown> out;
    for (int k = 0; k < count; ++k) out.push_back({square_at(100), k * step_ns});
    return out;
}

struct PaceCase {
    const char* name;
    std::vector<Shown> shown;
    uint64_t stop_ns;
    int total_cs;         // what the delays add up to
    int frames;           // images in the file; -1: not checked
    int longest_delay;    // 0: not checked
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class Pace : public testing::TestWithParam<PaceCase> {};

// The file plays what was shown at the time it was shown: every image is
// the last frame shown before the next image starts.
TEST_P(Pace, FilePlaysWhatWasShownWhenItWasShown)
{
    const PaceCase& c = GetParam();
    std::string path = temp_dir("pace") + "/a.gif";
    record(path, c.shown, c.stop_ns);
    EXPECT_EQ(files_in(temp_dir_of(path)), Names{"a.gif"}) << "no temporary file is left";
    GifRead gif = decode(path);
    ASSERT_FALSE(gif.images.empty());
    EXPECT_EQ(gif.width, width);
    EXPECT_EQ(gif.height, height);
    EXPECT_EQ(gif.aspect, vga_aspect_byte()) << "players that honour it show the VGA's tall pixels";
    EXPECT_TRUE(gif.loops_forever);
    const GifImage& first = gif.images[0];
    EXPECT_EQ(std::vector<int>({first.left, first.top, first.w, first.h}), std::vector<int>({0, 0, width, height}));
    EXPECT_FALSE(first.local_table);
    if (c.frames >= 0) {
        EXPECT_EQ(int(gif.images.size()), c.frames);
    }

    int start = to_cs(c.shown[0].ns), total = 0;
    for (size_t n = 0; n < gif.images.size(); ++n) {
        const GifImage& image = gif.images[n];
        EXPECT_GE(image.delay, 2) << "image " << n;
        if (c.longest_delay) {
            EXPECT_LE(image.delay, c.longest_delay) << "image " << n;
        }
        EXPECT_EQ(image.disposal, DISPOSE_DO_NOT) << "image " << n;
        total += image.delay;
        size_t fed = 0;
        for (size_t k = 0; k < c.shown.size(); ++k)
            if (n + 1 == gif.images.size() || to_cs(c.shown[k].ns) < start + total) fed = k;
        EXPECT_TRUE(image.composite == rgb(c.shown[fed].picture)) << "image " << n << " is not frame " << fed;
    }
    EXPECT_EQ(total, c.total_cs);
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, Pace,
    testing::Values(
        // Ten frames a second: each is an image of 10 cs.
        PaceCase{"TenASecond", moving_square(10, 100 * ms), second, 100, 10, 10},
        // Seventy a second: merged into images of 2 or 3 cs, still 1 s in all.
        PaceCase{"SeventyASecond", moving_square(70, second / 70), second, 100, -1, 3},
        // Times round to the nearest centisecond, and the clock starts at the
        // first frame: 1234.56 cs is 1235, and the end 1335. The frame 1.4 cs
        // in replaces the first, which had no 2 cs of its own.
        PaceCase{"RoundedFromTheFirstFrame",
                 {{square_at(10), 12345600 * ms / 1000},
                  {square_at(20), 12345600 * ms / 1000 + 14 * ms},
                  {square_at(30), 12345600 * ms / 1000 + 31 * ms},
                  {square_at(40), 12345600 * ms / 1000 + 50 * ms}},
                 12345600 * ms / 1000 + second,
                 100,
                 3,
                 0},
        // Stopped at once, a frame still lasts the shortest delay.
        PaceCase{"StoppedAtOnce", moving_square(1, 0), 4 * ms, 2, 1, 0},
        // Longer than a delay holds: 65536 cs as 65534 and 2 in an image
        // that changes nothing.
        PaceCase{"LongerThanOneDelayHolds",
                 {{square_at(10), 0}, {square_at(20), 65536 * cs}},
                 65538 * cs,
                 65538,
                 3,
                 0},
        // A picture that does not change is one image for the whole time.
        PaceCase{"StillPicture", still(35, second / 70), second / 2, 50, 1, 0},
        // Fades change the colour of every pixel on screen, not one index.
        PaceCase{"FadeOfEveryColour", fade_of_every_colour(), 50 * cs, 50, 10, 0},
        PaceCase{"ColourCycling", colour_cycling(), 32 * cs, 32, 8, 0},
        PaceCase{"Noise", noise(), 18 * cs, 18, 6, 0}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// Frames of the pictures square_at(10 * n) at whole centiseconds, and the
// delays and pictures of the file's images, worked out by hand from the
// rule: each image lasts 2 to 65535 cs, and all of them as long as the run.
struct DelayCase {
    const char* name;
    std::vector<std::pair<int, int>> shown;   // picture n, from centisecond
    int stop_cs;
    std::vector<int> delays, pictures;
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }

class Delays : public testing::TestWithParam<DelayCase> {};

TEST_P(Delays, EachImageLastsTheShortestToTheLongestDelayAndAllTheRun)
{
    const DelayCase& c = GetParam();
    std::vector<Shown> shown;
    for (auto [n, at] : c.shown) shown.push_back({square_at(10 * n), uint64_t(at) * cs});
    std::string path = temp_dir("delays") + "/a.gif";
    record(path, shown, uint64_t(c.stop_cs) * cs);
    GifRead gif = decode(path);
    std::vector<int> delays, pictures;
    for (const GifImage& image : gif.images) {
        delays.push_back(image.delay);
        int n = 0;
        while (n < 10 && image.composite != rgb(square_at(10 * n))) ++n;
        pictures.push_back(n);
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(pictures, c.pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, Delays,
    testing::Values(
        // The last frame, shown for 1 cs, takes the other from the 10 before.
        DelayCase{"ShortLastTakesFromTheImageBefore", {{1, 0}, {2, 10}}, 11, {9, 2}, {1, 2}},
        // Shown for none, it still shows for the shortest delay.
        DelayCase{"LastShownForNoneStillShows", {{1, 0}, {2, 10}}, 10, {8, 2}, {1, 2}},
        // The image before has 2 cs, none to spare: the last frame's
        // centisecond goes to it, and the frame is not shown.
        DelayCase{"ShortLastBeyondSparingIsNotShown", {{1, 0}, {2, 2}}, 3, {3}, {1}},
        // Taken from an image of 3 cs, which keeps 2.
        DelayCase{"ShortLastTakesTheLeastThatIsLeft", {{1, 0}, {2, 3}}, 4, {2, 2}, {1, 2}},
        // A frame sooner than 2 cs after the last replaces it.
        DelayCase{"SoonerThanTheShortestReplaces", {{1, 0}, {2, 1}, {3, 3}}, 6, {3, 3}, {2, 3}},
        // The same picture again is more time for its image.
        DelayCase{"SamePictureIsOneImage", {{1, 0}, {1, 5}, {2, 9}}, 12, {9, 3}, {1, 2}},
        // One more than a delay holds: 65535 would leave 1, so 65534 and 2.
        DelayCase{"OneMoreThanADelayHolds", {{1, 0}}, 65536, {65534, 2}, {1, 1}},
        // Two more: the first image full.
        DelayCase{"TwoMoreThanADelayHolds", {{1, 0}}, 65537, {65535, 2}, {1, 1}},
        // Twice a delay and one: full, then one left short for the 2 after.
        DelayCase{"TwiceADelayAndOne", {{1, 0}}, 131071, {65535, 65534, 2}, {1, 1, 1}},
        // An image 65534 long has room for 1, less than the shortest delay:
        // it ends as it is, and a new image of the same picture takes all 3.
        DelayCase{"LessRoomThanTheShortestEndsTheImage", {{1, 0}, {1, 65534}, {2, 65537}}, 65539, {65534, 3, 2}, {1, 1, 2}}),
    [](const testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

struct RectCase {
    const char* name;
    std::vector<std::pair<int, int>> recoloured;   // pixels given colour 9
    bool swap_same_colour;                         // also pixels moved to an index of the same colour
    std::vector<int> rect;                         // left, top, width, height of the second image
};

void PrintTo(const RectCase& c, std::ostream* out) { *out << c.name; }

class Rectangle : public testing::TestWithParam<RectCase> {};

// The second image is only the rectangle around the pixels whose colour
// changed; the rest is left as the first image drew it.
TEST_P(Rectangle, SecondImageIsTheRectangleOfChangedColours)
{
    const RectCase& c = GetParam();
    Picture before;
    for (int i = 0; i < 256; ++i) before.set_colour(i, i % 64, i / 4, 63 - i % 64);
    before.set_colour(8, 7, 1, 56);   // index 8 shows the colour of index 7
    std::fill(before.frame.begin(), before.frame.end(), 1);
    std::fill_n(before.frame.begin() + 120 * width + 50, 100, 7);
    Picture after = before;
    for (auto [x, y] : c.recoloured) after.frame[y * width + x] = 9;
    if (c.swap_same_colour) std::fill_n(after.frame.begin() + 120 * width + 50, 100, 8);

    std::string path = temp_dir("rectangle") + "/a.gif";
    record(path, {{before, 0}, {after, 10 * cs}}, 20 * cs);
    GifRead gif = decode(path);
    ASSERT_EQ(gif.images.size(), 2u);
    const GifImage& second = gif.images[1];
    EXPECT_EQ(std::vector<int>({second.left, second.top, second.w, second.h}), c.rect);
    EXPECT_TRUE(second.composite == rgb(after));
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, Rectangle,
    testing::Values(RectCase{"OnePixel", {{37, 150}}, false, {37, 150, 1, 1}},
                    RectCase{"TwoPixels", {{10, 20}, {30, 5}}, false, {10, 5, 21, 16}},
                    RectCase{"FarCorners", {{0, 0}, {319, 199}}, false, {0, 0, 320, 200}},
                    RectCase{"SameColourAtAnotherIndexIsNoChange", {{100, 100}}, true, {100, 100, 1, 1}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

// New colours come as a local table on the image that shows them; an
// image whose colours are all in the global table has none.
TEST(Recorder, NewColoursComeAsALocalTable)
{
    Picture p;
    for (int k = 0; k < pixels; ++k) p.frame[k] = uint8_t(k % 16);
    for (int i = 0; i < 16; ++i) p.set_colour(i, i * 4, 0, 63 - i * 4);
    Picture darker = p;
    for (uint8_t& v : darker.palette) v = uint8_t(v / 2);
    Picture shifted = p;   // the same colours at other indices
    for (int k = 0; k < pixels; ++k) shifted.frame[k] = uint8_t((k + 1) % 16);

    std::string path = temp_dir("local") + "/a.gif";
    std::vector<Shown> shown = {{p, 0}, {darker, 10 * cs}, {p, 20 * cs}, {shifted, 30 * cs}};
    record(path, shown, 40 * cs);
    GifRead gif = decode(path);
    ASSERT_EQ(gif.images.size(), 4u);
    std::vector<bool> local;
    for (size_t n = 0; n < 4; ++n) {
        local.push_back(gif.images[n].local_table);
        EXPECT_TRUE(gif.images[n].composite == rgb(shown[n].picture)) << "image " << n;
    }
    EXPECT_EQ(local, std::vector<bool>({false, true, false, false}));
}

// A program's first picture often shows before its palette is set, as
// rawglobe's black screen does: the global table is the palette the first
// picture has when it gives way (here set 1.6 cs before, and the frame of
// that palette merged with the next), so that no image needs its own table.
TEST(Recorder, TheGlobalTableIsThePaletteSetWhileTheFirstPictureShows)
{
    Picture unset;   // black, every DAC entry black too
    Picture set = square_at(0);
    std::fill(set.frame.begin(), set.frame.end(), 0);
    std::vector<Shown> shown = {{unset, 0}, {set, 16 * ms}, {square_at(10), 30 * ms}};
    for (const Shown& s : moving_square(6, 5 * cs, 10 * cs)) shown.push_back(s);
    std::string path = temp_dir("first-palette") + "/a.gif";
    record(path, shown, 40 * cs);
    GifRead gif = decode(path);
    ASSERT_GE(gif.images.size(), 7u);
    for (size_t n = 0; n < gif.images.size(); ++n) EXPECT_FALSE(gif.images[n].local_table) << "image " << n;
    EXPECT_TRUE(gif.images.back().composite == rgb(shown.back().picture));
}

// Starting a recording while one is under way completes the first file.
TEST(Recorder, StartingAgainCompletesTheRecordingUnderWay)
{
    std::string dir = temp_dir("again");
    ASSERT_TRUE(recorder_start(dir + "/a.gif"));
    for (const Shown& s : moving_square(5, 10 * cs)) recorder_frame(s.picture.frame.data(), s.picture.palette.data(), s.ns);
    record(dir + "/b.gif", moving_square(3, 10 * cs, 50 * cs), 80 * cs);
    GifRead a = decode(dir + "/a.gif"), b = decode(dir + "/b.gif");
    EXPECT_EQ(a.images.size(), 5u);
    EXPECT_EQ(b.images.size(), 3u);
    EXPECT_EQ(files_in(dir), (Names{"a.gif", "b.gif"})) << "no temporary file is left";
}

// A program that ends while recording still leaves a complete file.
TEST(Recorder, ARecordingUnderWayIsCompletedAtExit)
{
    // Not under temp_dir: the child's exit would remove that folder.
    std::string dir = testing::TempDir() + "recorder-exit-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string path = dir + "/a.gif";
    std::vector<Shown> shown = moving_square(4, 10 * cs);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!recorder_start(path)) _exit(1);
        for (const Shown& s : shown) recorder_frame(s.picture.frame.data(), s.picture.palette.data(), s.ns);
        std::exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    GifRead gif = decode(path);
    ASSERT_EQ(gif.images.size(), 4u);
    EXPECT_TRUE(gif.images[3].composite == rgb(shown[3].picture));
    EXPECT_EQ(files_in(dir), Names{"a.gif"}) << "no temporary file is left";
    std::filesystem::remove_all(dir);
}

std::string one_line_about(const std::string& path)
{
    return std::string(program_name()) + ": cannot record to " + path + ": ";
}

TEST(Recorder, AnUnopenablePathIsOneLineAndNoRecording)
{
    std::string path = temp_dir("unopenable") + "/no such folder/a.gif";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recorder_start(path));
    Picture p;
    recorder_frame(p.frame.data(), p.palette.data(), 0);
    recorder_stop(10 * cs);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(recorder_active());
    EXPECT_EQ(err.rfind(one_line_about(path), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A file that may not grow past 20 000 bytes: the recording ends at the
// write that fails, with one line, and leaves no file behind.
TEST(Recorder, AWriteThatFailsEndsTheRecordingWithOneLineAndNoFile)
{
    std::string dir = temp_dir("full");
    std::string path = dir + "/a.gif";
    bool started = false, active_after = true;
    std::string err;
    {
        FileSizeLimit small(20000);
        testing::internal::CaptureStderr();
        started = recorder_start(path);
        for (const Shown& s : noise()) {
            recorder_frame(s.picture.frame.data(), s.picture.palette.data(), s.ns);
            active_after = recorder_active();
        }
        recorder_stop(18 * cs);
        err = testing::internal::GetCapturedStderr();
    }

    EXPECT_TRUE(started);
    EXPECT_FALSE(active_after);
    EXPECT_EQ(err.rfind(one_line_about(path), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(files_in(dir), Names{}) << "neither the recording nor a temporary file";
}
}
