// SPDX-License-Identifier: MIT
// rawconv_pair_test.cpp - the pair writer when renames fail, as a failing
// disk fails them (the temporary-file module's faults, temp_fail_renames):
// the old pair is back, or there is one line that says which file holds
// what, and every file is what that line says; no temporary file is left.
// And what a writer cut short between its renames leaves, put right by the
// next run from the writer's note.
#include "temp_file.h"
#include "tools/rawconv_pair.h"

#include "tests/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// What a write_pair cut short by a kill or a power cut leaves, made here as
// the writer makes it: the new files beside the old pair, the note naming
// them (cut where it says), then some of the writer's steps. The next run
// finishes from the note when both new files are there, else puts the old
// image back; either way the note and every temporary file go.
const std::string new_raw_name = "out.raw.Ab1234", new_pal_name = "out.pal.Cd5678", kept_name = "out.raw.Ef9012";
const std::string note_heading = "two files being put in place; the next run to write them finishes or undoes it\n";

// A note's line for a new file, in the form temp_file.cpp describes.
std::string new_line(const std::string& dir, const char* which, const std::string& name)
{
    struct stat st;
    EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
    return std::string("new ") + which + " " + name.substr(name.size() - 6) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + "\n";
}

enum class Was { old_pair, new_pair, no_pair };

struct Cut {
    const char* why;
    bool old_pair;
    bool kept_by_link;      // the note names the old image's link (no exchange)
    int note_cut;           // bytes cut off the note's end
    std::string steps;      // x: the image exchanged (renamed, with no old pair); l: the old image linked
                            // aside; r: the image renamed over the old; p: the palette placed; d: the old
                            // image removed; lost: the new palette removed since
    Was after;
    const char* says;       // a part of the line said; "" none
    std::vector<std::string> left = {};   // besides the pair: new files a note cut short could not name
} cuts[] = {
    // A note is cut short only by a power cut before it reached the disk,
    // which is before any rename: the pair is as it was.
    {"the note cut short in its heading", true, false, -1, "", Was::old_pair, "", {new_pal_name, new_raw_name}},
    {"the note cut short in its second line", true, false, 9, "", Was::old_pair, "temporary files, now removed",
     {new_pal_name}},
    {"the note whole, nothing placed", true, false, 0, "", Was::new_pair, "finished"},
    {"the image exchanged", true, false, 0, "x", Was::new_pair, "finished"},
    {"the image exchanged, the palette placed", true, false, 0, "xp", Was::new_pair, "finished"},
    {"all placed and the old image removed: the note alone is left", true, false, 0, "xpd", Was::new_pair,
     "finished"},
    {"no old pair, the image placed", false, false, 0, "x", Was::new_pair, "finished"},
    {"without the exchange, the old image linked aside", true, true, 0, "l", Was::new_pair, "finished"},
    {"without the exchange, the image placed", true, true, 0, "lr", Was::new_pair, "finished"},
    {"the image exchanged, then the new palette removed by hand", true, false, 0, "x lost", Was::old_pair,
     "undone"},
    {"without the exchange, the image placed, then the new palette removed", true, true, 0, "lr lost",
     Was::old_pair, "undone"},
    {"no old pair, the image placed, then the new palette removed", false, false, 0, "x lost", Was::no_pair,
     "undone"},
};

void make_cut(const std::string& dir, const Cut& c)
{
    const std::string raw = dir + "/out.raw", pal = dir + "/out.pal", raw_temp = dir + "/" + new_raw_name,
                      pal_temp = dir + "/" + new_pal_name, kept = dir + "/" + kept_name;
    if (c.old_pair) {
        write_file(raw, old_raw);
        write_file(pal, old_pal);
    }
    write_file(raw_temp, new_raw);
    write_file(pal_temp, new_pal);
    std::string note = note_heading + new_line(dir, "first", new_raw_name) + new_line(dir, "second", new_pal_name);
    if (c.kept_by_link) note += "kept first " + kept_name.substr(kept_name.size() - 6) + "\n";
    note.resize(c.note_cut < 0 ? note_heading.size() / 2 : note.size() - size_t(c.note_cut));
    write_file(dir + "/out.placing", note);
    for (char step : c.steps.substr(0, c.steps.find(' '))) {
        int done = 0;
        if (step == 'x') done = renameat2(AT_FDCWD, raw_temp.c_str(), AT_FDCWD, raw.c_str(), c.old_pair ? RENAME_EXCHANGE : 0);
        if (step == 'l') done = link(raw.c_str(), kept.c_str());
        if (step == 'r') done = rename(raw_temp.c_str(), raw.c_str());
        if (step == 'p') done = rename(pal_temp.c_str(), pal.c_str());
        if (step == 'd') done = unlink(raw_temp.c_str());
        ASSERT_EQ(done, 0) << c.why << ": step " << step;
    }
    if (c.steps.ends_with("lost")) {
        ASSERT_EQ(unlink(pal_temp.c_str()), 0) << c.why;
    }
}

TEST(PairWriter, WhatARunCutShortLeftIsFinishedOrUndoneFromItsNote)
{
    for (const Cut& c : cuts) {
        std::string dir = temp_dir("pair-cut");
        make_cut(dir, c);
        std::string said, error;
        ASSERT_TRUE(recover_pair(dir + "/out", &said, &error)) << c.why << ": " << error;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.why << ": " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << c.why;
        std::vector<std::string> files = c.left;
        if (c.after != Was::no_pair) files.insert(files.end(), {"out.pal", "out.raw"});
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files_in(dir), files) << c.why << ": the note and the temporary files go";
        if (c.after != Was::no_pair) {
            bool now_new = c.after == Was::new_pair;
            EXPECT_EQ(read_file(dir + "/out.raw"), now_new ? new_raw : old_raw) << c.why;
            EXPECT_EQ(read_file(dir + "/out.pal"), now_new ? new_pal : old_pal) << c.why;
        }
        // A second run finds nothing more to do.
        ASSERT_TRUE(recover_pair(dir + "/out", &said, &error)) << c.why << ": " << error;
        EXPECT_EQ(said, "") << c.why;
    }
}

// A note with no file named (made, then cut short before a word), none at
// all, or a file of someone else's at its name.
TEST(PairWriter, ANoteThatNamesNothingOrIsNoNoteIsLeftAlone)
{
    std::string dir = temp_dir("pair-note");
    write_file(dir + "/out.raw", old_raw);
    write_file(dir + "/out.pal", old_pal);
    std::string said = "?", error;
    EXPECT_TRUE(recover_pair(dir + "/out", &said, &error)) << error;
    EXPECT_EQ(said, "") << "no note";
    write_file(dir + "/out.placing", "");
    EXPECT_TRUE(recover_pair(dir + "/out", &said, &error)) << error;
    EXPECT_EQ(said, "") << "an empty note";
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"out.pal", "out.raw"})) << "an empty note goes";

    const std::string someone_elses = "placing the furniture:\nsofa by the window\n";
    write_file(dir + "/out.placing", someone_elses);
    EXPECT_FALSE(recover_pair(dir + "/out", &said, &error));
    EXPECT_NE(error.find("out.placing is in the way"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(write_pair(dir + "/out", new_image(), &error)) << "the writer takes no file of someone else's";
    EXPECT_NE(error.find("out.placing is in the way"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir + "/out.placing"), someone_elses);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"out.pal", "out.placing", "out.raw"}));
    EXPECT_EQ(read_file(dir + "/out.raw"), old_raw);
}
}
