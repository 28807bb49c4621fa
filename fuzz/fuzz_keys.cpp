// SPDX-License-Identifier: MIT
// fuzz_keys.cpp - bytes from a terminal read as keys, arriving in two
// reads split where the input's first byte says, and read back by the
// program one key at a time.
#include "stdin_keys.h"

#include <globe/pc.h>
#include <globe/seam.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    seam_attach(nullptr);   // keys from the input alone, never from the real standard input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    size_t split = data[0] % size;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    stdin_keys_feed(bytes, split);
    stdin_keys_feed(bytes + split, size - 1 - split);
    while (pc_kbhit()) pc_getch();
    return 0;
}
