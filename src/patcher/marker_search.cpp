#include "patcher/marker_search.h"

#include <cstring>

#include "patcher/tag_marker.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLFADER_X86_64 1
#endif

namespace quillfader {
namespace {

constexpr auto markerLength = static_cast<std::ptrdiff_t>(tagMarkerLength);

bool markerAt(const std::uint8_t* at, const std::uint8_t* marker) {
    return std::memcmp(at, marker, markerLength) == 0;
}

// A place is compared in full only when its last and first bytes match, so
// runs of the first byte cost no more than any other bytes.
const std::uint8_t* findOneByOne(const std::uint8_t* from, const std::uint8_t* end,
                                 const std::uint8_t* marker) {
    for (; end - from >= markerLength; ++from)
        if (from[9] == marker[9] && from[0] == marker[0] && markerAt(from, marker)) return from;
    return nullptr;
}

#if QUILLFADER_X86_64

// The places among `candidates` (one bit per place from `at`) where the whole
// marker stands.
template <class Mask>
const std::uint8_t* confirmed(const std::uint8_t* at, Mask candidates, const std::uint8_t* marker) {
    for (; candidates; candidates &= candidates - 1) {
        const std::uint8_t* place = at + __builtin_ctzll(candidates);
        if (markerAt(place, marker)) return place;
    }
    return nullptr;
}

// Sixteen places at a time, by their first, third and last bytes; SSE2 is
// part of every x86-64 processor.
unsigned sse2Candidates(const std::uint8_t* at, __m128i first, __m128i third, __m128i last) {
    auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i hits =
        _mm_and_si128(_mm_cmpeq_epi8(load(at), first), _mm_cmpeq_epi8(load(at + 2), third));
    hits = _mm_and_si128(hits, _mm_cmpeq_epi8(load(at + 9), last));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

const std::uint8_t* findSse2(const std::uint8_t* from, const std::uint8_t* end,
                             const std::uint8_t* marker) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(marker[0]));
    const __m128i third = _mm_set1_epi8(static_cast<char>(marker[2]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(marker[9]));
    for (; end - from >= 32 + 9; from += 32) {
        unsigned candidates = sse2Candidates(from, first, third, last) |
                              sse2Candidates(from + 16, first, third, last) << 16;
        if (candidates)
            if (const std::uint8_t* found = confirmed(from, candidates, marker)) return found;
    }
    return findOneByOne(from, end, marker);
}

// Thirty-two places at a time, on processors that have AVX2.
__attribute__((target("avx2"))) const std::uint8_t* findAvx2(const std::uint8_t* from,
                                                             const std::uint8_t* end,
                                                             const std::uint8_t* marker) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(marker[0]));
    const __m256i third = _mm256_set1_epi8(static_cast<char>(marker[2]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(marker[9]));
    for (; end - from >= 32 + 9; from += 32) {
        __m256i bytes0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        __m256i bytes2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2));
        __m256i bytes9 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 9));
        __m256i hits =
            _mm256_and_si256(_mm256_cmpeq_epi8(bytes0, first), _mm256_cmpeq_epi8(bytes2, third));
        hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(bytes9, last));
        auto candidates = static_cast<unsigned>(_mm256_movemask_epi8(hits));
        if (candidates)
            if (const std::uint8_t* found = confirmed(from, candidates, marker)) return found;
    }
    return findSse2(from, end, marker);
}

#endif

}  // namespace

std::vector<MarkerFinder> markerFinders() {
    std::vector<MarkerFinder> finders;
#if QUILLFADER_X86_64
    if (__builtin_cpu_supports("avx2")) finders.push_back({"AVX2", findAvx2});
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
