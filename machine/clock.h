// SPDX-License-Identifier: MIT
// clock.h - the layer's clock (see clock.cpp): the one place time passes.
#pragma once

#include <cstdint>

// Sleeps until the layer's clock reads `ns`; the virtual and the test clock
// jump there at once.
void clock_sleep_until(uint64_t ns);
// Whether the clock is the virtual or the test clock, which moves only
// through sleeps.
bool clock_is_virtual();
