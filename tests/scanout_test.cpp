// SPDX-License-Identifier: MIT
// scanout_test.cpp - the frames the machine hands its host, on the test
// clock: one as every retrace ends, whatever the program calls, so that a
// fade, a retrace-paced colour cycle and a keyboard-paced loop each show
// every step exactly once.
#include <globe/palette.h>
#include <globe/pc.h>
#include <globe/seam.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr uint64_t period = 1000000000ull / 70, retrace = 1400000;
using Dac = std::array<uint8_t, 768>;

struct Shown {
    std::vector<uint8_t> pixels;
    Dac dac;
    uint64_t ns;
};
std::vector<Shown> shown;
Dac ended_with;

const SeamHost recording_host = {
    [](uint64_t) {},
    [](const uint8_t* pixels, const uint8_t* dac, uint64_t ns) {
        Shown s{std::vector<uint8_t>(pixels, pixels + 64000), {}, ns};
        std::memcpy(s.dac.data(), dac, 768);
        shown.push_back(std::move(s));
    },
    [](const uint8_t*, const uint8_t* dac, uint64_t) { std::memcpy(ended_with.data(), dac, 768); },
    [](int, uint64_t) {},
};

// Graphics mode entered between two retraces, with a host that keeps every
// frame it is handed.
class Scanout : public testing::Test {
protected:
    void SetUp() override
    {
        seam_attach(&recording_host);
        shown.clear();
        pc_clock_use_test(1000 * period + 5000000);
        pc_bios_set_mode(0x13);
    }
    void TearDown() override
    {
        pc_bios_set_mode(0x03);
        seam_attach(nullptr);
    }
};

Dac dac_of(const Rgb* p)
{
    Dac d;
    for (int i = 0; i < 256; ++i) d[i * 3] = p[i].red, d[i * 3 + 1] = p[i].green, d[i * 3 + 2] = p[i].blue;
    return d;
}

void expect_one_period_apart(const char* what)
{
    for (size_t k = 1; k < shown.size(); ++k)
        ASSERT_EQ(shown[k].ns - shown[k - 1].ns, period) << what << ": frame " << k;
    if (!shown.empty()) {
        EXPECT_EQ(shown[0].ns % period, retrace) << what << ": frames are scanned out as a retrace ends";
    }
}

TEST_F(Scanout, AFadeWithoutAKeyboardPollShowsEveryStepOnce)
{
    for (int i = 0; i < 64000; ++i) pc_vram()[i] = uint8_t(i % 256);
    Rgb target[256];
    for (int i = 0; i < 256; ++i) target[i] = {uint8_t(i % 64), uint8_t(63 - i % 64), uint8_t(i / 4)};
    pal_set(target);
    Rgb saved[256];
    pal_fade_out(0, saved);
    pal_fade_in(0, target);
    Dac last;
    vga_set_text_mode();   // before the last step of the fade in is scanned out

    // The picture as set, 64 steps down to black, then up again, each step
    // in the frame after it was made; the last step is only what the
    // screen held as graphics mode ended.
    ASSERT_EQ(shown.size(), 1u + 64 + 63);
    expect_one_period_apart("fade");
    Dac full = dac_of(target);
    for (size_t k = 0; k < shown.size(); ++k) {
        Dac want;
        for (int c = 0; c < 768; ++c)
            want[c] = k <= 64 ? uint8_t(std::max(0, full[c] - int(k))) : uint8_t(std::min<int>(full[c], int(k) - 64));
        ASSERT_EQ(shown[k].dac, want) << "frame " << k;
        ASSERT_EQ(shown[k].pixels[1000], uint8_t(1000 % 256));
    }
    last = ended_with;
    EXPECT_EQ(last, full) << "the fade in reached its target";
}

TEST_F(Scanout, ARetracePacedColourCycleShowsEveryRotationOnce)
{
    for (int i = 0; i < 64000; ++i) pc_vram()[i] = uint8_t(1 + i % 10);
    Rgb start[256];
    for (int i = 0; i < 256; ++i) start[i] = {uint8_t(i % 64), 0, 0};
    pal_set(start);
    for (int step = 1; step <= 12; ++step) {
        vga_wait_retrace();
        pal_rotate(1, 10);
    }
    vga_wait_retrace();
    vga_set_text_mode();

    // After pal_set's retrace: the colours as set, then one rotation a frame.
    ASSERT_EQ(shown.size(), 13u);
    expect_one_period_apart("cycle");
    for (size_t k = 0; k < shown.size(); ++k)
        for (int i = 1; i <= 10; ++i)
            ASSERT_EQ(shown[k].dac[i * 3], 1 + (i - 1 + k) % 10) << "frame " << k << ", entry " << i;
}

TEST_F(Scanout, AKeyboardPacedLoopShowsEveryFrameOnce)
{
    for (int n = 1; n <= 20; ++n) {
        std::memset(pc_vram(), n, 64000);
        ASSERT_EQ(pc_kbhit(), 0);
    }
    vga_set_text_mode();
    ASSERT_EQ(shown.size(), 20u);
    expect_one_period_apart("loop");
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k].pixels[12345], k + 1) << "frame " << k;
}

TEST_F(Scanout, AFrameIsHandedOverAtTheFirstCallAfterItsMoment)
{
    uint64_t start = pc_clock_ns();
    uint64_t moment = start - start % period + period + retrace;
    std::memset(pc_vram(), 7, 64000);
    pc_clock_use_test(moment - 1);
    pc_inb(0x3C9);   // no call that lets a frame out
    pc_inb(0x3DA);
    EXPECT_TRUE(shown.empty()) << "not yet its moment";
    pc_clock_use_test(moment + 3 * period + 500);   // the program ran on, calling nothing
    pc_inb(0x3DA);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].ns, moment + 3 * period) << "stamped with the latest moment that passed";
    EXPECT_EQ(shown[0].pixels[0], 7);
    std::memset(pc_vram(), 8, 64000);
    pc_delay(30);   // two more moments pass within the delay
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].ns, moment + 5 * period);
    EXPECT_EQ(shown[2].pixels[0], 8);
}

// A host slower than the VGA (each frame takes it two and a half periods)
// sees fewer frames, and the program still finds every retrace it waits
// for: the frames that fall due while the host is busy are dropped.
TEST_F(Scanout, AHostSlowerThanTheVgaDropsFramesAndNeverStallsTheProgram)
{
    static const SeamHost slow_host = {
        [](uint64_t) {},
        [](const uint8_t* pixels, const uint8_t* dac, uint64_t ns) {
            recording_host.frame(pixels, dac, ns);
            if (shown.size() > 1000) {
                std::fprintf(stderr, "the program stalled: a thousand frames and counting\n");
                std::abort();
            }
            pc_clock_use_test(pc_clock_ns() + period * 5 / 2);
        },
        [](const uint8_t*, const uint8_t*, uint64_t) {},
        [](int, uint64_t) {},
    };
    seam_attach(&slow_host);
    for (int step = 0; step < 10; ++step) {
        vga_wait_retrace();
        EXPECT_LT(pc_clock_ns() % period, retrace) << "step " << step << ": waited for a retrace, not past it";
        pal_rotate(1, 10);
    }
    ASSERT_GE(shown.size(), 5u);
    EXPECT_LE(shown.size(), 10u);
    for (size_t k = 1; k < shown.size(); ++k) EXPECT_GE(shown[k].ns - shown[k - 1].ns, 3 * period) << "frame " << k;
}

TEST(ScanoutText, TextModeHandsOverNothing)
{
    seam_attach(&recording_host);
    shown.clear();
    pc_clock_use_test(0);
    pc_delay(100);
    vga_wait_retrace();
    EXPECT_TRUE(shown.empty());
    seam_attach(nullptr);
}
}
