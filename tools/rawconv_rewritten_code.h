// SPDX-License-Identifier: MIT
// rawconv_rewritten_code.h - whether this processor runs code as it was
// last written through a second, writable mapping of its pages, the way
// the image library's vector code is compiled at run time. An emulator
// that misses such writes runs the code a page held before; there rawconv
// turns that vector code off.
//
//   if (rewritten_code_goes_stale()) vips_vector_set_enabled(FALSE);
#pragma once

// True where code rewritten in place, with the cache maintenance the
// architecture asks for, was seen to run as it was before. False where it
// runs as written, on a processor this is not asked of (outside 64-bit
// Arm), and where the mappings cannot be made to ask.
bool rewritten_code_goes_stale();
