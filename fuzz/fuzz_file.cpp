// SPDX-License-Identifier: MIT
// fuzz_file.cpp - see fuzz_file.h.
#include "fuzz_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

std::string fuzz_file(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("fuzz-input", 0);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}
