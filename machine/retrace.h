// SPDX-License-Identifier: MIT
// retrace.h - input status register 1 (3DAh), which shows the vertical
// retrace (retrace_timing.h) in bit 3.
#pragma once

#include <cstdint>

// Port 3DAh read at the present time.
uint8_t retrace_status();
