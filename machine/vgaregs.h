// SPDX-License-Identifier: MIT
// vgaregs.h - the sequencer (3C4h/3C5h) and the CRT controller (3D4h/3D5h),
// each an index register and the data registers it selects.
#pragma once

#include <cstdint>

void seq_set_index(uint8_t index);
uint8_t seq_index();
void seq_write(uint8_t value);
uint8_t seq_read();
void crtc_set_index(uint8_t index);
uint8_t crtc_index();
void crtc_write(uint8_t value);
uint8_t crtc_read();
// Loads the register values a BIOS mode set leaves behind.
void vgaregs_set_mode(uint8_t mode);
