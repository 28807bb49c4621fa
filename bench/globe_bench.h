// SPDX-License-Identifier: MIT
// globe_bench.h - the parts of globe_bench measured in turns after the
// benchmarks, each printing its own table: the sphere draw across texture
// widths, and plasmaglobe itself beside its frame.
#pragma once

void sphere_widths_report(int rounds);
void program_frames_report(int rounds);
