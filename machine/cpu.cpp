// SPDX-License-Identifier: MIT
// cpu.cpp - the processor: its interrupt flag, and the vector instructions
// it has. Nothing interrupts this single-threaded machine; the flag is kept
// so that code and tests can see where it runs with interrupts disabled.
// The vector sets are the host processor's, as the C library finds them
// usable (a set the system hides from programs counts as missing).
#include <globe/pc.h>
#include <globe/setting_rules.h>
#include <globe/settings.h>

#include <cstring>

#if defined(__x86_64__) && defined(__GLIBC__)
#if defined(__clang__)   // the header's functions return C's _Bool, which clang's C++ lacks
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define x86(feature) CPU_FEATURE_ACTIVE(feature)
#else
#define x86(feature) false
#endif
#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#define hwcap(feature) (getauxval(AT_HWCAP) & HWCAP_##feature)
#else
#define hwcap(feature) false
#endif

namespace {
bool interrupts = true;

// Each set's name, in the order of pc_vectors.
#define NAME(name, target, has) #name,
constexpr const char* vector_names[] = {"off", GLOBE_VECTOR_PATHS(NAME)};
#undef NAME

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

// What the processor tells, asked only where the build's target can have
// the set.
bool pc_has_vector(PcVector vector)
{
    switch (vector) {
    case PcVector::off: return true;
#define HAS(name, target, has) \
    case PcVector::name: return target && (has);
        GLOBE_VECTOR_PATHS(HAS)
#undef HAS
    }
    return false;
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
    return setting_alternatives(names);
}

PcVector pc_vector() { return in_use(); }

bool pc_vector_use(PcVector vector)
{
    if (!pc_has_vector(vector)) return false;
    in_use() = vector;
    return true;
}
