// SPDX-License-Identifier: MIT
// key_echo.cpp - for the key tests: shows a black screen (in a window when
// there is one, as the programs do) and prints every code the console
// reports, one a line, until it reads a q. With --table it prints the
// console's key table instead, a row a line: the window's name of the key,
// the page's (or -), 1 for Shift only, the codes.
#include "displays/key_table.h"

#include <globe/pc.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
        for (const ConsoleKey& k : console_keys) {
            std::printf("%s\t%s\t%d\t", k.window, k.page ? k.page : "-", k.shift);
            if (k.scan) std::printf("0 ");
            std::printf("%d\n", k.code);
        }
        return 0;
    }
    pc_bios_set_mode(0x13);
    for (int c = pc_getch(); c != 'q'; c = pc_getch()) {
        std::printf("%d\n", c);
        std::fflush(stdout);
    }
    pc_bios_set_mode(0x03);
    return 0;
}
