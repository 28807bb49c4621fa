// SPDX-License-Identifier: MIT
// screenshot.cpp - the screen as an indexed-colour 320 x 200 PNG
// (indexed_png.h): the colours the DAC gives each pixel, widened to 8 bits
// as the displays show them, and a pHYs chunk giving the pixels their 5:6
// shape. Written through a temporary file (temp_file.h), so a failed write
// never leaves half a picture. The writer's thread blocks every signal,
// which the thread that runs the program takes; it is started with the
// first screenshot_start and stopped at exit, once the queue is empty.
#include "screenshot.h"

#include "indexed_png.h"
#include "temp_file.h"

#include <globe/facts.h>
#include <globe/setting_rules.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {
struct Shot {
    std::string path;
    std::array<uint8_t, pc_frame_bytes> pixels;
    std::array<uint8_t, pc_dac_bytes> dac;
};

// The writer's thread and what it shares with the rest, under `lock`.
struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Shot>> queue;
    bool writing = false;    // a shot taken off the queue is being written
    bool held = false;       // screenshot_hold
    bool stopping = false;   // at exit: the queue emptied, the thread ends
    std::thread thread;
};
Writer* writer;   // made with the first shot started; never freed, as the thread may outlive static objects
Writer* parents_writer;   // in a child forked since: the parent's, whose thread is not the child's

bool write_png(const std::string& path, const uint8_t* pixels, const uint8_t* dac)
{
    TempFile temp;
    std::string error;
    bool ok = temp_create(path, &temp, &error);
    if (ok && !indexed_png_write(temp.stream, pc_screen_width, pc_screen_height, pixels, dac, true)) {
        ok = false;
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    }
    ok = ok && temp_finish(&temp, &error) && temp_commit(&temp, path, &error);
    if (!ok) {
        temp_discard(&temp);
        std::fprintf(stderr, "%s: screenshot not taken: %s\n", program_name(), error.c_str());
    }
    return ok;
}

// A capture key's shot, to the name it claimed: one line says where it
// went, or the name is given back.
void take(const Shot& shot)
{
    if (write_png(shot.path, shot.pixels.data(), shot.dac.data()))
        std::fprintf(stderr, "%s: screenshot written to %s\n", program_name(), shot.path.c_str());
    else
        unlink(shot.path.c_str());
}

void write_queued()
{
    Writer& w = *writer;
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&] { return w.stopping || (!w.queue.empty() && !w.held); });
        if (w.queue.empty()) return;
        std::unique_ptr<Shot> shot = std::move(w.queue.front());
        w.queue.pop_front();
        w.writing = true;
        hold.unlock();
        take(*shot);
        hold.lock();
        w.writing = false;
        w.changed.notify_all();
    }
}

// At exit: the shots started are written, then the thread ends.
void stop_writer()
{
    if (!writer || !writer->thread.joinable()) return;   // none in this process, or stopped already
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->stopping = true;
    }
    writer->changed.notify_all();
    writer->thread.join();
}

// A child forked from a program with a writer starts one of its own, if
// it takes a screenshot; what the parent's holds is the parent's to write.
void forget_parents_writer()
{
    parents_writer = writer;
    writer = nullptr;
}

bool start_writer()
{
    static const bool fork_handled = pthread_atfork(nullptr, nullptr, forget_parents_writer) == 0;
    if (!fork_handled) return false;
    writer = new Writer;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);   // the thread starts with them blocked
    try {
        writer->thread = std::thread(write_queued);
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!writer->thread.joinable() || std::atexit(stop_writer) != 0) {
        if (writer->thread.joinable()) stop_writer();
        delete writer;
        writer = nullptr;
        return false;
    }
    return true;
}
}

bool screenshot_write(const std::string& path, const uint8_t* pixels, const uint8_t* dac)
{
    screenshot_wait();
    return write_png(path, pixels, dac);
}

void screenshot_start(const std::string& path, const uint8_t* pixels, const uint8_t* dac)
{
    auto shot = std::make_unique<Shot>();
    shot->path = path;
    std::memcpy(shot->pixels.data(), pixels, shot->pixels.size());
    std::memcpy(shot->dac.data(), dac, shot->dac.size());
    if (!writer && !start_writer()) return take(*shot);   // no thread to be had: written here

    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->queue.push_back(std::move(shot));
    }
    writer->changed.notify_all();
}

void screenshot_wait()
{
    if (!writer) return;
    std::unique_lock<std::mutex> hold(writer->lock);
    writer->changed.wait(hold, [] { return writer->queue.empty() && !writer->writing; });
}

void screenshot_hold(bool held)
{
    if (!writer && !start_writer()) return;
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->held = held;
    }
    writer->changed.notify_all();
}
