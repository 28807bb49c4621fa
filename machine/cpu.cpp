// cpu.cpp - the processor: its interrupt flag, and the vector instructions
// it has. Nothing interrupts this single-threaded machine; the flag is kept
// so that code and tests can see where it runs with interrupts disabled.
// The vector sets are the host processor's, as the C library finds them
// usable (a set the system hides from programs counts as missing).
#include <globe/pc.h>
#include <globe/settings.h>

#include <cstring>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <sys/platform/x86.h>
#define GLOBE_X86_FEATURES 1
#endif

namespace {
bool interrupts = true;

// Every set, narrowest first, with its name.
struct VectorSet {
    PcVector vector;
    const char* name;
};
constexpr VectorSet vector_sets[] = {
    {PcVector::off, "off"},
    {PcVector::avx2, "avx2"},
    {PcVector::avx512vbmi, "avx512vbmi"},
};

// The widest set this processor has.
PcVector widest()
{
    PcVector best = PcVector::off;
    for (const VectorSet& set : vector_sets)
        if (pc_has_vector(set.vector)) best = set.vector;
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
    // its foundation.
    case PcVector::avx2: return CPU_FEATURE_ACTIVE(AVX2);
    case PcVector::avx512vbmi:
        return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
               CPU_FEATURE_ACTIVE(BMI2);
#endif
    default: return false;
    }
}

const char* pc_vector_name(PcVector vector)
{
    for (const VectorSet& set : vector_sets)
        if (set.vector == vector) return set.name;
    return "";
}

bool pc_vector_named(const char* name, PcVector* vector)
{
    for (const VectorSet& set : vector_sets)
        if (std::strcmp(set.name, name) == 0) {
            *vector = set.vector;
            return true;
        }
    return false;
}

std::string pc_vector_names()
{
    std::vector<std::string> names;
    for (const VectorSet& set : vector_sets)
        if (pc_has_vector(set.vector)) names.push_back(set.name);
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
