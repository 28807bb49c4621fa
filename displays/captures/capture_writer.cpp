// SPDX-License-Identifier: MIT
// capture_writer.cpp - the captures' thread (capture_writer.h). It blocks
// every signal, which the thread that runs the program takes; it is started
// with the first job and stopped at exit, once the queue is empty.
#include "capture_writer.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// The thread and what it shares with the rest, under `lock`.
struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool running = false;    // a job taken off the queue is running
    bool held = false;       // capture_writer_hold
    bool stopping = false;   // at exit: the queue emptied, the thread ends
    std::thread thread;
};
Writer* writer;   // made with the first job; never freed, as the thread may outlive static objects
Writer* parents_writer;   // in a child forked since: the parent's (its thread is not the child's), kept only so that a leak checker sees it held
bool stopped;             // at exit, the thread has ended: later jobs run where they are given

void run_queued()
{
    Writer& w = *writer;
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&] { return w.stopping || (!w.queue.empty() && !w.held); });
        if (w.queue.empty()) return;
        std::function<void()> job = std::move(w.queue.front());
        w.queue.pop_front();
        w.running = true;
        hold.unlock();
        job();
        hold.lock();
        w.running = false;
        w.changed.notify_all();
    }
}

// At exit: the jobs queued run, then the thread ends.
void stop_writer()
{
    if (!writer || !writer->thread.joinable()) return;   // none in this process, or stopped already
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->stopping = true;
    }
    writer->changed.notify_all();
    writer->thread.join();
    stopped = true;
}

// A child forked from a program with a writer starts one of its own, if
// it needs one; what the parent's holds is the parent's to write.
void forget_parents_writer()
{
    parents_writer = writer;
    writer = nullptr;
}

bool start_writer()
{
    if (stopped) return false;
    static const bool fork_handled = pthread_atfork(nullptr, nullptr, forget_parents_writer) == 0;
    if (!fork_handled) return false;
    writer = new Writer;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);   // the thread starts with them blocked
    try {
        writer->thread = std::thread(run_queued);
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!writer->thread.joinable() || std::atexit(stop_writer) != 0) {
        if (writer->thread.joinable()) stop_writer();
        stopped = false;
        delete writer;
        writer = nullptr;
        return false;
    }
    return true;
}
}

void capture_writer_queue(std::function<void()> job)
{
    if (stopped || (!writer && !start_writer())) return job();
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->queue.push_back(std::move(job));
    }
    writer->changed.notify_all();
}

void capture_writer_wait()
{
    if (!writer || stopped) return;
    std::unique_lock<std::mutex> hold(writer->lock);
    writer->changed.wait(hold, [] { return writer->queue.empty() && !writer->running; });
}

void capture_writer_hold(bool held)
{
    if (!writer && !start_writer()) return;
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->held = held;
    }
    writer->changed.notify_all();
}
