// SPDX-License-Identifier: MIT
// turns.cpp - cases measured in turns (turns.h).
#include "turns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
double ns_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

double time_ns(const std::function<void(long)>& run, long n)
{
    auto start = std::chrono::steady_clock::now();
    run(n);
    return ns_since(start);
}
}

Batch batch_of(const std::function<void(long n)>& run, double batch_ns)
{
    long n = 1;
    double ns = time_ns(run, n);
    while (ns < batch_ns / 8 && n < (1l << 40)) ns = time_ns(run, n *= 2);
    const long units = std::max(1l, long(double(n) * batch_ns / std::max(ns, 1.0)));
    return [run, units] { return time_ns(run, units) / double(units); };
}

Rounds take_turns(const std::vector<Batch>& cases, int rounds)
{
    Rounds ns(cases.size(), std::vector<double>(size_t(rounds)));
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < cases.size(); ++i) {
            size_t c = (i + size_t(r)) % cases.size();
            ns[c][size_t(r)] = cases[c]();
        }
    return ns;
}

std::vector<double> over(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratio(a.size());
    for (size_t r = 0; r < a.size(); ++r) ratio[r] = a[r] / b[r];
    return ratio;
}

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

std::string shown(const Spread& s, const char* format)
{
    char median[32], low[32], high[32], text[112];
    std::snprintf(median, sizeof median, format, s.median);
    std::snprintf(low, sizeof low, format, s.low);
    std::snprintf(high, sizeof high, format, s.high);
    std::snprintf(text, sizeof text, "%s (%s-%s)", median, low, high);
    return text;
}
