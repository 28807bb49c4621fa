// SPDX-License-Identifier: MIT
// rawconv_picture_test.cpp - the picture loader from memory, as the fuzz
// target calls it, against the same loader from a file, as rawconv does:
// the same pixels for each format, and its own limit on a picture's pixels.
#include "tests/picture_files.h"
#include "tests/run.h"
#include "tools/rawconv_picture.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

namespace {
// 32 colours, few enough for a BMP's palette.
Colour stripes(int x, int y) { return {uint8_t(x % 8 * 32), uint8_t(255 - y % 4 * 60), 99}; }

struct FormatCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FromMemory : public testing::TestWithParam<FormatCase> {};

TEST_P(FromMemory, GivesThePixelsTheFileGives)
{
    const FormatCase& c = GetParam();
    std::string path = temp_dir("from-memory") + "/picture";
    write_file(path, c.bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    for (bool nearest : {false, true}) {
        Size size{24, 12};
        Picture from_file, from_memory;
        std::string error;
        ASSERT_TRUE(load_picture(path, &size, nearest, &from_file, &error)) << error;
        ASSERT_TRUE(load_picture_data(data, c.bytes.size(), &size, nearest, max_picture_pixels, &from_memory, &error))
            << error;
        EXPECT_EQ(from_memory.width, 24);
        EXPECT_EQ(from_memory.height, 12);
        EXPECT_TRUE(from_memory.rgba == from_file.rgba) << (nearest ? "with hard edges" : "smoothly");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Picture, FromMemory,
    testing::Values(FormatCase{"Png", png(48, 24, stripes)}, FormatCase{"Jpeg", jpeg(48, 24, stripes)},
                    FormatCase{"Gif", gif(48, 24, {Colour{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}})},
                    FormatCase{"Bmp", bmp_form(48, 24, stripes, 8, false)}, FormatCase{"Tga", tga(48, 24, stripes)}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A limit below the usual ones refuses larger pictures in one line, before
// they are decoded, and takes those at it.
TEST(Picture, FromMemoryALimitOfItsOwnRefusesLargerPictures)
{
    for (const std::string& bytes : {png(64, 32, stripes), bmp(64, 32, stripes)}) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        Size size{16, 8};
        Picture picture;
        std::string error;
        EXPECT_TRUE(load_picture_data(data, bytes.size(), &size, false, 64 * 32, &picture, &error)) << error;
        EXPECT_FALSE(load_picture_data(data, bytes.size(), &size, false, 64 * 32 - 1, &picture, &error));
        EXPECT_EQ(error, "cannot read the picture: it is 64 x 32 pixels, more than the 2047 rawconv reads");
    }
}

// A side too long is refused in rawconv's own words before the library
// sees it, so the library must take every side rawconv takes. Its limit
// is a constant before libvips 8.16 and since then a setting read as it
// starts (VIPS_MAX_COORD in the environment), so it is read once started.
TEST(Picture, TheLibraryTakesEverySideRawconvTakes)
{
    std::string bytes = png(8, 4, stripes);
    Picture picture;
    std::string error;
    ASSERT_TRUE(load_picture_data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, false,
                                  max_picture_pixels, &picture, &error))
        << error;
    EXPECT_LE(max_picture_side, long(VIPS_MAX_COORD));
}
}
