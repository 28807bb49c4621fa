// SPDX-License-Identifier: MIT
// ports.cpp - the I/O port map of the VGA:
//   3C4h/3C5h sequencer index/data      3D4h/3D5h CRT controller index/data
//   3C7h DAC read index (read: DAC state)  3C8h DAC write index  3C9h DAC data
//   3DAh input status register 1 (read)
// Other ports read as FFh and ignore writes, like an empty bus. Tests can
// have every access traced, with the interrupt flag it was made under.
#include "dac.h"
#include "retrace.h"
#include "vgaregs.h"

#include <globe/pc.h>

namespace {
std::vector<PortAccess>* tracing;

void trace(uint16_t port, uint8_t value, bool write)
{
    if (tracing) tracing->push_back({port, value, write, pc_interrupts_enabled()});
}

uint8_t read_port(uint16_t port)
{
    switch (port) {
    case 0x3C4: return seq_index();
    case 0x3C5: return seq_read();
    case 0x3C7: return dac_state();
    case 0x3C8: return dac_write_index();
    case 0x3C9: return dac_read_data();
    case 0x3D4: return crtc_index();
    case 0x3D5: return crtc_read();
    case 0x3DA: return retrace_status();
    default: return 0xFF;
    }
}
}

void pc_trace_ports(std::vector<PortAccess>* trace_into) { tracing = trace_into; }

void pc_outb(uint16_t port, uint8_t value)
{
    trace(port, value, true);
    switch (port) {
    case 0x3C4: seq_set_index(value); break;
    case 0x3C5: seq_write(value); break;
    case 0x3C7: dac_set_read_index(value); break;
    case 0x3C8: dac_set_write_index(value); break;
    case 0x3C9: dac_write_data(value); break;
    case 0x3D4: crtc_set_index(value); break;
    case 0x3D5: crtc_write(value); break;
    default: break;
    }
}

void pc_outw(uint16_t port, uint16_t value)
{
    pc_outb(port, static_cast<uint8_t>(value & 0xFF));
    pc_outb(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t pc_inb(uint16_t port)
{
    uint8_t value = read_port(port);
    trace(port, value, false);
    return value;
}
