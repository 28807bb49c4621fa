// SPDX-License-Identifier: MIT
// bios.cpp - the BIOS video service, interrupt 10h function 00h (set mode).
//   13h: 320 x 200 in 256 colours; display memory is cleared (unless bit 7 of
//        the mode number is set) and the VGA starts scanning frames out.
//   03h: 80 x 25 text; graphics mode ends, and console output goes on in
//        the terminal.
// Other modes are not provided and leave the mode as it is.
#include "scanout.h"
#include "vgaregs.h"

#include <globe/pc.h>

#include <cstdio>
#include <cstring>

namespace {
uint8_t mode = 0x03;
}

void pc_bios_set_mode(uint8_t requested)
{
    uint8_t number = requested & 0x7F;
    if (number != 0x13 && number != 0x03) return;
    std::fflush(stdout);
    scanout_catch_up();
    if (number == 0x03) scanout_graphics_end();
    if (!(requested & 0x80)) std::memset(pc_vram(), 0, 65536);
    vgaregs_set_mode(number);
    mode = number;
    if (mode == 0x13) scanout_graphics_begin();
}

uint8_t pc_bios_mode() { return mode; }
