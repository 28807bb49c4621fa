// SPDX-License-Identifier: MIT
// capture_writer.h - the captures' own thread, which writes what takes too
// long for the frames to wait on (a screenshot's PNG, a recording scaled
// to 4:3), so that the frames go on meanwhile. Jobs run one after another,
// in the order given, and the program waits for them as it exits.
//
//   capture_writer_queue([shot] { write(shot); });   // returns at once
//   capture_writer_wait();                           // all of them done
#pragma once

#include <functional>

// Runs `job` on the thread; here and now when no thread can be had, or at
// exit once the thread has ended.
void capture_writer_queue(std::function<void()> job);
// Returns once every job queued has run.
void capture_writer_wait();
// For tests: while held, the thread starts no job (until the program exits).
void capture_writer_hold(bool held);
