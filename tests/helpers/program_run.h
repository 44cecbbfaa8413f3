// Runs the built program the way a user would, in a folder of its own, with
// standard input from a file (or a pipe that stays open) and standard output
// to a file, and without a controlling terminal. A child that outlives its
// deadline is killed, and the test fails with what it printed so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"

namespace quillfader::testing {

struct RunOptions {
    std::string input{};  // standard input; it ends after these bytes
    // Standard input is a pipe that holds the input and is never closed.
    bool inputStaysOpen = false;
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // The deadline counts from the moment the output holds this text (or a
    // minute has passed without it), not from the start.
    std::string deadlineAfter{};
    std::optional<std::uint64_t> fileSizeLimit{};  // in bytes; POSIX only
    // A standard stream (0, 1 or 2) the program is started without.
    std::optional<int> closedStream{};
};

struct ProgramResult {
    int exitStatus = -1;  // 128 + the signal's number when a signal ended it
    std::string output;   // standard output, up to the end or the kill
    bool killed = false;  // it outlived its deadline
};

// Runs a program with these arguments (the first one its path) in the folder.
ProgramResult runChild(const std::vector<std::string>& arguments, const TempDir& dir,
                       const RunOptions& options = {});

// The built program of this file name beside the test binary, where it is in
// the build and where tests/e2e/as_ordinary_user.sh copies it with the binary.
std::string besideThisTest(const std::string& fileName);

// The built quillfader.
ProgramResult runProgram(const TempDir& dir, const RunOptions& options = {});

// Waits, a minute at most, until the child's output holds the text.
inline void awaitOutput(const TempDir& dir, const std::string& text) {
    if (text.empty()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        Bytes bytes = dir.read(".stdout");
        if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos) return;
        if (std::chrono::steady_clock::now() > until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The end of every run, on any system: what the child printed, the files it
// was given removed, and the kill reported as the test's failure.
inline void finishRun(const std::vector<std::string>& arguments, const TempDir& dir,
                      const RunOptions& options, ProgramResult& result) {
    Bytes bytes = dir.read(".stdout");
    result.output.assign(bytes.begin(), bytes.end());
    std::filesystem::remove(dir.path() / ".stdin");
    std::filesystem::remove(dir.path() / ".stdout");
    if (result.killed)
        ADD_FAILURE() << arguments.front() << " was still running at its deadline of "
                      << options.deadline.count() << " ms and was killed; it printed so far:\n"
                      << result.output;
}

}  // namespace quillfader::testing
