// SPDX-License-Identifier: MIT
// host.h - the host attached through the seam, for the machine's modules.
#pragma once

#include <globe/seam.h>

// Null when the program was built without one.
const SeamHost* host();
// Runs the check seam_check_when_headless set, when no host is attached.
void check_when_headless();
