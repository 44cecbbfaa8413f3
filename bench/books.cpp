#include "bench/books.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bench/file.h"
#include "bench/table.h"
#include "patcher/tag_marker.h"

namespace quillfader::bench {
namespace {

constexpr std::uint64_t mib = 1 << 20;
constexpr std::uint64_t piece = 64 * 1024;  // as the program reads

using tools::BookPlan;
using tools::Filler;

BookPlan scripts(std::uint64_t size, int count, int minLength, int maxLength, std::uint64_t seed,
                 Filler filler = Filler::Random) {
    return {size, count, minLength, maxLength, seed, filler};
}

BookPlan filler(std::uint64_t size, Filler filler) {
    return {size, 0, 100, 100, 9, filler};
}

std::string sizeText(std::uint64_t size) {
    if (size % (1024 * mib) == 0) return std::to_string(size / (1024 * mib)) + " GiB";
    if (size % mib == 0) return std::to_string(size / mib) + " MiB";
    return grouped(static_cast<long long>(size)) + " bytes";
}

// The copy's buffer is taken and given back per call, so that the children
// forked later start from a small process.
constexpr std::size_t copyPiece = 1 << 20;

// Reads up to count bytes, fewer only at the end of the file.
std::size_t readFull(int fd, char* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemFailure("cannot read");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Takes the file's pages out of the processor's caches (they stay in the
// page cache). The copy leaves them dirty in the caches of the core that made
// it, and a run placed on another core read them a millisecond slower on the
// typical book than one placed on the same core: every run now starts alike.
void outOfCaches(const std::string& path) {
#if defined(__x86_64__)
    File file(path, O_RDONLY);
    auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    if (size == 0) return;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0);
    if (map == MAP_FAILED) throw systemFailure("cannot map " + path);
    const auto* bytes = static_cast<const char*>(map);
    for (std::size_t at = 0; at < size; at += 64) _mm_clflush(bytes + at);
    _mm_mfence();
    ::munmap(map, size);
#else
    (void)path;
#endif
}

}  // namespace

std::vector<BookKind> benchmarkBooks(bool quick) {
    if (quick)
        return {
            {scripts(4 * mib, 160, 100, 4000, 1)},
            {scripts(2 * mib, 3000, 20, 200, 2)},
            {filler(2 * mib, Filler::Dashes)},
            {filler(2 * mib, Filler::Random)},
            {scripts(8 * mib, 80, 100, 4000, 5)},
            {scripts(4 * mib, 40, 10000, 65535, 6, Filler::Dashes), Twist::CutInLastScript},
            {filler(2 * mib, Filler::Dashes), Twist::PieceEdges},
        };
    return {
        {scripts(4 * mib, 400, 100, 4000, 7)},   {scripts(256 * mib, 10000, 100, 4000, 1)},
        {scripts(64 * mib, 100000, 20, 200, 2)}, {filler(64 * mib, Filler::Dashes)},
        {filler(64 * mib, Filler::Random)},      {scripts(1024 * mib, 10000, 100, 4000, 5)},
    };
}

std::string describe(const BookKind& kind) {
    const BookPlan& plan = kind.plan;
    std::string text = sizeText(plan.size);
    if (kind.twist == Twist::PieceEdges) return text + " of \"-\", scripts across the 64 KiB edges";
    if (plan.scripts == 0)
        return text + (plan.filler == Filler::Dashes ? " of \"-\" after a 16-byte head"
                                                     : " of random bytes");
    text += ", " + grouped(plan.scripts) + " scripts of " + std::to_string(plan.minLength) + "-" +
            std::to_string(plan.maxLength) + " bytes";
    if (plan.filler == Filler::Dashes) text += " among \"-\"";
    if (kind.twist == Twist::CutInLastScript) text += ", the last past the end";
    return text;
}

int makeBook(const BookKind& kind, const std::string& path) {
    auto placed = tools::writeBook(path, kind.plan);
    if (kind.twist == Twist::CutInLastScript && !placed.empty()) {
        const auto& last = placed.back();
        std::filesystem::resize_file(path,
                                     last.marker + static_cast<std::uint64_t>(last.length) / 2);
    }
    if (kind.twist != Twist::PieceEdges) return static_cast<int>(placed.size());

    // Length word and marker from 12 bytes before an edge to 12 after, one
    // step on for each edge; lengths of 30, of 0 (the marker stays) and of 5
    // (part of it stays).
    File book(path, O_WRONLY);
    const char lengths[] = {30, 0, 5};
    int count = 0;
    for (std::uint64_t edge = piece; edge + piece <= kind.plan.size; edge += piece, ++count) {
        std::string script = std::string{lengths[count % 3], '\0'} + tagMarker();
        auto at = static_cast<off_t>(edge - 12 + static_cast<std::uint64_t>(count % 13));
        if (::pwrite(book.fd(), script.data(), script.size(), at) !=
            static_cast<ssize_t>(script.size()))
            throw systemFailure("cannot write " + path);
    }
    return count;
}

void freshCopy(const std::string& from, const std::string& to) {
    File in(from, O_RDONLY), out(to, O_WRONLY | O_CREAT | O_TRUNC);
    auto buffer = std::make_unique<char[]>(copyPiece);
    for (std::size_t got; (got = readFull(in.fd(), buffer.get(), copyPiece)) > 0;) {
        for (std::size_t put = 0; put < got;) {
            ssize_t n = ::write(out.fd(), buffer.get() + put, got - put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw systemFailure("cannot write " + to);
            put += static_cast<std::size_t>(n);
        }
    }
    if (::fsync(out.fd()) != 0) throw systemFailure("cannot flush " + to);
    outOfCaches(to);
}

bool sameBytes(const std::string& a, const std::string& b) {
    if (std::filesystem::file_size(a) != std::filesystem::file_size(b)) return false;
    File x(a, O_RDONLY), y(b, O_RDONLY);
    auto p = std::make_unique<char[]>(copyPiece), q = std::make_unique<char[]>(copyPiece);
    for (std::size_t got; (got = readFull(x.fd(), p.get(), copyPiece)) > 0;)
        if (readFull(y.fd(), q.get(), copyPiece) != got || std::memcmp(p.get(), q.get(), got) != 0)
            return false;
    return true;
}

void writeZeroedRanges(const std::string& original, const std::string& patched,
                       const std::string& ranges) {
    std::vector<std::int64_t> found;
    // A few zeros that were zeros already between two changed bytes join
    // their ranges: a script's zeros make one range, as the program writes it.
    constexpr std::int64_t joined = 64;
    std::int64_t zerosFrom = 0;
    auto mark = [&](std::int64_t from, std::int64_t to) {
        if (!found.empty() && found.back() >= zerosFrom && from - found.back() <= joined)
            found.back() = to;
        else
            found.insert(found.end(), {from, to});
    };
    File x(original, O_RDONLY), y(patched, O_RDONLY);
    auto p = std::make_unique<char[]>(copyPiece), q = std::make_unique<char[]>(copyPiece);
    std::int64_t at = 0;
    for (std::size_t got; (got = readFull(x.fd(), p.get(), copyPiece)) > 0;
         at += static_cast<std::int64_t>(got)) {
        std::size_t patchedGot = readFull(y.fd(), q.get(), got);
        for (std::size_t i = 0; i < got; ++i) {
            auto offset = at + static_cast<std::int64_t>(i);
            if (i >= patchedGot || q[i] != 0) zerosFrom = offset + 1;
            if (i >= patchedGot || p[i] == q[i]) continue;
            if (q[i] != 0) throw std::runtime_error(patched + " holds more than zeros");
            mark(offset, offset + 1);
        }
    }
    auto patchedSize = static_cast<std::int64_t>(std::filesystem::file_size(patched));
    if (patchedSize > at) mark(at, patchedSize);
    File out(ranges, O_WRONLY | O_CREAT | O_TRUNC);
    auto size = static_cast<ssize_t>(found.size() * sizeof found[0]);
    if (::write(out.fd(), found.data(), static_cast<std::size_t>(size)) != size)
        throw systemFailure("cannot write " + ranges);
}

}  // namespace quillfader::bench
