// SPDX-License-Identifier: MIT
// skipped.h - whether a benchmark's run was skipped, in the words of any
// Google Benchmark: 1.8 and later say so in `skipped`, earlier versions in
// `error_occurred`.
#pragma once

template <class R> bool was_skipped(const R& run)
{
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}
