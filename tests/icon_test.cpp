// SPDX-License-Identifier: MIT
// icon_test.cpp - the icon files of assets/icons, as a desktop shows them:
// globe-N.png is N x N, a round globe on a transparent background, in the
// Earth's colours.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace {
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // red, green, blue, alpha per pixel
};

// The picture as 8-bit RGBA, or nothing when it is not a readable PNG.
bool read_rgba(const std::string& path, Rgba* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

TEST(Icon, EachSizeIsARoundEarthOnATransparentBackground)
{
    const std::regex name("globe-([0-9]+)\\.png");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GLOBE_SOURCE_DIR "/assets/icons")) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        ASSERT_TRUE(std::regex_match(file, m, name)) << file << " is not globe-N.png";
        ++files;
        SCOPED_TRACE(file);
        const int n = std::stoi(m[1]);
        Rgba icon;
        ASSERT_TRUE(read_rgba(entry.path().string(), &icon));
        ASSERT_EQ(icon.width, n);
        ASSERT_EQ(icon.height, n);
        auto at = [&](int x, int y) { return &icon.pixels[(size_t(y) * n + x) * 4]; };

        for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
            EXPECT_EQ(at(x, y)[3], 0) << "corner " << x << "," << y << " is not transparent";
        EXPECT_EQ(at(n / 2, n / 2)[3], 255) << "the middle is not opaque";

        // A disc filling the square covers pi/4 of it; its opaque pixels are
        // on the whole bluer than red, as the seas make the Earth.
        double covered = 0, red = 0, blue = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = at(x, y);
                covered += p[3] / 255.0;
                red += p[0] * p[3];
                blue += p[2] * p[3];
            }
        EXPECT_NEAR(covered / (n * n), std::numbers::pi / 4, 0.03);
        EXPECT_GT(blue, red * 1.2);
    }
    EXPECT_GE(files, 1);
}
}
