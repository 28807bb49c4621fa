// SPDX-License-Identifier: MIT
// icon_test.cpp - the programs' installed icons, as the build makes them
// and a desktop shows them: PROGRAM-N.png is N x N, up to 256, a round
// globe on a transparent background, in the colours of the program's own
// frames (plasmaglobe's blue plasma, rawglobe's Earth with its land), its
// edge dark enough to be seen on a white panel.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <set>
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

// Each program's icon: whether its frames are the plasma's blue alone.
struct Program {
    const char* name;
    bool blue_alone;
} programs[] = {{"plasmaglobe", true}, {"rawglobe", false}};

TEST(Icon, EachProgramsOwnGlobeAtEachSizeOnATransparentBackground)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::regex name(std::string(program.name) + "-([0-9]+)\\.png");
        std::set<int> sizes;
        for (const auto& entry : std::filesystem::directory_iterator(GLOBE_ICON_DIR)) {
            std::smatch m;
            const std::string file = entry.path().filename().string();
            if (!std::regex_match(file, m, name)) continue;
            SCOPED_TRACE(file);
            const int n = std::stoi(m[1]);
            sizes.insert(n);
            Rgba icon;
            ASSERT_TRUE(read_rgba(entry.path().string(), &icon));
            ASSERT_EQ(icon.width, n);
            ASSERT_EQ(icon.height, n);
            auto at = [&](int x, int y) { return &icon.pixels[(size_t(y) * n + x) * 4]; };

            for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
                EXPECT_EQ(at(x, y)[3], 0) << "corner " << x << "," << y << " is not transparent";
            EXPECT_EQ(at(n / 2, n / 2)[3], 255) << "the middle is not opaque";

            // A disc filling the square covers pi/4 of it. The plasma's
            // palette is blue alone; the Earth has land, greener than blue.
            double covered = 0, opaque = 0, land = 0, red_or_green = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const uint8_t* p = at(x, y);
                    covered += p[3] / 255.0;
                    if (p[3] < 255) continue;
                    ++opaque;
                    land += p[1] > p[2];
                    red_or_green += p[0] + p[1];
                }
            EXPECT_NEAR(covered / (n * n), std::numbers::pi / 4, 0.03);
            if (program.blue_alone) EXPECT_EQ(red_or_green, 0) << "not the plasma's blue";
            else EXPECT_GT(land / opaque, 0.05) << "no land: not the Earth";

            // On a white panel, from the top down the middle, the first pixel
            // more opaque than not is dark: the white pole keeps an edge.
            for (int y = 0; y < n; ++y) {
                const uint8_t* p = at(n / 2, y);
                if (p[3] < 128) continue;
                double on_white = 0;
                for (int k = 0; k < 3; ++k) on_white += (p[k] * p[3] + 255.0 * (255 - p[3])) / 255;
                EXPECT_LT(on_white / 3, 255 * 0.7) << "the edge at row " << y << " melts into white";
                break;
            }
        }
        EXPECT_TRUE(sizes.count(16) && sizes.count(256)) << "no 16 or 256 px icon";
    }
}
}
