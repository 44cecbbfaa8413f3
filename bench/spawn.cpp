#include "bench/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "bench/file.h"

namespace quillfader::bench {
namespace {

// Long enough for a gigabyte under the sanitizers; a run that waits for a key
// would wait for ever.
constexpr int timeLimitSeconds = 600;

// Between fork and exec: async-signal-safe calls only. The launcher's
// descriptors 0 to 3 are sources[0] to sources[3].
[[noreturn]] void becomeLauncher(char* const* argv, char* const* environment,
                                 const int (&sources)[4]) {
    int moved[4];
    for (int i = 0; i < 4; ++i)
        if ((moved[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 10)) < 0) ::_exit(126);
    for (int i = 0; i < 4; ++i)
        if (::dup2(moved[i], i) < 0) ::_exit(126);
    ::execve(argv[0], argv, environment);
    ::_exit(127);
}

// Reads what the terminal's master end receives until no slave end is open
// any more: the program has ended, or was killed at the time limit.
void drain(int master) {
    char sink[1 << 16];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) continue;
        ssize_t got = ::read(master, sink, sizeof sink);
        if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN))) continue;
        return;  // EIO
    }
}

std::string readToEnd(int fd) {
    std::string text;
    char piece[256];
    for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) != 0;)
        if (got > 0)
            text.append(piece, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    return text;
}

}  // namespace

Measured spawnMeasured(const Launch& launch) {
    bool terminal = launch.output == Output::Terminal;
    std::vector<std::string> words = {LAUNCH_PATH};
    if (terminal) words.push_back("--terminal");
    words.push_back(std::to_string(timeLimitSeconds));
    words.push_back(launch.folder);
    words.insert(words.end(), launch.command.begin(), launch.command.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = launch.environment;
    for (char** setting = environ; *setting; ++setting) {
        std::string_view name(*setting, std::strcspn(*setting, "="));
        if (std::none_of(
                launch.environment.begin(), launch.environment.end(),
                [&](const std::string& s) { return s.starts_with(std::string(name) + "="); }))
            settings.emplace_back(*setting);
    }
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    File master, slave, in, out, reportIn, reportOut;
    if (terminal) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int ends[2];
        if (::openpty(&ends[0], &ends[1], nullptr, nullptr, &size) != 0)
            throw systemFailure("cannot open a pseudo-terminal");
        master = File(ends[0]);
        slave = File(ends[1]);
        ::fcntl(master.fd(), F_SETFD, FD_CLOEXEC);
        ::fcntl(slave.fd(), F_SETFD, FD_CLOEXEC);
    } else {
        in = File("/dev/null", O_RDONLY);
        out = File(launch.outputFile, O_WRONLY | O_CREAT | O_TRUNC);
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw systemFailure("cannot make a pipe");
    reportIn = File(pipeEnds[0]);
    reportOut = File(pipeEnds[1]);
    const File& streamIn = terminal ? slave : in;
    const File& streamOut = terminal ? slave : out;
    int sources[4] = {streamIn.fd(), streamOut.fd(), streamIn.fd(), reportOut.fd()};

    pid_t launcher = ::fork();
    if (launcher == 0) becomeLauncher(argv.data(), envp.data(), sources);
    if (launcher < 0) throw systemFailure("cannot start " + words.front());
    for (File* end : {&slave, &in, &out, &reportOut}) end->close();
    if (terminal) drain(master.fd());
    std::string line = readToEnd(reportIn.fd());
    int status = 0;
    while (::waitpid(launcher, &status, 0) < 0 && errno == EINTR) {
    }

    Measured m;
    std::istringstream fields(line);
    if (!(fields >> m.seconds >> m.exitStatus >> m.peakKib >> m.readCalls >> m.writeCalls >>
          m.bytesRead >> m.processorSeconds) ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cannot run " + launch.command.front());
    if (m.exitStatus == 128 + SIGKILL)
        throw std::runtime_error(launch.command.front() + " did not end within " +
                                 std::to_string(timeLimitSeconds) + " s" +
                                 (terminal ? " (waiting for a key?)" : ""));
    return m;
}

}  // namespace quillfader::bench
