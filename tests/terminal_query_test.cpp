// SPDX-License-Identifier: MIT
// terminal_query_test.cpp - the terminal asked what it can do. Its answers
// taken out from among the keys typed meanwhile, whole or cut off; and the
// real rawglobe on a terminal of the test's own (a pseudo-terminal whose
// other end the test plays): what it asks, what it draws with for each
// answer, the cell size it takes from an answer, a key typed while it waits
// reaching it, an answer that comes late read as no key, a terminal
// that answers nothing drawn to as its TERM says; the last row drawn on
// where the cursor stays beside a sixel image; and in tmux and screen
// only what they answer or pass on asked, the picture drawn where it can
// be shown.
#include "stdin_keys.h"
#include "terminal/terminal_query.h"

#include <globe/pc.h>
#include <globe/seam.h>

#include "tests/fake_terminal.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Take {
    const char* why;
    std::string bytes;
    bool finished;
    std::string keys, left;   // handed on, and kept for more
    TerminalAnswers want;
};

TEST(Answers, TakenFromAmongTheKeys)
{
    TerminalAnswers none, vt = none, sixel = none, kitty = none, cell = none, beside = none, place = none;
    beside.sixel_cursor_beside = 2;
    place.cursor_row = 5;
    place.cursor_col = 11;
    vt.answered = true;
    sixel.answered = sixel.sixel = true;
    kitty.kitty = true;
    cell.cell_w = 9;
    cell.cell_h = 18;
    Take cases[] = {
        {"keys alone", "ab\x1b[A", true, "ab\x1b[A", "", none},
        {"attributes with a 4: sixel", "\x1b[?63;1;2;4;6c", true, "", "", sixel},
        {"the class alone is 4 (a VT132): no sixel", "\x1b[?4;6c", true, "", "", vt},
        {"kitty's OK", "\x1b_Gi=31;OK\x1b\\", true, "", "", kitty},
        {"kitty's refusal", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", true, "", "", none},
        {"the cell's size", "\x1b[6;18;9t", true, "", "", cell},
        {"mode 8452 reset", "\x1b[?8452;2$y", true, "", "", beside},
        {"the cursor's place", "\x1b[?5;11;1R", true, "", "", place},
        {"a key ending in R without the ? (Ctrl+F3) is a key", "\x1b[1;5R", true, "\x1b[1;5R", "", none},
        {"keys around an answer", "x\x1b[?62;4cy", true, "xy", "", sixel},
        {"an Escape just before an answer", "\x1b\x1b[?62;4c", true, "\x1b", "", sixel},
        {"PageDown looks like the cell size at first", "\x1b[6~", true, "\x1b[6~", "", none},
        {"an answer cut off waits for the rest", "q\x1b[?62;", false, "q", "\x1b[?62;", none},
        {"... unless no more comes: keys", "q\x1b[?62;", true, "q\x1b[?62;", "", none},
        {"a lone Escape at the end waits", "\x1b", false, "", "\x1b", none},
        {"kitty's answer cut off", "\x1b_Gi=31;O", false, "", "\x1b_Gi=31;O", none},
    };
    for (const Take& c : cases) {
        std::string bytes = c.bytes, keys;
        TerminalAnswers got;
        terminal_answers_take(bytes, c.finished, &got, &keys);
        EXPECT_EQ(keys, c.keys) << c.why;
        EXPECT_EQ(bytes, c.left) << c.why;
        EXPECT_EQ(got.answered, c.want.answered) << c.why;
        EXPECT_EQ(got.sixel, c.want.sixel) << c.why;
        EXPECT_EQ(got.kitty, c.want.kitty) << c.why;
        EXPECT_EQ(got.cell_w, c.want.cell_w) << c.why;
        EXPECT_EQ(got.cell_h, c.want.cell_h) << c.why;
        EXPECT_EQ(got.sixel_cursor_beside, c.want.sixel_cursor_beside) << c.why;
        EXPECT_EQ(got.cursor_row, c.want.cursor_row) << c.why;
        EXPECT_EQ(got.cursor_col, c.want.cursor_col) << c.why;
    }
}

// The keys read from what a terminal sends at given moments (on a clock
// of the test's own), the answers among it left out whenever they come.
int64_t test_now_ns;
int64_t test_clock() { return test_now_ns; }

struct Arrival {
    int after_ms;        // since the bytes before
    std::string bytes;   // read at once
};

std::vector<int> keys_of(const std::vector<Arrival>& arrivals)
{
    std::vector<int> got;
    for (const Arrival& a : arrivals) {
        test_now_ns += int64_t(a.after_ms) * 1000000;
        for (size_t from = 0; from < a.bytes.size(); from += 65536)   // as a terminal's reads take it
            stdin_keys_feed(a.bytes.data() + from, std::min<size_t>(65536, a.bytes.size() - from));
        while (pc_kbhit()) got.push_back(pc_getch());
    }
    test_now_ns += 2000000000;   // long after: whatever waited is settled
    stdin_keys_feed(nullptr, 0);
    while (pc_kbhit()) got.push_back(pc_getch());
    return got;
}

TEST(Answers, LeftOutOfTheKeysWheneverTheyCome)
{
    seam_attach(nullptr);   // keys from the test's bytes alone
    stdin_keys_use_clock(test_clock);
    const std::string mb(1 << 20, 'A'), long_attributes = "\x1b[?62" + std::string(300, ';') + "4c";
    struct Case {
        const char* why;
        std::vector<Arrival> arrivals;
        std::vector<int> keys;
    } cases[] = {
        {"the attributes late", {{0, "\x1b[?62;4c"}}, {}},
        {"a mode's report and the cursor's place late", {{0, "\x1b[?8452;1$y\x1b[?5;11;1R"}}, {}},
        {"a lone Escape is the Escape key", {{0, "\x1b"}}, {27}},
        {"an Escape, then an answer at once", {{0, "\x1b"}, {0, "\x1b[?62;4c"}}, {27}},
        {"an answer in two reads", {{0, "a\x1b[?62;"}, {20, "4cb"}}, {'a', 'b'}},
        {"an answer cut off and never ended; an Escape typed later", {{0, "\x1b[?62;4"}, {100, "\x1b"}}, {27}},
        {"kitty's OK never ended, then an Escape within the wait", {{0, "\x1b_Gi=31;OK"}, {20, "\x1b"}}, {27}},
        {"the cell's size, three times", {{0, "\x1b[6;20;10t\x1b[6;20;10t"}, {500, "\x1b[6;20;10tx"}}, {'x'}},
        {"attributes over 256 bytes", {{0, long_attributes + "y"}}, {'y'}},
        {"attributes over 256 bytes in two reads", {{0, long_attributes.substr(0, 200)}, {10, long_attributes.substr(200)}},
         {}},
        {"an APC of a megabyte", {{0, "\x1b_G" + mb + "\x1b\\z"}}, {'z'}},
        {"an APC of a megabyte, its ST split", {{0, "\x1b_G" + mb + "\x1b"}, {20, "\\z"}}, {'z'}},
        {"an APC of a megabyte never ended; a key after the pause", {{0, "\x1b_G" + mb}, {1100, "k"}}, {'k'}},
        {"a DCS", {{0, "\x1bP>|terminal 1.0\x1b\\"}}, {}},
        {"a DCS ended by an Escape that begins a key", {{0, "\x1bP1$r0m\x1b[A"}}, {0, 72}},
        {"PageDown looks like the cell's size at first", {{0, "\x1b[6~"}}, {0, 81}},
        {"Up in two reads", {{0, "\x1b["}, {20, "A"}}, {0, 72}},
        {"a key's start cut off counts as its bytes", {{0, "\x1b["}, {100, "q"}}, {27, '[', 'q'}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.arrivals), c.keys) << c.why;
}

const std::string earth = GLOBE_SOURCE_DIR "/assets/earth";
const Scenario silent = {"no answers from the terminal itself", {}};

// The questions: kitty's graphics query, the cell's size (where graphics
// would need it and the terminal tells no pixels), the attributes last.
const std::string kitty_question = "\x1b_Gi=31,", size_question = "\x1b[16t", last_question = "\x1b[c";
const std::string& sixel_image = drawn_with_sixel;
const std::string& kitty_image = drawn_with_kitty;
const std::string& cells = drawn_with_symbols;

struct Ask {
    const char* why;
    std::vector<std::string> env;
    std::string answer;   // to the questions; empty: none
    std::string draws;    // what the frames are drawn with
    std::string first;    // where that shows most plainly, or empty
};

// What the program draws with, for each answer.
TEST(AskingTheTerminal, ItDrawsWithWhatItWasTold)
{
    Ask cases[] = {
        {"a 4 among the attributes: sixel", {}, "\x1b[?63;1;2;4;6c", sixel_image, ""},
        {"kitty's OK: kitty graphics", {}, "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", kitty_image, ""},
        {"attributes alone: symbols", {}, "\x1b[?62;c", cells, ""},
        {"no answer: as TERM says, symbols after the wait", {}, "", cells, ""},
        // 80 x 23 cells (the last row kept free) of 10 x 20: 800 x 460
        // pixels, a VGA pixel 2 x 2; the 640 x 400 picture centred, at 80,
        // 30, covers cells 8 to 71 and 1 to 21: an image of 640 x 420.
        {"GLOBE_TERMINAL=sixel: the cell's size told", {"GLOBE_TERMINAL=sixel"}, "\x1b[6;20;10t\x1b[?62;c", sixel_image,
         "\x1b[2;9H\x1bP0;1;0q\"1;1;640;420"},
        // With DEC mode 8452 all 24 rows: 800 x 480 pixels, the picture at
        // 80, 40, cells 8 to 71 and 2 to 21: an image of 640 x 400.
        {"DEC mode 8452 reset: set, and the last row drawn on", {"GLOBE_TERMINAL=sixel"},
         "\x1b[6;20;10t\x1b[?8452;2$y\x1b[?62;c", sixel_image, "\x1b[3;9H\x1bP0;1;0q\"1;1;640;400"},
        {"DEC mode 8452 not known: the last row kept free", {"GLOBE_TERMINAL=sixel"},
         "\x1b[6;20;10t\x1b[?8452;0$y\x1b[?62;c", sixel_image, "\x1b[2;9H\x1bP0;1;0q\"1;1;640;420"},
    };
    for (const Ask& c : cases) {
        FakeTerminal t({"rawglobe", earth}, c.env, silent);
        ASSERT_TRUE(t.read_until(last_question)) << c.why << ": never asked";
        EXPECT_NE(t.shown.find(size_question), std::string::npos) << c.why << ": the cell's size not asked";
        if (!c.answer.empty()) t.type(c.answer);
        EXPECT_TRUE(t.read_until(c.draws)) << c.why << ": not drawn with " << c.draws.substr(1);
        if (!c.first.empty()) {
            EXPECT_TRUE(t.read_until(c.first)) << c.why << ": not " << c.first.substr(1);
        }
        t.type("\x1b");
        EXPECT_EQ(t.end(), 0) << c.why << ": Escape did not end it";
        bool set = c.answer.find("\x1b[?8452;2$y") != std::string::npos;
        EXPECT_EQ(t.shown.find("\x1b[?8452h") < t.shown.find(sixel_image), set) << c.why << ": mode 8452 set or not";
        EXPECT_EQ(t.shown.find("\x1b[?8452l\x1b]111") != std::string::npos, set) << c.why << ": mode 8452 put back or not";
    }
}

// Where `text` is in `shown` not as a part of tmux's passthrough (whose
// Escapes are doubled), or npos.
size_t bare(const std::string& shown, const std::string& text)
{
    for (size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1))
        if (at == 0 || shown[at - 1] != '\x1b') return at;
    return std::string::npos;
}

// tmux's answers (3.3a without sixel, 3.5a with it), and the terminal
// outside's through the passthrough (its top left cell at 11, 5 on it).
const std::string tmux_33 = "\x1b[?1;2c", tmux_35 = "\x1b[?1;2;4c", passthrough = "\x1bPtmux;";
const std::string outside_sixel = "\x1b[?8452;2$y\x1b[?5;11;1R\x1b[?63;1;2;4;6c", outside_plain = "\x1b[?5;11;1R\x1b[?62;c",
                  outside_kitty = "\x1b_Gi=31;OK\x1b\\\x1b[?5;11;1R\x1b[?62;c";
// TMUX naming a server that is not there; with `says`, the tmux command
// found first answers that, as tmux's display-message (the terminal
// outside's features, then the pane's allow-passthrough).
const std::string in_tmux = "TMUX=/nonexistent/tmux-0/default,1,0";
// The fake tmux's folder, for its removal at exit: a global made before
// that is registered, so that it is still there when the removal runs (a
// static made after it would be gone by then).
std::string dir_made;
std::vector<std::string> tmux_env(const std::string& says)
{
    std::vector<std::string> env = {in_tmux};
    if (says.empty()) return env;
    static const std::string dir = [] {
        char name[] = "/tmp/fake-tmux-XXXXXX";
        std::string made = mkdtemp(name) ? name : "";
        std::ofstream(made + "/tmux") << "#!/bin/sh\nprintf '%s\\n' \"$GLOBE_TEST_TMUX_SAYS\"\n";
        chmod((made + "/tmux").c_str(), 0755);
        std::atexit([] { std::filesystem::remove_all(dir_made); });
        return dir_made = made;
    }();
    env.push_back("PATH=" + dir + ":/usr/bin:/bin");
    env.push_back("GLOBE_TEST_TMUX_SAYS=" + says);
    return env;
}
// 80 x 24 of 10 x 20, all rows: the picture's top left cell is 8, 2, so at
// 19, 7 outside (from 1).
const std::string through_sixel = passthrough + "\x1b\x1b[7;19H\x1b\x1bP0;1;0q";
const std::string through_kitty = passthrough + "\x1b\x1b[7;19H\x1b\x1b_Ga=T";

// In tmux (TMUX set): tmux's own questions bare, the terminal outside's
// through the passthrough; graphics as tmux draws them itself, else through
// to the terminal outside at the pane's place there, else symbols. In
// screen nothing is asked. The pane here is 80 x 24 cells of 10 x 20
// pixels; answered through the passthrough, its top left cell is at 11, 5
// on the terminal outside.
TEST(AskingTheTerminal, InsideAMultiplexerOnlyWhatItAnswersOrPassesOn)
{
    const std::string sixel_client = "256,bpaste,RGB,sixel,title", plain_client = "256,bpaste,RGB,title";
    struct Case {
        const char* why;
        std::vector<std::string> env;
        std::vector<Reply> replies;
        std::string draws;   // what the frames are drawn with, bare or through
        bool through;
        bool outside_asked = true;
    } cases[] = {
        {"tmux without sixel, passthrough off: symbols", tmux_env(""), {{tmux_33}}, cells, false},
        {"tmux without sixel, passthrough on: sixel through to the terminal outside", tmux_env(""),
         {{tmux_33}, {outside_sixel, -1, 1, 0, passthrough}}, through_sixel, true},
        {"tmux without sixel, the terminal outside kitty: kitty through", tmux_env(""),
         {{tmux_33}, {outside_kitty, -1, 1, 0, passthrough}}, through_kitty, true},
        {"tmux with sixel, the terminal outside with it, passthrough off: tmux draws it",
         tmux_env(sixel_client + " off"), {{tmux_35}}, sixel_image, false, false},
        {"tmux with sixel, the terminal outside without, passthrough off: symbols, not tmux's stand-in",
         tmux_env(plain_client + " off"), {{tmux_35}}, cells, false, false},
        {"tmux with sixel, tmux's command not there, nothing answered outside: symbols", tmux_env(""),
         {{tmux_35}}, cells, false},
        {"tmux with sixel, the terminal outside with it too: tmux draws it", tmux_env(""),
         {{tmux_35}, {outside_sixel, -1, 1, 0, passthrough}}, sixel_image, false},
        {"tmux with sixel, the terminal outside without: symbols", tmux_env(""),
         {{tmux_35}, {outside_plain, -1, 1, 0, passthrough}}, cells, false},
        {"tmux with sixel, the terminal outside kitty, passthrough on: kitty through",
         tmux_env(plain_client + " on"), {{tmux_35}, {outside_kitty, -1, 1, 0, passthrough}}, through_kitty, true},
        {"tmux silent: symbols", tmux_env(""), {}, cells, false, false},
        {"screen: nothing asked, symbols", {"STY=1234.pts-0.host"}, {{"\x1b[?1;2c"}}, cells, false, false},
    };
    for (const Case& c : cases) {
        FakeTerminal t({"rawglobe", earth}, c.env, {c.why, c.replies, {24, 80, 800, 480}});
        ASSERT_TRUE(t.read_until(c.draws)) << c.why << ": not drawn with " << c.draws.substr(1);
        EXPECT_TRUE(t.frames_until(t.frames() + 3)) << c.why;
        EXPECT_EQ(bare(t.shown, kitty_question), std::string::npos) << c.why << ": the kitty query, which tmux takes for a title";
        EXPECT_EQ(t.shown.find(passthrough) != std::string::npos, c.outside_asked)
            << c.why << (c.outside_asked ? ": the terminal outside not asked" : ": asked through a passthrough that is off");
        if (c.env[0].rfind("STY=", 0) == 0) {
            EXPECT_EQ(t.shown.find(last_question), std::string::npos) << c.why << ": asked";
        } else {
            EXPECT_NE(bare(t.shown, last_question), std::string::npos) << c.why << ": tmux's attributes not asked";
        }
        if (c.draws != cells) {
            EXPECT_EQ(bare(t.shown, c.through ? sixel_image + "\"" : "\x1b\x1bP0;1;0q") == std::string::npos, true)
                << c.why << (c.through ? ": an image sent bare" : ": an image sent through");
        }
        if (c.draws == through_sixel) {
            EXPECT_NE(t.shown.find(passthrough + "\x1b\x1b[?8452h\x1b\\"), std::string::npos) << c.why << ": 8452 not set outside";
        }
        t.type("\x1b");
        EXPECT_EQ(t.end(), 0) << c.why;
        EXPECT_EQ(t.put_back_fault(), "") << c.why;
        if (c.draws == through_sixel) {
            EXPECT_NE(t.shown.find(passthrough + "\x1b\x1b[?8452l\x1b\\"), std::string::npos) << c.why << ": 8452 not put back outside";
        }
    }
}

// Through tmux's passthrough, once the pane's size changed (and so perhaps
// its place), where it is is asked again, nothing drawn meanwhile, and the
// picture placed there: 100 x 30 of 10 x 20, 1000 x 600 pixels, the 2 x 2
// picture at 180, 100, cells 18 and 5, at 59, 14 outside with the pane at
// 41, 9 there.
TEST(AskingTheTerminal, ThroughTmuxThePanesPlaceAskedAgainAfterAResize)
{
    FakeTerminal t({"rawglobe", earth}, tmux_env(""),
                   {"tmux, passthrough on", {{tmux_33}, {outside_sixel, -1, 1, 0, passthrough}}, {24, 80, 800, 480}});
    ASSERT_TRUE(t.read_until(through_sixel));
    size_t from = t.shown.size();
    t.resize({30, 100, 1000, 600});
    ASSERT_TRUE(t.read_until("\x1b[H\x1b[c", 20, from)) << "tmux not asked again";
    size_t asked = t.shown.find("\x1b[H\x1b[c", from);
    t.type(tmux_33);
    ASSERT_TRUE(t.read_until(passthrough + "\x1b\x1b[?6n", 20, asked)) << "the terminal outside not asked again";
    EXPECT_EQ(t.shown.find("P0;1;0q", asked), std::string::npos) << "drawn before the place was told";
    t.type("\x1b[?9;41;1R\x1b[?63;4c");
    EXPECT_TRUE(t.read_until(passthrough + "\x1b\x1b[14;59H\x1b\x1bP0;1;0q\"1;1;640;400", 20, asked))
        << "not drawn at the pane's new place";
    t.type("\x1b");
    EXPECT_EQ(t.end(), 0);
    EXPECT_EQ(t.put_back_fault(), "");
}

// Nothing asked where the kind is settled without it, or where the
// answers could not be read.
TEST(AskingTheTerminal, NothingAskedWhereNotNeeded)
{
    struct Case {
        const char* why;
        std::vector<std::string> env;
        bool no_keys;
    } cases[] = {
        {"GLOBE_TERMINAL=symbols", {"GLOBE_TERMINAL=symbols"}, false},
        {"standard input is not the terminal", {}, true},
    };
    for (const Case& c : cases) {
        FakeTerminal t({"rawglobe", earth}, c.env, silent, c.no_keys);
        EXPECT_TRUE(t.read_until("\x1b[?2026l")) << c.why << ": no frame";
        EXPECT_TRUE(t.read_until(cells)) << c.why << ": not drawn with symbols";
        EXPECT_EQ(t.shown.find(last_question), std::string::npos) << c.why;
        EXPECT_EQ(t.shown.find(kitty_question), std::string::npos) << c.why;
        kill(t.pid, SIGTERM);
        EXPECT_EQ(t.end(), 128 + SIGTERM) << c.why;
    }
}

// A key typed while the program waits for the answers reaches it: an
// Escape before them ends the run. An answer that comes after the wait is
// no key: the run goes on until a real Escape.
TEST(AskingTheTerminal, KeysTypedMeanwhileReachItAndLateAnswersDoNot)
{
    {
        FakeTerminal t({"rawglobe", earth}, {}, silent);
        ASSERT_TRUE(t.read_until(last_question));
        t.type("\x1b" "\x1b[?63;1;4c");
        EXPECT_EQ(t.end(), 0) << "the Escape typed before the answer was lost";
    }
    {
        FakeTerminal t({"rawglobe", earth}, {}, silent);
        ASSERT_TRUE(t.read_until(last_question));
        t.frames_until(1);   // the wait is over: symbols drawn
        t.type("\x1b[?63;1;4c\x1b_Gi=31;OK\x1b\\");
        t.frames_until(t.frames() + 10);
        EXPECT_TRUE(t.running()) << "the late answer was read as an Escape";
        t.type("\x1b");
        EXPECT_EQ(t.end(), 0);
    }
}

// Answers as a terminal may send them, late, twice, cut off or huge, at
// any time of the run: none is read as a key (plasmaglobe ends at any key,
// rawglobe at an Escape); the key typed after them still ends the run.
// Frames are drawn 30 a second at most, so 45 are at least 1.5 s.
const std::string megabyte(1 << 20, 'A');
const Scenario hostile_answers[] = {
    {"the attributes twice at once", {{"\x1b[?63;1;2;4;6c", -1, 2}}},
    {"kitty's OK and the attributes, then the attributes again", {{"\x1b_Gi=31;OK\x1b\\\x1b[?62;c"}, {"\x1b[?62;c", 1}}},
    {"the attributes three times 10 frames apart, and after 45 frames", {{"\x1b[?63;4c", -1, 3, 10}, {"\x1b[?63;4c", 45}}},
    {"the attributes only after 60 frames, past every wait", {{"\x1b[?63;1;4c", 60}}},
    {"the attributes cut off, never ended", {{"\x1b[?62;4"}}},
    {"kitty's OK cut off, never ended", {{"\x1b_Gi=31;OK"}}},
    {"the attributes 300 bytes long", {{"\x1b[?62" + std::string(150, ';') + "4c"}}},
    {"an APC of a megabyte, at once and late", {{"\x1b_G" + megabyte + "\x1b\\", -1}, {"\x1b_G" + megabyte + "\x1b\\", 5}}},
    {"an APC of a megabyte never ended, late", {{"\x1b[?62;c"}, {"\x1b_Gi=31;" + megabyte, 5}}},
    // (Not the control bytes, which the terminal's own line discipline
    // acts on before the program sees them: Ctrl+C's among them.)
    {"a DCS of every byte from space up, late", {{"\x1b[?62;c"}, {[] {
                                                                     std::string dcs = "\x1bP";
                                                                     for (int c = ' '; c < 256; ++c) dcs += char(c);
                                                                     return dcs + "\x1b\\";
                                                                 }(),
                                                                 5}}},
    {"the cell's size, late, three times", {{"\x1b[?62;c"}, {"\x1b[6;20;10t", 5, 3, 5}}},
};



class HostileAnswers : public testing::TestWithParam<std::tuple<FakeTerminalProgram, Scenario>> {};

TEST_P(HostileAnswers, NoneIsReadAsAKey)
{
    const auto& [program, scenario] = GetParam();
    FakeTerminal t(program.argv, {}, scenario);
    EXPECT_TRUE(t.replies_sent_and_frames(45)) << "the replies were not all sent, or no frames after them";
    ASSERT_TRUE(t.running()) << "an answer was read as a key: the run ended with " << t.status;
    EXPECT_EQ(t.end_by(WayOut::key, program.key), 0) << "the key typed did not end it";
    EXPECT_EQ(t.put_back_fault(), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileAnswers, testing::Combine(testing::ValuesIn(fake_terminal_programs), testing::ValuesIn(hostile_answers)),
                         [](const auto& info) {
                             return fake_terminal_test_name(std::string(std::get<0>(info.param).name) + "_" +
                                                            std::get<1>(info.param).name);
                         });
}
