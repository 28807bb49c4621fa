// SPDX-License-Identifier: MIT
// seam.cpp - the host attached to the machine, the keys it hands over, and
// the check of a program run headless.
#include "host.h"
#include "keyboard.h"

namespace {
const SeamHost* attached;
void (*headless_check)();
}

void seam_attach(const SeamHost* h) { attached = h; }
const SeamHost* host() { return attached; }
void seam_check_when_headless(void (*check)()) { headless_check = check; }
void check_when_headless()
{
    if (!attached && headless_check) headless_check();
}
void seam_key(int code) { keyboard_push(code); }
