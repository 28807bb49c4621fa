// SPDX-License-Identifier: MIT
// stdin_keys_test.cpp - keys typed into a terminal (a pseudo-terminal on
// standard input), as the programs read them without a window: escape
// sequences become 0 and a scan code also when they arrive in two parts,
// the marks around a bracketed paste are no keys, an Escape that nothing
// follows is the Escape key (a sequence cut at the
// end of a paste's read waits longer for its rest), and a poll takes all
// that is waiting, the keyboard keeping the first fifteen keys. Every
// sequence of the console's key table gives that key's codes. The waits
// for a sequence's rest run on the test's clock, which moves only when the
// test moves it; the test goes on once the terminal has queued what it
// typed.
#include "key_table.h"
#include "stdin_keys.h"

#include <globe/pc.h>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
int64_t test_now_ns;
int64_t test_clock() { return test_now_ns; }

// What the terminal holds for the program to read.
int waiting(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

class TypedKeys : public testing::Test {
protected:
    void SetUp() override
    {
        stdin_keys_use_clock(test_clock);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(dup2(slave, STDIN_FILENO), STDIN_FILENO);
        pc_kbhit();   // the terminal is switched to raw keys at the first poll
    }
    void TearDown() override { stdin_keys_use_clock(nullptr); }
    // Types `bytes` and waits, up to 2 s, until the terminal holds them all
    // for the program (a pseudo-terminal passes them on a moment later).
    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        const int all = int(bytes.size());
        for (int ms = 0; ms < 2000 && waiting(slave) < all; ++ms) usleep(1000);
        ASSERT_EQ(waiting(slave), all) << "the terminal did not queue what was typed";
    }
    // Moves the test's clock on by `ms`.
    void later(int ms) { test_now_ns += int64_t(ms) * 1000000; }
    // The keys waiting once the program has polled a few times.
    std::vector<int> keys()
    {
        std::vector<int> got;
        for (int poll = 0; poll < 3; ++poll)
            while (pc_kbhit()) got.push_back(pc_getch());
        return got;
    }
    int master = -1, slave = -1;
};

TEST_F(TypedKeys, ASequenceInTwoPartsIsOneKey)
{
    struct Case {
        const char* why;
        std::string first, second;
        std::vector<int> before, after;
    } cases[] = {
        {"Up after two letters, split after its Escape", "ab\x1b", "[A", {'a', 'b'}, {0, 72}},
        {"F1, split inside", "\x1bO", "P", {}, {0, 59}},
        {"F12, split before its last byte", "\x1b[24", "~z", {}, {0, 134, 'z'}},
        {"a paste's marks, no keys, the start split", "\x1b[20", "0~xy\x1b[201~", {}, {'x', 'y'}},
    };
    for (const Case& c : cases) {
        type(c.first);
        EXPECT_EQ(keys(), c.before) << c.why;
        later(stdin_keys_cut_wait_ms - 1);   // the rest comes just in time
        type(c.second);
        EXPECT_EQ(keys(), c.after) << c.why;
    }
}

TEST_F(TypedKeys, EverySequenceOfTheKeyTableIsItsKey)
{
    for (const ConsoleKey& k : console_keys)
        for (const char* s : k.terminal) {
            if (!s) break;
            type(std::string("\x1b") + s + "x");
            std::vector<int> want = {k.code, 'x'};
            if (k.scan) want.insert(want.begin(), 0);
            EXPECT_EQ(keys(), want) << k.window << (k.shift ? " with Shift" : "") << ": \\e" << s;
        }
}

TEST_F(TypedKeys, ASequenceCutAtTheEndOfAPasteWaitsLongerForItsRest)
{
    // The stream pauses a tenth of a second right inside an Up: that is
    // the paste's writer, slow, not an Escape typed.
    std::string paste(600, 'x');
    type(paste + "\x1b[");
    EXPECT_EQ(keys(), std::vector<int>(15, 'x')) << "not the first fifteen keys of the paste";
    std::vector<int> meanwhile;
    for (int ms = 0; ms < 10; ++ms) {
        later(stdin_keys_cut_in_paste_wait_ms / 10 - 1);   // far past an Escape's wait, within the paste's
        while (pc_kbhit()) meanwhile.push_back(pc_getch());
    }
    EXPECT_EQ(meanwhile, std::vector<int>{}) << "the cut sequence was taken for keys of its own";
    type("A");
    EXPECT_EQ(keys(), (std::vector<int>{0, 72})) << "the sequence put together again is not Up";
}

TEST_F(TypedKeys, AnEscapeThatNothingFollowsIsTheEscapeKey)
{
    type("\x1b");
    EXPECT_EQ(keys(), std::vector<int>{}) << "an Escape is held while its sequence may follow";
    later(stdin_keys_cut_wait_ms);
    EXPECT_EQ(keys(), std::vector<int>{27}) << "an Escape that nothing followed in time";
    type("\x1bx");
    EXPECT_EQ(keys(), (std::vector<int>{27, 'x'})) << "an Escape followed by no sequence";
}

TEST_F(TypedKeys, APollTakesAllThatIsWaiting)
{
    // A paste of a thousand Ups, as much as a terminal queues: one poll
    // takes it, the keyboard keeps fifteen and drops the rest, as a full
    // one did; a key typed once they are read reaches the program.
    std::string paste;
    for (int i = 0; i < 1000; ++i) paste += "\x1b[A";
    type(paste);
    pc_kbhit();
    EXPECT_EQ(waiting(slave), 0) << "one poll left part of the paste waiting";
    std::vector<int> up(30);
    for (size_t i = 0; i < up.size(); ++i) up[i] = i % 2 ? 72 : 0;
    EXPECT_EQ(keys(), up) << "not the first fifteen Ups alone";
    type("x");
    EXPECT_EQ(keys(), (std::vector<int>{'x'}));
}
}
