// SPDX-License-Identifier: MIT
// vgaregs.cpp - the sequencer (3C4h index, 3C5h data) and the CRT controller
// (3D4h index, 3D5h data): each an index register selecting one of its data
// registers, which keep what is written and read it back. The registers are
// stored; the picture does not change with them.
#include "vgaregs.h"

namespace {
uint8_t seq[256], seq_sel;
uint8_t crtc[256], crtc_sel;
}

void seq_set_index(uint8_t index) { seq_sel = index; }
uint8_t seq_index() { return seq_sel; }
void seq_write(uint8_t value) { seq[seq_sel] = value; }
uint8_t seq_read() { return seq[seq_sel]; }

void crtc_set_index(uint8_t index) { crtc_sel = index; }
uint8_t crtc_index() { return crtc_sel; }
void crtc_write(uint8_t value) { crtc[crtc_sel] = value; }
uint8_t crtc_read() { return crtc[crtc_sel]; }

// The values the BIOS mode set leaves in the registers that unchained set-up
// works on: mode 13h is chain-4 with double-scanned rows, mode 03h is text.
void vgaregs_set_mode(uint8_t mode)
{
    bool graphics = mode == 0x13;
    seq[0x02] = graphics ? 0x0F : 0x03;   // map mask
    seq[0x04] = graphics ? 0x0E : 0x02;   // memory mode
    crtc[0x09] = graphics ? 0x41 : 0x4F;  // maximum scan line
    crtc[0x14] = graphics ? 0x40 : 0x1F;  // underline location
    crtc[0x17] = 0xA3;                    // mode control
}
