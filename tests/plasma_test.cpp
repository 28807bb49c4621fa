// SPDX-License-Identifier: MIT
// plasma_test.cpp - the plasma globe's wave table, its first frame and every
// texel with each vector set's loops, the phase drift, the seeding of its
// jitter tables and the blue palette.
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/vga.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {
TEST(WaveTable, TellingEntries)
{
    build_wave();
    struct { int index, value; const char* why; } cases[] = {
        {0, 0, "cos 0 x 256 truncates to 256, whose low byte is 0"},
        {1, 255, ""}, {7, 255, ""}, {8, 254, ""}, {64, 179, ""}, {126, 1, ""},
        {127, 255, "cos just past 90 degrees truncates to -1"},
        {128, 252, ""}, {192, 71, "-185 wraps to 71"},
    };
    for (const auto& c : cases) EXPECT_EQ(wave_table[c.index], c.value) << "entry " << c.index << " " << c.why;
    for (int i = 247; i <= 255; ++i) EXPECT_EQ(wave_table[i], 1) << "entry " << i;
}

class Plasma : public ::testing::Test {
protected:
    void SetUp() override
    {
        texture = pc_segment_alloc();
        build_wave();
        phase1 = phase2 = phase3 = phase4 = 0;
        jitter_pos_a = jitter_pos_b = 0;
    }
    void TearDown() override { pc_segment_free(texture); }
};

// With every phase 0, texel (0, 0) is twice entry 0 and texel (1, 0) is
// entry 4; the 255 x 60 texels end at 15 300.
TEST_F(Plasma, FirstFrame)
{
    render_plasma();
    EXPECT_EQ(texture[0], 0);
    EXPECT_EQ(texture[1], 255);
    for (int i = 255 * 60; i < 65536; ++i) ASSERT_EQ(texture[i], 0) << "written past the texels at " << i;
}

TEST_F(Plasma, EveryTexelIsTheSixTermSum)
{
    phase1 = 10, phase2 = 200, phase3 = 33, phase4 = 250;
    render_plasma();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 255; ++x) {
            int want = wave_table[(10 + x) & 255] + wave_table[(200 + 4 * x) & 255] +
                       wave_table[(33 + 3 * y) & 255] + wave_table[(250 + 2 * y) & 255] - wave_table[y] -
                       wave_table[x];
            ASSERT_EQ(texture[255 * y + x], uint8_t(want)) << "(" << x << ", " << y << ")";
        }
}

// Each vector set's loops, where this processor has them, against the sum
// worked texel by texel, with a wave table whose entries all differ (so a
// look-up at a wrong index shows), for phases where the counters wrap
// early, late, all at once or not at all.
class PlasmaLoops : public ::testing::TestWithParam<PcVector> {
protected:
    void SetUp() override
    {
        if (!pc_has_vector(GetParam())) GTEST_SKIP() << "this processor has no " << pc_vector_name(GetParam());
        was = pc_vector();
        ASSERT_TRUE(pc_vector_use(GetParam()));
        texture = pc_segment_alloc();
    }
    void TearDown() override
    {
        pc_vector_use(was);
        pc_segment_free(texture);
        texture = nullptr;   // a case skipped next frees nothing
    }
    PcVector was = PcVector::off;
};

TEST_P(PlasmaLoops, EveryTexelIsTheSixTermSum)
{
    for (int i = 0; i < 256; ++i) wave_table[i] = uint8_t(i * 167 + 13);
    const uint8_t phases[][4] = {
        {0, 0, 0, 0}, {10, 200, 33, 250}, {255, 255, 255, 255}, {1, 64, 128, 192}, {200, 3, 100, 77}, {127, 129, 71, 6},
    };
    for (const auto& p : phases) {
        phase1 = p[0], phase2 = p[1], phase3 = p[2], phase4 = p[3];
        render_plasma();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 255; ++x) {
                int want = wave_table[(p[0] + x) & 255] + wave_table[(p[1] + 4 * x) & 255] +
                           wave_table[(p[2] + 3 * y) & 255] + wave_table[(p[3] + 2 * y) & 255] - wave_table[y] -
                           wave_table[x];
                ASSERT_EQ(texture[255 * y + x], uint8_t(want)) << "(" << x << ", " << y << ") at phases " << int(p[0])
                                                               << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]);
            }
        for (int i = 255 * 60; i < 65536; ++i) ASSERT_EQ(texture[i], 0) << "written past the texels at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EachVectorSet, PlasmaLoops,
                         ::testing::ValuesIn(pc_vectors),
                         [](const auto& info) { return std::string(pc_vector_name(info.param)); });

TEST_F(Plasma, AdvanceUsesTheJitterOfTheNextPosition)
{
    jitter_a[0] = 1, jitter_a[1] = 0, jitter_b[0] = 2, jitter_b[1] = 1;
    advance_plasma();
    EXPECT_EQ(phase1, 3);
    EXPECT_EQ(phase2, 254);
    EXPECT_EQ(phase3, 254);
    EXPECT_EQ(phase4, 255);
    EXPECT_EQ(jitter_pos_a, 1);
    EXPECT_EQ(jitter_pos_b, 1);
}

struct Jitter {
    std::array<uint8_t, 256> a, b;
    bool operator==(const Jitter&) const = default;
};

// The tables as the C library's generator fills them from `seed`, a step
// of the first and then one of the second for each entry.
Jitter jitter_from(unsigned seed)
{
    Jitter j;
    std::srand(seed);
    for (int i = 0; i < 256; ++i) {
        j.a[i] = uint8_t(std::rand() % 2);
        j.b[i] = uint8_t(std::rand() % 3);
    }
    return j;
}

// The test runs at a fixed time (GLOBE_TIME), whose low 16 bits seed the
// generator; seeded with the whole time it would give other tables.
TEST(Jitter, TablesComeFromTheLow16BitsOfTheTime)
{
    ASSERT_EQ(pc_time(), 1766200000);
    init_jitter();
    Jitter got;
    std::memcpy(got.a.data(), jitter_a, 256);
    std::memcpy(got.b.data(), jitter_b, 256);
    EXPECT_EQ(got, jitter_from(unsigned(pc_time() & 0xFFFF)));
    EXPECT_NE(got, jitter_from(unsigned(pc_time())));
}

// Natively the C library is the GNU one, whose numbers the generator gives
// on every platform: seed 0 counts as 1, and seeds past 2^31 are negative
// words in its set-up.
TEST(Jitter, GeneratorGivesTheNumbersOfTheCLibrary)
{
    for (unsigned seed : {0u, 1u, 2u, 1766200000u & 0xFFFF, 65535u, 2147483647u, 2147483648u, 4294967295u}) {
        std::srand(seed);
        plasma_srand(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(plasma_rand(), std::rand()) << "seed " << seed << ", number " << i;
    }
}

TEST(BluePalette, SymmetricRampWithBrightMiddle)
{
    for (int i = 0; i < 256; ++i) vga_set_dac(uint8_t(i), 33, 33, 33);
    set_blue_palette();
    for (int j = 0; j < 256; ++j) {
        uint8_t r, g, b;
        vga_get_dac(uint8_t(j), &r, &g, &b);
        int want = j <= 126 ? (j + 1) / 2 : j <= 130 ? 63 : (256 - j) / 2;
        EXPECT_EQ(r, 0) << "entry " << j;
        EXPECT_EQ(g, 0) << "entry " << j;
        EXPECT_EQ(b, want) << "entry " << j;
    }
}
}
