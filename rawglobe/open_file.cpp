// SPDX-License-Identifier: MIT
// open_file.cpp - see open_file.h. The file is opened non-blocking, so that
// even a FIFO without a writer returns at once, and then checked to be a
// regular file before it is handed over as a stream.
#include "open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* open_regular_file(const char* name, bool follow_links)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}
