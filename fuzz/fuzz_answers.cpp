// SPDX-License-Identifier: MIT
// fuzz_answers.cpp - what a terminal sends while it is asked what it can do
// (its answers among keys typed meanwhile), arriving in two reads split
// where the input's first byte says. Once no more can come, nothing may be
// left unread: every byte is an answer's or a key's.
#include "terminal_query.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    size_t split = data[0] % size;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::string unread(bytes, split), keys;
    TerminalAnswers answers;
    terminal_answers_take(unread, false, &answers, &keys);
    unread.append(bytes + split, size - 1 - split);
    terminal_answers_take(unread, true, &answers, &keys);
    if (!unread.empty() || keys.size() > size - 1) std::abort();
    return 0;
}
