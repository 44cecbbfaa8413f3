// The pipe of one page, from the C runtime so that its ends are descriptors
// as on POSIX. A write that waits leaves its bytes queued beyond the pipe's
// page, where a peek counts them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "helpers/held_output.h"
#include "helpers/started_program.h"
#include "helpers/win32_child.h"

namespace quillfader::testing {
namespace {

constexpr unsigned pipeSize = 4096;

// The bytes waiting in the pipe; nothing once its writing ends are closed.
std::optional<DWORD> waiting(int readEnd) {
    DWORD available = 0;
    if (!PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(readEnd)), nullptr, 0, nullptr,
                       &available, nullptr))
        return std::nullopt;
    return available;
}

}  // namespace

HeldOutput::HeldOutput() {
    int ends[2];
    if (_pipe(ends, pipeSize, _O_BINARY | _O_NOINHERIT) != 0) throw std::runtime_error("no pipe");
    read_ = ends[0];
    write_ = ends[1];
}

HeldOutput::~HeldOutput() {
    started();
    _close(read_);
}

void HeldOutput::started() {
    if (write_ >= 0) _close(write_);
    write_ = -1;
}

bool HeldOutput::holds(pid_t child, std::chrono::milliseconds limit) const {
    win32::Handle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child)));
    if (!process.get()) return false;
    bool ended = false;
    return waitUntil(
               [&] {
                   auto bytes = waiting(read_);
                   ended = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
                   return ended || (bytes && *bytes > pipeSize);
               },
               limit) &&
           !ended;
}

std::string HeldOutput::drain(std::chrono::milliseconds limit) {
    std::string out;
    // Reads only what a peek shows waiting, so that no read outlasts the limit.
    waitUntil(
        [&] {
            auto bytes = waiting(read_);
            if (!bytes) return true;  // the child's end
            if (*bytes == 0) return false;
            std::string piece(*bytes, '\0');
            int got = _read(read_, piece.data(), static_cast<unsigned>(piece.size()));
            if (got <= 0) return true;
            out.append(piece, 0, static_cast<std::size_t>(got));
            return false;
        },
        limit);
    return out;
}

}  // namespace quillfader::testing
