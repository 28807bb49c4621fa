// SPDX-License-Identifier: MIT
// terminal_query_test.cpp - the terminal asked what it can do. Its answers
// taken out from among the keys typed meanwhile, whole or cut off; and the
// real rawglobe on a terminal of the test's own (a pseudo-terminal whose
// other end the test plays): what it asks, what it draws with for each
// answer, the cell size it takes from an answer, a key typed while it waits
// reaching it, an answer that comes late read as no key, and a terminal
// that answers nothing drawn to as its TERM says.
#include "terminal_query.h"

#include "tests/run.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    TerminalAnswers none, vt = none, sixel = none, kitty = none, cell = none;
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
    }
}

using wall = std::chrono::steady_clock;

// rawglobe on a pseudo-terminal of 80 x 24 cells that tells no pixels, the
// test at its other end; with `no_keys`, standard input is not that
// terminal but /dev/null.
class FakeTerminal {
public:
    explicit FakeTerminal(std::vector<std::string> env, bool no_keys = false)
    {
        env.insert(env.end(), {"GLOBE_VIDEO=terminal", "TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/usr/bin:/bin"});
        winsize size{24, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (no_keys) freopen("/dev/null", "r", stdin);
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::string path = std::string(GLOBE_BIN_DIR) + "/rawglobe", name = GLOBE_SOURCE_DIR "/assets/earth";
            char* argv[] = {path.data(), name.data(), nullptr};
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
    ~FakeTerminal()
    {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads what the program writes for `seconds`, or until `text` is
    // among it; whether it is.
    bool read_until(const std::string& text, double seconds = 10)
    {
        auto until = wall::now() + std::chrono::duration<double>(seconds);
        while ((text.empty() || shown.find(text) == std::string::npos) && wall::now() < until) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) continue;
            char bytes[65536];
            ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) break;
            shown.append(bytes, size_t(n));
        }
        return !text.empty() && shown.find(text) != std::string::npos;
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Whether the program still runs.
    bool running()
    {
        int s = 0;
        if (status < 0 && waitpid(pid, &s, WNOHANG) == pid) status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return status < 0;
    }
    // Waits up to 10 s for the end; the exit status, or -1.
    int end()
    {
        auto until = wall::now() + std::chrono::seconds(10);
        while (running() && wall::now() < until) {
            read_until("", 0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));   // its end of the terminal may be closed
        }
        return status;
    }
    int master = -1, status = -1;
    pid_t pid = -1;
    std::string shown;
};

// The questions: kitty's graphics query, the cell's size (where graphics
// would need it and the terminal tells no pixels), the attributes last.
const std::string kitty_question = "\x1b_Gi=31,", size_question = "\x1b[16t", last_question = "\x1b[c";
const std::string sixel_image = "\x1bP0;1;0q", kitty_image = "\x1b_Ga=T", cells = "\x1b[38;2;";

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
    };
    for (const Ask& c : cases) {
        FakeTerminal t(c.env);
        ASSERT_TRUE(t.read_until(last_question)) << c.why << ": never asked";
        EXPECT_NE(t.shown.find(size_question), std::string::npos) << c.why << ": the cell's size not asked";
        if (!c.answer.empty()) t.type(c.answer);
        EXPECT_TRUE(t.read_until(c.draws)) << c.why << ": not drawn with " << c.draws.substr(1);
        if (!c.first.empty()) {
            EXPECT_TRUE(t.read_until(c.first)) << c.why << ": not " << c.first.substr(1);
        }
        t.type("\x1b");
        EXPECT_EQ(t.end(), 0) << c.why << ": Escape did not end it";
    }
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
        FakeTerminal t(c.env, c.no_keys);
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
        FakeTerminal t({});
        ASSERT_TRUE(t.read_until(last_question));
        t.type("\x1b" "\x1b[?63;1;4c");
        EXPECT_EQ(t.end(), 0) << "the Escape typed before the answer was lost";
    }
    {
        FakeTerminal t({});
        ASSERT_TRUE(t.read_until(last_question));
        t.read_until("\x1b[?2026l");   // the wait is over: symbols drawn
        t.type("\x1b[?63;1;4c\x1b_Gi=31;OK\x1b\\");
        t.read_until("", 0.3);
        EXPECT_TRUE(t.running()) << "the late answer was read as an Escape";
        t.type("\x1b");
        EXPECT_EQ(t.end(), 0);
    }
}
}
