// SPDX-License-Identifier: MIT
// dac.cpp - the VGA DAC: 256 colour entries of red, green, blue.
//   3C8h write: sets the write index; the next three writes to 3C9h are red,
//               green, blue of that entry, then the index moves on by one.
//   3C7h write: sets the read index; the next three reads of 3C9h give red,
//               green, blue, then the index moves on by one.
//   Only the low 6 bits of a written intensity are kept (0-63).
//   3C8h read gives the write index; 3C7h read gives 0 after a read index
//   was set and 3 after a write index was set.
#include "dac.h"

namespace {
uint8_t entries[256 * 3];
uint8_t write_index, read_index;
int write_part, read_part;   // which of red, green, blue comes next
uint8_t pending[3];          // a write triple is stored when complete
uint8_t state;
}

void dac_set_write_index(uint8_t index)
{
    write_index = index;
    write_part = 0;
    state = 0;
}

void dac_set_read_index(uint8_t index)
{
    read_index = index;
    read_part = 0;
    state = 3;
}

uint8_t dac_write_index() { return write_index; }
uint8_t dac_state() { return state; }

void dac_write_data(uint8_t value)
{
    pending[write_part++] = value & 0x3F;
    if (write_part == 3) {
        for (int c = 0; c < 3; ++c) entries[write_index * 3 + c] = pending[c];
        ++write_index;
        write_part = 0;
    }
}

uint8_t dac_read_data()
{
    uint8_t value = entries[read_index * 3 + read_part++];
    if (read_part == 3) {
        ++read_index;
        read_part = 0;
    }
    return value;
}

const uint8_t* dac_palette() { return entries; }
