// SPDX-License-Identifier: MIT
// retrace_timing.h - the 70 Hz timing of the VGA's display, the one fact the
// retrace (retrace.cpp) and the scan-out (scanout.cpp) both read: each
// frame period begins with the vertical retrace, and the frame is scanned
// out as the retrace ends.
#pragma once

#include <cstdint>

constexpr unsigned retrace_hz = 70;
// Nanoseconds per displayed frame, and of the retrace at its start.
constexpr uint64_t retrace_period_ns = 1000000000ull / retrace_hz;
constexpr uint64_t retrace_length_ns = 1400000ull;

inline bool retrace_at(uint64_t ns) { return ns % retrace_period_ns < retrace_length_ns; }
