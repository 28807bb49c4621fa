// SPDX-License-Identifier: MIT
// terminal_query.cpp - the terminal asked what it can do, in raw keys mode:
// the kitty graphics query (a=q: the terminal answers OK or an error, and
// shows nothing), CSI 16 t (the cell's size in pixels, as CSI 6;H;W t) and
// Primary Device Attributes (CSI c, answered CSI ? A;B;... c), asked last:
// terminals answer in order, and nearly every one answers this, so its
// answer says all answers are in. The answers come on standard input among
// whatever keys are typed; they are taken out and the keys handed on.
// Answers later than the wait (a slow link) are still taken out for a
// while, so that none is read as an Escape and some letters.
#include "terminal_query.h"

#include "stdin_keys.h"
#include "terminal.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
using steady = std::chrono::steady_clock;
constexpr auto wait_at_most = std::chrono::milliseconds(100);
constexpr auto late_answers_for = std::chrono::seconds(1);
constexpr size_t answer_at_most = 256;   // longer is no answer of these

const char kitty_query[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const char kitty_ok[] = "i=31;OK";
const char cell_query[] = "\x1b[16t";
const char attributes_query[] = "\x1b[c";

bool awaiting;              // the device attributes were asked and not yet answered
steady::time_point asked_at;
std::string unread;         // read, and possibly the start of an answer
TerminalAnswers late;       // what late answers said, unused but parsed

enum class Found { answer, none, cut_off };

// The numbers of `text`, separated by ';' (an empty one is 0).
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> n(1, 0);
    for (char c : text) {
        if (c == ';') n.push_back(0);
        else n.back() = std::min(n.back() * 10 + (c - '0'), 100000);
    }
    return n;
}

// Whether the Escape at `b[i]` begins an answer; its end in `*end`.
Found answer_at(const std::string& b, size_t i, size_t* end, TerminalAnswers* a)
{
    size_t n = b.size();
    if (i + 1 >= n) return Found::cut_off;
    if (b[i + 1] == '[') {   // CSI ? A;B;... c, or CSI 6;H;W t
        size_t j = i + 2;
        bool query_mark = j < n && b[j] == '?';
        if (query_mark) ++j;
        size_t first = j;
        while (j < n && j - i < answer_at_most && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
        if (j >= n) return Found::cut_off;
        std::vector<int> p = numbers(b.substr(first, j - first));
        if (query_mark && b[j] == 'c') {
            a->answered = true;
            a->sixel = a->sixel || std::find(p.begin() + 1, p.end(), 4) != p.end();   // the first is the class
            *end = j + 1;
            return Found::answer;
        }
        if (!query_mark && b[j] == 't' && p.size() == 3 && p[0] == 6) {
            a->cell_h = p[1];
            a->cell_w = p[2];
            *end = j + 1;
            return Found::answer;
        }
        return Found::none;
    }
    if (b[i + 1] == '_') {   // APC G ... ST
        if (i + 2 >= n) return Found::cut_off;
        if (b[i + 2] != 'G') return Found::none;
        size_t st = b.find("\x1b\\", i + 3);
        if (st == std::string::npos) return n - i < answer_at_most ? Found::cut_off : Found::none;
        a->kitty = a->kitty || b.compare(i + 3, st - i - 3, kitty_ok) == 0;
        *end = st + 2;
        return Found::answer;
    }
    return Found::none;
}

// Standard input and output are one terminal.
bool one_terminal()
{
    struct stat in, out;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && fstat(STDIN_FILENO, &in) == 0 &&
           fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev;
}

// Reads what came within `ms` into `unread`; false at the input's end.
bool read_some(int ms)
{
    pollfd fd{terminal_keys_fd(), POLLIN, 0};
    int ready = poll(&fd, 1, ms);
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char bytes[4096];
    ssize_t n = read(fd.fd, bytes, sizeof bytes);
    if (n > 0) unread.append(bytes, size_t(n));
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

// Takes the answers in `unread` into `a`, the rest handed on as keys (all
// of it once `finished`).
void hand_on(TerminalAnswers* a, bool finished)
{
    std::string keys;
    terminal_answers_take(unread, finished, a, &keys);
    if (!keys.empty()) stdin_keys_feed(keys.data(), keys.size());
}
}

void terminal_answers_take(std::string& bytes, bool finished, TerminalAnswers* answers, std::string* keys)
{
    size_t i = 0;
    while (i < bytes.size()) {
        size_t esc = bytes.find('\x1b', i);
        if (esc == std::string::npos) esc = bytes.size();
        keys->append(bytes, i, esc - i);
        if (esc == bytes.size()) {
            i = esc;
            break;
        }
        size_t end = 0;
        Found f = answer_at(bytes, esc, &end, answers);
        if (f == Found::cut_off && !finished) {
            i = esc;
            break;
        }
        if (f == Found::answer) {
            i = end;
            continue;
        }
        keys->push_back('\x1b');   // a key's; what follows is read as keys
        i = esc + 1;
    }
    bytes.erase(0, i);
}

TerminalAnswers terminal_ask(bool cell_size)
{
    TerminalAnswers a;
    if (!one_terminal() || !terminal_keys_raw()) return a;
    std::string ask = std::string(kitty_query) + (cell_size ? cell_query : "") + attributes_query;
    if (!terminal_write(ask.data(), ask.size())) return a;
    awaiting = true;
    asked_at = steady::now();
    unread.clear();
    while (!a.answered) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(asked_at + wait_at_most - steady::now());
        if (left.count() <= 0 || !read_some(int(left.count()))) break;
        hand_on(&a, false);
    }
    awaiting = !a.answered;
    hand_on(&a, a.answered);
    return a;
}

bool terminal_answers_poll(int timeout_ms)
{
    if (!awaiting) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(asked_at + late_answers_for - steady::now());
    bool more = left.count() > 0 && read_some(std::clamp(int(left.count()), 0, std::max(timeout_ms, 0)));
    hand_on(&late, false);
    if (!more || late.answered) {
        awaiting = false;
        hand_on(&late, true);
    }
    return true;
}
