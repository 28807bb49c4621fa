// SPDX-License-Identifier: MIT
// gif_strings.cpp - see gif_strings.h. At each string's start both choices
// for its first pixel are tried, and from each the table is searched depth
// first, an optional pixel drawn before transparent, for the longest
// string; a tie goes to the one found first. The coder adds the string
// before and this one's first pixel to its table before it reads on, so
// the search sees that entry too.
#include "gif_strings.h"

#include <cstddef>

namespace {
constexpr int max_code = 4095;   // giflib starts its table again on reaching it

uint32_t entry(int code, int pixel) { return uint32_t(code) << 8 | uint32_t(pixel); }

void clear(GifStrings& s)
{
    for (uint32_t e : s.set) s.next[e] = 0;
    s.set.clear();
}

// The longest string at `i` whose first pixel is `first`: into `best` if
// longer than `best_length`.
void longest_from(GifStrings& s, int first, int i, const int16_t* drawn, const uint8_t* optional, int count,
                  int transparent, int& best_length)
{
    s.path.assign(1, int16_t(first));
    s.steps.assign(1, {first, 1, 0});
    while (!s.steps.empty()) {
        GifStringStep& step = s.steps.back();
        if (step.tried == 0 && step.length > best_length) {
            best_length = step.length;
            s.best.assign(s.path.begin(), s.path.begin() + step.length);
        }
        int at = i + step.length;
        int choices = at == count ? 0 : optional[at] ? 2 : 1;
        if (step.tried == choices) {
            s.steps.pop_back();
            continue;
        }
        int pixel = step.tried++ == 0 ? drawn[at] : transparent;
        if (uint16_t code = s.next[entry(step.code, pixel)]) {
            int length = step.length + 1;
            s.path.resize(size_t(length));
            s.path.back() = int16_t(pixel);
            s.steps.push_back({code, length, 0});
        }
    }
}
}

void gif_strings_choose(GifStrings* strings, const int16_t* drawn, const uint8_t* optional, int count,
                        int transparent, int bits, uint8_t* pixels)
{
    GifStrings& s = *strings;
    const int first_code = (1 << bits) + 2;   // after the pixels, the clear code and the end code
    clear(s);
    int next_code = first_code, previous = -1;   // the string before
    for (int i = 0; i < count;) {
        bool adding = previous >= 0 && next_code < max_code;
        if (previous >= 0 && !adding) {
            clear(s);
            next_code = first_code;
        }
        int best_length = 0;
        auto try_first = [&](int first) {
            if (adding) s.next[entry(previous, first)] = uint16_t(next_code);
            longest_from(s, first, i, drawn, optional, count, transparent, best_length);
            if (adding) s.next[entry(previous, first)] = 0;
        };
        if (optional[i]) try_first(transparent);
        try_first(drawn[i]);
        if (adding) {
            s.next[entry(previous, s.best[0])] = uint16_t(next_code++);
            s.set.push_back(entry(previous, s.best[0]));
        }
        int code = s.best[0];
        for (int k = 0; k < best_length; ++k) {
            pixels[i + k] = uint8_t(s.best[size_t(k)]);
            if (k) code = s.next[entry(code, s.best[size_t(k)])];
        }
        previous = code;
        i += best_length;
    }
}
