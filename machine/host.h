// SPDX-License-Identifier: MIT
// host.h - the host attached through the seam, for the machine's modules.
#pragma once

#include <globe/seam.h>

// Null when the program was built without one.
const SeamHost* host();
