// SPDX-License-Identifier: MIT
// temp_file.h - output files that appear whole or not at all, for the
// captures and for rawconv: written to a temporary file beside the target,
// then renamed over it. The temporary file gets a name no one could guess
// and is created exclusively, so no link planted beside the target is ever
// followed; a link at the target itself is replaced, not written through.
// Errors are one line that names the target, never the temporary file.
//
//   TempFile t;
//   if (!temp_create("earth.raw", &t, &error)) ...   // t.stream is open
//   fwrite(..., t.stream);
//   if (!temp_finish(&t, &error)) ...                // written and closed
//   if (!temp_commit(&t, "earth.raw", &error)) ...   // now in place
//   temp_discard(&t);                                // on any failure
//
// Two files that belong together go in place with temp_commit_both, which
// keeps a note beside them while it works; what a run cut short in between
// left, the next run that writes them finishes or undoes from the note
// (temp_recover_both).
//
// The temporary files alive are listed where a signal handler can reach
// them: ending_signal_end (ending_signals.h) removes them, from a
// program's own handlers or from those temp_catch_ending_signals installs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct TempFile {
    std::string target;   // the file it is to become, for messages
    std::string path;     // its own name until then
    FILE* stream = nullptr;
};

bool temp_create(const std::string& target, TempFile* out, std::string* error);
// Flushes the data and closes the stream; with `durable`, to the disk too,
// as a file that is kept must be (one only read back and removed need not).
bool temp_finish(TempFile* temp, std::string* error, bool durable = true);
bool temp_commit(TempFile* temp, const std::string& target, std::string* error);
// Closes and removes a temporary file that is not to be used.
void temp_discard(TempFile* temp);

// Puts two finished temporary files in place, or neither: until the second
// rename has succeeded the first target's old file is kept aside, and put
// back if that rename fails. The ending signals wait until both are in
// place or both old files are back. Should the old file not go back, the
// error says which file holds what, and the old file stays where it was
// kept. On failure the temporary files are left to temp_discard.
//
// Nothing can make two renames one: a SIGKILL or a power cut between them
// leaves the new `first` beside the old `second`. So before the first
// rename a note is written at `note` (and flushed to disk) that names the
// temporary files, and it is removed once all is in place; a note left
// behind tells temp_recover_both how far the run came. A run holds the
// note locked (flock) while it works, so that two runs on the same files
// take turns.
bool temp_commit_both(TempFile* first, const std::string& first_target, TempFile* second,
                      const std::string& second_target, const std::string& note, std::string* error);

// Reads the note temp_commit_both left at `note` when it was cut short, if
// any: finishes putting the new files in place where both are still there,
// else puts the old `first` back; then removes the temporary files it
// names and the note. `said` gets one line saying what was done ("" when
// there was nothing to do); false, with `error`, when a rename fails (the
// note then stays, for the next try) or `note` is not such a note.
bool temp_recover_both(const std::string& first_target, const std::string& second_target, const std::string& note,
                       std::string* said, std::string* error);

// Removes every temporary file alive; safe in a signal handler.
void temp_remove_live();
// Has SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files alive,
// then end the program as they would have.
void temp_catch_ending_signals();

// For tests: the renames made from now on (counted from 1, each placing or
// putting back of a file) fail with `error` where bit n - 1 of `which` is
// set, as a failing disk makes them; 0 ends it.
void temp_fail_renames(unsigned which, int error);
// For tests: the temporary names' last six characters (letters and
// digits) tried next, in turn, before random ones, so that a test can put
// something at a name before it is opened.
void temp_offer_names(const std::vector<std::string>& suffixes);
