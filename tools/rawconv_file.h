// SPDX-License-Identifier: MIT
// rawconv_file.h - output files that appear whole or not at all: written to
// a temporary file beside the target, then renamed over it. A temporary
// file is removed on every failure, also when Ctrl+C, SIGTERM or SIGHUP
// ends the program while it is being written.
//
//   TempFile t;
//   if (!temp_create("earth.raw", &t, &error)) ...   // t.stream is open
//   fwrite(..., t.stream);
//   if (!temp_finish(&t, &error)) ...                // written and closed
//   if (!temp_commit(&t, "earth.raw", &error)) ...   // now in place
//   temp_discard(&t);                                // on any failure
//
// Two files that belong together go in place with temp_commit_both.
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

// Puts two finished temporary files in place, or neither: until the second
// rename has succeeded the first target's old file is kept aside, and put
// back if that rename fails. Ctrl+C, SIGTERM and SIGHUP wait until both are
// in place or both old files are back. Only a SIGKILL or a power cut between
// the two renames can still leave the new `first` beside the old `second`,
// with the old `first` kept as a FIRST.XXXXXX file beside it. On failure
// the temporary files are left to temp_discard.
bool temp_commit_both(TempFile* first, const std::string& first_target, TempFile* second,
                      const std::string& second_target, std::string* error);
