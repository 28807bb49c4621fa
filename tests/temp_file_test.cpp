// SPDX-License-Identifier: MIT
// temp_file_test.cpp - the temporary file beside the target is created
// exclusively: whatever is already at a name it could take, a file, a link
// to a file or a link to nowhere, is passed over untouched, and the output
// lands at the target by another name. The test offers the names, and plants
// something at each before the writer opens it.
#include "temp_file.h"

#include "tests/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
struct Planted {
    const char* why;
    std::string suffix;   // the temporary name's last six characters
    std::string link_to;  // "" a plain file
};

TEST(TempFile, NothingAlreadyAtItsNameIsOpened)
{
    const Planted planted[] = {
        {"another's file", "AAAAAA", ""},
        {"a link to a file of the user's", "BBBBBB", "user.txt"},
        {"a link to nowhere, that an open would create", "CCCCCC", "made-through-link"},
    };
    std::string dir = temp_dir("temp-names");
    const std::string what_was_there = "not the writer's", user_file = dir + "/user.txt";
    write_file(user_file, what_was_there);
    std::vector<std::string> offered;
    for (const Planted& p : planted) {
        std::string at = dir + "/out.raw." + p.suffix;
        if (p.link_to.empty()) write_file(at, what_was_there);
        else ASSERT_EQ(symlink(p.link_to.c_str(), at.c_str()), 0);
        offered.push_back(p.suffix);
    }
    offered.push_back("DDDDDD");
    temp_offer_names(offered);

    TempFile t;
    std::string error;
    ASSERT_TRUE(temp_create(dir + "/out.raw", &t, &error)) << error;
    EXPECT_EQ(t.path, dir + "/out.raw.DDDDDD") << "the first free name offered";
    std::fputs("the new picture", t.stream);
    ASSERT_TRUE(temp_finish(&t, &error)) << error;
    ASSERT_TRUE(temp_commit(&t, dir + "/out.raw", &error)) << error;
    temp_offer_names({});

    for (const Planted& p : planted) {
        std::string at = dir + "/out.raw." + p.suffix;
        SCOPED_TRACE(p.why);
        if (p.link_to.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at)) &&
                        read_file(at) == what_was_there)
                << at << " was opened and written or moved: the temporary file was not created exclusively";
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(at)))
                << at << " is no longer the link planted there: the temporary file was not created exclusively";
        }
    }
    EXPECT_EQ(read_file(user_file), what_was_there) << "written through a link planted at a temporary name";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/made-through-link")))
        << "a file created through a link planted at a temporary name";
    EXPECT_EQ(read_file(dir + "/out.raw"), "the new picture");
}

TEST(TempFile, EveryNameTakenIsOneLineThatNamesTheTarget)
{
    std::string dir = temp_dir("temp-taken");
    write_file(dir + "/out.raw.EEEEEE", "taken");
    temp_offer_names(std::vector<std::string>(100, "EEEEEE"));
    TempFile t;
    std::string error;
    EXPECT_FALSE(temp_create(dir + "/out.raw", &t, &error));
    temp_offer_names({});
    EXPECT_EQ(error, "cannot write " + dir + "/out.raw: " + std::strerror(EEXIST));
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"out.raw.EEEEEE"});
    EXPECT_EQ(read_file(dir + "/out.raw.EEEEEE"), "taken");
}
}
