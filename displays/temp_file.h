// SPDX-License-Identifier: MIT
// temp_file.h - output files that appear whole or not at all: written to
// a temporary file beside the target, then renamed over it. The temporary
// file gets a name no one could guess and is created exclusively, so no
// link planted beside the target is ever followed; a link at the target
// itself is replaced, not written through.
//
//   TempFile t;
//   if (!temp_create("earth.raw", &t, &error)) ...   // t.stream is open
//   fwrite(..., t.stream);
//   if (!temp_finish(&t, &error)) ...                // written and closed
//   if (!temp_commit(&t, "earth.raw", &error)) ...   // now in place
//   temp_discard(&t);                                // on any failure
#pragma once

#include <cstdio>
#include <string>

struct TempFile {
    std::string path;
    FILE* stream = nullptr;
};

bool temp_create(const std::string& target, TempFile* out, std::string* error);
// Flushes the data to disk and closes the stream.
bool temp_finish(TempFile* temp, std::string* error);
bool temp_commit(TempFile* temp, const std::string& target, std::string* error);
// Closes and removes a temporary file that is not to be used.
void temp_discard(TempFile* temp);
