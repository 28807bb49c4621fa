// SPDX-License-Identifier: MIT
// rawconv_pair_test.cpp - the pair writer when renames fail, as a failing
// disk fails them (the temporary-file module's faults, temp_fail_renames):
// the old pair is back, or there is one line that says which file holds
// what, and every file is what that line says; no temporary file is left.
#include "temp_file.h"
#include "tools/rawconv_pair.h"

#include "tests/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {
const std::string old_raw = std::string("\2\0\1\0", 4) + "\7\7", old_pal(768, '\2');

IndexedImage new_image()
{
    IndexedImage image;
    image.width = 3;
    image.height = 1;
    image.pixels = {1, 2, 3};
    image.palette.fill(9);
    return image;
}
const std::string new_raw = std::string("\3\0\1\0", 4) + "\1\2\3", new_pal(768, '\x09');

// The renames the writer makes, in order: the .raw placed (an exchange with
// the old one when there is one), the .pal placed, the old .raw put back.
// Without an exchange, the .raw's old file is kept by a link instead, and
// the .raw placed by a second rename.
struct Case {
    const char* why;
    bool old_pair;
    unsigned failing;             // bit n - 1: the n-th rename fails
    std::string raw, pal;         // what out.raw and out.pal then hold ("" none)
    std::string error;            // the line's start
    bool old_raw_kept_aside;      // the line names a file that holds the old .raw
} cases[] = {
    {"nothing fails", true, 0, new_raw, new_pal, "", false},
    {"no exchange on this file system", true, 0b1, new_raw, new_pal, "", false},
    {"the palette not placed: the old image goes back", true, 0b10, old_raw, old_pal,
     "cannot write out.pal: Input/output error", false},
    {"without an exchange, the palette not placed", true, 0b101, old_raw, old_pal,
     "cannot write out.pal: Input/output error", false},
    {"the old image cannot go back either", true, 0b110, new_raw, old_pal,
     "cannot write out.pal: Input/output error; out.raw is the new one and out.pal as it was, and the old out.raw "
     "is kept as out.raw.",
     true},
    {"without an exchange, nor the old image back", true, 0b1101, new_raw, old_pal,
     "cannot write out.pal: Input/output error; out.raw is the new one and out.pal as it was, and the old out.raw "
     "is kept as out.raw.",
     true},
    {"the image not placed", true, 0b11, old_raw, old_pal, "cannot write out.raw: Input/output error", false},
    {"no old pair, the palette not placed", false, 0b10, "", "", "cannot write out.pal: Input/output error", false},
    {"no old pair, the image not placed", false, 0b1, "", "", "cannot write out.raw: Input/output error", false},
};

TEST(PairWriter, AFailedRenameLeavesTheOldPairOrSaysWhichFileHoldsWhat)
{
    for (const Case& c : cases) {
        std::string dir = temp_dir("pair-faults");
        if (c.old_pair) {
            write_file(dir + "/out.raw", old_raw);
            write_file(dir + "/out.pal", old_pal);
        }
        std::string error;
        temp_fail_renames(c.failing, EIO);
        bool written = write_pair(dir + "/out", new_image(), &error);
        temp_fail_renames(0, 0);

        EXPECT_EQ(written, c.error.empty()) << c.why << ": " << error;
        // The line names the files as the user gave them: here in `dir`.
        std::string line = error;
        for (size_t at; (at = line.find(dir + "/")) != std::string::npos;) line.erase(at, dir.size() + 1);
        EXPECT_EQ(line.substr(0, c.error.size()), c.error) << c.why;
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.why;

        std::vector<std::string> expected;
        if (!c.raw.empty()) expected.push_back("out.raw");
        if (!c.pal.empty()) expected.push_back("out.pal");
        if (c.old_raw_kept_aside) {
            std::string kept = line.substr(c.error.size() - std::string("out.raw.").size());
            kept = kept.substr(0, kept.find(','));
            ASSERT_EQ(kept.size(), std::string("out.raw.XXXXXX").size()) << c.why << ": " << line;
            EXPECT_EQ(read_file(dir + "/" + kept), old_raw) << c.why << ": the file said to hold the old image";
            expected.push_back(kept);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files_in(dir), expected) << c.why << ": no temporary file besides";
        if (!c.raw.empty()) {
            EXPECT_EQ(read_file(dir + "/out.raw"), c.raw) << c.why;
        }
        if (!c.pal.empty()) {
            EXPECT_EQ(read_file(dir + "/out.pal"), c.pal) << c.why;
        }
    }
}
}
