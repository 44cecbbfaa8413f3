// What the built quillfader-check says of a folder, held against how the
// built quillfader then ends there; and the folder as a snapshot, to show
// that the check changed nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "helpers/test_helpers.h"

namespace quillfader::testing {

struct Entry {
    Bytes bytes;
    std::filesystem::file_time_type modified;
    std::filesystem::perms permissions;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

inline Snapshot snapshotOf(const std::filesystem::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // A link is taken as the name it holds, which may lead nowhere.
        if (entry.is_symlink()) {
            snapshot[entry.path().filename().string()] = {
                bytesOf(std::filesystem::read_symlink(entry.path()).string()),
                {},
                entry.symlink_status().permissions()};
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        snapshot[entry.path().filename().string()] = {Bytes(std::istreambuf_iterator<char>(in), {}),
                                                      entry.last_write_time(),
                                                      entry.status().permissions()};
    }
    snapshot["."] = {{},
                     std::filesystem::last_write_time(folder),
                     std::filesystem::status(folder).permissions()};
    return snapshot;
}

// What went wrong when the check, with its exit status and output, does not
// foretell the run's failure with `text`, which the run's output shows, or
// does not also say `told` (of the cause, say).
inline std::string verdictProblem(int checkStatus, const std::string& checkOutput,
                                  const std::string& runOutput, const std::string& text,
                                  const std::string& told = "") {
    std::string problem;
    if (checkOutput.find(told) == std::string::npos)
        problem += "the check does not say: " + told + "\n" + checkOutput;
    if (checkStatus != 1)
        problem += "the check's exit status is " + std::to_string(checkStatus) + ", not 1; ";
    if (checkOutput.find("fails with \"" + text + "\"") == std::string::npos)
        problem += "the check does not say the run fails with \"" + text + "\":\n" + checkOutput;
    if (runOutput.find(text + " in line ") == std::string::npos)
        problem += "the run does not fail with \"" + text + "\":\n" + runOutput;
    // The count of scripts it patches first, against the run's progress lines.
    const std::string patches = "Scripts a run patches: ";
    if (auto at = checkOutput.find(patches); at != std::string::npos) {
        std::size_t lines = 0;
        for (auto line = runOutput.find("  /  "); line != std::string::npos;
             line = runOutput.find("  /  ", line + 1))
            ++lines;
        std::string told = checkOutput.substr(at + patches.size());
        told = told.substr(0, told.find_first_of("\r\n"));
        if (told != std::to_string(lines))
            problem += "the check says the run patches " + told + " scripts, the run patched " +
                       std::to_string(lines) + "; ";
    }
    return problem;
}

}  // namespace quillfader::testing
