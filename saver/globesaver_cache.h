// SPDX-License-Identifier: MIT
// globesaver_cache.h - a picture of any kind converted into a NAME.raw /
// NAME.pal pair as rawconv converts it, kept in globesaver's cache
// ($XDG_CACHE_HOME/globesaver, else ~/.cache/globesaver, a folder of its
// owner's alone) until another picture is chosen, the picture or
// globesaver changes, or the pair is not what its stamp says
// (globesaver_cache.cpp).
#pragma once

#include <string>

// The pair of `picture` in the cache (its NAME), converted first where the
// cache does not hold it; "" with `error` set when it cannot be had.
std::string globesaver_converted(const std::string& picture, std::string* error);
