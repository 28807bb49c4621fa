// SPDX-License-Identifier: MIT
// terminal_ends_test.cpp - the programs on a terminal of the test's own
// (fake_terminal.h), answering as a sixel, a kitty or a plain terminal:
// every way a user ends a run (a key, Ctrl+C, SIGTERM, SIGHUP, the end of
// the frames) ends it with its status and the terminal put back, the
// drawing thread stopped before anything it uses is gone (which the
// sanitizer builds, running these too, would report); and a terminal that
// tells a size no screen has gets symbols and ends as any other, in
// bounded memory.
#include "terminal/terminal_graphics.h"

#include "tests/fake_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {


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

// Each way out, while frames are drawn (with cells of 100 pixels, sixel
// and kitty images of 2880 x 2200, long in the making).
class EveryWayOut : public testing::TestWithParam<std::tuple<FakeTerminalProgram, Kind>> {};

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

INSTANTIATE_TEST_SUITE_P(Kinds, EveryWayOut, testing::Combine(testing::ValuesIn(fake_terminal_programs), testing::ValuesIn(kinds)),
                         [](const auto& info) {
                             return fake_terminal_test_name(std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param).terminal->name);
                         });

// Sizes a terminal may tell, in its window size or its answer about its
// cells: past what any screen has (a cell over terminal_cell_px_at_most
// pixels, the terminal over terminal_px_at_most across or down) it gets
// symbols; up to it, graphics. Either way the run draws and ends at a key,
// in release builds within the address space `ulimit -v` gives it.
constexpr long memory_at_most_kb = 256 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;   // their shadow memory is address space of its own
#else
constexpr bool sanitized = false;
#endif

std::string cells_told(int w, int h) { return "\x1b[6;" + std::to_string(h) + ";" + std::to_string(w) + "t"; }
const std::string sixel_attributes = "\x1b[?63;1;4c", plain_attributes = "\x1b[?62;c", kitty_ok = "\x1b_Gi=31;OK\x1b\\";
const int most = terminal_px_at_most / terminal_cell_px_at_most;   // cells of the largest believed, across or down

struct Size {
    Scenario terminal;
    const std::string* drawn_with;
};
const Size sizes[] = {
    {{"sixel cells of 65535 pixels", {{cells_told(65535, 65535) + sixel_attributes}}}, &drawn_with_symbols},
    {{"sixel cells of 16000 pixels", {{cells_told(16000, 16000) + sixel_attributes}}}, &drawn_with_symbols},
    {{"kitty cells of 65535 pixels", {{kitty_ok + cells_told(65535, 65535) + plain_attributes}}}, &drawn_with_symbols},
    {{"kitty cells of 1000 pixels", {{kitty_ok + cells_told(1000, 1000) + plain_attributes}}}, &drawn_with_symbols},
    {{"sixel cells a pixel too wide in 16 x 16 cells",
      {{cells_told(terminal_cell_px_at_most + 1, 10) + sixel_attributes}}, {16, 16, 0, 0}},
     &drawn_with_symbols},
    {{"the window size telling 65535 x 65535 pixels", {{sixel_attributes}}, {24, 80, 65535, 65535}}, &drawn_with_symbols},
    {{"30000 columns of cells of 10 x 20", {{cells_told(10, 20) + sixel_attributes}}, {24, 30000, 0, 0}},
     &drawn_with_symbols},
    {{"30000 x 10000 cells, symbols", {{plain_attributes}}, {10000, 30000, 0, 0}}, &drawn_with_symbols},
    {{"kitty the largest believed", {{kitty_ok + cells_told(terminal_cell_px_at_most, terminal_cell_px_at_most) + plain_attributes}},
      {uint16_t(most), uint16_t(most), 0, 0}},
     &drawn_with_kitty},
    {{"kitty a row of cells past the largest",
      {{kitty_ok + cells_told(terminal_cell_px_at_most, terminal_cell_px_at_most) + plain_attributes}},
      {uint16_t(most + 1), uint16_t(most), 0, 0}},
     &drawn_with_symbols},
    {{"sixel the largest believed, a row past it kept free",
      {{cells_told(terminal_cell_px_at_most, terminal_cell_px_at_most) + sixel_attributes}},
      {uint16_t(most + 1), uint16_t(most), 0, 0}},
     &drawn_with_sixel},
};
void PrintTo(const Size& s, std::ostream* out) { *out << s.terminal.name; }

class TerminalSizes : public testing::TestWithParam<std::tuple<FakeTerminalProgram, Size>> {};

TEST_P(TerminalSizes, PastAnyScreenSymbolsInBoundedMemory)
{
    const auto& [program, size] = GetParam();
    FakeTerminal t(program.argv, {}, size.terminal, false, sanitized ? 0 : memory_at_most_kb);
    EXPECT_TRUE(t.frames_until(3, 60)) << "not drawn: " << t.shown.substr(t.shown.size() > 300 ? t.shown.size() - 300 : 0);
    EXPECT_NE(t.shown.find(*size.drawn_with), std::string::npos) << "not drawn with " << size.drawn_with->substr(1);
    for (const std::string* other : {&drawn_with_sixel, &drawn_with_kitty})
        if (other != size.drawn_with) {
            EXPECT_EQ(t.shown.find(*other), std::string::npos) << "drawn with " << other->substr(1);
        }
    EXPECT_EQ(t.end_by(WayOut::key, program.key), 0);
    EXPECT_EQ(t.put_back_fault(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes, testing::Combine(testing::ValuesIn(fake_terminal_programs), testing::ValuesIn(sizes)),
                         [](const auto& info) {
                             return fake_terminal_test_name(std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).terminal.name);
                         });
}
