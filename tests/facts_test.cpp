// SPDX-License-Identifier: MIT
// facts_test.cpp - the manual pages and the README say the numbers of
// <globe/facts.h>, and rawconv's limits, as the headers have them: each sentence that names one is
// looked for with the header's value in it, so that a number changed in the
// header and not on a page fails here, naming the page and the sentence.
#include <globe/facts.h>

#include "tools/rawconv_size.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string n(long value) { return std::to_string(value); }

// The file's text with each run of white space one space, as a sentence
// wrapped over lines reads.
std::string text_of(const std::string& path)
{
    std::ifstream in(std::string(GLOBE_SOURCE_DIR) + "/" + path);
    std::ostringstream words;
    for (std::string word; in >> word;) words << word << ' ';
    return words.str();
}

// The README spells the key buffer's size as a word.
std::string spelt(int value)
{
    const char* words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                           "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen"};
    return value >= 0 && value <= 16 ? words[value] : n(value);
}

struct Sentence {
    const char* file;
    std::string words;
};

const std::string screen_man =
    n(pc_screen_width) + "\\(mu" + n(pc_screen_height) + ", " + n(pc_dac_colours) + "\\-colour";
const std::string shows_images = "images 1 to " + n(sphere_max_width) + " wide, at least 1 high and of at most " +
                                 n(long(raw_max_pixels)) + " pixels; the sphere's size follows the width, and below " +
                                 n(sphere_min_visible_width) + " it has no pixel";

const Sentence sentences[] = {
    {"docs/man/plasmaglobe.6.in", "top centre of a " + screen_man + " screen"},
    {"docs/man/rawglobe.6.in", screen_man + " screen"},
    {"docs/man/rawglobe.6.in", "The globe shows " + shows_images},
    {"docs/man/rawglobe.6.in", "is " + n(pc_dac_colours) +
                                   " red, green and blue triples of 6\\-bit intensities (0 to 63), " +
                                   n(pc_dac_bytes) + " bytes"},
    {"docs/man/globesaver.6.in", "top centre of a " + screen_man + " VGA screen"},
    {"docs/man/globesaver.6.in", "converts it: " + n(pc_screen_width) + " texels wide in its own shape, " +
                                     n(pc_dac_colours) + " colours"},
    {"docs/man/rawconv.1.in", "resized to " + n(pc_screen_width) +
                                  " texels wide keeping its shape (smaller if that would pass " +
                                  n(long(raw_max_pixels)) + " texels)"},
    {"docs/man/rawconv.1.in", "taller than the screen's " + n(pc_screen_height) + " rows"},
    {"docs/man/rawconv.1.in", "from " + n(sphere_min_visible_width) + " to " + n(sphere_max_width) +
                                  ", .I H at least 1, .IR W \\(mu H at most " + n(long(raw_max_pixels)) + "."},
    {"docs/man/rawconv.1.in", "Pictures of more than " + n(max_picture_pixels / 1'000'000) +
                                  " million pixels are refused (GIFs, progressive JPEGs and interlaced PNGs: " +
                                  n(max_held_whole_pixels / 1'000'000) + " million), as are pictures with a side longer than " +
                                  n(max_picture_side / 1'000'000) + " million pixels"},
    {"README.md", "top centre of a " + n(pc_screen_width) + " × " + n(pc_screen_height) + ", " + n(pc_dac_colours) +
                      "-colour screen"},
    {"README.md", "the keyboard keeps the first " + spelt(pc_key_buffer_keys) + " keys and drops the rest"},
    {"README.md", "W × " + n(long(raw_max_pixels)) + "/W"},
};

TEST(Facts, EveryPageSaysTheHeadersNumbers)
{
    for (const Sentence& s : sentences)
        EXPECT_NE(text_of(s.file).find(s.words), std::string::npos) << s.file << " does not say: " << s.words;
}
}
