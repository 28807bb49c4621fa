// keyboard.cpp - the keyboard buffer: key codes waiting to be read, in the
// order they were pressed. Keys without a character take two places, 0 and
// the scan code, as the console delivers them.
#include "keyboard.h"

#include <deque>

namespace {
std::deque<int> waiting;
}

void keyboard_push(int code) { waiting.push_back(code & 0xFF); }
bool keyboard_waiting() { return !waiting.empty(); }

int keyboard_pop()
{
    int code = waiting.front();
    waiting.pop_front();
    return code;
}
