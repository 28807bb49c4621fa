// SPDX-License-Identifier: MIT
// program.cpp - a program's --help and --version, and its usage line for a
// command line it cannot take. The settings it lists are those the program
// read at start-up, its host's among them.
#include <globe/program.h>

#include <globe/facts.h>
#include <globe/settings.h>

#include <cstdio>
#include <cstring>

namespace {
// "rawglobe NAME" or "plasmaglobe".
void print_command(FILE* to, const ProgramText& text)
{
    std::fprintf(to, "%s%s%s", text.name, *text.arguments ? " " : "", text.arguments);
}
}

std::string program_screen()
{
    return std::to_string(pc_screen_width) + " x " + std::to_string(pc_screen_height) + ", " +
           std::to_string(pc_dac_colours) + "-colour screen";
}

bool program_answered(int argc, char** argv, const ProgramText& text)
{
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", text.name, GLOBE_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0) return false;
    std::printf("Usage: ");
    print_command(stdout, text);
    std::printf("\n       %s --help | --version\n\n%s\nSettings, read from the environment:\n%s\nThe manual: man %s\n",
                text.name, text.about, settings_known().c_str(), text.manual);
    return true;
}

int program_usage_error(const ProgramText& text)
{
    std::fprintf(stderr, "Usage: ");
    print_command(stderr, text);
    std::fprintf(stderr, " (%s --help tells more)\n", text.name);
    return 2;
}
