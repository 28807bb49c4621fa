// SPDX-License-Identifier: MIT
// turns.h - cases measured in turns, for a machine that other work keeps
// busy: round after round each case runs one timed batch, a round starting
// one case further on than the round before, so that load that comes and
// goes falls on every case alike. Figures are worked round by round (two
// cases of one round divided) and shown as the median with the range.
//   std::vector<Batch> cases = {batch_of([](long n) { ...n units... })};
//   Rounds ns = take_turns(cases, 7);   // ns[case][round], per unit
#pragma once

#include <functional>
#include <string>
#include <vector>

// One timed batch of a case: the ns it took per unit (a draw, a frame).
using Batch = std::function<double()>;
using Rounds = std::vector<std::vector<double>>;

// A batch of about `batch_ns` of `run`, which does `n` units; the number of
// units is found once, here, by running it.
Batch batch_of(const std::function<void(long n)>& run, double batch_ns = 3e6);

Rounds take_turns(const std::vector<Batch>& cases, int rounds);

// `a` over `b`, round by round.
std::vector<double> over(const std::vector<double>& a, const std::vector<double>& b);

struct Spread {
    double median, low, high;
};
Spread spread(std::vector<double> values);
// "312 (305-330)", each number in printf's `format`.
std::string shown(const Spread& s, const char* format);
