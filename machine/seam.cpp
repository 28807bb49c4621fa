// SPDX-License-Identifier: MIT
// seam.cpp - the host attached to the machine, and the keys it hands over.
#include "host.h"
#include "keyboard.h"

namespace {
const SeamHost* attached;
}

void seam_attach(const SeamHost* h) { attached = h; }
const SeamHost* host() { return attached; }
bool seam_attached() { return attached != nullptr; }
void seam_key(int code) { keyboard_push(code); }
