// SPDX-License-Identifier: MIT
// cpu.cpp - the processor's interrupt flag. Nothing interrupts this
// single-threaded machine; the flag is kept so that code and tests can see
// where it runs with interrupts disabled.
#include <globe/pc.h>

namespace {
bool interrupts = true;
}

void pc_disable() { interrupts = false; }
void pc_enable() { interrupts = true; }
bool pc_interrupts_enabled() { return interrupts; }
