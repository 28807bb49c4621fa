// SPDX-License-Identifier: MIT
// ending_signals_test.cpp - a run ended at once by an ending signal, as a
// converter's handlers end it (temp_catch_ending_signals): what the program
// asked to undo first is undone while the temporary file is still there,
// then the temporary file is gone, and the run ends by that very signal.
// Each in a child process of its own.
#include "ending_signals.h"
#include "temp_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
int told_fd = -1;            // where the undo says what it saw
char temp_path[PATH_MAX];    // the temporary file alive as the signal came

// Says whether the temporary file was still there; async-signal-safe.
void undo()
{
    struct stat st;
    const char seen = lstat(temp_path, &st) == 0 ? 'T' : 'F';
    (void)!write(told_fd, &seen, 1);
}

// Ends by `sig` in a child, a temporary file alive: its status, what the
// undo saw ("" when it never ran) and what the folder holds after.
struct Ended {
    int status;
    std::string undo_saw;
    bool folder_empty;
};
Ended end_child_by(int sig, const std::filesystem::path& folder)
{
    int told[2];
    EXPECT_EQ(pipe(told), 0);
    pid_t child = fork();
    if (child == 0) {
        close(told[0]);
        told_fd = told[1];
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);   // SIGQUIT's default would write one
        TempFile temp;
        std::string error;
        if (!temp_create((folder / "out.png").string(), &temp, &error)) _exit(90);
        std::snprintf(temp_path, sizeof temp_path, "%s", temp.path.c_str());
        ending_signals_undo_first(undo);
        temp_catch_ending_signals();
        raise(sig);
        _exit(91);   // the signal did not end the run
    }
    close(told[1]);
    Ended ended{};
    waitpid(child, &ended.status, 0);
    char c;
    while (read(told[0], &c, 1) == 1) ended.undo_saw += c;
    close(told[0]);
    ended.folder_empty = std::filesystem::is_empty(folder);
    return ended;
}

TEST(EndingSignals, EachUndoesFirstThenRemovesTheTemporaryFilesThenEndsTheRunByItself)
{
    const struct {
        int sig;
        const char* name;
    } cases[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto& c : cases) {
        auto folder = std::filesystem::temp_directory_path() / ("ending_signals_test." + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        Ended ended = end_child_by(c.sig, folder);
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == c.sig)
            << c.name << ": the run did not end by it (status " << ended.status << ")";
        EXPECT_EQ(ended.undo_saw, "T") << c.name << ": the undo ran once, with the temporary file still there";
        EXPECT_TRUE(ended.folder_empty) << c.name << ": the temporary file was left";
        std::filesystem::remove_all(folder);
    }
}
}
