// SPDX-License-Identifier: MIT
// gif_lzw.cpp - see gif_lzw.h. The table as a decoder builds it: after
// the clear code the values alone, then for each code after the first the
// string before followed by the first value of this one, up to 4096
// entries; the coder adds that entry one string early, as it knows the
// value that follows. A code is as wide as the decoder reads it: one bit
// more than the code size at first, growing as the table does, 12 bits at
// most (GIF89a, appendix F).
#include "gif_lzw.h"

#include <algorithm>
#include <bit>

namespace {
constexpr int table_size = 4096;
// The strings followed after each candidate: past 2, a tenth of a percent
// smaller at half as much time again.
constexpr int lookahead = 2;
// The candidates: strings of the longest lengths found, so many of them.
// Shorter ones next to long ones seldom reach further, and a screen of one
// colour, whose strings grow to hundreds of pixels, would take a tenth of
// a second with them all.
constexpr int candidate_lengths = 16;
// The table is tried started again after every so many codes, these
// apart, which never lets it fill: the Earth's turning recording comes
// out 3.8 % smaller for them, and with twice as many tried 0.05 % smaller
// still.
constexpr int clear_intervals[] = {256, 384, 512, 768, 1024, 1536, 2048, 3072};

// A string's key: its code and the value after it, plus one, never 0.
uint32_t entry(int code, int value) { return (uint32_t(code) << 8 | uint32_t(value)) + 1; }
uint32_t first_slot(uint32_t key) { return key * 2654435761u >> (32 - GifLzw::slot_bits); }
constexpr uint32_t slot_mask = (1u << GifLzw::slot_bits) - 1;

// A string of the table: its code, how many pixels it covers, its first value.
struct Str {
    int code = -1, length = 0, first = -1;
};

// Where a coding stood before a string: enough to go on from there.
struct Place {
    int at = -1;        // the pixel, -1 for none
    int next_code, written, previous;
    size_t bytes;       // of its data so far
    uint32_t bits_held;
    int held;
};

// How one coding goes.
struct Way {
    int lookahead;      // strings followed after each candidate, 0 for the longest always
    int clear_after;    // the table started again after each so many codes; 0: when it is full
    bool keep_full;     // a full table kept to the end rather than started again
};

struct Coding {
    GifLzw& lzw;
    const GifLzwImage& image;
    Way way;
    int first;          // the first string's code: after the values, clear and end
    int next_code;      // the entry the coder adds next
    int written = 0;    // codes since the last clear
    int previous = -1;  // the string before, -1 after a clear
    std::vector<uint8_t>& out;
    uint32_t bits_held = 0;
    int held = 0;
    std::vector<uint32_t> tried;   // the slots of entries added for a search, to be taken back, last first
    struct Step {
        int code, length, tried;   // a string followed through the table, and the choices tried after it
    };
    std::vector<Step> steps;       // the search's path
    std::vector<Str> candidates;   // by length, the first found of each

    Coding(GifLzw& l, const GifLzwImage& i, Way w, std::vector<uint8_t>& o)
        : lzw(l), image(i), way(w), first((1 << i.bits) + 2), next_code(first), out(o)
    {
    }

    int choices(int at) const { return image.optional && image.optional[at] ? 2 : 1; }
    int value_at(int at, int choice) const { return choice == 0 ? image.drawn[at] : image.transparent; }

    void put(int code)
    {
        int width = written == 0 ? image.bits + 1 : std::min(12, int(std::bit_width(unsigned(first + written - 1))));
        bits_held |= uint32_t(code) << held;
        for (held += width; held >= 8; held -= 8, bits_held >>= 8) out.push_back(uint8_t(bits_held));
    }
    void flush()
    {
        if (held) out.push_back(uint8_t(bits_held));
        held = 0;
    }
    // The code of the string `key` names, 0 for none.
    uint16_t find(uint32_t key) const
    {
        for (uint32_t at = first_slot(key);; at = (at + 1) & slot_mask) {
            if (lzw.keys[at] == key) return lzw.codes[at];
            if (lzw.keys[at] == 0) return 0;
        }
    }
    // The entries are taken out only all at once or last first, so that
    // no search passes an emptied slot.
    void empty_table()
    {
        for (uint32_t at : lzw.used) lzw.keys[at] = 0;
        lzw.used.clear();
    }
    void clear()
    {
        put(1 << image.bits);
        empty_table();
        next_code = first;
        written = 0;
        previous = -1;
    }

    // The entry of `code` followed by `value` at the next code, if there
    // is room; an entry the table has already keeps its code, but the
    // decoder gives the next one to it all the same. `trial`: to be taken
    // back by untry.
    void add(int code, int value, bool trial)
    {
        if (next_code >= table_size) return;
        uint32_t key = entry(code, value), at = first_slot(key);
        for (; lzw.keys[at] != 0; at = (at + 1) & slot_mask)
            if (lzw.keys[at] == key) break;
        if (lzw.keys[at] == 0) {
            lzw.keys[at] = key;
            lzw.codes[at] = uint16_t(next_code);
            (trial ? tried : lzw.used).push_back(at);
        }
        ++next_code;
    }
    void untry(size_t keep, int code)
    {
        while (tried.size() > keep) lzw.keys[tried.back()] = 0, tried.pop_back();
        next_code = code;
    }

    // Every string of the table at `at` whose first value is `value`, with
    // `before` (or -1) the string before it, depth first, drawn values
    // before transparent ones: `visit` gets each.
    template <class Visit>
    void strings_from(int at, int value, int before, Visit&& visit)
    {
        size_t keep = tried.size();
        int code = next_code;
        if (before >= 0) add(before, value, true);   // the entry the coder adds before it reads on
        size_t bottom = steps.size();
        steps.push_back({value, 1, 0});
        while (steps.size() > bottom) {
            Step& s = steps.back();
            if (s.tried == 0) visit(Str{s.code, s.length, value});
            int next = at + s.length, n = next < image.count ? choices(next) : 0;
            if (s.tried == n) {
                steps.pop_back();
                continue;
            }
            uint16_t c = find(entry(s.code, value_at(next, s.tried++)));
            if (c && n == 1) s = {c, s.length + 1, 0};   // nothing else to try here: the string goes on in place
            else if (c) steps.push_back({c, s.length + 1, 0});
        }
        untry(keep, code);
    }

    // The longest string at `at`, the string before being `before`.
    Str longest(int at, int before)
    {
        Str best;
        for (int c = choices(at) - 1; c >= 0; --c)   // transparent first: ties go to it
            strings_from(at, value_at(at, c), before, [&](const Str& s) {
                if (s.length > best.length) best = s;
            });
        return best;
    }

    // How far `lookahead` strings reach after taking `s` at `at`, each the
    // longest, with the entries they add.
    int reach(int at, const Str& s)
    {
        size_t keep = tried.size();
        int code = next_code;
        if (previous >= 0) add(previous, s.first, true);
        int end = at + s.length, before = s.code;
        for (int k = 0; k < way.lookahead && end < image.count; ++k) {
            Str n = longest(end, before);
            add(before, n.first, true);
            end += n.length;
            before = n.code;
        }
        untry(keep, code);
        return end;
    }

    // The string taken at `at`: the longest, or with lookahead the one after
    // which the strings reach furthest, the longer of those that tie, among
    // the candidates.
    Str choose(int at)
    {
        if (way.lookahead == 0) return longest(at, previous);
        candidates.assign(1, Str{});
        for (int c = choices(at) - 1; c >= 0; --c)
            strings_from(at, value_at(at, c), previous, [&](const Str& s) {
                if (size_t(s.length) >= candidates.size()) candidates.resize(size_t(s.length) + 1);
                if (candidates[size_t(s.length)].length == 0) candidates[size_t(s.length)] = s;
            });
        int longest_length = int(candidates.size()) - 1;
        Str best;
        int best_reach = -1;
        for (int l = longest_length; l >= 1 && l > longest_length - candidate_lengths; --l) {
            const Str& s = candidates[size_t(l)];
            if (s.length == 0) continue;
            int r = reach(at, s);
            if (r > best_reach) best_reach = r, best = s;
        }
        return best;
    }

    Place place(int at) const { return {at, next_code, written, previous, out.size(), bits_held, held}; }

    // Codes the image. `marks`: where each of `marks_at` codes have been
    // written since the clear code that starts the data, as far as no
    // other clear came before. `from`: goes on from such a place of a
    // coding whose data so far is `before`, which shares everything up
    // to there, as a coding that starts the table again there does.
    void run(int marks_count = 0, const int* marks_at = nullptr, Place* marks = nullptr, const Place* from = nullptr,
             const std::vector<uint8_t>* before = nullptr)
    {
        int at = 0;
        if (from) {
            out.assign(before->begin(), before->begin() + std::ptrdiff_t(from->bytes));
            at = from->at, next_code = from->next_code, written = from->written, previous = from->previous;
            bits_held = from->bits_held, held = from->held;
        } else {
            out.clear();
            put(1 << image.bits);   // decoders expect a clear code first
        }
        int mark = 0;
        for (; at < image.count;) {
            for (; mark < marks_count && marks_at[mark] <= written; ++mark)
                if (marks_at[mark] == written) marks[mark] = place(at);
            bool full = next_code >= table_size;
            if (previous >= 0 && ((full && !way.keep_full) || (way.clear_after && written == way.clear_after))) {
                clear();
                mark = marks_count;   // past this, no coding is the same as this one
            }
            Str s = choose(at);
            if (previous >= 0) add(previous, s.first, false);
            put(s.code);
            ++written;
            previous = s.code;
            at += s.length;
        }
        put((1 << image.bits) + 1);
        flush();
        empty_table();
    }
};
}

void gif_lzw_code(GifLzw* lzw, const GifLzwImage& image, bool search, std::vector<uint8_t>* out)
{
    // The longest strings, the table started again when full; noting where
    // each interval's coding first starts the table again, which up to
    // there codes the same.
    constexpr int intervals = int(std::size(clear_intervals));
    Place clears[intervals];
    Way best{0, 0, false};
    Coding(*lzw, image, best, *out).run(intervals, clear_intervals, clears);
    if (!search) return;
    lzw->first_coded = *out;
    // The table kept when full, or started again every so many codes,
    // with the longest strings; then the best of those with lookahead.
    auto trial = [&](Way way, const Place* from) {
        Coding(*lzw, image, way, lzw->coded).run(0, nullptr, nullptr, from, &lzw->first_coded);
        if (lzw->coded.size() < out->size()) out->swap(lzw->coded), best = way;
    };
    trial(Way{0, 0, true}, nullptr);
    for (int k = 0; k < intervals; ++k)
        if (clears[k].at >= 0) trial(Way{0, clear_intervals[k], false}, &clears[k]);
    best.lookahead = lookahead;
    trial(best, nullptr);
}
