// SPDX-License-Identifier: MIT
// stdin_keys.cpp - key presses from standard input, for runs without a
// window: every byte that arrives is one key. From a terminal, the escape
// sequences of keys without a character (arrows, function keys) become 0
// and the key's scan code, as the console reports them (key_table.h); a
// sequence split between two reads is put together again, and an Escape
// that nothing follows for a moment (longer when a paste's read ends in
// it) is the Escape key. Each poll takes all that is waiting, and while a
// paste streams in, what comes within a few milliseconds of the last read,
// so that a big paste goes in at once and Ctrl+C after it (which the
// terminal holds back while its queue is full) acts soon; the keyboard
// buffer keeps the first keys and drops the rest, as a full one did. At
// most a mebibyte a poll, so that endless input lets frames go on.
// Whatever has the shape of a terminal's answer (terminal_query.h) is left
// out, whenever it comes: one cut at a read's end waits for its rest as a
// key's sequence does, and is dropped if that never comes (unless it may be
// the start of a key's, a lone Escape above all, which counts as typed);
// one longer than an answer is passed over, not held, until its end or a
// pause as long as that wait. A bracketed paste's marks are no keys either:
// they tell the terminal whether a paste is still coming.
#include "stdin_keys.h"

#include "key_table.h"
#include "terminal/terminal.h"
#include "terminal/terminal_query.h"

#include <globe/seam.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
constexpr size_t read_at_most = 65536;             // a read: what a pipe holds
constexpr size_t poll_at_most = size_t(1) << 20;   // a poll
constexpr auto paste_wait = milliseconds(5);
constexpr auto lone_escape_after = milliseconds(stdin_keys_cut_wait_ms);
// A sequence cut off at the end of a paste's read is the rest of it still
// on its way (a busy writer, a slow link), not an Escape typed: it is given
// longer, so that a pause in the stream does not end the run.
constexpr auto cut_in_paste_after = milliseconds(stdin_keys_cut_in_paste_wait_ms);

int64_t steady_now_ns()
{
    return std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
int64_t (*now_ns)() = steady_now_ns;
nanoseconds now() { return nanoseconds(now_ns()); }

bool started, at_end, from_terminal;
std::string unfinished;          // the start of a sequence, waiting for the rest
// An answer too long to hold, being passed over until its end (long_csi
// or long_string; an Escape in its text held in `unfinished`, to see
// whether ST follows), or none.
AnswerShape passing = AnswerShape::none;
nanoseconds unfinished_since;    // when the bytes last read came
milliseconds unfinished_for = lone_escape_after;   // how long they may wait

bool pending() { return !unfinished.empty() || passing != AnswerShape::none; }

enum class Match { none, whole, start };

// The table's terminal sequences, each with its bytes packed in a word,
// so that a key is matched in a few instructions (a paste brings millions).
struct Sequence {
    uint32_t bytes;   // byte i at bits 8i
    size_t len;
    const ConsoleKey* key;
};
constexpr size_t longest = 4;

constexpr size_t sequence_count()
{
    size_t n = 0;
    for (const ConsoleKey& k : console_keys)
        for (const char* s : k.terminal) n += s != nullptr;
    return n;
}

constexpr uint32_t packed(const char* p, size_t n)
{
    uint32_t word = 0;
    for (size_t i = 0; i < n && i < longest; ++i) word |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return word;
}

constexpr uint32_t first_bytes(size_t n) { return n >= longest ? ~uint32_t(0) : (uint32_t(1) << (8 * n)) - 1; }

constexpr std::array<Sequence, sequence_count()> sequences = [] {
    std::array<Sequence, sequence_count()> all{};
    size_t i = 0;
    for (const ConsoleKey& k : console_keys)
        for (const char* s : k.terminal)
            if (s) {
                size_t n = std::string_view(s).size();
                all[i++] = {packed(s, n), n, &k};
            }
    return all;
}();

static_assert([] {
    for (const Sequence& s : sequences)
        if (s.len == 0 || s.len > longest) return false;
    return true;
}(), "terminal sequences of one to four bytes, which a word holds");

// Whether the `n` bytes at `p` (after an Escape) begin a key's sequence,
// with its length and key, or are the start of one still coming.
Match match_sequence(const char* p, size_t n, size_t* len, const ConsoleKey** key)
{
    const uint32_t word = packed(p, n);
    Match found = Match::none;
    for (const Sequence& s : sequences) {
        if (s.len <= n) {
            if ((word & first_bytes(s.len)) == s.bytes) {
                *len = s.len;
                *key = s.key;
                return Match::whole;
            }
        } else if ((word & first_bytes(n)) == (s.bytes & first_bytes(n))) {
            found = Match::start;
        }
    }
    return found;
}

// Hands the keys in `bytes` on, leaving out what has the shape of an
// answer; with `finished`, an unfinished sequence at the end counts as the
// bytes it is (the start of an answer that may be no key's: nothing), else
// it waits for the rest.
void push_bytes(const std::string& bytes, bool finished)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (passing != AnswerShape::none) {
            bool ended = false;
            i += terminal_answer_rest(passing, bytes.data() + i, bytes.size() - i, &ended);
            if (ended) passing = AnswerShape::none;
            if (i >= bytes.size()) break;
            if (!ended) {   // an Escape at the end, inside the answer
                unfinished = bytes.substr(i);
                break;
            }
        }
        if (from_terminal && bytes[i] == 27) {
            const std::string_view rest(bytes.data() + i, bytes.size() - i);
            if (rest.starts_with(terminal_paste_start) || rest.starts_with(terminal_paste_end)) {
                terminal_paste_mark(rest[4] == '0');
                i += std::string_view(terminal_paste_start).size() - 1;
                continue;
            }
            size_t len = 0;
            const ConsoleKey* key = nullptr;
            Match m = match_sequence(bytes.data() + i + 1, bytes.size() - i - 1, &len, &key);
            if (m == Match::whole) {
                if (key->scan) seam_key(0);
                seam_key(key->code);
                i += len;
                continue;
            }
            size_t answer = 0;
            AnswerShape shape = terminal_answer_shape(bytes.data() + i, bytes.size() - i, &answer);
            if (shape == AnswerShape::whole || shape == AnswerShape::long_csi || shape == AnswerShape::long_string) {
                if (shape != AnswerShape::whole) passing = shape;
                i += answer - 1;
                continue;
            }
            bool key_start = m == Match::start || i + 1 == bytes.size();
            if ((key_start || shape == AnswerShape::cut) && !finished) {
                unfinished = bytes.substr(i);
                break;
            }
            if (shape == AnswerShape::cut && !key_start) {   // an answer never ended: dropped,
                const size_t last = bytes.size() - 1;           // but an Escape typed after its text is a key
                if (last > i + 1 && bytes[last] == 27 && bytes[i + 1] != '[') {
                    i = last - 1;
                    continue;
                }
                break;
            }
        }
        seam_key(static_cast<unsigned char>(bytes[i]));
    }
    if (pending()) unfinished_since = now();
}

// The unfinished sequence, if its time is up (or no more can come).
void settle_unfinished(bool no_more)
{
    if (!pending() || (!no_more && now() - unfinished_since < unfinished_for)) return;
    passing = AnswerShape::none;
    std::string bytes;
    bytes.swap(unfinished);
    push_bytes(bytes, true);
}
}

void stdin_keys_poll(int timeout_ms)
{
    if (!started) {
        started = true;
        from_terminal = terminal_keys_raw();
    }
    if (at_end) {   // nothing more will come: a wait is just a wait
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return;
    }
    int wait = timeout_ms;
    if (pending()) {
        auto left = std::chrono::duration_cast<milliseconds>(unfinished_for - (now() - unfinished_since));
        wait = std::clamp(int(left.count()) + 1, 0, wait);
    }
    pollfd fd{terminal_keys_fd(), POLLIN, 0};
    // A read of more than typing gives has more behind it, which the writer
    // (the terminal, tmux pasting) sends once there is room: worth waiting
    // for, up to a few milliseconds after each such read, so that the poll
    // takes the paste as fast as it streams in.
    ssize_t n = 0;
    auto more_within = [&] { return size_t(n) >= stdin_keys_pasted ? int(paste_wait.count()) : 0; };
    for (size_t taken = 0; taken < poll_at_most && poll(&fd, 1, !taken ? wait : more_within()) > 0;) {
        char bytes[read_at_most];
        n = fd.revents & POLLIN ? read(fd.fd, bytes, sizeof bytes) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;   // taken from the queue meanwhile (Ctrl+C, Ctrl+Z)
        if (n <= 0) {   // closed or not readable
            at_end = true;
            settle_unfinished(true);
            return;
        }
        taken += size_t(n);
        static std::string all;   // kept, so that a long paste costs no allocation a read
        all.assign(unfinished).append(bytes, size_t(n));
        unfinished.clear();   // the moment runs from the bytes last read
        push_bytes(all, false);
        unfinished_for = size_t(n) >= stdin_keys_pasted ? cut_in_paste_after : lone_escape_after;
    }
    settle_unfinished(false);
}

void stdin_keys_feed(const char* bytes, size_t n)
{
    started = from_terminal = true;
    settle_unfinished(false);
    if (n == 0) return;
    std::string all = unfinished + std::string(bytes, n);
    unfinished.clear();
    push_bytes(all, false);
    unfinished_for = n >= stdin_keys_pasted ? cut_in_paste_after : lone_escape_after;
}

void stdin_keys_use_clock(int64_t (*clock_ns)()) { now_ns = clock_ns ? clock_ns : steady_now_ns; }
