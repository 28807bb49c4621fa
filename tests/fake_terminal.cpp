// SPDX-License-Identifier: MIT
// fake_terminal.cpp - see fake_terminal.h. The program is the session
// leader of the pseudo-terminal, as a shell's job is of its terminal, so
// that Ctrl+C typed reaches it as SIGINT. Frames are counted by the end of
// each synchronised update the program sends.
#include "tests/fake_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
using wall = std::chrono::steady_clock;

const std::string question = "\x1b[c";             // the device attributes, asked last
const std::string frame_end = "\x1b[?2026l";       // each frame's synchronised update ends so
const std::string leave_screen = "\x1b[?1049l";    // the normal screen again
const std::string cursor_shown = "\x1b[?25h", cursor_hidden = "\x1b[?25l";
const std::string black_background = "\x1b]11;rgb:00/00/00", own_background = "\x1b]111";

// The sanitizers' settings the test runs under reach the program too.
bool passed_on(const char* e)
{
    for (const char* name : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "TSAN_OPTIONS="})
        if (std::strncmp(e, name, std::strlen(name)) == 0) return true;
    return false;
}

const std::string cells_of_100 = "\x1b[6;100;100t";
}

extern char** environ;

const Scenario fake_terminal_sixel = {"sixel", {{cells_of_100 + "\x1b[?63;1;2;4;6c"}}};
const Scenario fake_terminal_kitty = {"kitty", {{"\x1b_Gi=31;OK\x1b\\" + cells_of_100 + "\x1b[?62;c"}}};
const Scenario fake_terminal_symbols = {"symbols", {{"\x1b[?62;c"}}};

const std::string drawn_with_sixel = "\x1bP0;1;0q", drawn_with_kitty = "\x1b_Ga=T", drawn_with_symbols = "\x1b[38;2;";

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

const FakeTerminalProgram fake_terminal_programs[2] = {
    {"rawglobe", {"rawglobe", GLOBE_SOURCE_DIR "/assets/earth"}, "\x1b"},
    {"plasmaglobe", {"plasmaglobe"}, "q"},
};

void PrintTo(const FakeTerminalProgram& p, std::ostream* out) { *out << p.name; }

std::string fake_terminal_test_name(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

const char* way_out_name(WayOut w)
{
    switch (w) {
    case WayOut::key: return "a key";
    case WayOut::ctrl_c: return "Ctrl+C";
    case WayOut::sigterm: return "SIGTERM";
    case WayOut::sighup: return "SIGHUP";
    case WayOut::frames: return "the end of the frames";
    }
    return "";
}

int way_out_status(WayOut w)
{
    switch (w) {
    case WayOut::ctrl_c: return 128 + SIGINT;
    case WayOut::sigterm: return 128 + SIGTERM;
    case WayOut::sighup: return 128 + SIGHUP;
    default: return 0;
    }
}

std::string way_out_frames_setting(int frames) { return "GLOBE_FRAMES=" + std::to_string(frames); }

FakeTerminal::FakeTerminal(std::vector<std::string> argv, std::vector<std::string> env, const Scenario& scenario,
                           bool no_keys, long memory_kb)
{
    for (const Reply& r : scenario.replies) due_.push_back({r, 0, r.after_frames});
    std::vector<std::string> all = {"GLOBE_VIDEO=terminal", "TERM=xterm-256color", "COLORTERM=truecolor",
                                    "PATH=/usr/bin:/bin"};
    for (char** e = environ; *e; ++e)
        if (passed_on(*e)) all.push_back(*e);
    for (const std::string& e : env) {   // a variable given replaces the one set above
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(all, [&](const std::string& a) { return a.starts_with(name); });
        all.push_back(e);
    }
    argv[0] = std::string(GLOBE_BIN_DIR) + "/" + argv[0];
    winsize size = scenario.size;
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (no_keys && !std::freopen("/dev/null", "r", stdin)) _exit(127);
        if (memory_kb > 0) {
            rlimit limit{rlim_t(memory_kb) * 1024, rlim_t(memory_kb) * 1024};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> envp, args;
        for (auto& e : all) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
}

FakeTerminal::~FakeTerminal()
{
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

void FakeTerminal::take(const char* bytes, size_t n, bool reply)
{
    shown.append(bytes, n);
    for (size_t at = shown.find(frame_end, counted_); at != std::string::npos; at = shown.find(frame_end, counted_)) {
        ++frames_;
        counted_ = at + frame_end.size();
    }
    counted_ = std::max(counted_, shown.size() > frame_end.size() ? shown.size() - (frame_end.size() - 1) : 0);
    if (reply) send_due();
}

void FakeTerminal::send_due()
{
    // Whether the question of `d` is in `shown`, looked for only in what
    // came since the last look (and the end of that, which it may begin).
    auto asked = [&](Due& d) {
        const std::string& q = d.reply.on.empty() ? question : d.reply.on;
        const size_t from = d.searched >= q.size() ? d.searched - (q.size() - 1) : 0;
        d.searched = shown.size();
        return shown.find(q, from) != std::string::npos;
    };
    for (Due& d : due_)
        while (d.sent < d.reply.times &&
               ((d.next_frame < 0 && asked(d)) || (d.next_frame >= 0 && frames_ >= d.next_frame))) {
            type(d.reply.what);
            ++d.sent;
            d.next_frame = (d.next_frame < 0 ? frames_ : d.next_frame) + d.reply.every_frames;
            if (d.reply.every_frames == 0 && d.sent < d.reply.times) continue;   // all at once
            break;
        }
}

bool FakeTerminal::read_until(const std::string& text, double seconds, size_t from)
{
    auto until = wall::now() + std::chrono::duration<double>(seconds);
    while ((text.empty() || shown.find(text, from) == std::string::npos) && wall::now() < until) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        char bytes[65536];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        take(bytes, size_t(n), true);
    }
    return !text.empty() && shown.find(text, from) != std::string::npos;
}

void FakeTerminal::resize(const winsize& size) { ioctl(master, TIOCSWINSZ, &size); }

bool FakeTerminal::frames_until(int n, double seconds)
{
    auto until = wall::now() + std::chrono::duration<double>(seconds);
    while (frames_ < n && wall::now() < until && running()) read_until("", 0.05);
    return frames_ >= n;
}

bool FakeTerminal::replies_sent_and_frames(int n, double seconds)
{
    auto until = wall::now() + std::chrono::duration<double>(seconds);
    auto all_sent = [&] {
        for (const Due& d : due_)
            if (d.sent < d.reply.times) return false;
        return true;
    };
    while (!all_sent() && wall::now() < until && running()) read_until("", 0.05);
    if (!all_sent()) return false;
    double left = std::chrono::duration<double>(until - wall::now()).count();
    return frames_until(frames_ + n, left > 0 ? left : 0);
}

void FakeTerminal::type(const std::string& bytes)
{
    // A large reply is written as the terminal's queue takes it, reading
    // meanwhile what the program draws, so that neither side waits for
    // the other.
    size_t done = 0;
    while (done < bytes.size()) {
        pollfd fds[2] = {{master, POLLOUT, 0}, {master, POLLIN, 0}};
        if (poll(fds, 2, 20) < 0) break;
        if (fds[0].revents & POLLOUT) {
            ssize_t k = write(master, bytes.data() + done, std::min<size_t>(bytes.size() - done, 4096));
            if (k > 0) done += size_t(k);
            else if (k < 0 && errno != EAGAIN && errno != EINTR) break;
        }
        if (fds[1].revents & POLLIN) {
            char in[65536];
            ssize_t n = read(master, in, sizeof in);
            if (n > 0) take(in, size_t(n), false);   // no reply sent from within one
        }
        if (!(fds[0].revents & POLLOUT) && !running()) break;
    }
}

bool FakeTerminal::running()
{
    int s = 0;
    if (status < 0 && waitpid(pid, &s, WNOHANG) == pid) status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return status < 0;
}

int FakeTerminal::end_by(WayOut way, const std::string& key)
{
    switch (way) {
    case WayOut::key: type(key); break;
    case WayOut::ctrl_c: type("\x03"); break;
    case WayOut::sigterm: kill(pid, SIGTERM); break;
    case WayOut::sighup: kill(pid, SIGHUP); break;
    case WayOut::frames: break;   // it ends by itself
    }
    return end();
}

int FakeTerminal::end()
{
    auto until = wall::now() + std::chrono::seconds(20);
    while (running() && wall::now() < until) {
        read_until("", 0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));   // its end of the terminal may be closed
    }
    // What it wrote last, up to its end of the terminal closing.
    for (pollfd fd{master, POLLIN, 0}; status >= 0 && poll(&fd, 1, 200) > 0;) {
        char bytes[65536];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        take(bytes, size_t(n), false);
    }
    return status;
}

std::string FakeTerminal::put_back_fault() const
{
    for (const char* report : {"ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
        if (shown.find(report) != std::string::npos) return std::string("its sanitizer reported: ") + report;
    size_t left = shown.rfind(leave_screen), last_frame = shown.rfind(frame_end), hidden = shown.rfind(cursor_hidden);
    if (left == std::string::npos) return "the normal screen never came back";
    if (last_frame != std::string::npos && last_frame > left) return "a frame was drawn after the normal screen came back";
    size_t shown_again = shown.rfind(cursor_shown);
    if (hidden != std::string::npos && (shown_again == std::string::npos || shown_again < hidden))
        return "the cursor was not shown again";
    size_t black = shown.rfind(black_background), own = shown.rfind(own_background);
    if (black == std::string::npos) return "the background was not made black";
    if (own == std::string::npos || own < black || own > left) return "the terminal's own background was not put back";
    return "";
}
