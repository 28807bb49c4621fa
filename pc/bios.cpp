// bios.cpp - the BIOS video service, interrupt 10h function 00h (set mode).
//   13h: 320 x 200 in 256 colours; display memory is cleared (unless bit 7 of
//        the mode number is set) and the graphics screen is shown.
//   03h: 80 x 25 text; the graphics display goes away and console output
//        goes on in the terminal. The screenshot, if one was asked for, is
//        taken of the screen as it stands as graphics mode ends.
// Other modes are not provided and leave the mode as it is.
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/settings.h"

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
    if (mode == 0x13 && number == 0x03) {
        if (!settings().screenshot.empty()) screenshot_write(settings().screenshot);
        display_leave_graphics();
    }
    if (!(requested & 0x80)) std::memset(pc_vram(), 0, 65536);
    vgaregs_set_mode(number);
    mode = number;
    if (mode == 0x13) display_enter_graphics();
}

uint8_t pc_bios_mode() { return mode; }
