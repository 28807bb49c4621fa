// SPDX-License-Identifier: MIT
// note_test.cpp - the note over the scanned-out frame: without one the
// frame goes out as the program drew it; with one, its characters lie on
// the last 16 rows, centred, in the DAC's brightest colour, and every other
// pixel is the program's. The VGA's "A" and "g" below are read off the
// font as a person sees them, not taken from its table.
#include "note.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {
const char* const letter_a[16] = {
    "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
    "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........"};
const char* const letter_g[16] = {
    "........", "........", "........", "........", "........", ".###.##.", "##..##..", "##..##..",
    "##..##..", "##..##..", "##..##..", ".#####..", "....##..", "##..##..", ".####...", "........"};

// A frame of the program's: every pixel a colour of its own place.
std::vector<uint8_t> drawn()
{
    std::vector<uint8_t> pixels(64000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 320);
    return pixels;
}

// A DAC whose entries are all dim but `bright`, each of whose intensities
// are as given.
std::array<uint8_t, 768> dac_with(std::vector<std::pair<int, std::array<uint8_t, 3>>> bright)
{
    std::array<uint8_t, 768> dac{};
    for (int i = 0; i < 256; ++i) dac[3 * i] = dac[3 * i + 1] = dac[3 * i + 2] = uint8_t(i % 8);
    for (const auto& [index, rgb] : bright)
        for (int c = 0; c < 3; ++c) dac[3 * index + c] = rgb[c];
    return dac;
}
}

TEST(Note, NoneLeavesTheFrameAsDrawn)
{
    std::vector<uint8_t> pixels = drawn();
    auto dac = dac_with({});
    EXPECT_EQ(note_over("", pixels.data(), dac.data()), pixels.data());
}

// Each case: the note, the characters' pictures, the DAC's bright entries,
// the colour expected, why.
TEST(Note, CharactersCentredOnTheFootInTheBrightestColourOverTheProgramsPixels)
{
    struct Case {
        std::string note;
        std::vector<const char* const*> letters;
        std::vector<std::pair<int, std::array<uint8_t, 3>>> bright;
        int colour;
        const char* why;
    } cases[] = {
        {"A", {letter_a}, {{200, {63, 63, 63}}}, 200, "one character in the middle, white"},
        {"Ag", {letter_a, letter_g}, {{9, {63, 0, 0}}, {40, {0, 63, 63}}}, 40, "two, by the sum of their intensities"},
        {"gA", {letter_g, letter_a}, {{90, {63, 63, 10}}, {30, {10, 63, 63}}}, 30, "of two as bright, the first"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = drawn();
        const std::vector<uint8_t> before = pixels;
        auto dac = dac_with(c.bright);
        const uint8_t* out = note_over(c.note, pixels.data(), dac.data());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(pixels, before) << c.why << ": display memory was written";
        const int left = 160 - 4 * int(c.note.size());
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool lit = false;
                int column = x - left;
                if (y >= 184 && column >= 0 && column < 8 * int(c.note.size()))
                    lit = c.letters[size_t(column / 8)][y - 184][column % 8] == '#';
                int expected = lit ? c.colour : before[size_t(y * 320 + x)];
                ASSERT_EQ(out[y * 320 + x], expected) << c.why << ": at " << x << ", " << y;
            }
    }
}

TEST(Note, AWholeLineSpansTheScreen)
{
    std::vector<uint8_t> pixels(64000, 0);
    auto dac = dac_with({{255, {63, 63, 63}}});
    const uint8_t* out = note_over(std::string(40, 'A'), pixels.data(), dac.data());
    // "A"'s leftmost column is lit on its sixth row, its rightmost never.
    EXPECT_EQ(out[189 * 320 + 0], 255);
    EXPECT_EQ(out[189 * 320 + 312], 255);
    EXPECT_EQ(out[189 * 320 + 319], 0);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(out[183 * 320 + x], 0) << "above the last 16 rows, at " << x;
}
