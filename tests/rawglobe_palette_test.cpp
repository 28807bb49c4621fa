// SPDX-License-Identifier: MIT
// rawglobe_palette_test.cpp - fades, blackout, cross-fade steps and colour
// cycling on the emulated DAC, on a test clock so that delays and retrace
// waits take no time.
#include <globe/pc.h>
#include <globe/palette.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <array>

namespace {
using Colour = std::array<uint8_t, 3>;

// Returning the three channels as one array lets a check compare and print a whole entry at once.
Colour dac(int i)
{
    Colour c;
    vga_get_dac(uint8_t(i), &c[0], &c[1], &c[2]);
    return c;
}

void set_dac(int i, Colour c) { vga_set_dac(uint8_t(i), c[0], c[1], c[2]); }

// A copy, not a view: tests take it before a call and compare it with the DAC afterwards.
std::array<Colour, 256> whole_dac()
{
    std::array<Colour, 256> all;
    for (int i = 0; i < 256; ++i) all[i] = dac(i);
    return all;
}

Colour colour(const Rgb& c) { return {c.red, c.green, c.blue}; }

class Palette : public testing::Test {
protected:
    // Every entry distinct: (i mod 64, i / 4, 63 - i mod 64).
    void SetUp() override
    {
        pc_clock_use_test(1000000000ull);
        // The values stay within 0 to 63, so the DAC holds them unmasked. Red carries the low six
        // bits of i and green the high six, which together tell the entries apart: entry 200 is
        // (8, 50, 55).
        for (int i = 0; i < 256; ++i) set_dac(i, {uint8_t(i % 64), uint8_t(i / 4), uint8_t(63 - i % 64)});
    }
};

TEST_F(Palette, FadeOutTakesEachIntensityDownOneUnitAStep)
{
    // One channel needs all 63 steps, one runs out on the way and one starts at 0. After step 10
    // they are 53, 0 and 0, and the remaining 53 steps show that a channel at 0 stays there
    // instead of wrapping round.
    set_dac(3, {63, 10, 0});
    for (int step = 1; step <= 63; ++step) {
        pal_fade_out_step();
        if (step == 10) {
            EXPECT_EQ(dac(3), (Colour{53, 0, 0}));
        }
    }
    EXPECT_EQ(dac(3), (Colour{0, 0, 0}));
}

TEST_F(Palette, FadeOutSavesTheDacThenReachesBlackAfterItsDelays)
{
    // Taken before the fade, which overwrites the DAC. Afterwards it is the only record to hold
    // the saved palette against.
    auto before = whole_dac();
    Rgb saved[256];
    uint64_t start = pc_clock_ns();
    pal_fade_out(7, saved);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(colour(saved[i]), before[i]) << i;
        ASSERT_EQ(dac(i), (Colour{0, 0, 0})) << i;
    }
    // 64 * 7 ms is 448 ms. The check is a lower bound, since waiting for retraces may add to the
    // delays.
    EXPECT_GE(pc_clock_ns() - start, 64 * 7 * 1000000ull) << "64 delays of 7 ms";
}

TEST_F(Palette, FadeInStepRaisesOnlyWhatIsBelowTheTarget)
{
    struct Case {
        const char* why;
        uint8_t now, target, after;
    } cases[] = {
        {"below: up one", 10, 20, 11},
        {"above: left as it is", 30, 20, 30},
        {"equal: unchanged", 40, 40, 40},
        {"target 200 is above 5 as an unsigned byte", 5, 200, 6},
    };
    Rgb target[256];
    for (int i = 0; i < 4; ++i) {
        set_dac(i, {cases[i].now, cases[i].now, cases[i].now});
        target[i] = {cases[i].target, cases[i].target, cases[i].target};
    }
    auto before = whole_dac();
    // The other entries get their present colour as target, so a step must leave them alone.
    for (int i = 4; i < 256; ++i) target[i] = {before[i][0], before[i][1], before[i][2]};
    pal_fade_in_step(target);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dac(i), (Colour{cases[i].after, cases[i].after, cases[i].after})) << cases[i].why;
    for (int i = 4; i < 256; ++i) ASSERT_EQ(dac(i), before[i]) << i;
}

TEST_F(Palette, FadeInFromBlackReachesTheTargetAndNeverLowersAnything)
{
    Rgb target[256];
    for (int i = 0; i < 256; ++i) target[i] = {uint8_t(63 - i % 64), uint8_t(i % 64), uint8_t(i / 4)};
    // Entry 200 starts at (8, 50, 55) with target (55, 8, 50): red climbs to 55, while green and
    // blue are already above and stay at 50 and 55. The black half has at most 63 units to climb,
    // which 64 steps cover.
    for (int i = 0; i < 128; ++i) set_dac(i, {0, 0, 0});   // the upper half starts above some of its targets
    auto before = whole_dac();
    uint64_t start = pc_clock_ns();
    pal_fade_in(3, target);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            // The higher of start and target, because a fade in only raises.
            uint8_t want = std::max(colour(target[i])[c], before[i][c]);
            ASSERT_EQ(dac(i)[c], want) << "entry " << i << ", channel " << c;
        }
    EXPECT_GE(pc_clock_ns() - start, 64 * 3 * 1000000ull);
}

TEST_F(Palette, BlackoutSavesOnlyWhenAskedAndBlanksEveryEntry)
{
    auto before = whole_dac();
    Rgb saved[256];
    pal_blackout(saved);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(colour(saved[i]), before[i]) << i;
        ASSERT_EQ(dac(i), (Colour{0, 0, 0})) << i;
    }
    // The first blackout left the DAC black, so the colours must be put back or the second call
    // would have nothing to blank. A null pointer asks for no save.
    SetUp();
    pal_blackout(nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dac(i), (Colour{0, 0, 0})) << i;
}

// Unlike the fade in step, which compares unsigned, pal_step takes 0x80 to 0xFF as -128 to -1.
// Thus 0x80 moves up to 0x81 on its way to 0x10, and 200 moves up to 201 on its way to 100.
TEST_F(Palette, StepComparesAsSignedBytesAndShowsTheResult)
{
    struct Case {
        const char* why;
        uint8_t now, target, after;
    } cases[] = {
        {"below: up one", 10, 20, 11},
        {"above: down one", 20, 10, 19},
        {"equal: unchanged", 5, 5, 5},
        {"128 is -128, below 16", 0x80, 0x10, 0x81},
        {"200 is -56, below 100", 200, 100, 201},
        {"100 is above 200 (-56)", 100, 200, 99},
        {"127 is above 128 (-128)", 0x7F, 0x80, 0x7E},
    };
    constexpr int n = sizeof cases / sizeof cases[0];
    Rgb current[256], target[256];
    for (int i = 0; i < n; ++i) {
        // Green has the same value in both palettes, so it must stand still while red and blue of
        // the same entry move.
        current[i] = {cases[i].now, uint8_t(cases[i].now + 1), cases[i].now};
        target[i] = {cases[i].target, uint8_t(cases[i].now + 1), cases[i].target};
    }
    auto before = whole_dac();
    // Just the first n entries of the two palettes are filled in, so n is also the highest count
    // this call may pass.
    pal_step(current, target, n, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(current[i].red, cases[i].after) << cases[i].why;
        EXPECT_EQ(current[i].blue, cases[i].after) << cases[i].why;
        EXPECT_EQ(current[i].green, uint8_t(cases[i].now + 1)) << cases[i].why << ": green is at its target";
        // The palette in memory keeps all eight bits but the DAC shows six: 0x81 appears as 1 and
        // 201 as 9.
        EXPECT_EQ(dac(i), (Colour{uint8_t(cases[i].after & 63), uint8_t((cases[i].now + 1) & 63), uint8_t(cases[i].after & 63)}))
            << cases[i].why;
    }
    for (int i = n; i < 256; ++i) ASSERT_EQ(dac(i), before[i]) << "entry " << i << " is past the count";
}

TEST_F(Palette, StepWithCountZeroOnlyWaits)
{
    Rgb current[256], target[256];
    // Full white as the target means that a single entry stepped by mistake would show in the DAC.
    for (int i = 0; i < 256; ++i) target[i] = {63, 63, 63};
    auto before = whole_dac();
    uint64_t start = pc_clock_ns();
    pal_step(current, target, 0, 25);
    EXPECT_GE(pc_clock_ns() - start, 25 * 1000000ull) << "the delay was made";
    EXPECT_EQ(whole_dac(), before);
    EXPECT_EQ(colour(current[0]), (Colour{0, 0, 0}));
}

TEST_F(Palette, StepWithACountAbove256StaysInsideThePalettes)
{
    // The guard entries lie directly behind the palette. A count of 300 would run over entries 256
    // to 299, which is 44 of the 64 guards, so an overrun lands inside the struct where it can be
    // seen.
    struct Guarded {
        Rgb entries[256];
        Rgb after[64];
    } current, target;
    for (int i = 0; i < 256; ++i) target.entries[i] = {1, 1, 1};
    for (Rgb& g : current.after) g = {7, 7, 7};
    // The two guards differ, 7 against 9, because equal ones would hide an overrun: a step would
    // find them at their target. As it is, a 7 would become 8.
    for (Rgb& g : target.after) g = {9, 9, 9};
    pal_step(current.entries, target.entries, 300, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(colour(current.entries[i]), (Colour{1, 1, 1})) << i;
    for (const Rgb& g : current.after) ASSERT_EQ(colour(g), (Colour{7, 7, 7})) << "nothing past entry 255 changes";
}

TEST_F(Palette, RotateMovesARangeDownByOne)
{
    const Colour a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
    set_dac(10, a), set_dac(11, b), set_dac(12, c);
    auto before = whole_dac();
    // Entry 10 takes the colour of 11, 11 that of 12, and the colour that was in 10 goes to 12. It
    // has to be kept aside before the first move overwrites it.
    pal_rotate(10, 12);
    EXPECT_EQ(dac(10), b);
    EXPECT_EQ(dac(11), c);
    EXPECT_EQ(dac(12), a);
    for (int i : {9, 13}) EXPECT_EQ(dac(i), before[i]) << "entry " << i << " is outside the range";
}

TEST_F(Palette, RotateOverTheWholeDacWrapsEntryZeroToTheEnd)
{
    auto before = whole_dac();
    // The widest range there is: 255 is the last value an 8-bit counter can hold before it wraps
    // to 0.
    pal_rotate(0, 255);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(dac(i), before[i + 1]) << i;
    EXPECT_EQ(dac(255), before[0]);
}

TEST_F(Palette, RotateWithOneEntryOrFirstPastLast)
{
    auto before = whole_dac();
    pal_rotate(5, 5);
    EXPECT_EQ(whole_dac(), before) << "a range of one entry is rewritten unchanged";

    pal_rotate(20, 15);
    // With first past last no entry is shifted, and just the final store of the kept colour
    // remains. Entry 20 keeps its own colour, so 15 and 20 end up alike.
    auto want = before;
    want[15] = before[20];
    EXPECT_EQ(whole_dac(), want) << "first > last copies entry first to entry last, nothing else";
}

TEST_F(Palette, RotateWithALastThatNamesNoEntryChangesNothing)
{
    // Cut to a byte, 256 would be 0 and -1 would be 255. The first call would then overwrite entry
    // 0 and the second would rotate 3 to 255, and the snapshot would show either.
    auto before = whole_dac();
    pal_rotate(250, 256);   // the 8-bit counter could never reach it
    pal_rotate(3, -1);
    EXPECT_EQ(whole_dac(), before);
}
}
