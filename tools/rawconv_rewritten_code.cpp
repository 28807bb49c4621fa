// SPDX-License-Identifier: MIT
// rawconv_rewritten_code.cpp - see rawconv_rewritten_code.h. A page of
// memory mapped twice, writable and executable, holds a function that
// returns a number; written, run, written again with another number and
// run again, it must return the new one. Real 64-bit Arm processors do,
// after the data cache is cleaned and the instruction cache invalidated
// for both addresses; an emulator that translated the first function and
// missed the second write runs the first again.
#include "tools/rawconv_rewritten_code.h"

#if defined(__aarch64__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

namespace {
// mov w0, #n; ret
void write_return(uint32_t* code, uint32_t n)
{
    code[0] = 0x52800000 | n << 5;
    code[1] = 0xd65f03c0;
}

void made_visible(void* at)
{
    char* begin = static_cast<char*>(at);
    __builtin___clear_cache(begin, begin + 2 * sizeof(uint32_t));
}
}

bool rewritten_code_goes_stale()
{
    const long page = sysconf(_SC_PAGESIZE);
    const int fd = memfd_create("rawconv-code", MFD_CLOEXEC);
    if (page <= 0 || fd < 0) return false;
    bool stale = false;
    void* run = MAP_FAILED;
    void* write = MAP_FAILED;
    if (ftruncate(fd, page) == 0) {
        run = mmap(nullptr, size_t(page), PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
        write = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (run != MAP_FAILED && write != MAP_FAILED) {
        for (uint32_t n : {1u, 2u}) {
            write_return(static_cast<uint32_t*>(write), n);
            made_visible(write);
            made_visible(run);
            if (reinterpret_cast<uint32_t (*)()>(run)() != n) stale = true;
        }
    }
    if (run != MAP_FAILED) munmap(run, size_t(page));
    if (write != MAP_FAILED) munmap(write, size_t(page));
    close(fd);
    return stale;
}
#else
bool rewritten_code_goes_stale() { return false; }
#endif
