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
// The marker's bytes that pick the places to compare in full: its first,
// its third and its last.
constexpr std::ptrdiff_t third = 2;
constexpr std::ptrdiff_t last = markerLength - 1;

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

// The vector searches take this many places at a time: two SSE2 registers'
// worth, or one of AVX2.
constexpr std::ptrdiff_t block = sizeof(__m256i);
constexpr std::ptrdiff_t halfBlock = sizeof(__m128i);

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
unsigned sse2Candidates(const std::uint8_t* at, __m128i first, __m128i thirdByte,
                        __m128i lastByte) {
    auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i hits =
        _mm_and_si128(_mm_cmpeq_epi8(load(at), first), _mm_cmpeq_epi8(load(at + third), thirdByte));
    hits = _mm_and_si128(hits, _mm_cmpeq_epi8(load(at + last), lastByte));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

const std::uint8_t* findSse2(const std::uint8_t* from, const std::uint8_t* end,
                             const std::uint8_t* marker) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(marker[0]));
    const __m128i thirdByte = _mm_set1_epi8(static_cast<char>(marker[third]));
    const __m128i lastByte = _mm_set1_epi8(static_cast<char>(marker[last]));
    for (; end - from >= block + last; from += block) {
        unsigned candidates = sse2Candidates(from, first, thirdByte, lastByte) |
                              sse2Candidates(from + halfBlock, first, thirdByte, lastByte)
                                  << halfBlock;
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
    const __m256i thirdByte = _mm256_set1_epi8(static_cast<char>(marker[third]));
    const __m256i lastByte = _mm256_set1_epi8(static_cast<char>(marker[last]));
    for (; end - from >= block + last; from += block) {
        __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        __m256i thirds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + third));
        __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + last));
        __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first),
                                        _mm256_cmpeq_epi8(thirds, thirdByte));
        hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(lasts, lastByte));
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
