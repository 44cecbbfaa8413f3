// The child is started through the exec gate, and its end is awaited until
// the deadline.
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "helpers/program_run.h"
#include "helpers/started_program.h"

namespace quillfader::testing {

ProgramResult runChild(const std::vector<std::string>& arguments, const TempDir& dir,
                       const RunOptions& options) {
    std::string in = dir.write(".stdin", options.input);
    int pipeEnds[2] = {-1, -1};
    int input = -1;
    if (options.inputStaysOpen) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (::write(pipeEnds[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
            throw std::runtime_error("the pipe took less than the input");
        input = pipeEnds[0];
    } else {
        input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    }

    ProgramResult result;
    {
        StartedProgram child(arguments, {.folder = dir.path(),
                                         .input = input,
                                         .output = ".stdout",
                                         .closedStream = options.closedStream,
                                         .fileSizeLimit = options.fileSizeLimit});
        ::close(input);
        awaitOutput(dir, options.deadlineAfter);
        ChildEnd end = child.waitFor(options.deadline);
        result.exitStatus = shellStatus(end.status);
        result.killed = end.killed;
    }
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    finishRun(arguments, dir, options, result);
    return result;
}

std::string besideThisTest(const std::string& fileName) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / fileName).string();
}

ProgramResult runProgram(const TempDir& dir, const RunOptions& options) {
    return runChild({QUILLFADER_PATH}, dir, options);
}

}  // namespace quillfader::testing
