// keyboard.h - the keyboard buffer: key codes waiting for pc_getch, in the
// order they were pressed.
#pragma once

void keyboard_push(int code);
bool keyboard_waiting();
int keyboard_pop();
