// SPDX-License-Identifier: MIT
// trig_test.cpp - the fixed-point trig tables: the entries that show the
// 65 535 scale, the single-precision angle and the truncation; the direct
// and wrapping look-ups; and the radians-to-degrees conversion.
#include <globe/trig.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
class Trig : public ::testing::Test {
protected:
    void SetUp() override { trig_init(); }
};

TEST_F(Trig, TellingEntries)
{
    struct Case {
        const char* table;
        const int32_t* entries;
        int deg;
        int32_t value;
        const char* why;
    } cases[] = {
        {"sin", sin_table, 0, 0, "zero"},
        {"sin", sin_table, 1, 1143, "truncated, not rounded (1143.7)"},
        {"sin", sin_table, 30, 32767, "half of 65 535, truncated"},
        {"sin", sin_table, 45, 46340, ""},
        {"sin", sin_table, 90, 65534, "the angle rounded to single precision lands short"},
        {"sin", sin_table, 180, 0, "a tiny negative value truncates to 0"},
        {"sin", sin_table, 270, -65534, "short of full scale, toward zero"},
        {"cos", cos_table, 0, 65535, "scale 65 535, not 65 536"},
        {"cos", cos_table, 60, 32767, ""},
        {"cos", cos_table, 90, 0, ""},
        {"cos", cos_table, 180, -65534, ""},
        {"tan", tan_table, 45, 65535, ""},
        {"tan", tan_table, 89, 3754502, "beyond 16 bits"},
        {"tan", tan_table, 91, -3754509, "not the mirror of 89 degrees"},
        {"tan", tan_table, 135, -65534, ""},
        {"tan", tan_table, 225, 65534, ""},
        {"tan", tan_table, 315, -65535, ""},
        {"sin", sin_table, 360, 0, "entry 360 is not filled"},
        {"cos", cos_table, 360, 0, "entry 360 is not filled"},
        {"tan", tan_table, 360, 0, "entry 360 is not filled"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.entries[c.deg], c.value) << c.table << "[" << c.deg << "] " << c.why;
}

TEST_F(Trig, DirectLookUpsReadTheEntryOrZero)
{
    EXPECT_EQ(fix_sin(30), 32767);
    EXPECT_EQ(fix_cos(0), 65535);
    EXPECT_EQ(fix_tan(89), 3754502);
    EXPECT_EQ(fix_cos(359), cos_table[359]);
    EXPECT_EQ(fix_cos(360), 0);
    // Outside the tables: nothing is read, the result is 0.
    for (int16_t deg : {int16_t(-1), int16_t(-360), int16_t(361), int16_t(32767), int16_t(-32768)}) {
        EXPECT_EQ(fix_sin(deg), 0) << deg;
        EXPECT_EQ(fix_cos(deg), 0) << deg;
        EXPECT_EQ(fix_tan(deg), 0) << deg;
    }
}

TEST_F(Trig, WrappingLookUpsReadEntryOfAbsoluteRemainder)
{
    struct Case {
        const char* function;
        int32_t (*look_up)(int16_t);
        int16_t deg;
        int index;
        const int32_t* table;
    } cases[] = {
        {"cos", fix_cos_any, -60, 60, cos_table},
        {"cos", fix_cos_any, 60, 60, cos_table},
        {"sin", fix_sin_any, 725, 5, sin_table},
        {"tan", fix_tan_any, -405, 45, tan_table},
        {"sin", fix_sin_any, -30, 30, sin_table},
        {"sin", fix_sin_any, -390, 30, sin_table},
        {"sin", fix_sin_any, 360, 0, sin_table},
        {"sin", fix_sin_any, 359, 359, sin_table},
        {"cos", fix_cos_any, -720, 0, cos_table},
        {"cos", fix_cos_any, 32767, 7, cos_table},
        {"tan", fix_tan_any, -32768, 8, tan_table},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.look_up(c.deg), c.table[c.index]) << c.function << "(" << c.deg << ") reads entry " << c.index;
    // A negative angle reads the positive angle's entry, not the one of its
    // equivalent angle: sin(-30 degrees) comes out positive.
    EXPECT_EQ(fix_sin_any(-30), 32767);
    EXPECT_EQ(fix_tan_any(-405), 65535);
}

TEST(TrigConversion, RadiansToDegreesInExtendedPrecision)
{
    EXPECT_EQ(rad_to_deg(0.0f), 0.0L);
    EXPECT_EQ(rad_to_deg(-1.5f), -rad_to_deg(1.5f));
    // pi in single precision is 8.74e-8 above the double pi; the result keeps
    // that (5.0090e-6 degrees), which a float result would round away.
    long double half_turn = rad_to_deg(3.14159265358979f);
    EXPECT_NEAR(static_cast<double>(half_turn - 180.0L), 5.00895e-6, 1e-10);
    // Whole degrees come back from radians within the single-precision step.
    for (int d = -720; d <= 720; d += 15)
        EXPECT_NEAR(static_cast<double>(rad_to_deg(static_cast<float>(deg_to_rad(float(d))))), d, 1e-4) << d;
}
}  // namespace
