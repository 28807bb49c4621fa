// SPDX-License-Identifier: MIT
// dac.h - the VGA DAC behind ports 3C7h, 3C8h and 3C9h (see dac.cpp).
#pragma once

#include <cstdint>

void dac_set_read_index(uint8_t index);
void dac_set_write_index(uint8_t index);
uint8_t dac_write_index();
uint8_t dac_state();
void dac_write_data(uint8_t value);
uint8_t dac_read_data();
// The 256 entries as red, green, blue triples of 6-bit intensities.
const uint8_t* dac_palette();
