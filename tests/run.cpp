// SPDX-License-Identifier: MIT
// run.cpp - see run.h.
#include "tests/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

RunResult run(const std::vector<std::string>& argv, const RunOptions& options)
{
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GLOBE_", 6) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 &&
            std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env_strings.push_back(*e);
    for (const auto& e : options.env) env_strings.push_back(e);
    std::vector<char*> envp, args;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);

    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (options.input.empty()) close(in[1]);
    else fcntl(in[1], F_SETFL, O_NONBLOCK);
    bool in_open = !options.input.empty();
    RunResult result;
    int fds_open = 2;
    bool out_open = true, err_open = true;
    auto deadline = time(nullptr) + options.timeout_s;
    while (fds_open > 0) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (in_open) fds[n++] = {in[1], POLLOUT, 0};
        if (poll(fds, n, 200) < 0) break;
        if (time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            deadline = time(nullptr) + 3600;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in[1]) {
                ssize_t k = write(in[1], options.input.data() + written, options.input.size() - written);
                if (k > 0) written += size_t(k);
                if (k < 0 || written == options.input.size()) {
                    close(in[1]);
                    in_open = false;
                }
                continue;
            }
            char buf[4096];
            ssize_t k = read(fds[i].fd, buf, sizeof buf);
            bool is_out = fds[i].fd == out[0];
            if (k <= 0) {
                (is_out ? out_open : err_open) = false;
                --fds_open;
            } else {
                (is_out ? result.out : result.err).append(buf, size_t(k));
            }
        }
    }
    if (in_open) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.max_rss_kb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {
// This test process's own folder, removed again when the process ends.
struct ProcessDir {
    std::filesystem::path path;
    ProcessDir()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::filesystem::path(base ? base : "/tmp") / ("globe-test-" + std::to_string(getpid()));
    }
    ~ProcessDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
}

std::string temp_dir(const std::string& name)
{
    static ProcessDir process_dir;
    std::filesystem::path dir = process_dir.path / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the size of files");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, old_handler_);
}
