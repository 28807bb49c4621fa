// SPDX-License-Identifier: MIT
// globesaver_options.h - globesaver's command line (globesaver_options.cpp):
// the options a screensaver passes, each with one dash or two, its value
// after it or after an `=`; the usage for --help; and globesaver's one-line
// messages.
#pragma once

#include <string>

struct SaverOptions {
    bool root = false;          // --root: the whole screen
    std::string window_id;      // --window-id
    std::string show;           // plasma, earth or picture (the default by --picture)
    std::string picture;        // --picture FILE
    std::string frame_rate;     // --frame-rate, as GLOBE_FPS takes it
};

// Reads the command line into `options`: -1 where the run goes on, else the
// status it ends with, the usage shown (--help) or a usage error said.
int globesaver_read_options(int argc, char** argv, SaverOptions* options);

// Says `message` on standard error as one line of globesaver's; `status`.
int globesaver_fail(const std::string& message, int status = 1);
