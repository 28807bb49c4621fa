// SPDX-License-Identifier: MIT
// keyboard.cpp - the keyboard buffer: the keys waiting to be read, in the
// order they were pressed, fifteen at the most as in the PC's BIOS; a key
// pressed while the buffer is full is lost. A key without a character is one
// key of two codes, 0 and its scan code, read by two pc_getch calls.
#include "keyboard.h"

#include <globe/facts.h>

#include <cstddef>
#include <deque>

namespace {
constexpr size_t capacity = pc_key_buffer_keys;

struct Key {
    int code;
    int scan = -1;   // after a code of 0; -1 for none
};
std::deque<Key> keys;
int scan_to_come = -1;      // the second code of the key read last
bool awaiting_scan;         // a 0 was pushed; its scan code comes next
bool dropping;              // the key being pushed did not fit
}

void keyboard_push(int code)
{
    code &= 0xFF;
    if (awaiting_scan) {
        awaiting_scan = false;
        if (!dropping) keys.back().scan = code;
        return;
    }
    dropping = keys.size() == capacity;
    awaiting_scan = code == 0;
    if (!dropping) keys.push_back({code});
}

bool keyboard_waiting() { return scan_to_come >= 0 || !keys.empty(); }

int keyboard_pop()
{
    if (scan_to_come >= 0) {
        int scan = scan_to_come;
        scan_to_come = -1;
        return scan;
    }
    Key key = keys.front();
    keys.pop_front();
    if (awaiting_scan && keys.empty()) awaiting_scan = false;   // its scan never came: a lone 0
    scan_to_come = key.scan;
    return key.code;
}

void keyboard_clear()
{
    keys.clear();
    scan_to_come = -1;
    awaiting_scan = false;
}
