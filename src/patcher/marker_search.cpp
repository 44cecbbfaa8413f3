#include "patcher/marker_search.h"

#include <cstring>

#include "patcher/tag_marker.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define QUILLFADER_X86_64 1
// The header's inline functions return the C keyword _Bool, which GCC takes
// in C++ and clang does not: a clang build asks the processor itself.
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define QUILLFADER_GLIBC_CPU_FEATURES 1
#endif
#endif

namespace quillfader {
namespace {

constexpr auto markerLength = static_cast<std::ptrdiff_t>(tagMarkerLength);
constexpr std::ptrdiff_t last = markerLength - 1;
// The two of the marker's bytes that pick the places the vector searches
// compare in full: its "F" and its "z", neither of them the "-" that whole
// books may be filled with, and both rare in text.
constexpr std::ptrdiff_t pickA = 4;
constexpr std::ptrdiff_t pickB = 7;

bool markerAt(const std::uint8_t* at, const std::uint8_t* marker) {
    return std::memcmp(at, marker, markerLength) == 0;
}

// A place is compared in full only when its last and first bytes match, so
// runs of the first byte cost no more than any other bytes.
const std::uint8_t* findOneByOne(const std::uint8_t* from, const std::uint8_t* end,
                                 const std::uint8_t* marker) {
    for (; end - from >= markerLength; ++from)
        if (from[last] == marker[last] && from[0] == marker[0] && markerAt(from, marker))
            return from;
    return nullptr;
}

#if QUILLFADER_X86_64

// Each step takes this many places, in two or four vectors, and branches
// once: the piece searched was just read into the cache, and the search
// keeps up with that copy only if the compares are not held up by branches.
constexpr std::ptrdiff_t sse2Step = 4 * sizeof(__m128i);
constexpr std::ptrdiff_t avx2Step = 2 * sizeof(__m256i);
constexpr std::ptrdiff_t avx512Step = 2 * sizeof(__m512i);

// The places among `candidates` (one bit per place from `at`) where the whole
// marker stands.
const std::uint8_t* confirmed(const std::uint8_t* at, std::uint64_t candidates,
                              const std::uint8_t* marker) {
    for (; candidates; candidates &= candidates - 1) {
        const std::uint8_t* place = at + __builtin_ctzll(candidates);
        if (markerAt(place, marker)) return place;
    }
    return nullptr;
}

// Sixteen places, by their two picked bytes; SSE2 is part of every x86-64
// processor.
std::uint64_t sse2Candidates(const std::uint8_t* at, __m128i a, __m128i b) {
    auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(load(at + pickA), a), _mm_cmpeq_epi8(load(at + pickB), b))));
}

const std::uint8_t* findSse2(const std::uint8_t* from, const std::uint8_t* end,
                             const std::uint8_t* marker) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(marker[pickA]));
    const __m128i b = _mm_set1_epi8(static_cast<char>(marker[pickB]));
    for (; end - from >= sse2Step + last; from += sse2Step) {
        std::uint64_t candidates =
            sse2Candidates(from, a, b) | sse2Candidates(from + 16, a, b) << 16 |
            sse2Candidates(from + 32, a, b) << 32 | sse2Candidates(from + 48, a, b) << 48;
        if (candidates)
            if (const std::uint8_t* found = confirmed(from, candidates, marker)) return found;
    }
    return findOneByOne(from, end, marker);
}

// Thirty-two places, on processors that have AVX2.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t avx2Candidates(
    const std::uint8_t* at, __m256i a, __m256i b) {
    const auto* p = reinterpret_cast<const __m256i*>(at + pickA);
    const auto* q = reinterpret_cast<const __m256i*>(at + pickB);
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(p), a), _mm256_cmpeq_epi8(_mm256_loadu_si256(q), b))));
}

__attribute__((target("avx2"))) const std::uint8_t* findAvx2(const std::uint8_t* from,
                                                             const std::uint8_t* end,
                                                             const std::uint8_t* marker) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(marker[pickA]));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(marker[pickB]));
    for (; end - from >= avx2Step + last; from += avx2Step) {
        std::uint64_t candidates = avx2Candidates(from, a, b) | avx2Candidates(from + 32, a, b)
                                                                    << 32;
        if (candidates)
            if (const std::uint8_t* found = confirmed(from, candidates, marker)) return found;
    }
    return findSse2(from, end, marker);
}

// Sixty-four places, on processors that compare bytes in AVX-512 registers.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline std::uint64_t avx512Candidates(
    const std::uint8_t* at, __m512i a, __m512i b) {
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + pickA), a),
                                       _mm512_loadu_si512(at + pickB), b);
}

__attribute__((target("avx512f,avx512bw"))) const std::uint8_t* findAvx512(
    const std::uint8_t* from, const std::uint8_t* end, const std::uint8_t* marker) {
    const __m512i a = _mm512_set1_epi8(static_cast<char>(marker[pickA]));
    const __m512i b = _mm512_set1_epi8(static_cast<char>(marker[pickB]));
    // A load that spans two cache lines costs a tenth of the pace: one
    // shorter step first puts the loads of the first picked bytes on lines.
    constexpr std::uintptr_t line = sizeof(__m512i);
    if (end - from >= static_cast<std::ptrdiff_t>(line) + avx512Step + last) {
        const std::uintptr_t ahead =
            (line - (reinterpret_cast<std::uintptr_t>(from) + pickA) % line) % line;
        const std::uint64_t places =
            avx512Candidates(from, a, b) & ((std::uint64_t{1} << ahead) - 1);
        if (const std::uint8_t* found = confirmed(from, places, marker)) return found;
        from += ahead;
    }
    for (; end - from >= avx512Step + last; from += avx512Step) {
        std::uint64_t low = avx512Candidates(from, a, b);
        std::uint64_t high = avx512Candidates(from + 64, a, b);
        if (low | high) {
            if (const std::uint8_t* found = confirmed(from, low, marker)) return found;
            if (const std::uint8_t* found = confirmed(from + 64, high, marker)) return found;
        }
    }
    return findAvx2(from, end, marker);
}

// What the processor and the system offer, asked when the first search
// runs: the compiler's own check asks a dozen questions of the processor at
// start-up, each of them slow in a virtual machine. The GNU C library has
// asked them already and keeps the answers.
struct VectorWidths {
    bool avx2 = false;
    bool avx512 = false;  // its byte compares (AVX-512BW) too
};

#if QUILLFADER_GLIBC_CPU_FEATURES

VectorWidths vectorWidths() {
    VectorWidths widths;
    widths.avx2 = CPU_FEATURE_ACTIVE(AVX2);
    widths.avx512 = widths.avx2 && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
    return widths;
}

#else

__attribute__((target("xsave"))) VectorWidths vectorWidths() {
    VectorWidths widths;
    if (__get_cpuid_max(0, nullptr) < 7) return widths;
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return widths;
    // The system saves the vector registers it has turned on.
    const auto saved = static_cast<unsigned>(_xgetbv(0));
    __cpuid_count(7, 0, a, b, c, d);
    const unsigned ymm = 0x6, zmm = 0xe0;
    widths.avx2 = (saved & ymm) == ymm && (b & bit_AVX2);
    widths.avx512 = widths.avx2 && (saved & zmm) == zmm && (b & bit_AVX512F) && (b & bit_AVX512BW);
    return widths;
}

#endif

#endif

}  // namespace

std::vector<MarkerFinder> markerFinders() {
    std::vector<MarkerFinder> finders;
#if QUILLFADER_X86_64
    // AVX-512 implies AVX2, which the AVX-512 search finishes with.
    const VectorWidths widths = vectorWidths();
    if (widths.avx512) finders.push_back({"AVX-512", findAvx512});
    if (widths.avx2) finders.push_back({"AVX2", findAvx2});
    finders.push_back({"SSE2", findSse2});
#endif
    finders.push_back({"one by one", findOneByOne});
    return finders;
}

const std::uint8_t* findMarker(const std::uint8_t* from, const std::uint8_t* end,
                               const std::uint8_t* marker) {
    static const auto find = markerFinders().front().find;
    return find(from, end, marker);
}

}  // namespace quillfader
