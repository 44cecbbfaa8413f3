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
#include "platform/posix_file_system.h"
#include "tools/book_maker.h"

namespace {

using namespace quillfader;
using Clock = std::chrono::steady_clock;

struct Measured {
    double seconds = 0;
    long peakKib = 0;
    long finds = 0;
};

// Runs the work in a child so that its peak resident memory is its own.
template <class Work>
Measured inChild(Work&& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(1);
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        long finds = work();
        if (::write(pipeEnds[1], &finds, sizeof finds) != sizeof finds) ::_exit(1);
        ::_exit(0);
    }
    Measured m;
    rusage usage{};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakKib = usage.ru_maxrss;
    if (::read(pipeEnds[0], &m.finds, sizeof m.finds) != sizeof m.finds || status != 0) {
        std::fprintf(stderr, "benchmark child failed\n");
        std::exit(1);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return m;
}

long patch(const std::string& path, bool literal) {
    PosixFileSystem fs;
    ChannelTable channels(fs);
    channels.open(1, path, ChannelMode::Byte);
    channels.open(2, path, ChannelMode::Byte);
    long finds = 0;
    OnTagged onTagged = [&](std::int64_t m, int length) {
        ++finds;
        return ScriptBlanker::blank(channels, 2, m, length, "");
    };
    if (literal)
        testing::literalBlockWalk(channels, 1, onTagged);
    else
        TaggedScriptScanner().scan(channels, 1, onTagged);
    channels.closeAll();
    return finds;
}

long pageCacheRead(const std::string& path) {
    PosixFileSystem fs;
    FileHandle handle = fs.open(path, Access::ReadOnly);
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t offset = 0;
    long sum = 0;
    for (std::size_t got; (got = fs.readAt(handle, offset, buffer)) > 0; offset += got)
        sum += buffer[0];
    fs.close(handle);
    return sum & 1;  // keeps the reads from being optimised away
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
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--size-mib")
            sizeMib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (arg == "--scripts")
            scripts = std::atoi(argv[i + 1]);
        else if (arg == "--dir")
            folder = argv[i + 1];
        else {
            std::fprintf(stderr,
                         "usage: quillfader-bench [--size-mib N] [--scripts N] [--dir FOLDER]\n");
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
    pageCacheRead(original);  // warm the cache
    pageCacheRead(fast);
    pageCacheRead(slow);

    Measured floor = inChild([&] { return pageCacheRead(original); });
    Measured scan = inChild([&] { return patch(fast, false); });
    Measured walk = inChild([&] { return patch(slow, true); });
    bool same = sameFile(fast, slow);
    for (const auto& path : {original, fast, slow}) std::filesystem::remove(path);

    std::printf("book: %llu MiB, %d tagged scripts (lengths 100 to 4000)\n",
                static_cast<unsigned long long>(sizeMib), scripts);
    std::printf("%-34s %9s %8s %12s\n", "", "seconds", "MiB/s", "peak RSS KiB");
    auto row = [&](const char* what, const Measured& m) {
        std::printf("%-34s %9.3f %8.0f %12ld\n", what, m.seconds, sizeMib / m.seconds, m.peakKib);
    };
    row("page-cache read, 64 KiB reads", floor);
    row("scan and blanking", scan);
    row("16-byte block walk and blanking", walk);
    std::printf("scan / page-cache read: %.2fx\n", scan.seconds / floor.seconds);
    std::printf("block walk / scan:      %.1fx\n", walk.seconds / scan.seconds);
    std::printf("finds: scan %ld, block walk %ld; patched books %s\n", scan.finds, walk.finds,
                same ? "identical" : "DIFFER");
    return same && scan.finds == scripts && walk.finds == scripts ? 0 : 1;
}
