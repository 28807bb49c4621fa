// SPDX-License-Identifier: MIT
// temp_file.cpp - see temp_file.h. The temporary file gets the mode a
// newly created file would get (0666 less the umask), so the renamed file
// looks like any other output. The live temporary files are listed in fixed
// slots that a signal handler reads without allocating; a slot is filled
// before it is marked live, so a handler never reads half a name. Threads
// fill and empty the slots one at a time (the screenshots are written on
// a thread of their own).
#include "temp_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int max_live = 4;   // a pair, an old file kept aside, and one spare
char live_path[max_live][PATH_MAX];
std::atomic<bool> live_used[max_live];
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

std::mutex slots_lock;

std::atomic<unsigned> failing_renames;   // temp_fail_renames's faults
std::atomic<int> failing_error;
std::atomic<unsigned> renames_made;

void remove_live_and_end(int sig)
{
    temp_remove_live();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Blocks the ending signals for its lifetime: what happens inside is not
// cut in two by one of them.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : ending_signals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Adds a path to the list the signal handlers remove, or takes it off.
bool track(const std::string& path, bool live)
{
    SignalsHeld held;
    std::lock_guard<std::mutex> one_at_a_time(slots_lock);
    for (int i = 0; i < max_live; ++i) {
        if (live && !live_used[i] && path.size() < PATH_MAX) {
            std::memcpy(live_path[i], path.c_str(), path.size() + 1);
            live_used[i].store(true, std::memory_order_release);
            return true;
        }
        if (!live && live_used[i] && path == live_path[i]) {
            live_used[i] = false;
            return true;
        }
    }
    return !live;
}

// `from` renamed to `to`, or the two exchanged, unless a test's fault fails it.
int rename_file(const std::string& from, const std::string& to, unsigned flags = 0)
{
    unsigned made = ++renames_made;
    if (made <= 32 && (failing_renames >> (made - 1) & 1)) {
        errno = failing_error;
        return -1;
    }
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

std::string cannot_write(const std::string& target, int err) { return "cannot write " + target + ": " + std::strerror(err); }

// A fresh name beside `target` that nothing holds, as mkstemp makes them.
std::string unique_name(const std::string& target, int* fd)
{
    std::string name = target + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    *fd = mkstemp(buffer.data());
    return *fd < 0 ? std::string() : std::string(buffer.data());
}

// Puts `temp` at `target`. Whatever was there before stays, under the name
// `*kept`, until it is put back or removed; `kept` is empty when `target`
// did not exist.
bool place_keeping_old(TempFile* temp, const std::string& target, std::string* kept, std::string* error)
{
    kept->clear();
    struct stat st;
    // A folder is never exchanged: the rename below refuses it.
    bool old = lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (old && rename_file(temp->path, target, RENAME_EXCHANGE) == 0) {
        *kept = temp->path;   // the exchange left the old file under the temporary name
        temp->path.clear();
        return true;
    }
    if (old) {
        // A file system without the exchange: the old file gets a second
        // name of its own, then the new one is renamed over the first.
        int fd = -1;
        std::string backup = unique_name(target, &fd);
        bool linked = fd >= 0 && close(fd) == 0 && track(backup, true) && unlink(backup.c_str()) == 0 &&
                      link(target.c_str(), backup.c_str()) == 0;
        if (!linked) {
            *error = cannot_write(target, errno);
            if (fd >= 0) unlink(backup.c_str()), track(backup, false);
            return false;
        }
        *kept = backup;
    }
    if (rename_file(temp->path, target) != 0) {
        *error = cannot_write(target, errno);
        if (!kept->empty()) unlink(kept->c_str()), track(*kept, false), kept->clear();
        return false;
    }
    track(temp->path, false);
    temp->path.clear();
    return true;
}
}

bool temp_create(const std::string& target, TempFile* out, std::string* error)
{
    int fd = -1;
    out->target = target;
    out->path = unique_name(target, &fd);
    if (fd < 0 || !track(out->path, true)) {
        *error = cannot_write(target, fd < 0 ? errno : EMFILE);
        if (fd >= 0) close(fd), unlink(out->path.c_str());
        out->path.clear();
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    out->stream = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!out->stream) {
        *error = cannot_write(target, errno);
        close(fd);
        temp_discard(out);
        return false;
    }
    return true;
}

bool temp_finish(TempFile* temp, std::string* error)
{
    bool ok = std::fflush(temp->stream) == 0 && fsync(fileno(temp->stream)) == 0;
    int err = errno;
    if (std::fclose(temp->stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    temp->stream = nullptr;
    if (!ok) *error = cannot_write(temp->target, err);
    return ok;
}

bool temp_commit(TempFile* temp, const std::string& target, std::string* error)
{
    if (rename_file(temp->path, target) != 0) {
        *error = cannot_write(target, errno);
        return false;
    }
    track(temp->path, false);
    temp->path.clear();
    return true;
}

void temp_discard(TempFile* temp)
{
    if (temp->stream) std::fclose(temp->stream);
    temp->stream = nullptr;
    if (!temp->path.empty()) unlink(temp->path.c_str()), track(temp->path, false);
    temp->path.clear();
}

bool temp_commit_both(TempFile* first, const std::string& first_target, TempFile* second,
                      const std::string& second_target, std::string* error)
{
    SignalsHeld held;
    std::string kept;
    if (!place_keeping_old(first, first_target, &kept, error)) return false;
    if (temp_commit(second, second_target, error)) {
        if (!kept.empty()) unlink(kept.c_str()), track(kept, false);
        return true;
    }
    // The second did not go in place: the first's old file goes back, or
    // the new one away when there was none.
    bool back = kept.empty() ? unlink(first_target.c_str()) == 0 : rename_file(kept, first_target) == 0;
    std::string why = std::strerror(errno);
    if (!kept.empty()) track(kept, false);   // put back, or the user's now, under the name it was kept by
    if (back) return false;
    *error += "; " + first_target + " is the new one and " + second_target + " as it was, ";
    *error += kept.empty() ? "as " + first_target + " could not be removed (" + why + ")"
                           : "and the old " + first_target + " is kept as " + kept + ", as it could not be put back (" +
                                 why + ")";
    return false;
}

void temp_remove_live()
{
    for (int i = 0; i < max_live; ++i)
        if (live_used[i].load(std::memory_order_acquire)) unlink(live_path[i]);
}

void temp_catch_ending_signals()
{
    SignalsHeld held;
    struct sigaction sa {};
    sa.sa_handler = remove_live_and_end;
    sigemptyset(&sa.sa_mask);
    for (int s : ending_signals) sigaddset(&sa.sa_mask, s);
    for (int s : ending_signals) sigaction(s, &sa, nullptr);
}

void temp_fail_renames(unsigned which, int error)
{
    failing_renames = which;
    failing_error = error;
    renames_made = 0;
}
