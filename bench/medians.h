// SPDX-License-Identifier: MIT
// medians.h - a console report that also keeps each benchmark's time (its
// median over repetitions, or its one run) and each round's, by the
// benchmark's name and label, for the tables of ratios printed after it.
#pragma once

#include "skipped.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class Medians : public benchmark::ConsoleReporter {
public:
    struct Times {
        double median = 0;            // 0: not run
        std::vector<double> rounds;   // each repetition's, in order
    };
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (was_skipped(run)) continue;
            Times& t = times_[run.run_name.function_name][run.report_label];
            if (run.run_type == Run::RT_Iteration) t.rounds.push_back(run.GetAdjustedRealTime());
            if ((run.run_type == Run::RT_Iteration && run.repetitions <= 1) || run.aggregate_name == "median")
                t.median = run.GetAdjustedRealTime();
        }
    }
    const Times& times(const std::string& name, const std::string& label = "") const
    {
        static const Times none;
        auto by_name = times_.find(name);
        if (by_name == times_.end()) return none;
        auto it = by_name->second.find(label);
        return it == by_name->second.end() ? none : it->second;
    }

private:
    std::map<std::string, std::map<std::string, Times>> times_;
};
