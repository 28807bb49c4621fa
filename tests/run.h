// SPDX-License-Identifier: MIT
// run.h - runs a real program for the end-to-end tests: its environment,
// standard input and working folder chosen by the test; its standard
// output, standard error and exit status captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
    std::string out, err;
    int status = -1;   // exit status, or 128 + signal
    long max_rss_kb = 0;   // the most memory it held
};

struct RunOptions {
    std::vector<std::string> env;   // NAME=VALUE, added to a clean GLOBE_* free environment
    std::string input;              // bytes on standard input (then end of file)
    std::string dir;                // working folder; empty: the current one
    int timeout_s = 60;             // killed after this (status 128 + 9)
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// A fresh empty folder under the test's temporary directory.
std::string temp_dir(const std::string& name);
std::string read_file(const std::string& path);
// The names in a folder, sorted: what a run left there.
std::vector<std::string> files_in(const std::string& dir);
void write_file(const std::string& path, const std::string& bytes);

// While it lives, the test runs in `dir` (where the capture keys write);
// back where it was when done.
struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::string& dir) { std::filesystem::current_path(dir); }
    ~InFolder() { std::filesystem::current_path(before); }
};

// While it lives, no file this process writes may grow past `bytes`: a
// write past it fails (EFBIG), as on a full disk, and sends no signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long old_soft_;
    void (*old_handler_)(int);
};
