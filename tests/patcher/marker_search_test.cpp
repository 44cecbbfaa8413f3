#include "patcher/marker_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "helpers/test_seed.h"
#include "patcher/tag_marker.h"

namespace quillfader {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint8_t* naive(const std::uint8_t* from, const std::uint8_t* end,
                          const std::uint8_t* marker) {
    const std::uint8_t* found = std::search(from, end, marker, marker + tagMarkerLength);
    return found == end ? nullptr : found;
}

// The widest reach of any way of searching before its wide steps: the step
// that brings the AVX-512 loads onto cache lines, then two of its vectors,
// and the reach of the last load.
constexpr std::size_t widestStep = 64 + 128 + tagMarkerLength - 1;

// Every way of searching against the naive one, over the whole of a buffer
// and from every start near its ends (the buffer starts on a cache line), so
// that the wide steps and the narrower steps after them all meet the marker
// at every alignment and at the end of the piece.
void expectAllFindTheSame(const Bytes& bytes, const std::string& what) {
    const Text marker = tagMarker();
    const auto* m = reinterpret_cast<const std::uint8_t*>(marker.data());
    Bytes room(bytes.size() + 64);
    auto* start = room.data() + (64 - reinterpret_cast<std::uintptr_t>(room.data()) % 64) % 64;
    std::copy(bytes.begin(), bytes.end(), start);
    const std::uint8_t* end = start + bytes.size();
    for (const MarkerFinder& finder : markerFinders()) {
        for (std::size_t from = 0; from <= bytes.size(); ++from) {
            if (from == widestStep + 64 && bytes.size() > 3 * widestStep)
                from = bytes.size() - widestStep - 8;
            for (const std::uint8_t* stop :
                 {end, end - std::min<std::size_t>(bytes.size() - from, 1)}) {
                const std::uint8_t* want = naive(start + from, stop, m);
                ASSERT_EQ(finder.find(start + from, stop, m), want)
                    << finder.name << ", " << what << ", from " << from << " to " << (stop - start);
            }
        }
    }
}

TEST(MarkerSearch, EveryWayFindsWhatTheNaiveSearchFinds) {
    const Text marker = tagMarker();
    for (char fill : {'a', '-', 't', 'N'}) {
        for (std::size_t at = 0; at + marker.size() <= 450; ++at) {
            Bytes bytes(450, static_cast<std::uint8_t>(fill));
            std::copy(marker.begin(), marker.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at));
            expectAllFindTheSame(bytes,
                                 std::string("marker at ") + std::to_string(at) + " in " + fill);
        }
    }
    // Would-be markers that differ in one byte only, each byte in turn, and
    // one marker cut short by the end.
    for (std::size_t wrong = 0; wrong < marker.size(); ++wrong) {
        Bytes bytes(300, '-');
        for (std::size_t at = 3; at + marker.size() <= bytes.size(); at += 17) {
            std::copy(marker.begin(), marker.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at));
            bytes[at + wrong] = 'x';
        }
        std::copy(marker.begin(), marker.begin() + 9, bytes.end() - 9);
        expectAllFindTheSame(bytes, "near misses, byte " + std::to_string(wrong));
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(testing::testSeed(7)));
    Bytes bytes(300);
    for (int round = 0; round < 20; ++round) {
        for (auto& b : bytes) b = static_cast<std::uint8_t>("-N1Ft3zx"[random() % 8]);
        for (int k = 0; k < 3; ++k) {
            std::size_t at = random() % (bytes.size() - marker.size());
            std::copy(marker.begin(), marker.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        expectAllFindTheSame(bytes, "random round " + std::to_string(round));
    }
}

}  // namespace
}  // namespace quillfader
