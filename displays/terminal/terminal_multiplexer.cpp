// SPDX-License-Identifier: MIT
// terminal_multiplexer.cpp - see terminal_multiplexer.h. TMUX and STY are
// what each sets for the programs in it; TERM is what is left of them over
// a link that does not carry those (ssh), where tmux names itself tmux or
// screen, as screen does: TERM screen without TMUX is taken for screen,
// the more careful of the two.
#include "terminal_multiplexer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {
bool set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool term_starts(const char* prefix)
{
    const char* term = std::getenv("TERM");
    return term && std::strncmp(term, prefix, std::strlen(prefix)) == 0;
}
}

Multiplexer terminal_multiplexer()
{
    if (set("TMUX") || term_starts("tmux")) return Multiplexer::tmux;
    if (set("STY") || term_starts("screen")) return Multiplexer::screen;
    return Multiplexer::none;
}

TmuxClient terminal_tmux_client()
{
    TmuxClient client;
    if (!set("TMUX")) return client;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return client;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char tmux[] = "tmux", display[] = "display-message", print[] = "-p";
    char format[] = "#{client_termfeatures} #{allow-passthrough}";
    char* argv[] = {tmux, display, print, format, nullptr};
    pid_t pid = -1;
    bool spawned = posix_spawnp(&pid, tmux, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (pollfd fd{out[0], POLLIN, 0}; spawned && said.size() < 4096;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) break;
        char bytes[512];
        ssize_t n = read(out[0], bytes, sizeof bytes);
        if (n <= 0) break;
        said.append(bytes, size_t(n));
    }
    close(out[0]);
    if (!spawned) return client;
    int status = 0;
    pid_t ended = 0;   // its output closed, it ends a moment later
    const timespec ms{0, 1000000};
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        nanosleep(&ms, nullptr);
    if (ended == 0) {   // still running: not waited for longer
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return client;
    }
    if (ended < 0) return client;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty() || said.back() != '\n') return client;
    said.pop_back();
    const size_t space = said.rfind(' ');   // the format's own: either side may be empty
    if (space == std::string::npos) return client;
    const std::string features = said.substr(0, space), passthrough = said.substr(space + 1);
    client.known = true;
    client.sixel = ("," + features + ",").find(",sixel,") != std::string::npos;
    client.passthrough = passthrough == "on" || passthrough == "all" || passthrough == "1";
    return client;
}

void terminal_through_tmux(std::string_view head, std::string_view sequence, std::string& out)
{
    out.reserve(out.size() + head.size() + sequence.size() + 16);
    out += "\x1bPtmux;";
    for (std::string_view part : {head, sequence})
        for (char c : part) {
            if (c == '\x1b') out += '\x1b';
            out += c;
        }
    out += "\x1b\\";
}
