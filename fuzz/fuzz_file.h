// SPDX-License-Identifier: MIT
// fuzz_file.h - an input as a file a loader can open by name: a regular
// file in memory, found again through /proc/self/fd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file's name; each call replaces the previous file.
std::string fuzz_file(const uint8_t* data, size_t size);
