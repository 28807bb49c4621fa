// SPDX-License-Identifier: MIT
// key_table_test.cpp - the console's one key table (displays/key_table.h)
// against the PC's own codes, as a PC BIOS reference lists them in hex, and
// as the hosts can read it: every window name a key SDL knows, no terminal
// sequence that another starts with (the first would always win), no row
// that an earlier one hides.
#include "key_table.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
std::vector<int> codes(const ConsoleKey& k)
{
    if (k.scan) return {0, k.code};
    return {k.code};
}

const ConsoleKey* row_for(const char* window, bool shift)
{
    for (const ConsoleKey& k : console_keys)
        if (std::strcmp(k.window, window) == 0 && (!k.shift || shift)) return &k;
    return nullptr;
}

TEST(KeyTable, GivesThePCsCodes)
{
    struct Case {
        const char* key;
        bool shift;
        std::vector<int> codes;
    } cases[] = {
        {"Return", false, {0x0D}},    {"Keypad Enter", false, {0x0D}}, {"Escape", false, {0x1B}},
        {"Backspace", false, {0x08}}, {"Tab", false, {0x09}},          {"Tab", true, {0, 0x0F}},
        {"F1", false, {0, 0x3B}},     {"F2", false, {0, 0x3C}},        {"F3", false, {0, 0x3D}},
        {"F4", false, {0, 0x3E}},     {"F5", false, {0, 0x3F}},        {"F6", false, {0, 0x40}},
        {"F7", false, {0, 0x41}},     {"F8", false, {0, 0x42}},        {"F9", false, {0, 0x43}},
        {"F10", false, {0, 0x44}},    {"F11", false, {0, 0x85}},       {"F12", false, {0, 0x86}},
        {"F12", true, {0, 0x86}},     {"Home", false, {0, 0x47}},      {"Up", false, {0, 0x48}},
        {"PageUp", false, {0, 0x49}}, {"Left", false, {0, 0x4B}},      {"Right", false, {0, 0x4D}},
        {"End", false, {0, 0x4F}},    {"Down", false, {0, 0x50}},      {"PageDown", false, {0, 0x51}},
        {"Insert", false, {0, 0x52}}, {"Delete", false, {0, 0x53}},
    };
    for (const Case& c : cases) {
        const ConsoleKey* k = row_for(c.key, c.shift);
        ASSERT_NE(k, nullptr) << c.key;
        EXPECT_EQ(codes(*k), c.codes) << c.key << (c.shift ? " with Shift" : "");
    }
    EXPECT_EQ(std::size(console_keys), std::size(cases) - 1) << "a row the PC's list has not";
}

TEST(KeyTable, EveryHostCanReadIt)
{
    std::set<std::pair<std::string, bool>> windows, pages;
    std::vector<std::string> sequences;
    for (const ConsoleKey& k : console_keys) {
        SDL_Keycode code = SDL_GetKeyFromName(k.window);
        EXPECT_NE(code, SDLK_UNKNOWN) << k.window;
        EXPECT_STREQ(SDL_GetKeyName(code), k.window) << "SDL's own name";
        EXPECT_TRUE(windows.insert({k.window, k.shift}).second) << k.window << ": a row an earlier one hides";
        if (k.page) {
            EXPECT_TRUE(pages.insert({k.page, k.shift}).second) << k.page << ": a row an earlier one hides";
        }
        for (const char* s : k.terminal)
            if (s) sequences.push_back(s);
    }
    for (const std::string& a : sequences)
        for (const std::string& b : sequences)
            if (&a != &b) {
                EXPECT_FALSE(b.starts_with(a)) << "\\e" << a << " and \\e" << b;
            }
    // A row for Shift only must come before the key's row for any.
    for (size_t i = 0; i < std::size(console_keys); ++i) {
        if (!console_keys[i].shift) continue;
        for (size_t j = 0; j < i; ++j) {
            EXPECT_STRNE(console_keys[j].window, console_keys[i].window) << console_keys[i].window;
        }
    }
}
}
