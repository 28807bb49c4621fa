// SPDX-License-Identifier: MIT
// open_file.h - opens a loader's input file without ever blocking.
//
// open_regular_file(name) is fopen(name, "rb") for regular files; a FIFO, a
// device or a folder counts as a file that cannot be opened, so no name can
// make a loader wait for a writer or read forever. With `follow_links`
// false, a symbolic link at `name` is not followed either: it too counts as
// a file that cannot be opened. Close with fclose.
#pragma once

#include <cstdio>

FILE* open_regular_file(const char* name, bool follow_links = true);
