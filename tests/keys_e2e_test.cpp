// SPDX-License-Identifier: MIT
// keys_e2e_test.cpp - scripted keys (GLOBE_KEYS) driving the real programs:
// keys arrive at the polls they name, in order; rawglobe reads and ignores
// all but Escape; plasmaglobe stops at the first. Input that never ends,
// and a big paste into the terminal that Ctrl+C follows.
#include "tests/png_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {
const std::string bin = GLOBE_BIN_DIR;
const std::string earth = GLOBE_SOURCE_DIR "/assets/earth";

RunResult run_with(const std::string& program, std::vector<std::string> args, std::vector<std::string> env)
{
    env.insert(env.end(), {"GLOBE_VIDEO=none", "GLOBE_FPS=0", "GLOBE_TIME=77"});
    RunOptions options;
    options.env = env;
    args.insert(args.begin(), bin + "/" + program);
    return run(args, options);
}

TEST(ScriptedKeys, RawglobeReadsOneKeyPerFrameAndEndsOnEscape)
{
    std::string dir = temp_dir("keys");
    RunResult scripted = run_with("rawglobe", {earth}, {"GLOBE_KEYS=2:97,3:0,3:72,5:27", "GLOBE_SCREENSHOT=" + dir + "/keys.png"});
    RunResult framed = run_with("rawglobe", {earth}, {"GLOBE_FRAMES=4", "GLOBE_SCREENSHOT=" + dir + "/frames.png"});
    EXPECT_EQ(scripted.status, 0);
    EXPECT_NE(scripted.out.find("Texture map: Zendrel\\Corvanex\n"), std::string::npos) << scripted.out;
    IndexedPng a = read_indexed_png(dir + "/keys.png"), b = read_indexed_png(dir + "/frames.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "a, 0, 72 read in polls 2-4 and ignored; Escape read in poll 5: five frames";
}

TEST(ScriptedKeys, PlasmaglobeStopsAtTheFirstKey)
{
    std::string dir = temp_dir("keys-plasma");
    RunResult scripted = run_with("plasmaglobe", {}, {"GLOBE_KEYS=4:120", "GLOBE_SCREENSHOT=" + dir + "/keys.png"});
    RunResult framed = run_with("plasmaglobe", {}, {"GLOBE_FRAMES=3", "GLOBE_SCREENSHOT=" + dir + "/frames.png"});
    EXPECT_EQ(scripted.status, 0);
    IndexedPng a = read_indexed_png(dir + "/keys.png"), b = read_indexed_png(dir + "/frames.png");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "a key waiting from poll 4 on: three frames";
}

TEST(ScriptedKeys, InvalidScriptsAreRejected)
{
    for (const char* script : {"5", "a:1", "1:256", "0:27", "3:1,2:1", "1:1,", "1:-1", ":27", "2:27,,3:1"}) {
        RunResult r = run_with("plasmaglobe", {}, {std::string("GLOBE_KEYS=") + script, "GLOBE_FRAMES=1"});
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_EQ(r.out, "") << script;
        EXPECT_NE(r.err.find("GLOBE_KEYS"), std::string::npos) << script << ": " << r.err;
    }
}

// Input that never ends still lets the frames go on: a run asked for N
// frames ends after them, its memory flat.
TEST(EndlessInput, EndsWithinTheFramesAskedFor)
{
    struct Case {
        const char* why;
        std::string program, shell;   // `shell` runs it, "$0" its path, "$@" its arguments
        std::vector<std::string> args;
        int frames;                   // drawn before the end
    } cases[] = {
        {"rawglobe reading zeros", "rawglobe", "exec \"$0\" \"$@\" < /dev/zero", {earth}, 11},
        {"rawglobe reading yes", "rawglobe", "yes | exec \"$0\" \"$@\"", {earth}, 11},
        {"plasmaglobe ends at the first key", "plasmaglobe", "exec \"$0\" < /dev/zero", {}, 0},
    };
    std::string dir = temp_dir("endless");
    for (const Case& c : cases) {
        RunOptions options;
        options.env = {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual", "GLOBE_TIME=77", "GLOBE_FRAMES=10",
                       "GLOBE_SCREENSHOT=" + dir + "/endless.png"};
        options.timeout_s = 20;
        std::vector<std::string> argv = {"/bin/sh", "-c", c.shell, bin + "/" + c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv, options);
        EXPECT_EQ(r.status, 0) << c.why << ": " << r.err;
        EXPECT_NE(r.out.find("Texture map"), std::string::npos) << c.why << ": " << r.out;
        // A sanitized build's allocator keeps what the screenshot's
        // compressor frees, hundreds of megabytes of it: its memory says
        // nothing of the input's.
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(r.max_rss_kb, 40000) << c.why;
#endif

        RunResult framed = run_with(c.program, c.args, {"GLOBE_FRAMES=" + std::to_string(c.frames - (c.program == "rawglobe")),
                                                        "GLOBE_SCREENSHOT=" + dir + "/framed.png"});
        IndexedPng a = read_indexed_png(dir + "/endless.png"), b = read_indexed_png(dir + "/framed.png");
        ASSERT_TRUE(a.ok && b.ok) << c.why;
        EXPECT_EQ(a.pixels, b.pixels) << c.why << ": " << c.frames << " frames";
    }
}

using wall = std::chrono::steady_clock;

// rawglobe on a terminal of its own (a pseudo-terminal), its pid and the
// terminal's other end in `master`; run at 70 frames a second without a
// picture, reading keys as from any terminal.
pid_t rawglobe_on_a_terminal(int* master)
{
    std::vector<std::string> env = {"GLOBE_VIDEO=none", "GLOBE_FPS=70", "TERM=xterm", "PATH=/usr/bin:/bin"};
    pid_t pid = forkpty(master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = bin + "/rawglobe", name = earth;
        char* argv[] = {path.data(), name.data(), nullptr};
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `seconds` for the child to end; its status, or -1.
int ended_within(pid_t pid, double seconds)
{
    auto until = wall::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (wall::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 8 MB of arrow keys pasted into the terminal, then Ctrl+C. The terminal
// holds the Ctrl+C back until its queue has room; every poll takes all
// that is waiting, so the paste goes in as fast as it is written and the
// Ctrl+C behind it ends the run at once (a poll that took a few bytes
// would take half an hour over the paste, and the paste would not go in
// within its 30 s). The run's end is waited for, up to 20 s should it
// never come; how long it took is kept with the test's results.
TEST(Paste, CtrlCAfterABigPasteEndsTheRun)
{
    int master = -1;
    pid_t pid = rawglobe_on_a_terminal(&master);
    ASSERT_GT(pid, 0);
    termios t{};
    for (int i = 0; i < 1000 && (tcgetattr(master, &t) != 0 || (t.c_lflag & ECHO)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(t.c_lflag & ECHO) << "rawglobe never took raw keys";

    std::string chunk;
    while (chunk.size() < 65536) chunk += "\x1b[A";
    const size_t paste = ((8u << 20) / 3 + 1) * 3;   // 8 MiB of whole sequences
    fcntl(master, F_SETFL, O_NONBLOCK);
    auto began = wall::now(), give_up = began + std::chrono::seconds(30);
    size_t written = 0;
    std::string shown;
    while (written < paste && wall::now() < give_up) {
        pollfd fds{master, POLLOUT | POLLIN, 0};
        poll(&fds, 1, 100);
        char out[4096];
        if (fds.revents & POLLIN) {   // what the program prints, so that it never waits to print it
            ssize_t k = read(master, out, sizeof out);
            if (k > 0) shown.append(out, size_t(k));
        }
        if (fds.revents & POLLOUT) {
            size_t at = written % chunk.size();
            ssize_t k = write(master, chunk.data() + at, std::min(chunk.size() - at, paste - written));
            if (k > 0) written += size_t(k);
        }
        if (fds.revents & (POLLERR | POLLHUP)) break;
    }
    auto pasted = wall::now();
    ASSERT_EQ(written, paste) << "the paste was not taken in 30 s: " << (written >> 10) << " KB were; " << shown;
    for (;;) {
        pollfd fds{master, POLLOUT, 0};
        ASSERT_EQ(poll(&fds, 1, 10000), 1) << "the terminal never took the Ctrl+C";
        if (write(master, "\x03", 1) == 1) break;
    }
    auto asked = wall::now();
    int status = ended_within(pid, 20);
    double paste_s = std::chrono::duration<double>(pasted - began).count();
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    EXPECT_EQ(status, 130) << "Ctrl+C after the paste did not end the run (-1: not within 20 s) or not as Ctrl+C; "
                              "the paste took "
                           << paste_s << " s";
    RecordProperty("paste_seconds", std::to_string(paste_s));
    RecordProperty("ctrl_c_to_end_ms",
                   std::to_string(std::chrono::duration<double, std::milli>(wall::now() - asked).count()));
}
}
