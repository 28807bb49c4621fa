// SPDX-License-Identifier: MIT
// sphere_test.cpp - the sphere's tables for the plasma's 255 x 60 texture and
// a full 320 x 200 picture, worked by hand, and for every width against the
// reference's own working of the formulas; what one frame draws, worked by
// hand for the plasma and against the reference frame for the widest
// textures; and the
// loops of every vector set this processor has against the plain loops and
// the reference, at every width, with the texture's block off the cache
// lines' alignment, and at every phase with the block fenced by pages that
// cannot be read.
#include <globe/pc.h>
#include <globe/sphere.h>

#include "tests/sphere_reference.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
const SphereMap plasma = sphere_build(255, 60);

int largest_offset(const SphereMap& map, int row)
{
    const auto& o = map.offset[row];
    return o.empty() ? -1 : *std::max_element(o.begin(), o.end());
}

TEST(SphereBuild, PlasmaSizes)
{
    EXPECT_EQ(plasma.rows, 81);
    EXPECT_EQ(plasma.radius, 40);
    ASSERT_EQ(plasma.half_width.size(), 81u);
    ASSERT_EQ(plasma.row_start.size(), 81u);
}

TEST(SphereBuild, PlasmaHalfWidths)
{
    const int16_t top[] = {0, 8, 12, 15, 17, 19, 21, 22, 24};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(plasma.half_width[i], top[i]) << "row " << i;
    EXPECT_EQ(plasma.half_width[39], 39);
    EXPECT_EQ(plasma.half_width[40], 40);
    EXPECT_EQ(plasma.half_width[41], 39);
    EXPECT_EQ(plasma.half_width[79], 8);
    EXPECT_EQ(plasma.half_width[80], 0);
    for (int i = 0; i <= 80; ++i) EXPECT_EQ(plasma.half_width[i], plasma.half_width[80 - i]) << "row " << i;
    for (int i = 0; i < 40; ++i) EXPECT_LE(plasma.half_width[i], plasma.half_width[i + 1]) << "row " << i;
}

TEST(SphereBuild, PlasmaOffsets)
{
    const std::vector<int16_t> row1 = {0, 5, 10, 15, 21, 27, 34, 43};
    EXPECT_EQ(plasma.offset[1], row1);
    const int largest[] = {43, 47, 48, 49, 50};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(largest_offset(plasma, i), largest[i - 1]) << "row " << i;
    for (int i = 21; i <= 59; ++i) EXPECT_EQ(largest_offset(plasma, i), 54) << "row " << i;
    EXPECT_EQ(plasma.offset[40][39], 54);
    int overall = 0;
    for (int i = 0; i < 81; ++i) {
        overall = std::max(overall, largest_offset(plasma, i));
        EXPECT_EQ(plasma.offset[i].size(), size_t(plasma.half_width[i]));
        if (!plasma.offset[i].empty()) {
            EXPECT_EQ(plasma.offset[i][0], 0);
        }
    }
    EXPECT_EQ(overall, 54);
}

TEST(SphereBuild, PlasmaRowStartsFollowTheSinglePrecisionStep)
{
    const uint16_t first[] = {0, 0, 255, 510, 510};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(plasma.row_start[i], first[i]) << "row " << i;
    const uint16_t last[] = {14535, 14535, 14790, 15045};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plasma.row_start[77 + i], last[i]) << "row " << 77 + i;
    EXPECT_EQ(plasma.row_start[27], 19 * 255) << "60/81 in single precision is just below 60/81";
    EXPECT_EQ(plasma.row_start[54], 39 * 255);
}

TEST(SphereBuild, FullScreenPictureNeedsUnsignedRowStarts)
{
    SphereMap map = sphere_build(320, 200);
    EXPECT_EQ(map.rows, 101);
    EXPECT_EQ(map.radius, 50);
    EXPECT_LT(map.row_start[52], 32768);
    EXPECT_EQ(map.row_start[53], 33280);
    EXPECT_EQ(map.row_start[100], 63360);
}

TEST(SphereBuild, TinyTextures)
{
    for (int16_t w : {0, 1, 2, 3}) EXPECT_EQ(sphere_build(w, 10).rows, 0) << "W = " << w;
    for (int16_t w : {4, 5, 6}) {
        SphereMap map = sphere_build(w, 10);
        EXPECT_EQ(map.rows, 1) << "W = " << w;
        EXPECT_EQ(map.half_width[0], 0) << "W = " << w;
    }
}

// Every width the mapper shows, at heights from a row to the tallest whose
// texture fits the block: the tables are the formulas worked out again by
// the reference, each step in its own precision, in every row and column
// (also the rows below the screen, which no draw shows).
TEST(SphereBuild, EveryWidthsTablesAreTheFormulas)
{
    for (int w = 1; w <= sphere_max_width; ++w)
        for (int h : {1, 60, std::min(32767, 65536 / w)}) {
            const SphereMap built = sphere_build(int16_t(w), int16_t(h)), worked = reference_tables(w, h);
            ASSERT_EQ(built.rows, worked.rows) << "W = " << w;
            ASSERT_EQ(built.radius, worked.radius) << "W = " << w;
            ASSERT_EQ(built.half_width, worked.half_width) << "W = " << w;
            for (int i = 0; i < worked.rows; ++i) ASSERT_EQ(built.offset[i], worked.offset[i]) << "W = " << w << ", row " << i;
            ASSERT_EQ(built.row_start, worked.row_start) << "W = " << w << ", H = " << h;
        }
}

// The fixture's texel i holds this, never 0.
uint8_t texel(int i) { return uint8_t(1 + i % 251); }

class SphereDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        texture = pc_segment_alloc();
        for (int i = 0; i < 255 * 60; ++i) texture[i] = texel(i);
        std::memset(pc_vram(), 0, 65536);
    }
    void TearDown() override { pc_segment_free(texture); }
    uint8_t* texture = nullptr;
    const uint8_t* frame = pc_vram();
};

TEST_F(SphereDraw, CoversExactlyTheSphereRows)
{
    sphere_draw(plasma, texture, 120);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int hw = y < 81 ? plasma.half_width[y] : 0;
            bool inside = hw > 0 && x >= 160 - (hw - 1) && x <= 160 + (hw - 1);
            EXPECT_EQ(frame[y * 320 + x] != 0, inside) << "(" << x << ", " << y << ")";
            if (frame[y * 320 + x] != 0 && !inside) return;
        }
    EXPECT_NE(frame[40 * 320 + 121], 0);
    EXPECT_NE(frame[40 * 320 + 199], 0);
}

// Row 1 of the plasma's sphere samples texture row 0 (row_start[1] = 0)
// at the offsets 0, 5, 10, 15, 21, 27, 34, 43 on either side of the phase.
TEST_F(SphereDraw, SamplesBothSidesAroundThePhase)
{
    sphere_draw(plasma, texture, 121);
    const int right[] = {121, 126, 131, 136, 142, 148, 155, 164};   // columns 160 ... 167
    const int left[] = {121, 116, 111, 106, 100, 94, 87, 78};       // columns 160 ... 153
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(frame[320 + 160 + k], texel(right[k])) << "column " << 160 + k;
        EXPECT_EQ(frame[320 + 160 - k], texel(left[k])) << "column " << 160 - k;
    }
}

TEST_F(SphereDraw, EachRowIsCentredOnItsTexelAtThePhase)
{
    for (int16_t phase : {0, 1, 121, 254}) {
        sphere_draw(plasma, texture, phase);
        for (int i = 1; i < 80; ++i)   // rows 0 and 80 are 0 wide
            EXPECT_EQ(frame[320 * i + 160], texel(plasma.row_start[i] + phase)) << "row " << i << " phase " << phase;
    }
}

TEST_F(SphereDraw, ReadsBeforeTheTextureStayInItsBlock)
{
    texture[65531] = 77;   // row 1 at phase 0, k = 1: offset 0 - 5 wraps to the block's end
    sphere_draw(plasma, texture, 0);
    EXPECT_EQ(frame[320 + 159], 77);
}

TEST_F(SphereDraw, WideTexturesStopAtTheScreenFrame)
{
    SphereMap wide = sphere_build(1143, 10);   // 363 rows, radius 181
    ASSERT_EQ(wide.radius, 181);
    std::memset(texture, 9, 65536);
    std::memset(pc_vram() + 64000, 0xEE, 1536);
    sphere_draw(wide, texture, 5);
    for (int i = 64000; i < 65536; ++i) ASSERT_EQ(pc_vram()[i], 0xEE) << "offset " << i;
    EXPECT_EQ(frame[199 * 320 + 160], 9);
}

// From W = 1037 on, row 199 is more than 160 pixels wide on each side: its
// right half stops at the frame's end, but its left half goes all the way
// to column 0 and, wider still, on into the end of row 198.
TEST_F(SphereDraw, TheLastRowsLeftHalfIsDrawnWhole)
{
    for (int16_t w : {1037, 1100, 1143}) {
        SphereMap wide = sphere_build(w, 10);
        ASSERT_GT(wide.half_width[199], 160) << "W = " << w;
        std::string bytes(size_t(w) * 10, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(texel(int(i)));
        std::memset(texture, 0, 65536);
        std::memcpy(texture, bytes.data(), bytes.size());
        std::memset(pc_vram(), 0, 65536);
        const int16_t phase = 9;
        sphere_draw(wide, texture, phase);

        std::vector<uint8_t> expected = reference_frame(w, 10, bytes, phase);
        for (int k = 0; k < wide.half_width[199]; ++k) {
            int at = 320 * 199 + 160 - k;
            ASSERT_EQ(frame[at], expected[at]) << "W = " << w << ", row 199, k = " << k;
            ASSERT_NE(frame[at], 0) << "W = " << w << ", row 199, k = " << k;
        }
        EXPECT_EQ(std::memcmp(frame, expected.data(), 64000), 0) << "W = " << w;
    }
}

// A map of the tables alone, as a program might fill one in by hand, has
// none of the vector loops' rows: it is drawn whole, by the plain loops.
TEST_F(SphereDraw, AMapOfTheTablesAloneIsDrawnWhole)
{
    SphereMap by_hand;
    by_hand.rows = plasma.rows;
    by_hand.radius = plasma.radius;
    by_hand.half_width = plasma.half_width;
    by_hand.offset = plasma.offset;
    by_hand.row_start = plasma.row_start;
    sphere_draw(by_hand, texture, 121);
    const std::string block(reinterpret_cast<const char*>(texture), 65536);
    std::vector<uint8_t> expected = reference_frame(255, 60, block, 121);
    EXPECT_EQ(std::memcmp(frame, expected.data(), 64000), 0);
}

// Each vector set's loops, where this processor has them: the frame of
// every width the mapper handles, at phases that read before the block's
// start (0: the top rows' left halves) and past its end (W - 1, with a
// texture as tall as the block, so the last rows' right halves wrap), and
// between; from W = 632 on the sphere is cut at row 199, and from W = 1037
// on that row's right half is cut at the frame's end. The texture fills
// the whole block, so a texel read through a wrong wrap shows.
class SphereDrawLoops : public ::testing::TestWithParam<PcVector> {
protected:
    void SetUp() override
    {
        if (!pc_has_vector(GetParam())) GTEST_SKIP() << "this processor has no " << pc_vector_name(GetParam());
        was = pc_vector();
        texture = pc_segment_alloc();
        for (int i = 0; i < 65536; ++i) texture[i] = texel(i);
    }
    void TearDown() override
    {
        pc_vector_use(was);
        pc_segment_free(texture);
    }
    // The whole of display memory after drawing on black with `vector`'s loops.
    std::vector<uint8_t> drawn(PcVector vector, const SphereMap& map, int16_t phase)
    {
        EXPECT_TRUE(pc_vector_use(vector));
        std::memset(pc_vram(), 0, 65536);
        sphere_draw(map, texture, phase);
        return std::vector<uint8_t>(pc_vram(), pc_vram() + 65536);
    }
    PcVector was = PcVector::off;
    uint8_t* texture = nullptr;
};

TEST_P(SphereDrawLoops, EveryWidthDrawsThePlainLoopsAndTheReferenceFrame)
{
    const std::string block(reinterpret_cast<const char*>(texture), 65536);
    for (int w = 1; w <= sphere_max_width; ++w) {
        const int h = std::min(32767, 65536 / w + 1);
        const SphereMap map = sphere_build(int16_t(w), int16_t(h));
        for (int phase : {0, 1, w / 3, w / 2, w - 1}) {
            std::vector<uint8_t> plain = drawn(PcVector::off, map, int16_t(phase));
            std::vector<uint8_t> frame = drawn(GetParam(), map, int16_t(phase));
            std::vector<uint8_t> reference = reference_frame(w, h, block, phase);
            ASSERT_EQ(frame, plain) << "W = " << w << ", phase " << phase;
            ASSERT_TRUE(std::equal(reference.begin(), reference.end(), frame.begin())) << "W = " << w << ", phase " << phase;
            ASSERT_EQ(std::count(frame.begin() + 64000, frame.end(), 0), 1536) << "W = " << w << ": past the frame";
        }
    }
}

// A texture whose block is not aligned as display memory is (a program's
// own, not from pc_segment_alloc) draws the same: the block 1 and 63
// bytes past a cache line's start, in a larger allocation whose other
// bytes a read outside the block would show.
TEST_P(SphereDrawLoops, ABlockNotAlignedAsLinesAreDrawsTheSame)
{
    std::vector<uint8_t> larger(65536 + 128, 0xA5);
    uint8_t* line = larger.data() + (64 - reinterpret_cast<uintptr_t>(larger.data()) % 64);
    for (int misaligned : {1, 63}) {
        uint8_t* block = line + misaligned;
        std::memcpy(block, texture, 65536);
        for (int w : {255, 320, 640, 1143}) {
            const SphereMap map = sphere_build(int16_t(w), int16_t(std::min(32767, 65536 / w + 1)));
            for (int phase : {0, 1, w / 2, w - 1}) {
                std::vector<uint8_t> aligned = drawn(GetParam(), map, int16_t(phase));
                ASSERT_TRUE(pc_vector_use(GetParam()));
                std::memset(pc_vram(), 0, 65536);
                sphere_draw(map, block, int16_t(phase));
                ASSERT_EQ(std::memcmp(pc_vram(), aligned.data(), 65536), 0)
                    << misaligned << " bytes into a line, W = " << w << ", phase " << phase;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachVectorSet, SphereDrawLoops,
                         ::testing::ValuesIn(pc_vectors),
                         [](const auto& info) { return std::string(pc_vector_name(info.param)); });

// The texture's block between two pages that cannot be read, so that a
// draw reading one byte before the block or past its end stops the test,
// with a sanitizer or without. The texture is twice as tall as the block,
// so that the rows' starts wrap round it at the sphere's widest rows, and
// every phase of every width brings the stretches of texels of many rows,
// narrow and wide, to each end of the block: one byte read past a stretch
// there is outside.
// A read that stops the test says, before it does, where it fell and
// what was being drawn: kept where the handler can read it.
struct GuardedDraw {
    const uint8_t* texture;
    const char* path;
    volatile int width, phase;
} guarded;

// Appends `n` in decimal; safe in a signal handler.
char* put_number(char* at, long n)
{
    char digits[24];
    int k = 0;
    bool minus = n < 0;
    unsigned long u = minus ? 0ul - (unsigned long)n : (unsigned long)n;
    do digits[k++] = char('0' + u % 10); while (u /= 10);
    if (minus) *at++ = '-';
    while (k) *at++ = digits[--k];
    return at;
}

char* put_text(char* at, const char* text)
{
    while (*text) *at++ = *text++;
    return at;
}

// Says which byte outside the block was read, then lets the fault end the
// test as it would have (the handler is reset, and the read made again).
void say_read_outside(int, siginfo_t* info, void*)
{
    char line[256], *at = line;
    long offset = (long)((const uint8_t*)info->si_addr - guarded.texture);
    at = put_text(at, "sphere_draw on ");
    at = put_text(at, guarded.path);
    if (offset >= 65536) {
        at = put_text(at, " read ");
        at = put_number(at, offset - 65536 + 1);
        at = put_text(at, " byte(s) past the end of the texture's block");
    } else if (offset < 0) {
        at = put_text(at, " read ");
        at = put_number(at, -offset);
        at = put_text(at, " byte(s) before the start of the texture's block");
    } else {
        at = put_text(at, " faulted inside the texture's block, at ");
        at = put_number(at, offset);
    }
    at = put_text(at, ", W = ");
    at = put_number(at, guarded.width);
    at = put_text(at, ", phase ");
    at = put_number(at, guarded.phase);
    at = put_text(at, "\n");
    if (write(2, line, size_t(at - line)) < 0) return;
}

class SphereDrawGuarded : public ::testing::TestWithParam<PcVector> {
protected:
    void SetUp() override
    {
        if (!pc_has_vector(GetParam())) GTEST_SKIP() << "this processor has no " << pc_vector_name(GetParam());
        was = pc_vector();
        mapped = static_cast<uint8_t*>(mmap(nullptr, 65536 + 2 * page, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(mapped, MAP_FAILED);
        ASSERT_EQ(mprotect(mapped, page, PROT_NONE), 0);
        ASSERT_EQ(mprotect(mapped + page + 65536, page, PROT_NONE), 0);
        texture = mapped + page;
        for (int i = 0; i < 65536; ++i) texture[i] = texel(i);
        guarded.texture = texture;
        struct sigaction say = {};
        say.sa_sigaction = say_read_outside;
        say.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigaction(SIGSEGV, &say, &before);
    }
    void TearDown() override
    {
        sigaction(SIGSEGV, &before, nullptr);
        pc_vector_use(was);
        if (mapped && mapped != MAP_FAILED) munmap(mapped, 65536 + 2 * page);
    }
    struct sigaction before = {};
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    PcVector was = PcVector::off;
    uint8_t* mapped = nullptr;
    uint8_t* texture = nullptr;
};

TEST_P(SphereDrawGuarded, EveryPhaseOfEveryWidthReadsOnlyTheBlockAndDrawsThePlainLoops)
{
    std::vector<uint8_t> plain(64000);
    for (int w = 1; w <= sphere_max_width; ++w) {
        const SphereMap map = sphere_build(int16_t(w), int16_t(std::min(32767, 2 * 65536 / w + 1)));
        for (int phase = 0; phase < w; ++phase) {
            guarded.width = w;
            guarded.phase = phase;
            if (GetParam() != PcVector::off) {
                ASSERT_TRUE(pc_vector_use(PcVector::off));
                guarded.path = pc_vector_name(PcVector::off);
                sphere_draw(map, texture, int16_t(phase));
                std::memcpy(plain.data(), pc_vram(), 64000);
            }
            ASSERT_TRUE(pc_vector_use(GetParam()));
            guarded.path = pc_vector_name(GetParam());
            sphere_draw(map, texture, int16_t(phase));
            if (GetParam() != PcVector::off) {
                ASSERT_EQ(std::memcmp(pc_vram(), plain.data(), 64000), 0) << "W = " << w << ", phase " << phase;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachVectorSet, SphereDrawGuarded,
                         ::testing::ValuesIn(pc_vectors),
                         [](const auto& info) { return std::string(pc_vector_name(info.param)); });
}
