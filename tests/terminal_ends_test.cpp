// SPDX-License-Identifier: MIT
// terminal_ends_test.cpp - the programs on a terminal of the test's own
// (fake_terminal.h), answering as a sixel, a kitty or a plain terminal:
// every way a user ends a run (a key, Ctrl+C, SIGTERM, SIGHUP, the end of
// the frames) ends it with its status and the terminal put back, the
// drawing thread stopped before anything it uses is gone (which the
// sanitizer builds, running these too, would report); and a terminal that
// tells a size no screen has gets symbols and ends as any other, in
// bounded memory.
#include "terminal_graphics.h"

#include "tests/fake_terminal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

namespace {
const std::string earth = GLOBE_SOURCE_DIR "/assets/earth";

struct Program {
    const char* name;
    std::vector<std::string> argv;
    std::string key;   // one that ends it
};
const Program both_programs[] = {{"rawglobe", {"rawglobe", earth}, "\x1b"}, {"plasmaglobe", {"plasmaglobe"}, "q"}};
void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

struct Kind {
    const Scenario* terminal;
    const std::string* drawn_with;
};
const Kind kinds[] = {
    {&fake_terminal_sixel, &drawn_with_sixel},
    {&fake_terminal_kitty, &drawn_with_kitty},
    {&fake_terminal_symbols, &drawn_with_symbols},
};
void PrintTo(const Kind& k, std::ostream* out) { *out << k.terminal->name; }

constexpr WayOut ways_out[] = {WayOut::key, WayOut::ctrl_c, WayOut::sigterm, WayOut::sighup, WayOut::frames};

std::string test_name(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Each way out, while frames are drawn (with cells of 100 pixels, sixel
// and kitty images of 2880 x 2200, long in the making).
class EveryWayOut : public testing::TestWithParam<std::tuple<Program, Kind>> {};

TEST_P(EveryWayOut, EndsTheRunWholeWithItsStatus)
{
    const auto& [program, kind] = GetParam();
    for (WayOut way : ways_out) {
        std::vector<std::string> env;
        if (way == WayOut::frames) env.push_back(way_out_frames_setting(90));
        FakeTerminal t(program.argv, env, *kind.terminal);
        if (way != WayOut::frames) {
            EXPECT_TRUE(t.frames_until(5)) << way_out_name(way) << ": no frames drawn";
        }
        EXPECT_EQ(t.end_by(way, program.key), way_out_status(way)) << way_out_name(way);
        EXPECT_NE(t.shown.find(*kind.drawn_with), std::string::npos) << way_out_name(way) << ": not drawn as asked";
        EXPECT_EQ(t.put_back_fault(), "") << way_out_name(way);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryWayOut, testing::Combine(testing::ValuesIn(both_programs), testing::ValuesIn(kinds)),
                         [](const auto& info) {
                             return test_name(std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param).terminal->name);
                         });
}
