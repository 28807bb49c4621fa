// SPDX-License-Identifier: MIT
// program.h - what a program's command line asks besides a run: --help
// (its usage, what it does, every setting it reads, where its manual is)
// and --version, answered on standard output; and the one line on standard
// error, with status 2, for a command line it cannot take.
//   const ProgramText text = {"rawglobe", "NAME", "Shows ...\n", "6 rawglobe"};
//   if (program_answered(argc, argv, text)) return 0;
//   if (argc != 2) return program_usage_error(text);
#pragma once

#include <string>

struct ProgramText {
    const char* name;        // "rawglobe"
    const char* arguments;   // "NAME", or "" for none
    const char* about;       // what it does, in a few lines each ending in "\n"
    const char* manual;      // what man takes to show it: "6 rawglobe"
};

// The screen the programs draw on, in words for their texts: "320 x 200,
// 256-colour screen".
std::string program_screen();

// True when the only argument is --help (or -h) or --version, which has then
// been answered.
bool program_answered(int argc, char** argv, const ProgramText& text);
// Writes the usage line on standard error; returns the status to end with.
int program_usage_error(const ProgramText& text);
