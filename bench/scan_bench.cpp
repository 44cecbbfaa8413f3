// Scan and blanking against the page-cache floor and the 16-byte block walk,
// on one generated book, side by side in one run.
//
//   quillfader-bench [--size-mib N] [--scripts N] [--dir FOLDER]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patcher/literal_block_walk.h"
#include "patcher/script_blanker.h"
#include "patcher/tagged_script_scanner.h"
#include "platform/posix/file_system.h"
#include "tools/book_maker.h"

namespace {

using namespace quillfader;
using Clock = std::chrono::steady_clock;

struct Measured {
    double seconds = 0;
    long peakKib = 0;
    long finds = 0;
    long readCalls = 0;
    long long bytesRead = 0;
};

// Counts what the work asks of the file system.
class CountingFileSystem : public PosixFileSystem {
  public:
    long calls = 0;
    long long bytes = 0;
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override {
        ++calls;
        bytes += static_cast<long long>(buffer.size());
        return PosixFileSystem::readAt(handle, offset, buffer);
    }
};

// Runs the work in a child so that its peak resident memory is its own.
template <class Work>
Measured inChild(Work&& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(1);
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        Measured counts = work();
        if (::write(pipeEnds[1], &counts, sizeof counts) != sizeof counts) ::_exit(1);
        ::_exit(0);
    }
    Measured m;
    rusage usage{};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (::read(pipeEnds[0], &m, sizeof m) != sizeof m || status != 0) {
        std::fprintf(stderr, "benchmark child failed\n");
        std::exit(1);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    m.seconds = seconds;
    m.peakKib = usage.ru_maxrss;
    return m;
}

Measured patch(const std::string& path, bool literal) {
    CountingFileSystem fs;
    ChannelTable channels(fs);
    channels.open(1, path, ChannelMode::Byte);
    channels.open(2, path, ChannelMode::Byte);
    long finds = 0;
    OnTagged onTagged = [&](std::int64_t m, int length) {
        ++finds;
        return ScriptBlanker::blank(channels, 2, m, length, "", true);
    };
    if (literal)
        testing::literalBlockWalk(channels, 1, onTagged);
    else
        TaggedScriptScanner().scan(channels, 1, onTagged);
    channels.closeAll();
    return {0, 0, finds, fs.calls, fs.bytes};
}

Measured pageCacheRead(const std::string& path) {
    CountingFileSystem fs;
    FileHandle handle = fs.open(path, Access::ReadOnly);
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t offset = 0;
    long sum = 0;
    for (std::size_t got; (got = fs.readAt(handle, offset, buffer)) > 0; offset += got)
        sum += buffer[0];
    fs.close(handle);
    return {0, 0, sum & 1, fs.calls, fs.bytes};  // the sum keeps the reads
}

bool sameFile(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x.read(p.data(), p.size()), y.read(q.data(), q.size()), x.gcount() > 0 || y.gcount() > 0)
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t sizeMib = 256;
    int scripts = 10000;
    std::string folder = std::filesystem::temp_directory_path().string();
    bool withWalk = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--no-walk") {
            withWalk = false;
        } else if (arg == "--size-mib" && hasValue) {
            sizeMib = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--scripts" && hasValue) {
            scripts = std::atoi(argv[++i]);
        } else if (arg == "--dir" && hasValue) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: quillfader-bench [--size-mib N] [--scripts N] [--dir FOLDER] "
                         "[--no-walk]\n");
            return 2;
        }
    }
    std::string base = folder + "/quillfader-bench-" + std::to_string(::getpid());
    std::string original = base + ".tbk", fast = base + "-fast.tbk", slow = base + "-walk.tbk";

    tools::BookPlan plan;
    plan.size = sizeMib << 20;
    plan.scripts = scripts;
    plan.minLength = 100;
    plan.maxLength = 4000;
    plan.seed = 42;
    tools::writeBook(original, plan);
    std::filesystem::copy_file(original, fast);
    std::filesystem::copy_file(original, slow);
    for (const auto& path : {original, fast, slow}) pageCacheRead(path);  // warm the cache

    Measured floor = inChild([&] { return pageCacheRead(original); });
    Measured scan = inChild([&] { return patch(fast, false); });
    Measured walk = withWalk ? inChild([&] { return patch(slow, true); }) : Measured{};
    bool same = !withWalk || sameFile(fast, slow);
    for (const auto& path : {original, fast, slow}) std::filesystem::remove(path);

    std::printf("book: %llu MiB, %d tagged scripts (lengths 100 to 4000)\n",
                static_cast<unsigned long long>(sizeMib), scripts);
    std::printf("%-34s %9s %8s %12s %10s %10s\n", "", "seconds", "MiB/s", "peak RSS KiB", "reads",
                "MiB read");
    auto row = [&](const char* what, const Measured& m) {
        std::printf("%-34s %9.3f %8.0f %12ld %10ld %10.0f\n", what, m.seconds, sizeMib / m.seconds,
                    m.peakKib, m.readCalls, m.bytesRead / 1048576.0);
    };
    row("page-cache read, 64 KiB reads", floor);
    row("scan and blanking", scan);
    std::printf("scan / page-cache read: %.2fx\n", scan.seconds / floor.seconds);
    if (withWalk) {
        row("16-byte block walk and blanking", walk);
        std::printf("block walk / scan:      %.1fx\n", walk.seconds / scan.seconds);
        std::printf("finds: scan %ld, block walk %ld; patched books %s\n", scan.finds, walk.finds,
                    same ? "identical" : "DIFFER");
    }
    bool allFound = scan.finds == scripts && (!withWalk || walk.finds == scripts);
    return same && allFound ? 0 : 1;
}
