// SPDX-License-Identifier: MIT
// terminal_query.cpp - the terminal asked what it can do, in raw keys mode:
// the kitty graphics query (a=q: the terminal answers OK or an error, and
// shows nothing), CSI 16 t (the cell's size in pixels, as CSI 6;H;W t),
// DECRQM for mode 8452 (CSI ? 8452 $ p, answered CSI ? 8452;V $ y) and
// Primary Device Attributes (CSI c, answered CSI ? A;B;... c), asked last:
// terminals answer in order, and nearly every one answers this, so its
// answer says all answers are in. In tmux, first tmux itself, with the
// pane's cursor put at its top left cell: its attributes (a 4 where it
// draws sixel images itself) and the cell's size; once it has answered,
// so that it has put the outside terminal's cursor where the pane's is,
// the same questions (and DECXCPR, CSI ? 6 n, for that cursor's place) go
// to the terminal outside through the passthrough, and come back only
// where that is on. The answers come on standard input among whatever
// keys are typed; they are taken out and the keys handed on.
// Answers later than the wait (a slow link, a terminal that answers twice)
// are taken out by the keys (stdin_keys.cpp), which leave out whatever has
// an answer's shape, so that none is read as an Escape and some letters.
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

const char kitty_query[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const char kitty_ok[] = "i=31;OK";
const char cell_query[] = "\x1b[16t";
const char attributes_query[] = "\x1b[c";
const char sixel_cursor_query[] = "\x1b[?8452$p";
const char cursor_place_query[] = "\x1b[?6n";
const char cursor_home[] = "\x1b[H";

std::string unread;   // read while the answers are awaited, and possibly the start of one

enum class Found { answer, none, cut_off };

// The numbers of `text`, separated by ';' (an empty one is 0).
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> n(1, 0);
    for (char c : text) {
        if (c == ';') n.push_back(0);
        else if (c >= '0' && c <= '9') n.back() = std::min(n.back() * 10 + (c - '0'), 100000);
    }
    return n;
}

bool in(char c, int lo, int hi) { return static_cast<unsigned char>(c) >= lo && static_cast<unsigned char>(c) <= hi; }

// Whether the Escape at `b[i]` begins an answer; its end in `*end`, what it
// says in `a`.
Found answer_at(const std::string& b, size_t i, size_t* end, TerminalAnswers* a)
{
    size_t len = 0;
    AnswerShape shape = terminal_answer_shape(b.data() + i, b.size() - i, &len);
    if (shape == AnswerShape::cut) return Found::cut_off;
    if (shape != AnswerShape::whole) return Found::none;   // a long one is passed over by the keys
    *end = i + len;
    if (b[i + 1] == '[') {   // CSI ? A;B;... c, CSI 6;H;W t, CSI ? 8452;V $ y, CSI ? R;C;P R
        bool query_mark = b[i + 2] == '?';
        std::vector<int> p = numbers(b.substr(i + 2, len - 3));
        char final = b[i + len - 1];
        if (query_mark && final == 'c') {
            a->answered = true;
            a->sixel = a->sixel || std::find(p.begin() + 1, p.end(), 4) != p.end();   // the first is the class
        } else if (!query_mark && final == 't' && p.size() == 3 && p[0] == 6) {
            a->cell_h = p[1];
            a->cell_w = p[2];
        } else if (query_mark && final == 'y' && p.size() == 2 && p[0] == 8452) {
            a->sixel_cursor_beside = p[1];
        } else if (query_mark && final == 'R' && p.size() >= 2) {
            a->cursor_row = p[0];
            a->cursor_col = p[1];
        }
    } else if (b[i + 1] == '_' && len > 2 && b[i + 2] == 'G') {   // APC G ... ST
        bool st = len >= 5 && b[i + len - 2] == '\x1b';   // else ended by an Escape that begins something else
        size_t body = len - 3 - (st ? 2 : 0);
        a->kitty = a->kitty || b.compare(i + 3, body, kitty_ok) == 0;
    }
    return Found::answer;
}

// Standard input and output are one terminal.
bool one_terminal()
{
    struct stat in, out;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && fstat(STDIN_FILENO, &in) == 0 &&
           fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev;
}

// Reads what came within `ms`, its answers into `a`; false at the input's
// end.
bool read_some(int ms, TerminalAnswers* a)
{
    pollfd fd{terminal_keys_fd(), POLLIN, 0};
    int ready = poll(&fd, 1, ms);
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char bytes[4096];
    ssize_t n = read(fd.fd, bytes, sizeof bytes);
    if (n > 0) terminal_answers_read(bytes, size_t(n), a);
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

AnswerShape terminal_answer_shape(const char* p, size_t n, size_t* len)
{
    if (n < 2) return AnswerShape::cut;
    if (p[1] == '[') {   // parameters and intermediates, then the final byte
        size_t j = 2;
        while (j < n && j < terminal_answer_at_most && in(p[j], 0x20, 0x3F)) ++j;
        if (j == terminal_answer_at_most) {
            *len = j;
            return AnswerShape::long_csi;
        }
        if (j == n) return AnswerShape::cut;
        bool report = p[j] == 'c' || p[j] == 't' || (p[j] == 'y' && p[j - 1] == '$') || (p[j] == 'R' && p[2] == '?');
        if (!report) return AnswerShape::none;
        *len = j + 1;
        return AnswerShape::whole;
    }
    if (p[1] == '_' || p[1] == 'P') {   // APC, DCS
        const void* esc = std::memchr(p + 2, 0x1b, n - 2);
        if (!esc) {
            if (n < terminal_answer_at_most) return AnswerShape::cut;
            *len = n;
            return AnswerShape::long_string;
        }
        size_t k = size_t(static_cast<const char*>(esc) - p);
        if (k + 1 == n) {   // ST, perhaps, cut after its Escape
            if (n < terminal_answer_at_most) return AnswerShape::cut;
            *len = k;
            return AnswerShape::long_string;
        }
        *len = p[k + 1] == '\\' ? k + 2 : k;
        return AnswerShape::whole;
    }
    return AnswerShape::none;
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

size_t terminal_answer_rest(AnswerShape shape, const char* p, size_t n, bool* ended)
{
    *ended = false;
    if (shape == AnswerShape::long_csi) {
        size_t i = 0;
        while (i < n && in(p[i], 0x20, 0x3F)) ++i;
        if (i < n) {
            *ended = true;
            if (in(p[i], 0x40, 0x7E)) ++i;   // its final byte; else ended by a byte that is none of it
        }
        return i;
    }
    const void* esc = std::memchr(p, 0x1b, n);
    if (!esc) return n;
    size_t k = size_t(static_cast<const char*>(esc) - p);
    if (k + 1 == n) return k;
    *ended = true;
    return p[k + 1] == '\\' ? k + 2 : k;   // ST; else an Escape that begins what comes next
}

void terminal_answers_read(const char* bytes, size_t n, TerminalAnswers* answers)
{
    unread.append(bytes, n);
    hand_on(answers, false);
}

void terminal_answers_end(TerminalAnswers* answers) { hand_on(answers, true); }

namespace {
// Writes `ask` and reads what comes until `a` has the device attributes'
// answer or terminal_answers_wait_ms has passed.
void ask_and_wait(const std::string& ask, TerminalAnswers* a, int wait_ms = terminal_answers_wait_ms)
{
    if (!terminal_write(ask.data(), ask.size())) return;
    const auto until = steady::now() + std::chrono::milliseconds(wait_ms);
    while (!a->answered) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - steady::now());
        if (left.count() <= 0 || !read_some(int(left.count()), a)) break;
    }
    terminal_answers_end(a);
}

// tmux asked `own` with the pane's cursor at its top left cell, and once it
// has answered, the terminal outside `outside` through the passthrough
// (unless tmux says it is off), with where that cursor is there.
void ask_tmux_and_outside(const std::string& own, const std::string& outside, TerminalTold* told)
{
    static const TmuxClient client = terminal_tmux_client();
    told->client = client;
    ask_and_wait(cursor_home + own + attributes_query, &told->own);
    if (!told->own.answered || (client.known && !client.passthrough)) return;
    std::string through;
    terminal_through_tmux("", outside + cursor_place_query + attributes_query, through);
    ask_and_wait(through, &told->outside, client.known ? terminal_outside_wait_ms : terminal_answers_wait_ms);
}
}

TerminalTold terminal_ask(bool cell_size, Multiplexer multiplexer)
{
    TerminalTold told;
    if (multiplexer == Multiplexer::screen || !one_terminal() || !terminal_keys_raw()) return told;
    const std::string cell = cell_size ? cell_query : "";
    unread.clear();
    if (multiplexer == Multiplexer::none) {
        ask_and_wait(kitty_query + cell + sixel_cursor_query + attributes_query, &told.own);
        return told;
    }
    ask_tmux_and_outside(cell, kitty_query + cell + sixel_cursor_query, &told);
    return told;
}

bool terminal_ask_pane_place(int* left, int* top)
{
    TerminalTold told;
    unread.clear();
    ask_tmux_and_outside("", "", &told);
    if (told.outside.cursor_row <= 0) return false;
    *left = told.outside.cursor_col - 1;
    *top = told.outside.cursor_row - 1;
    return true;
}
