#include "helpers/stop_after_read.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace quillfader::testing {
namespace {

constexpr unsigned long page = 4096;

void letGo(pid_t child) {
    ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
}

}  // namespace

bool stopAfterRead(pid_t child, int nth, const std::function<void()>& whileStopped,
                   std::chrono::milliseconds limit) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
    // Killed with the test, should the test die while it holds the child.
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
        0) {
        letGo(child);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    int reads = 0;
    bool inRead = false;  // in a pread of more than a page
    int pass = 0;         // the signal that the last stop held back from the child
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) return false;
        if (::waitpid(child, &status, 0) != child) return false;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
        if (std::chrono::steady_clock::now() > until) {
            letGo(child);
            return false;
        }
        pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0) {
            letGo(child);
            return false;
        }
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY)
            inRead = call.entry.nr == SYS_pread64 && call.entry.args[2] > page;
        else if (call.op == PTRACE_SYSCALL_INFO_EXIT && inRead &&
                 call.exit.rval > static_cast<long long>(page) && ++reads == nth)
            break;
    }
    whileStopped();
    letGo(child);
    return true;
}

}  // namespace quillfader::testing
