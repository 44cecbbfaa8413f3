// A target book that is no regular file is refused with error 75 before it
// is opened, by the run and by the check that foretells it: opening a FIFO
// would let a writer waiting on it go, and opening a device may act on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "helpers/failure_report.h"
#include "helpers/lock_and_state.h"
#include "helpers/ordinary_user.h"
#include "helpers/program_run.h"
#include "helpers/started_program.h"
#include "helpers/tagged_book.h"
#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

const std::string refused = "Shareware Quillfader - V1.3\r\nWorking.....\r\n" +
                            testing::maskedReport("Path/File access error");

void writeCommand(const testing::TempDir& dir) {
    dir.write("!!!!!!!!.!!C",
              "[Quillfader]\r\nOldName=a.tbk\r\nNewName=target\r\nTaggedObjs=1\r\n");
}

// Makes the target as a file of one kind; the reason when it cannot.
using Maker = std::string (*)(const std::string& path);

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

struct KindCase {
    const char* what;
    Maker make;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }
};

class RefusedKind : public ::testing::TestWithParam<KindCase> {};

// The check's verdict on the folder: what is wrong with it, empty for none.
std::string checkProblem(const testing::TempDir& dir) {
    auto check = testing::runChild({QUILLFADER_CHECK_PATH}, dir);
    if (check.exitStatus == 1 &&
        check.output.find("fails with \"Path/File access error\"") != std::string::npos)
        return "";
    return "the check (exit status " + std::to_string(check.exitStatus) + ") said:\n" +
           check.output;
}

// A watch on the target sees no open of it, by the check or by the run.
TEST_P(RefusedKind, IsReportedAndNeverOpened) {
    testing::TempDir dir;
    const std::string target = dir.file("target");
    if (std::string why = GetParam().make(target); !why.empty()) GTEST_SKIP() << why;
    writeCommand(dir);
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, target.c_str(), IN_OPEN), 0);
    auto opened = [&] {
        char event[4096];
        ssize_t seen = ::read(watch, event, sizeof event);
        return !(seen < 0 && errno == EAGAIN);
    };

    EXPECT_EQ(checkProblem(dir), "");
    EXPECT_FALSE(opened()) << "the check opened the target";
    auto result = testing::runProgram(dir);
    EXPECT_FALSE(opened()) << "the run opened the target";
    ::close(watch);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(testing::withAddressesMasked(result.output), refused);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedKind,
    ::testing::Values(
        KindCase{"folder",
                 [](const std::string& path) {
                     return ::mkdir(path.c_str(), 0777) == 0 ? "" : failure("mkdir");
                 }},
        KindCase{"FIFO",
                 [](const std::string& path) {
                     return ::mkfifo(path.c_str(), 0666) == 0 ? "" : failure("mkfifo");
                 }},
        KindCase{"socket",
                 [](const std::string& path) {
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     if (path.size() >= sizeof address.sun_path)
                         return std::string("path too long");
                     std::strcpy(address.sun_path, path.c_str());
                     int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                     bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address),
                                                   sizeof address) == 0;
                     if (s >= 0) ::close(s);
                     return bound ? std::string() : failure("bind");
                 }},
        // The null device's own node, made in the folder so that no one else opens it.
        KindCase{"device",
                 [](const std::string& path) {
                     return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0
                                ? ""
                                : testing::refusedHere("make a device node", std::strerror(errno));
                 }}),
    testing::byRowName);

// Whether the process sleeps in an open.
bool waitsInOpen(pid_t process) {
    std::ifstream call("/proc/" + std::to_string(process) + "/syscall");
    long number = -1;
    call >> number;
    return number == SYS_openat && testing::processState(process) == 'S';
}

// A writer waiting in its open of the FIFO named as the book still waits
// after the check and the run.
TEST(RefusedFifo, LeavesAWaitingWriterWaiting) {
    testing::TempDir dir;
    const std::string target = dir.file("target");
    ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
    writeCommand(dir);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int fd = ::open(target.c_str(), O_WRONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    const bool waited =
        testing::waitUntil([&] { return waitsInOpen(writer); }, std::chrono::seconds(20));

    const std::string checked = checkProblem(dir);
    const bool waitsAfterCheck = waited && waitsInOpen(writer);
    auto result = testing::runProgram(dir);
    const bool stillWaits = waitsInOpen(writer);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(waited) << "the writer never came to wait in its open";
    EXPECT_EQ(checked, "");
    EXPECT_TRUE(waitsAfterCheck) << "the check let the writer go";
    EXPECT_EQ(testing::withAddressesMasked(result.output), refused);
    if (waitsAfterCheck) {
        EXPECT_TRUE(stillWaits) << "the run let the writer go";
    }
}

}  // namespace
}  // namespace quillfader

namespace quillfader {
namespace {

// A FIFO swapped in and out under the book's name, as fast as the system
// renames, while runs and checks start one after another: a writer waiting
// in its open of that FIFO is never let go. The book's name leads to a
// regular file half of the time, whose run patches it.
TEST(RefusedFifo, SwappedInUnderTheNameNeverLetsTheWriterGo) {
    testing::TempDir dir;
    const std::string target = dir.file("target"), fifo = dir.file("fifo");
    dir.write("target", testing::taggedBook(200, {{40, 20}}));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    auto released = [&] { return ::waitpid(writer, nullptr, WNOHANG) == writer; };
    // Swapped only once the writer waits on the FIFO, not on the name.
    const bool waiting =
        testing::waitUntil([&] { return waitsInOpen(writer); }, std::chrono::seconds(20));
    ASSERT_TRUE(waiting) << "the writer never came to wait in its open";
    pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        for (;;)
            ::syscall(SYS_renameat2, AT_FDCWD, target.c_str(), AT_FDCWD, fifo.c_str(),
                      RENAME_EXCHANGE);
    }
    int runs = 0;
    bool writerLet = false;
    for (; runs < 600 && !writerLet; ++runs) {
        writeCommand(dir);
        if (runs % 2)
            testing::runChild({QUILLFADER_CHECK_PATH}, dir);
        else
            testing::runProgram(dir);
        writerLet = released();
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    if (!writerLet) ::kill(writer, SIGKILL), ::waitpid(writer, nullptr, 0);
    EXPECT_FALSE(writerLet) << "run or check " << runs << " opened the FIFO";
}

// Another process holds a read lease on the book: the run's open for
// writing waits while the holder gives the lease up, as a plain open does,
// and the run patches the book.
TEST(LeasedBook, TheRunWaitsOutTheLeaseBreak) {
    testing::TempDir dir;
    dir.write("target", testing::taggedBook(200, {{40, 20}}));
    writeCommand(dir);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sigset_t breaking;
        sigemptyset(&breaking);
        sigaddset(&breaking, SIGIO);
        sigprocmask(SIG_BLOCK, &breaking, nullptr);
        int fd = ::open(dir.file("target").c_str(), O_RDONLY);
        char taken = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1 || taken != 'y') ::_exit(2);
        int signal = 0;
        sigwait(&breaking, &signal);  // the run's open breaks the lease
        ::_exit(::fcntl(fd, F_SETLEASE, F_UNLCK) == 0 ? 0 : 3);
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    if (taken != 'y') {
        ::waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "no lease can be taken here";
    }
    auto result = testing::runProgram(dir);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(result.output, "Shareware Quillfader - V1.3\r\nWorking.....\r\n 1  /  1\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

}  // namespace
}  // namespace quillfader
