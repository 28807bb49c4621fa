// SPDX-License-Identifier: MIT
// keyboard.h - the keyboard buffer: keys waiting for pc_getch, in the order
// they were pressed, at most fifteen (see keyboard.cpp).
#pragma once

void keyboard_push(int code);
bool keyboard_waiting();
int keyboard_pop();
// Empties the buffer, as a run that is to end next does.
void keyboard_clear();
