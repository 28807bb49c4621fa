// SPDX-License-Identifier: MIT
// cpu.cpp - the processor: its interrupt flag, and the vector instructions
// it has. Nothing interrupts this single-threaded machine; the flag is kept
// so that code and tests can see where it runs with interrupts disabled.
// The vector sets are the host processor's, as the C library finds them
// usable (a set the system hides from programs counts as missing).
#include <globe/pc.h>
#include <globe/settings.h>

#include <cstring>
#include <iterator>

#if defined(__x86_64__) && defined(__GLIBC__)
#if defined(__clang__)   // the header's functions return C's _Bool, which clang's C++ lacks
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define GLOBE_X86_FEATURES 1
#endif
#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#define GLOBE_ARM_FEATURES 1
#endif

namespace {
bool interrupts = true;

// Each set's name, in the order of pc_vectors.
constexpr const char* vector_names[] = {"off", "avx2", "avx512vbmi", "neon"};
static_assert(std::size(vector_names) == std::size(pc_vectors));

// The widest set this processor has.
PcVector widest()
{
    PcVector best = PcVector::off;
    for (PcVector vector : pc_vectors)
        if (pc_has_vector(vector)) best = vector;
    return best;
}

PcVector& in_use()
{
    static PcVector vector = settings().simd.value_or(widest());
    return vector;
}
}

void pc_disable() { interrupts = false; }
void pc_enable() { interrupts = true; }
bool pc_interrupts_enabled() { return interrupts; }

bool pc_has_vector(PcVector vector)
{
    switch (vector) {
    case PcVector::off: return true;
#if GLOBE_X86_FEATURES
    // The byte permutes come with AVX-512's byte and word operations, on
    // its foundation; their loops count lanes with BMI2, which every such
    // processor has.
    case PcVector::avx2: return CPU_FEATURE_ACTIVE(AVX2);
    case PcVector::avx512vbmi:
        return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
               CPU_FEATURE_ACTIVE(BMI2);
#endif
#if GLOBE_ARM_FEATURES
    // Advanced SIMD, as the kernel tells: every Linux on 64-bit Arm has it.
    case PcVector::neon: return getauxval(AT_HWCAP) & HWCAP_ASIMD;
#endif
    default: return false;
    }
}

const char* pc_vector_name(PcVector vector) { return vector_names[static_cast<int>(vector)]; }

bool pc_vector_named(const char* name, PcVector* vector)
{
    for (PcVector v : pc_vectors)
        if (std::strcmp(pc_vector_name(v), name) == 0) {
            *vector = v;
            return true;
        }
    return false;
}

std::string pc_vector_names()
{
    std::vector<std::string> names;
    for (PcVector vector : pc_vectors)
        if (pc_has_vector(vector)) names.push_back(pc_vector_name(vector));
    std::string list = names[0];
    for (size_t i = 1; i < names.size(); ++i) list += (i + 1 < names.size() ? ", " : " or ") + names[i];
    return list;
}

PcVector pc_vector() { return in_use(); }

bool pc_vector_use(PcVector vector)
{
    if (!pc_has_vector(vector)) return false;
    in_use() = vector;
    return true;
}
